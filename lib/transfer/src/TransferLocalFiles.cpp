/*
 * Handles the local side of transfers: reading a file for upload while noticing changes to it, and
 * writing a download so that the target is replaced in one step. UploadSource remembers size,
 * times, device and inode at opening, feeds libcurl through its static callbacks and compares
 * again in Changed. Replacement checks the target, writes to a temporary file in the same folder,
 * and renames it over the target in Commit; Discard drops it instead. With a root given,
 * OpenFolderOf walks down folder by folder without following links, and later steps work through
 * the folder descriptor it returns.
 */
#include "TransferLocalFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace transferfiles {

namespace {

bool sameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// "/a/b" gives "/a", "/a" gives "/" and "a" gives ".". Both "/" and "." are their own parent,
// which ends the upward walks of MakeParentFolders and FreeBytesAt.
std::string parentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Device and inode tell which file it is, size and times which state of it. Two texts are meant to
// be compared, not taken apart.
std::string identityText(const struct stat& info)
{
    // The change time too: a file rewritten in place whose modification
    // time was put back still has a change time of its writing.
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" +
           std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec) + ":" + std::to_string(info.st_ctim.tv_sec) + "." +
           std::to_string(info.st_ctim.tv_nsec);
}

} // namespace

int OpenRegular(const std::string& path, int flags, Problem* problem, struct stat* info)
{
    *problem = Problem::None;
    // O_NONBLOCK: opening a FIFO would otherwise wait for its other end.
    const int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *problem = errno == ENXIO ? Problem::NotRegular : Problem::Missing;
        return -1;
    }
    struct stat status;
    // Asks the open descriptor and not the path, so the file checked is the very one that will be
    // read.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        *problem = Problem::NotRegular;
        return -1;
    }
    if (info)
        *info = status;
    return fd;
}

// Makes the folders above the path, not the path itself. For "/a/b/f" with nothing there it calls
// itself for "/a/b", which makes "/a", and then makes "/a/b".
bool MakeParentFolders(const std::string& path)
{
    const std::string parent = parentOf(path);
    struct stat status;
    if (stat(parent.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode);
    if (parent == path || !MakeParentFolders(parent))
        return false;
    // EEXIST means that somebody else made it since the stat above, which is just as good.
    return mkdir(parent.c_str(), 0777) == 0 || errno == EEXIST;
}

// Returns a descriptor of the folder that holds path, which the caller must close, and puts the
// last part of the path in name. On failure it returns -1 with the reason in problem.
int OpenFolderOf(const std::string& path, const std::string& root, bool create, Problem* problem,
                 std::string* name)
{
    *problem = Problem::None;
    // Without a root, links in the path are followed as usual and create has no effect; OpenFolder
    // makes the folders beforehand.
    if (root.empty()) {
        const int fd = open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            *problem = errno == ENOENT ? Problem::Missing : Problem::CannotCreate;
        *name = nameOf(path);
        return fd;
    }
    std::string base = root;
    // "/data/" and "/data" must mean the same root, as the tests below count on its length.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    // The character after the root must be a slash; otherwise "/database/x" would pass as lying
    // below "/data".
    const bool below = path.size() > base.size() + 1 && path.compare(0, base.size(), base) == 0 &&
                       (base == "/" || path[base.size()] == '/');
    std::vector<std::string> parts;
    if (below) {
        // start stands on a slash. For "/data/a/b.txt" below "/data" it goes from 5 to 7, giving
        // "a", and then to the end at 13, giving "b.txt"; min turns the npos of the last search
        // into that end.
        size_t start = base.size();
        while (start < path.size()) {
            const size_t end = std::min(path.find('/', start + 1), path.size());
            const std::string part = path.substr(start + 1, end - start - 1);
            if (!part.empty() && part != ".")
                parts.push_back(part);
            start = end;
        }
    }
    for (const std::string& part : parts)
        if (part == "..")
            parts.clear();
    // Also reached when the path is the root itself, since no name is left to work on.
    if (parts.empty()) {
        *problem = Problem::Outside;
        return -1;
    }
    // The root itself may be reached through a link; links are refused from the first folder below
    // it.
    int folder = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        *problem = errno == ENOENT ? Problem::Missing : Problem::CannotCreate;
        return -1;
    }
    // Stops before the last part, which is the file's name and is left for the caller to look at.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const char* part = parts[i].c_str();
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = openat(folder, part, flags);
        // After mkdirat the folder is opened with the same flags, so a link that took its place is
        // still refused. EEXIST means that another worker made it first.
        if (next < 0 && errno == ENOENT && create &&
            (mkdirat(folder, part, 0777) == 0 || errno == EEXIST))
            next = openat(folder, part, flags);
        if (next < 0) {
            // Kept because fstatat below may overwrite errno.
            const int why = errno;
            struct stat info;
            // With O_DIRECTORY set, a link may fail with an error other than ELOOP, so the entry
            // itself is asked as well.
            if (why == ELOOP ||
                (fstatat(folder, part, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)))
                *problem = Problem::Outside;
            else
                *problem = why == ENOENT ? Problem::Missing : Problem::CannotCreate;
            close(folder);
            return -1;
        }
        // The parent is closed once the child is open, so the walk holds on to one folder at a
        // time.
        close(folder);
        folder = next;
    }
    *name = parts.back();
    return folder;
}

int64_t FreeBytesAt(const std::string& path)
{
    struct statvfs disk;
    bool known = false;
    // A folder still to be made lies on the disk of the nearest one there.
    for (std::string folder = path.empty() ? std::string(".") : path; !known;) {
        known = statvfs(folder.c_str(), &disk) == 0;
        const std::string parent = parentOf(folder);
        if (known || parent == folder)
            break;
        folder = parent;
    }
    // Reports -1 for unknown, which callers must tell apart from a full disk.
    if (!known)
        return -1;
    // f_bavail counts what ordinary users may still take, in units of f_frsize: 1000 units of 4096
    // are 4096000 bytes. The limit keeps the result from turning negative in the signed type.
    return static_cast<int64_t>(
        std::min<uint64_t>(static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize, INT64_MAX));
}

bool MakeFoldersBelow(const std::string& root, const std::string& relative, Problem* problem)
{
    *problem = Problem::None;
    if (relative.empty() || relative == "/")
        return true;
    std::string name;
    // The folder of a file below the last of them (which is not looked at).
    const int folder = OpenFolderOf(root + "/" + relative + "/x", root, true, problem, &name);
    if (folder < 0)
        return false;
    close(folder);
    return true;
}

// ---------------------------------------------------------------------------

UploadSource::~UploadSource()
{
    Close();
}

// Follows links as Open does and builds the same text, so the result can be compared with the
// identity of an opened source. Empty means that there is no regular file.
std::string UploadSource::IdentityOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? identityText(info)
                                                                   : std::string();
}

bool UploadSource::Open(const std::string& path)
{
    Close();
    // Cleared before the attempt, so a failed Open does not leave the identity of the previous
    // file.
    m_identity.clear();
    struct stat info;
    m_fd = OpenRegular(path, O_RDONLY, &m_problem, &info);
    if (m_fd < 0)
        return false;
    m_path = path;
    // Size, times and identity come from one fstat of the opened file, so they describe the same
    // moment.
    m_size = static_cast<uint64_t>(info.st_size);
    m_modified = info.st_mtim;
    m_changed = info.st_ctim;
    m_device = info.st_dev;
    m_inode = info.st_ino;
    m_identity = identityText(info);
    m_sent = 0;
    m_endedEarly = false;
    return true;
}

void UploadSource::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
}

// Has to be asked before Close, since a source without a descriptor counts as changed.
bool UploadSource::Changed()
{
    if (m_endedEarly)
        return true;
    struct stat now;
    if (m_fd < 0 || fstat(m_fd, &now) != 0)
        return true;
    // Every write changes the change time, and so does putting the
    // modification time back after one: size and modification time alone
    // miss a file rewritten in place.
    if (static_cast<uint64_t>(now.st_size) != m_size || !sameTime(now.st_mtim, m_modified) ||
        !sameTime(now.st_ctim, m_changed))
        return true;
    // Another file put in its place under its name (saved through a file
    // renamed over it): what was sent is no longer the file there.
    struct stat named;
    return stat(m_path.c_str(), &named) != 0 || named.st_dev != m_device || named.st_ino != m_inode;
}

// The read callback for libcurl, with the UploadSource as data. It returns the number of bytes
// delivered, and 0 once the announced size is reached.
size_t UploadSource::Read(char* buffer, size_t size, size_t count, void* data)
{
    auto* self = static_cast<UploadSource*>(data);
    // Cannot wrap below zero: Read does not go past m_size and Seek refuses an offset beyond it.
    const uint64_t left = self->m_size - self->m_sent;
    const size_t wanted =
        static_cast<size_t>(std::min<uint64_t>(left, static_cast<uint64_t>(size) * count));
    // The announced length is sent, not a byte more: what the file gained
    // meanwhile would land on the connection after the request.
    if (wanted == 0)
        return 0;
    ssize_t got;
    // A signal may interrupt the read before any byte came; that is no end of the file.
    do {
        got = read(self->m_fd, buffer, wanted);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        // Shorter than announced: the server must not take what came as the
        // whole file.
        self->m_endedEarly = true;
        return CURL_READFUNC_ABORT;
    }
    self->m_sent += static_cast<uint64_t>(got);
    return static_cast<size_t>(got);
}

// Lets libcurl go back when it has to send the data again.
int UploadSource::Seek(void* data, curl_off_t offset, int origin)
{
    auto* self = static_cast<UploadSource*>(data);
    if (origin != SEEK_SET || offset < 0 || static_cast<uint64_t>(offset) > self->m_size ||
        lseek(self->m_fd, static_cast<off_t>(offset), SEEK_SET) < 0)
        return CURL_SEEKFUNC_CANTSEEK;
    // The count must follow the file position, or Read would stop too early after a step back.
    self->m_sent = static_cast<uint64_t>(offset);
    return CURL_SEEKFUNC_OK;
}

bool UploadSource::Rewind(void* data)
{
    return Seek(data, 0, SEEK_SET) == CURL_SEEKFUNC_OK;
}

// ---------------------------------------------------------------------------

Replacement::~Replacement()
{
    // Must come before the folder is closed, because the temporary file is removed through its
    // descriptor.
    Discard();
    if (m_folderFd >= 0)
        close(m_folderFd);
}

// Looks at the target without creating anything. A target that is not there yet is fine and leaves
// m_targetExists false; false is returned for one that must not be replaced.
bool Replacement::CheckTarget(const std::string& target, const std::string& root)
{
    m_problem = Problem::None;
    m_target = target;
    m_root = root;
    m_targetExists = false;
    m_mode = 0666;
    m_tempName.clear();
    m_temporary.clear();
    if (m_folderFd >= 0)
        close(m_folderFd);
    m_folderFd = -1;
    m_folder = parentOf(target);
    m_name = nameOf(target);

    if (!root.empty()) {
        // Below the root nothing is looked up through a link: the folder
        // is opened now and held, and the target named in it.
        Problem problem = Problem::None;
        const int folder = OpenFolderOf(target, root, false, &problem, &m_name);
        if (folder < 0) {
            // The folder does not exist yet, so neither does the target; OpenFolder can make it
            // later.
            if (problem == Problem::Missing)
                return true;
            m_problem = problem;
            return false;
        }
        m_folderFd = folder;
        struct stat status;
        if (fstatat(folder, m_name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return true;
        if (S_ISLNK(status.st_mode) || !S_ISREG(status.st_mode)) {
            m_problem = S_ISLNK(status.st_mode) ? Problem::Outside : Problem::NotRegular;
            return false;
        }
        m_targetExists = true;
        // The permission bits are kept for the temporary file, which takes the target's place.
        m_mode = status.st_mode & 07777;
        return true;
    }

    struct stat link;
    // lstat sees a link even when it leads nowhere; the stat after it then fails, and such a link
    // is refused instead of being taken for a free name.
    if (lstat(target.c_str(), &link) != 0)
        return true;
    struct stat status;
    if (stat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        m_problem = Problem::NotRegular;
        return false;
    }
    if (S_ISLNK(link.st_mode)) {
        // The link stays a link: the file it leads to is the one the user
        // keeps.
        char* resolved = realpath(target.c_str(), nullptr);
        if (!resolved) {
            m_problem = Problem::NotRegular;
            return false;
        }
        // From here on the resolved file is the target, so the temporary file lies in its folder
        // and the rename leaves the link alone.
        m_target = resolved;
        free(resolved);
        m_folder = parentOf(m_target);
        m_name = nameOf(m_target);
    }
    m_targetExists = true;
    m_mode = status.st_mode & 07777;
    return true;
}

bool Replacement::OpenFolder(bool create)
{
    // The folder opened by CheckTarget is used again, so the temporary file goes where the target
    // was checked.
    if (m_folderFd >= 0)
        return true;
    if (m_root.empty() && create && !MakeParentFolders(m_target)) {
        m_problem = Problem::CannotCreate;
        return false;
    }
    Problem problem = Problem::None;
    std::string name;
    m_folderFd = OpenFolderOf(m_target, m_root, create, &problem, &name);
    if (m_folderFd >= 0)
        return true;
    m_problem = problem == Problem::Outside ? Problem::Outside : Problem::CannotCreate;
    return false;
}

bool Replacement::CreateTemporary(const char* infix, const char* suffix, bool create)
{
    if (!OpenFolder(create))
        return false;
    static thread_local std::mt19937 random{std::random_device{}()};
    // A name may have 255 bytes; the temporary one must fit as well.
    const size_t room = 255 - 1 - strlen(infix) - 8 - strlen(suffix);
    const std::string stem = m_name.substr(0, std::min(m_name.size(), room));
    for (int attempt = 0; attempt < 100; ++attempt) {
        char hex[16];
        snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(random()));
        const std::string name = "." + stem + infix + hex + suffix;
        // O_EXCL makes the call fail on a name already taken, even by a link. That leads to
        // another random name, while any other error ends the attempts.
        const int fd = openat(
            m_folderFd, name.c_str(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        // The mode given to openat is cut by the umask, so the bits of the replaced file are set
        // afterwards.
        if (m_targetExists)
            fchmod(fd, m_mode);
        if (UseTemporary(fd, name))
            return true;
        // UseTemporary has closed the descriptor but not noted the name, so RemoveTemporary would
        // not find this file.
        unlinkat(m_folderFd, name.c_str(), 0);
        break;
    }
    m_problem = Problem::CannotCreate;
    return false;
}

// Takes over the descriptor: it belongs to m_file on success and is closed on failure.
bool Replacement::UseTemporary(int fd, const std::string& name)
{
    Close();
    m_writeFailed = false;
    struct stat status;
    m_file = fstat(fd, &status) == 0 ? fdopen(fd, "wb") : nullptr;
    if (!m_file) {
        close(fd);
        return false;
    }
    m_tempName = name;
    m_temporary = m_folder + "/" + name;
    // Device and inode let StillOurs tell this file from another that later got the same name.
    m_tempDevice = status.st_dev;
    m_tempInode = status.st_ino;
    return true;
}

bool Replacement::StillOurs() const
{
    struct stat status;
    return !m_tempName.empty() && m_folderFd >= 0 &&
           fstatat(m_folderFd, m_tempName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(status.st_mode) && status.st_dev == m_tempDevice && status.st_ino == m_tempInode;
}

void Replacement::RemoveTemporary()
{
    // Under our name there may by now be somebody else's file, which must stay. The names are
    // forgotten either way.
    if (StillOurs())
        unlinkat(m_folderFd, m_tempName.c_str(), 0);
    m_tempName.clear();
    m_temporary.clear();
}

bool Replacement::Open(const std::string& target, const std::string& root)
{
    // Has to run before CheckTarget, which clears the temporary name and closes the folder, so
    // that an earlier temporary file could no longer be removed.
    Discard();
    if (!CheckTarget(target, root))
        return false;
    // Without a root, an existing target proves that its folder exists, so nothing needs making.
    return CreateTemporary(".part-", "", !m_targetExists || !root.empty());
}

bool Replacement::Write(const char* data, size_t size)
{
    if (!m_file || m_writeFailed)
        return false;
    // A failure sticks: later writes are refused and Commit will not put a file with a gap in
    // place.
    if (fwrite(data, 1, size, m_file) != size)
        m_writeFailed = true;
    return !m_writeFailed;
}

bool Replacement::Commit()
{
    if (!m_file)
        return false;
    // fflush hands the buffered bytes to the system and fsync brings them to the disk; both must
    // be done before the rename makes the file visible as the target.
    bool complete = !m_writeFailed && fflush(m_file) == 0 && fsync(fileno(m_file)) == 0;
    // fclose runs whatever the earlier result was, and its own error counts too.
    complete = fclose(m_file) == 0 && complete;
    m_file = nullptr;
    // Set in advance for every failing way out below; a blocked target or success overwrites it.
    m_problem = Problem::CannotReplace;
    if (complete && StillOurs()) {
        struct stat status;
        // Below a root a link that took the target's place meanwhile is
        // not replaced either: the download does not know where it led.
        const bool blocked =
            !m_root.empty() &&
            fstatat(m_folderFd, m_name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            (S_ISLNK(status.st_mode) || !S_ISREG(status.st_mode));
        if (blocked) {
            m_problem = S_ISLNK(status.st_mode) ? Problem::Outside : Problem::NotRegular;
        } else if (renameat(m_folderFd, m_tempName.c_str(), m_folderFd, m_name.c_str()) == 0) {
            m_problem = Problem::None;
            // The file now bears the target's name, so nothing is left for RemoveTemporary.
            m_tempName.clear();
            m_temporary.clear();
            return true;
        }
    }
    RemoveTemporary();
    return false;
}

int64_t Replacement::FreeBytes() const
{
    struct statvfs disk;
    // The held folder gives the disk that will really be written to; without it the path has to
    // do.
    if (m_folderFd >= 0 && fstatvfs(m_folderFd, &disk) == 0)
        return static_cast<int64_t>(
            std::min<uint64_t>(static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize, INT64_MAX));
    return FreeBytesAt(m_folder);
}

void Replacement::Close()
{
    // The result is not looked at, since files closed here are given up; Commit closes the file
    // itself.
    if (m_file)
        fclose(m_file);
    m_file = nullptr;
}

void Replacement::Discard()
{
    // The temporary file is there exactly while it is open: Commit renames
    // or removes it.
    if (!m_file)
        return;
    Close();
    RemoveTemporary();
}

} // namespace transferfiles
