#include "FileOps.h"

#include "Desktop.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// Where a copy failed: the item and the errno value.
struct CopyError {
    std::string path;
    int error = 0;
};

bool fail(CopyError& out, const std::string& path, int error)
{
    out.path = path;
    out.error = error != 0 ? error : EIO;
    return false;
}

bool copyFileContent(const std::string& source, const std::string& destination,
                     const struct stat& st, CopyError& failure)
{
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return fail(failure, source, errno);
    int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return fail(failure, source, error);
    }
    bool ok = true;
    int error = 0;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            error = errno;
            break;
        }
        if (n == 0)
            break;
        if (!writeAll(out, buf, static_cast<size_t>(n))) {
            ok = false;
            error = errno;
            break;
        }
    }
    if (ok) {
        ::fchmod(out, st.st_mode & 07777);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
    }
    // Some file systems report a full disk only when the file is closed.
    if (::close(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    ::close(in);
    if (!ok) {
        ::unlink(destination.c_str());
        return fail(failure, source, error);
    }
    return true;
}

// Every name of the folder, or false: a folder that cannot be read in full
// must not pass for an empty one.
bool readNames(const std::string& folder, std::vector<std::string>& names, int& error)
{
    names.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        error = errno;
        return false;
    }
    for (;;) {
        errno = 0;
        dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    error = errno;
    ::closedir(dir);
    if (error != 0)
        return false;
    std::sort(names.begin(), names.end());
    return true;
}

// With `keepGoing` the items that can be copied are, and the first failure is
// reported at the end; without, the copy stops at the first failure, for
// callers that throw a partial copy away.
bool copyRecursive(const std::string& source, const std::string& destination, bool keepGoing,
                   CopyError& failure)
{
    struct stat st;
    if (::lstat(source.c_str(), &st) != 0)
        return fail(failure, source, errno);

    if (S_ISLNK(st.st_mode)) {
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        ssize_t n = ::readlink(source.c_str(), target.data(), target.size());
        if (n < 0)
            return fail(failure, source, errno);
        if (static_cast<size_t>(n) >= target.size())
            return fail(failure, source, ENAMETOOLONG);
        target.resize(static_cast<size_t>(n));
        if (::symlink(target.c_str(), destination.c_str()) != 0)
            return fail(failure, source, errno);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, destination.c_str(), times, AT_SYMLINK_NOFOLLOW);
        return true;
    }

    if (S_ISREG(st.st_mode))
        return copyFileContent(source, destination, st, failure);

    if (!S_ISDIR(st.st_mode))
        return fail(failure, source, ENOTSUP); // devices, sockets and pipes are not copied

    std::vector<std::string> names;
    int error = 0;
    if (!readNames(source, names, error))
        return fail(failure, source, error);
    if (::mkdir(destination.c_str(), 0700) != 0)
        return fail(failure, source, errno);
    bool ok = true;
    for (const std::string& name : names) {
        CopyError itemFailure;
        if (copyRecursive(source + "/" + name, destination + "/" + name, keepGoing, itemFailure))
            continue;
        if (ok)
            failure = itemFailure;
        ok = false;
        if (!keepGoing)
            return false;
    }
    ::chmod(destination.c_str(), st.st_mode & 07777);
    // Last, since adding the entries changed the folder's time.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, destination.c_str(), times, 0);
    return ok;
}

// The canonical path of an existing folder; false with errno otherwise.
bool realFolder(const std::string& folder, std::string& real, int& error)
{
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved) {
        error = errno;
        return false;
    }
    real = resolved;
    std::free(resolved);
    return true;
}

// A private folder beside `path` (same parent, so a rename between the two
// stays on one file system), with a short name whatever the length of the
// path's own name.
bool makeSiblingFolder(const std::string& path, const char* prefix, std::string& folder, int& error)
{
    const std::string parent = parentPath(path);
    if (parent.empty()) {
        error = EINVAL;
        return false;
    }
    std::string tmpl = joinPath(parent, std::string(prefix) + "XXXXXX");
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) {
        error = errno;
        return false;
    }
    folder = buf.data();
    return true;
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
    CopyError failure;
    return copyRecursive(source, destination, true, failure);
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

bool mayRemove(const std::string& path, const std::vector<std::string>& allowedRoots,
               std::string& real)
{
    real.clear();
    if (!isDeletablePath(path))
        return false;
    std::string parent;
    int error = 0;
    if (!realFolder(parentPath(path), parent, error)) {
        // A folder that cannot be looked into may hide anything.
        if (error != ENOENT && error != ENOTDIR)
            return false;
        // No parent folder: nothing is at the path, whatever its text says.
        bool inside = allowedRoots.empty();
        for (const std::string& root : allowedRoots)
            inside = inside || isStrictlyInside(path, root);
        if (inside)
            real = path;
        return inside;
    }
    // The parent by its real path, the item itself not followed: a link
    // anywhere above the item is judged by where it leads, a link that is
    // the item is removed as a link.
    const std::string candidate = joinPath(parent, lastComponent(path));
    bool inside = allowedRoots.empty();
    for (const std::string& root : allowedRoots) {
        std::string realRoot;
        if (realFolder(root, realRoot, error) && isStrictlyInside(candidate, realRoot))
            inside = true;
    }
    if (inside)
        real = candidate;
    return inside;
}

bool removeTree(const std::string& path, const std::vector<std::string>& allowedRoots)
{
    std::string real;
    if (!mayRemove(path, allowedRoots, real)) {
        qvdesktop::systemLog("Refused to delete " + qvdesktop::fromNative(path));
        return false;
    }
    std::error_code ec;
    std::filesystem::remove_all(real, ec);
    return !existsNoFollow(real);
}

bool replaceByCopies(const std::vector<CopyPair>& pairs,
                     const std::vector<std::string>& allowedRoots, CopyFailure& failure)
{
    struct Step {
        std::string destination; // by its real folder
        std::string stage;       // beside it: "new" is the copy, "old" the item put aside
        bool fresh = false;      // there is a copy to put in place
        bool hadOld = false;
    };
    std::vector<Step> steps;
    auto discardStages = [&steps]() {
        for (const Step& step : steps) {
            std::error_code ec;
            std::filesystem::remove_all(step.stage, ec);
        }
    };
    auto failWith = [&](const std::string& item, const std::string& destination, int error) {
        failure.item = item;
        failure.destination = destination;
        failure.error = error != 0 ? error : EIO;
        discardStages();
        return false;
    };

    // Every copy is made complete before any destination changes.
    for (const CopyPair& pair : pairs) {
        Step step;
        if (!mayRemove(pair.destination, allowedRoots, step.destination)) {
            qvdesktop::systemLog("Refused to replace " + qvdesktop::fromNative(pair.destination));
            return failWith(pair.source, pair.destination, EPERM);
        }
        const bool fromSomething = !pair.source.empty() && existsNoFollow(pair.source);
        if (!fromSomething && !existsNoFollow(step.destination))
            continue; // nothing for nothing
        int error = 0;
        if (!makeSiblingFolder(step.destination, ".qvcopy-", step.stage, error))
            return failWith(pair.source, pair.destination, error);
        steps.push_back(step);
        if (fromSomething) {
            CopyError copyError;
            if (!copyRecursive(pair.source, joinPath(step.stage, "new"), false, copyError))
                return failWith(copyError.path, pair.destination, copyError.error);
            steps.back().fresh = true;
        }
    }

    // Renames in one folder: all go through, or the ones done are undone.
    auto undo = [&steps](size_t count) {
        for (size_t i = count; i-- > 0;) {
            const Step& step = steps[i];
            if (step.fresh)
                ::rename(step.destination.c_str(), joinPath(step.stage, "new").c_str());
            if (step.hadOld)
                ::rename(joinPath(step.stage, "old").c_str(), step.destination.c_str());
        }
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        Step& step = steps[i];
        if (existsNoFollow(step.destination)) {
            if (::rename(step.destination.c_str(), joinPath(step.stage, "old").c_str()) != 0) {
                const int error = errno;
                undo(i);
                return failWith(step.destination, step.destination, error);
            }
            step.hadOld = true;
        }
        if (step.fresh &&
            ::rename(joinPath(step.stage, "new").c_str(), step.destination.c_str()) != 0) {
            const int error = errno;
            step.fresh = false;
            undo(i + 1);
            return failWith(step.destination, step.destination, error);
        }
    }
    discardStages();
    return true;
}

bool resolveSaveTarget(const std::string& path, std::string& target, int& error)
{
    std::string current = path;
    // As many hops as the kernel follows before it gives up with ELOOP.
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st;
        if (::lstat(current.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
            const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
            if (n <= 0 || static_cast<size_t>(n) >= link.size()) {
                error = n < 0 ? errno : ENAMETOOLONG;
                return false;
            }
            link.resize(static_cast<size_t>(n));
            current = link[0] == '/' ? link : joinPath(parentPath(current), link);
            continue;
        }
        const std::string name = lastComponent(current);
        if (name.empty() || name == "/" || name == "." || name == "..") {
            error = EISDIR;
            return false;
        }
        std::string folder;
        if (!realFolder(parentPath(current), folder, error))
            return false;
        target = joinPath(folder, name);
        return true;
    }
    error = ELOOP;
    return false;
}

WriteBlock writeBlock(const std::string& path)
{
    auto refused = [](const std::string& item, int mode) {
        struct stat st;
        if (::stat(item.c_str(), &st) != 0)
            return false;
        // The owner's write bit counts for everyone, the superuser included,
        // who the permission check would let through.
        if ((st.st_mode & S_IWUSR) == 0)
            return true;
        return ::access(item.c_str(), mode) != 0 &&
               (errno == EACCES || errno == EPERM || errno == EROFS);
    };
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && refused(path, W_OK))
        return WriteBlock::File;
    const std::string folder = parentPath(path);
    if (isDirectory(folder) && refused(folder, W_OK | X_OK))
        return WriteBlock::Folder;
    return WriteBlock::None;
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
    // Room for the whole file at once: a text that grows as it is read is
    // copied at every doubling (a form's page runs to megabytes). Only up to
    // a bound, so that a file that claims a huge size (a sparse one) costs
    // no more than before; beyond it, and for a file that grows meanwhile,
    // the text grows as it is read.
    const off_t kReserveAtMost = 64 << 20;
    content.reserve(static_cast<size_t>(std::min<off_t>(st.st_size, kReserveAtMost)));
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

bool writeAtomically(const std::string& path, const std::string& bytes, int& error, Flush flush)
{
    error = 0;
    std::string name = lastComponent(path);
    std::string folder = parentPath(path);
    if (path.empty() || folder.empty() || name.empty() || name == "/") {
        error = EINVAL;
        return false;
    }
    // A short name, so that a file whose own name has the longest length a
    // name may have can still be replaced.
    std::string tmpl = joinPath(folder, ".qvtmp-XXXXXX");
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
              (flush == Flush::NotNeeded || ::fsync(fd) == 0);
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

bool swapInFolder(const std::string& built, const std::string& place, bool& exchanged)
{
    exchanged = false;
    if (::renameat2(AT_FDCWD, built.c_str(), AT_FDCWD, place.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EEXIST ||
        ::renameat2(AT_FDCWD, built.c_str(), AT_FDCWD, place.c_str(), RENAME_EXCHANGE) != 0)
        return false;
    exchanged = true;
    return true;
}

} // namespace qvfiles
