#include "ImageFiles.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvimages {

namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// Reads up to kSignatureLength bytes from the start; short reads of a
// regular file are retried until end of file.
bool readHead(int fd, std::string& head)
{
    char buf[kSignatureLength];
    std::size_t got = 0;
    while (got < sizeof buf) {
        const ssize_t n = ::read(fd, buf + got, sizeof buf - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    head.assign(buf, got);
    return true;
}

// `entry` relative to `folderFd` (or a path with AT_FDCWD). The type is
// taken without following a link before anything is opened, so a pipe is
// never opened and a link never judged by its target; the descriptor is
// then checked to be that same regular file, in case the entry was swapped
// in between.
int openContent(int folderFd, const std::string& entry, Family family, Verdict& verdict)
{
    struct stat before;
    if (::fstatat(folderFd, entry.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) {
        verdict = errno == ENOENT || errno == ENOTDIR ? Verdict::Missing : Verdict::Unreadable;
        return -1;
    }
    if (!S_ISREG(before.st_mode)) {
        verdict = Verdict::NotAFile;
        return -1;
    }
    const int fd =
        ::openat(folderFd, entry.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        verdict = errno == ELOOP ? Verdict::NotAFile : Verdict::Unreadable;
        return -1;
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != before.st_dev ||
        opened.st_ino != before.st_ino) {
        ::close(fd);
        verdict = Verdict::NotAFile;
        return -1;
    }
    std::string head;
    if (!readHead(fd, head)) {
        ::close(fd);
        verdict = Verdict::Unreadable;
        return -1;
    }
    const Family shown = familyOfContent(head);
    if (shown == Family::None || shown != family) {
        ::close(fd);
        verdict = shown == Family::None ? Verdict::NotAPicture : Verdict::WrongFamily;
        return -1;
    }
    // The caller copies from here: back to the start, and blocking again.
    if (::lseek(fd, 0, SEEK_SET) != 0 ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        verdict = Verdict::Unreadable;
        return -1;
    }
    verdict = Verdict::Accepted;
    return fd;
}

std::string_view lastComponent(std::string_view path)
{
    const std::string_view::size_type slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

Family familyOfName(std::string_view name)
{
    if (name.empty() || name.front() == '.' || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return Family::None;
    const std::string_view::size_type dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return Family::None;
    std::string extension;
    for (char c : name.substr(dot + 1))
        extension += lower(c);
    if (extension == "png")
        return Family::Png;
    if (extension == "jpg" || extension == "jpeg")
        return Family::Jpeg;
    if (extension == "gif")
        return Family::Gif;
    if (extension == "webp")
        return Family::Webp;
    return Family::None;
}

Family familyOfContent(std::string_view head)
{
    if (startsWith(head, std::string_view("\x89PNG\r\n\x1a\n", 8)))
        return Family::Png;
    if (startsWith(head, "\xFF\xD8\xFF"))
        return Family::Jpeg;
    if (startsWith(head, "GIF87a") || startsWith(head, "GIF89a"))
        return Family::Gif;
    // RIFF, four bytes of length, then the form type.
    if (head.size() >= 12 && startsWith(head, "RIFF") && head.substr(8, 4) == "WEBP")
        return Family::Webp;
    return Family::None;
}

int openImageAt(int folderFd, const std::string& name, Verdict& verdict)
{
    // In a folder the name is one entry of it; only a path from the current
    // folder may have folders in front of the name judged.
    const Family family = familyOfName(folderFd == AT_FDCWD ? lastComponent(name) : name);
    if (family == Family::None) {
        verdict = Verdict::BadName;
        return -1;
    }
    return openContent(folderFd, name, family, verdict);
}

int openImageContent(const std::string& path, Family family, Verdict& verdict)
{
    if (path.empty() || family == Family::None) {
        verdict = path.empty() ? Verdict::Missing : Verdict::BadName;
        return -1;
    }
    return openContent(AT_FDCWD, path, family, verdict);
}

Verdict checkImageAt(int folderFd, const std::string& name)
{
    Verdict verdict = Verdict::Unreadable;
    const int fd = openImageAt(folderFd, name, verdict);
    if (fd >= 0)
        ::close(fd);
    return verdict;
}

Verdict checkImage(const std::string& path)
{
    return checkImageAt(AT_FDCWD, path);
}

const char* describe(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Accepted:
        return "a picture";
    case Verdict::BadName:
        return "not named like a picture";
    case Verdict::Missing:
        return "missing";
    case Verdict::NotAFile:
        return "not a regular file";
    case Verdict::Unreadable:
        return "unreadable";
    case Verdict::NotAPicture:
        return "not a picture";
    case Verdict::WrongFamily:
        return "a picture of another kind than its name says";
    }
    return "not a picture";
}

} // namespace qvimages
