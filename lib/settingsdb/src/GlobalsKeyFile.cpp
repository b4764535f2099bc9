/*
 * Keeps one fixed-length alphanumeric key in a small text file that several processes can share.
 * Loading tries to read the file first. If the file does not exist, its folder is created, a
 * random key is drawn from the kernel and the key is published under the final path. Publishing
 * cannot replace an existing file, so when two processes race, the loser reads the winner's key
 * and both end up with the same one. A file that exists but cannot be read or holds no valid key
 * makes loading fail and is left untouched.
 */
#include "GlobalsKeyFile.h"

#include "ProductNames.h"
#include "SettsFileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The first line of the file, if it is a valid key.
bool readKey(const std::string& path, std::string& key, bool& missing)
{
    key.clear();
    missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // ENOENT is told apart from other errors because it is the one case in which LoadOrCreate
        // may make a new key. A permission error, for instance, must not lead to that.
        missing = errno == ENOENT;
        return false;
    }
    std::string bytes;
    char buf[512];
    bool ok = true;
    // A key file is one short line; anything much longer is not one.
    while (bytes.size() < 4096) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    if (!ok)
        return false;
    // Without a newline, find gives npos and substr takes the whole text, so a key file lacking
    // its final line break is still accepted.
    std::string line = bytes.substr(0, bytes.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    if (line.size() != GlobalsKeyFile::kKeyLength)
        return false;
    for (char c : line) {
        if (!isAlnum(c))
            return false;
    }
    key = line;
    return true;
}

bool randomBytes(unsigned char* out, size_t size)
{
    // getrandom may deliver fewer bytes than asked for, so the loop moves on by what arrived until
    // the buffer is full.
    while (size > 0) {
        const ssize_t n = ::getrandom(out, size, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        out += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool newKey(std::string& key)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr unsigned kAlphabetSize = sizeof alphabet - 1; // 62
    // Bytes from 248 on are dropped so that every character is equally likely.
    constexpr unsigned kLimit = 256 - 256 % kAlphabetSize;
    key.clear();
    unsigned char buf[128];
    while (key.size() < GlobalsKeyFile::kKeyLength) {
        if (!randomBytes(buf, sizeof buf))
            return false;
        for (unsigned char b : buf) {
            if (b < kLimit && key.size() < GlobalsKeyFile::kKeyLength)
                key.push_back(alphabet[b % kAlphabetSize]);
        }
    }
    return true;
}

bool writeAll(int fd, const std::string& text)
{
    // A write may take just part of the text, so off records how far it got and the next call
    // continues from there.
    size_t off = 0;
    while (off < text.size()) {
        const ssize_t n = ::write(fd, text.data() + off, text.size() - off);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        off += static_cast<size_t>(n);
    }
    return true;
}

// Writes the key to a private temporary file and links it to the path, which
// fails when the path exists: the file appears complete or not at all, and a
// file created meanwhile by another process is never overwritten.
enum class Publish { created, exists, failed };

Publish publish(const std::string& path, const std::string& key)
{
    FSLinux fs;
    std::string folder = fs.DeleteLastPathComponent(path);
    if (folder.empty())
        folder = ".";
    // The temporary file goes into the target's own folder because a hard link cannot cross file
    // systems.
    std::string tmpl = folder + (folder.back() == '/' ? "" : "/") + ".SharedSettings.key.XXXXXX";
    std::vector<char> tmpName(tmpl.begin(), tmpl.end());
    // mkostemp replaces the X characters in place, so it needs a writable buffer ending in a null
    // byte. The same buffer then holds the real name for link and unlink.
    tmpName.push_back('\0');
    const int fd = ::mkostemp(tmpName.data(), O_CLOEXEC); // O_EXCL, mode 0600
    if (fd < 0)
        return Publish::failed;
    // The data is flushed before the link is made, so that the final name does not appear ahead of
    // its contents.
    bool ok = writeAll(fd, key + "\n") && ::fsync(fd) == 0;
    // close stands on the left of && so that the descriptor is released even when writing failed.
    // The same pattern is used for the fallback file below.
    ok = ::close(fd) == 0 && ok;
    Publish result = Publish::failed;
    if (ok) {
        if (::link(tmpName.data(), path.c_str()) == 0) {
            result = Publish::created;
        } else if (errno == EEXIST) {
            result = Publish::exists;
        } else {
            // A file system without hard links: create the file exclusively.
            const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (out >= 0) {
                bool written = writeAll(out, key + "\n") && ::fsync(out) == 0;
                written = ::close(out) == 0 && written;
                // A partly written file has to go: the next LoadOrCreate would find it present but
                // invalid and would fail instead of creating a key.
                if (written) {
                    result = Publish::created;
                } else {
                    ::unlink(path.c_str());
                }
            } else if (errno == EEXIST) {
                result = Publish::exists;
            }
        }
    }
    ::unlink(tmpName.data());
    return result;
}

} // namespace

bool GlobalsKeyFile::LoadOrCreate(const std::string& path, std::string& key)
{
    key.clear();
    if (path.empty())
        return false;
    bool missing = false;
    if (readKey(path, key, missing))
        return true;
    if (!missing)
        return false;

    FSLinux fs;
    const std::string folder = fs.DeleteLastPathComponent(path);
    if (!folder.empty() && !fs.CreateDirectory(folder))
        return false;
    std::string made;
    if (!newKey(made))
        return false;
    switch (publish(path, made)) {
    // The caller receives the new key just when it is on disk under the final path. After a failed
    // publish, key stays empty.
    case Publish::created:
        key = made;
        return true;
    // Another process created the file after the first read, so its key is adopted and the one
    // made here is dropped.
    case Publish::exists:
        return readKey(path, key, missing);
    case Publish::failed:
        break;
    }
    return false;
}

std::string GlobalsKeyFile::DefaultPath()
{
    std::string config;
    // A relative XDG_CONFIG_HOME is ignored, as an unset one is, and the path falls back to
    // .config in the home folder.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        config = xdg;
    if (config.empty()) {
        std::string home = "~";
        FSLinux().ExpandTilde(home);
        // A "~" that comes back unchanged means no home folder was found. The empty path returned
        // then makes LoadOrCreate fail at its first check.
        if (home.empty() || home == "~")
            return std::string();
        config = home + "/.config";
    }
    return config + "/" + QVProduct::MakerName + "/SharedSettings.key";
}
