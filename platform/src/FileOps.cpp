#include "FileOps.h"

#include "Desktop.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvfiles {

namespace {

std::vector<std::string> components(const std::string& path)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start <= path.size()) {
        std::string::size_type slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > start)
            parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool copyFileContent(const std::string& source, const std::string& destination,
                     const struct stat& st)
{
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!writeAll(out, buf, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    if (ok) {
        ::fchmod(out, st.st_mode & 07777);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
    }
    if (::close(out) != 0)
        ok = false;
    ::close(in);
    if (!ok)
        ::unlink(destination.c_str());
    return ok;
}

bool copyRecursive(const std::string& source, const std::string& destination)
{
    struct stat st;
    if (::lstat(source.c_str(), &st) != 0)
        return false;

    if (S_ISLNK(st.st_mode)) {
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        ssize_t n = ::readlink(source.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size())
            return false;
        target.resize(static_cast<size_t>(n));
        if (::symlink(target.c_str(), destination.c_str()) != 0)
            return false;
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, destination.c_str(), times, AT_SYMLINK_NOFOLLOW);
        return true;
    }

    if (S_ISREG(st.st_mode))
        return copyFileContent(source, destination, st);

    if (!S_ISDIR(st.st_mode))
        return false; // devices, sockets and pipes are not copied

    if (::mkdir(destination.c_str(), 0700) != 0)
        return false;
    bool ok = true;
    for (const std::string& name : listNames(source)) {
        if (!copyRecursive(source + "/" + name, destination + "/" + name))
            ok = false;
    }
    ::chmod(destination.c_str(), st.st_mode & 07777);
    // Last, since adding the entries changed the folder's time.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, destination.c_str(), times, 0);
    return ok;
}

} // namespace

std::string joinPath(const std::string& base, const std::string& component)
{
    if (base.empty())
        return std::string();
    std::string result = base;
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    std::string::size_type start = component.find_first_not_of('/');
    if (start == std::string::npos)
        return result;
    if (result != "/")
        result += '/';
    result += component.substr(start);
    return result;
}

std::string parentPath(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    std::string::size_type slash = p.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    if (slash == 0)
        return "/";
    return p.substr(0, slash);
}

std::string lastComponent(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (p == "/")
        return p;
    std::string::size_type slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string extensionOf(const std::string& name)
{
    std::string::size_type dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return std::string();
    return name.substr(dot + 1);
}

std::string stemOf(const std::string& name)
{
    std::string::size_type dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return name;
    return name.substr(0, dot);
}

bool exists(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool existsNoFollow(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool modificationTime(const std::string& path, timespec& time)
{
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return false;
    time = st.st_mtim;
    return true;
}

bool isLater(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

bool createFolder(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return isDirectory(path);
}

bool createPrivateFolder(const std::string& path, unsigned mode)
{
    if (path.empty())
        return false;
    std::string parent = parentPath(path);
    if (!parent.empty() && !createFolder(parent))
        return false;
    if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
        return false;
    if (!isDirectory(path))
        return false;
    return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

std::vector<std::string> listNames(const std::string& folder)
{
    std::vector<std::string> names;
    if (folder.empty())
        return names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool copyItem(const std::string& source, const std::string& destination)
{
    if (source.empty() || destination.empty() || existsNoFollow(destination) ||
        !existsNoFollow(source))
        return false;
    return copyRecursive(source, destination);
}

bool isDeletablePath(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    std::vector<std::string> parts = components(path);
    if (parts.empty())
        return false;
    for (const std::string& part : parts)
        if (part == "." || part == "..")
            return false;
    return true;
}

bool isStrictlyInside(const std::string& path, const std::string& root)
{
    if (!isDeletablePath(path) || !isDeletablePath(root))
        return false;
    std::vector<std::string> p = components(path);
    std::vector<std::string> r = components(root);
    if (p.size() <= r.size())
        return false;
    return std::equal(r.begin(), r.end(), p.begin());
}

bool removeTree(const std::string& path, const std::vector<std::string>& allowedRoots)
{
    bool allowed = isDeletablePath(path);
    if (allowed && !allowedRoots.empty()) {
        allowed = false;
        for (const std::string& root : allowedRoots)
            if (isStrictlyInside(path, root))
                allowed = true;
    }
    if (!allowed) {
        qvdesktop::systemLog("Refused to delete " + qvdesktop::fromNative(path));
        return false;
    }
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    return !existsNoFollow(path);
}

bool readBytes(const std::string& path, std::string& bytes, int& error)
{
    error = 0;
    // Non-blocking open: a pipe named like a text file must not hang the
    // reader; only regular files are read.
    int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = path.empty() ? ENOENT : errno;
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = EINVAL;
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string content;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        content.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    bytes = std::move(content);
    return true;
}

bool writeAtomically(const std::string& path, const std::string& bytes, int& error)
{
    error = 0;
    std::string name = lastComponent(path);
    std::string folder = parentPath(path);
    if (path.empty() || folder.empty() || name.empty() || name == "/") {
        error = EINVAL;
        return false;
    }
    std::string tmpl = joinPath(folder, "." + name + ".XXXXXX");
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    int fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    std::string temp = buf.data();

    struct stat old;
    mode_t mode = 0644;
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        mode = old.st_mode & 07777;

    bool ok = writeAll(fd, bytes.data(), bytes.size()) && ::fchmod(fd, mode) == 0 &&
              ::fsync(fd) == 0;
    if (!ok)
        error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

} // namespace qvfiles
