/*
 * Implements file access on POSIX calls, reads text files as UTF-8 whatever their encoding, and
 * compares UTF-8 strings without regard to case. CopyFile writes a temporary file beside the
 * destination and renames it into place, so the destination name shows either the old file or the
 * whole new one. GetFileContents and the comparison both decode through wxWidgets converters and
 * fall back to ISO 8859-1 when the bytes are not valid UTF-8. Descriptors are held by Fd, so early
 * returns close them.
 */
#include "SettsFileSystem.h"

#include <wx/strconv.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <vector>

#include <fcntl.h>
#include <locale.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Closes a descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Closes now and reports whether the close succeeded (a delayed write
    // error shows up here).
    bool close()
    {
        const int fd = m_fd;
        // Forgotten before the call, so the destructor cannot close the same number again after
        // the system has reused it.
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

// write may take fewer bytes than asked: if 4096 of 65536 are accepted, the loop goes on with the
// remaining 61440.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            // A signal arrived before anything was written, so the same range is simply tried
            // again.
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool readAll(int fd, std::string& out)
{
    out.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Zero bytes means end of file, the only successful way out of the loop.
        if (n == 0)
            return true;
        out.append(buf, static_cast<size_t>(n));
    }
}

bool isDirectory(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The home folder of the current user: $HOME, else the password database.
std::string currentHome()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    std::vector<char> buf(16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    // pw_dir points into buf, so the return has to copy it into a string before buf is destroyed.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return std::string();
}

// Gives an empty string for an unknown user, which ExpandTilde takes as "leave the path alone".
std::string homeOf(const std::string& user)
{
    std::vector<char> buf(16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    if (getpwnam_r(user.c_str(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return std::string();
}

// Decodes bytes with a converter into wide characters; false when they are
// not valid in that encoding.
bool decode(const wxMBConv& conv, const char* data, size_t size, std::wstring& out)
{
    out.clear();
    if (size == 0)
        return true;
    // The first call only measures; the second fills a buffer of that size, and out takes just the
    // count it reports.
    const size_t needed = conv.ToWChar(nullptr, 0, data, size);
    if (needed == wxCONV_FAILED)
        return false;
    std::vector<wchar_t> buf(needed + 1);
    const size_t written = conv.ToWChar(buf.data(), buf.size(), data, size);
    if (written == wxCONV_FAILED)
        return false;
    out.assign(buf.data(), written);
    return true;
}

bool encodeUtf8(const std::wstring& text, std::string& out)
{
    out.clear();
    if (text.empty())
        return true;
    const size_t needed = wxConvUTF8.FromWChar(nullptr, 0, text.data(), text.size());
    if (needed == wxCONV_FAILED)
        return false;
    std::vector<char> buf(needed + 1);
    const size_t written = wxConvUTF8.FromWChar(buf.data(), buf.size(), text.data(), text.size());
    if (written == wxCONV_FAILED)
        return false;
    out.assign(buf.data(), written);
    return true;
}

// Goes through wide characters as the common form. When decoding fails, out is left untouched.
bool convertToUtf8(const wxMBConv& conv, const char* data, size_t size, std::string& out)
{
    std::wstring wide;
    return decode(conv, data, size, wide) && encodeUtf8(wide, out);
}

// Code points of a UTF-8 text; bytes that do not form valid UTF-8 make the
// whole text read as ISO 8859-1.
std::wstring codePoints(const std::string& text)
{
    std::wstring wide;
    if (decode(wxConvUTF8, text.data(), text.size(), wide))
        return wide;
    wide.clear();
    // The step through unsigned char matters where char is signed: byte 0xE9 must become code
    // point 233, not a negative value.
    for (const char byte : text)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(byte)));
    return wide;
}

// Full Unicode case mapping, whatever locale the process runs in.
locale_t caseLocale()
{
    // Created once and kept for the life of the process. It is null when the system lacks this
    // locale, and lower then maps A to Z only.
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

wint_t lower(wchar_t c)
{
    const locale_t loc = caseLocale();
    if (loc)
        return towlower_l(static_cast<wint_t>(c), loc);
    return (c >= L'A' && c <= L'Z') ? static_cast<wint_t>(c - L'A' + L'a') : static_cast<wint_t>(c);
}

} // namespace

// stat follows symbolic links, so a link with no target counts as missing, while a folder counts
// as existing.
bool FSLinux::FileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// Failure is -1, which keeps it apart from 0 for an empty file.
long long FSLinux::FileSize(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<long long>(st.st_size);
}

bool FSLinux::CopyFile(const std::string& source, const std::string& destination)
{
    if (source.empty() || destination.empty())
        return false;
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return false;
    struct stat st {};
    // Checked on the open descriptor, so the test and the copy concern the same file even if the
    // path is replaced meanwhile.
    if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;

    // The temporary file has to share the destination's folder, because rename cannot move a file
    // across file systems.
    std::string folder = DeleteLastPathComponent(destination);
    if (folder.empty())
        folder = ".";
    const size_t slash = destination.find_last_of('/');
    const std::string name =
        slash == std::string::npos ? destination : destination.substr(slash + 1);
    // "/a/b.txt" gives "/a/.b.txt.XXXXXX", and a bare "b.txt" gives "./.b.txt.XXXXXX".
    std::string tmpl = folder + (folder.back() == '/' ? "" : "/") + "." + name + ".XXXXXX";
    // mkostemp replaces the X characters in place, so it needs a writable, null-terminated buffer.
    std::vector<char> tmpName(tmpl.begin(), tmpl.end());
    tmpName.push_back('\0');
    // mkostemp creates the file exclusively with mode 0600.
    Fd out(::mkostemp(tmpName.data(), O_CLOEXEC));
    if (out.get() < 0)
        return false;

    bool ok = true;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(in.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!writeAll(out.get(), buf, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the
    // destination name on an incomplete file.
    ok = ok && ::fsync(out.get()) == 0;
    // close comes first in the expression so that it runs even when an earlier step failed.
    ok = out.close() && ok;
    ok = ok && ::rename(tmpName.data(), destination.c_str()) == 0;
    // The destination has not been touched at this point, so removing the temporary file undoes
    // everything.
    if (!ok) {
        ::unlink(tmpName.data());
        return false;
    }
    // Make the rename itself durable; the copy is complete either way.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
    return true;
}

// "~/docs" uses the current user's home; "~user/x" has its slash at 5, so the 4 characters after
// the tilde name the user. A home that cannot be found leaves the path unchanged, and the result
// is still true.
bool FSLinux::ExpandTilde(std::string& path)
{
    if (path.empty() || path[0] != '~')
        return true;
    const size_t slash = path.find('/');
    const std::string user =
        path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const std::string home = user.empty() ? currentHome() : homeOf(user);
    if (home.empty())
        return true;
    path = home + (slash == std::string::npos ? std::string() : path.substr(slash));
    return true;
}

// "/a/b/" gives "/a", "/a" gives "/", and "a" gives an empty string, which CopyFile turns into
// ".".
std::string FSLinux::DeleteLastPathComponent(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (p == "/")
        return p;
    const size_t slash = p.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    p.erase(slash);
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p.empty() ? std::string("/") : p;
}

bool FSLinux::CreateDirectory(const std::string& path)
{
    if (path.empty())
        return false;
    if (isDirectory(path))
        return true;
    // Each prefix ending before a "/" is a folder to have, then the path itself.
    size_t pos = path.find_first_not_of('/');
    while (pos != std::string::npos) {
        const size_t slash = path.find('/', pos);
        const std::string prefix = slash == std::string::npos ? path : path.substr(0, slash);
        // An existing folder is accepted, also one that another process creates at the same
        // moment; an existing file of that name is a failure. New folders are open to their owner
        // only.
        if (::mkdir(prefix.c_str(), 0700) != 0 && !(errno == EEXIST && isDirectory(prefix)))
            return false;
        // Skips runs of slashes: "/a//b" makes "/a" and then goes straight on to the whole path.
        pos = slash == std::string::npos ? slash : path.find_first_not_of('/', slash);
    }
    return isDirectory(path);
}

bool FSLinux::GetFileContents(const std::string& path, std::string& contents)
{
    contents.clear();
    Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return false;
    struct stat st {};
    if (::fstat(in.get(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    std::string bytes;
    if (!readAll(in.get(), bytes))
        return false;

    const auto starts = [&bytes](const char* bom, size_t n) {
        return bytes.size() >= n && bytes.compare(0, n, bom, n) == 0;
    };
    // A byte order mark is dropped only when the rest decodes. Otherwise the later tests see the
    // bytes with the mark still in front.
    if (starts("\xEF\xBB\xBF", 3) &&
        convertToUtf8(wxConvUTF8, bytes.data() + 3, bytes.size() - 3, contents))
        return true;
    if (starts("\xFF\xFE", 2) &&
        convertToUtf8(wxMBConvUTF16LE(), bytes.data() + 2, bytes.size() - 2, contents))
        return true;
    if (starts("\xFE\xFF", 2) &&
        convertToUtf8(wxMBConvUTF16BE(), bytes.data() + 2, bytes.size() - 2, contents))
        return true;
    std::wstring wide;
    // Decoded only to prove the bytes valid; the original bytes are handed over unchanged.
    if (decode(wxConvUTF8, bytes.data(), bytes.size(), wide)) {
        contents = std::move(bytes);
        return true;
    }
    // Last resort, as ISO 8859-1 gives each byte a character: the single byte E9 comes out as the
    // two bytes C3 A9.
    return convertToUtf8(wxConvISO8859_1, bytes.data(), bytes.size(), contents);
}

std::unique_ptr<ISettsFileSystem> FSFactory::GetFileSystemInterface()
{
    return std::make_unique<FSLinux>();
}

// Returns -1, 0 or 1 by comparing lowered code points, not by a language's sorting rules. When one
// text is the start of the other, the shorter comes first: "Ab" against "abc" gives -1.
int Utf8CaseInsensitiveCompare(const std::string& first, const std::string& second)
{
    const std::wstring a = codePoints(first);
    const std::wstring b = codePoints(second);
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const wint_t ca = lower(a[i]);
        const wint_t cb = lower(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}
