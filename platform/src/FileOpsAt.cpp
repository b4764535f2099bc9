// File primitives on open folder descriptors. Free of the desktop layer,
// so the archive reader's fuzz target can build them alone.

#include "FileOps.h"

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvfiles {

bool listNamesAt(int folderFd, std::vector<std::string>& names)
{
    names.clear();
    // The copy is the directory stream's own: closing it leaves the
    // caller's descriptor open.
    const int copy = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return true;
}

namespace {

// Deep enough for any folder the application makes; a deeper one was not
// made by it and is left rather than recursed into without end.
constexpr int kMaxRemoveDepth = 64;

bool removeAtDepth(int folderFd, const std::string& name, int depth)
{
    struct stat st;
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(folderFd, name.c_str(), 0) == 0 || errno == ENOENT;
    if (depth >= kMaxRemoveDepth)
        return false;
    const int inner =
        ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0)
        return false;
    std::vector<std::string> children;
    bool ok = listNamesAt(inner, children);
    for (const std::string& child : children)
        ok = removeAtDepth(inner, child, depth + 1) && ok;
    ::close(inner);
    return ok && (::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT);
}

} // namespace

bool removeAt(int folderFd, const std::string& name)
{
    return removeAtDepth(folderFd, name, 0);
}

} // namespace qvfiles
