/*
 * Writes a download to a temporary file in the target's folder and can carry that file over from
 * one attempt to the next. Prepare comes first and takes the record of an earlier temporary file;
 * OpenFresh or OpenToResume then opens the file to write, and Commit, Keep or Discard ends the
 * attempt. Kept produces the record, with device, inode and change time, by which a later attempt
 * recognises its own file. Lookups by name go through an open folder descriptor and do not follow
 * a link in the last component.
 */
#include "DownloadTarget.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace transferfiles {

namespace {

const char* const kInfix = ".";
const char* const kSuffix = ".qvpart";

} // namespace

DownloadTarget::~DownloadTarget()
{
    Close();
}

void DownloadTarget::RemoveKept(const KeptFile& kept)
{
    if (kept.empty())
        return;
    Problem problem = Problem::None;
    std::string name;
    const int folder = OpenFolderOf(kept.path(), kept.root, false, &problem, &name);
    if (folder < 0)
        return;
    struct stat status;
    // The name is removed only if it still matches the record; a file that has since taken its
    // place stays.
    if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && kept.Is(status))
        unlinkat(folder, name.c_str(), 0);
    close(folder);
}

bool DownloadTarget::Prepare(const std::string& target, const std::string& root,
                             const KeptFile& kept)
{
    Close();
    // Stored before the target is checked, so Discard can still remove the kept file when the
    // check fails.
    m_kept = kept;
    return CheckTarget(target, root);
}

bool DownloadTarget::OpenFresh()
{
    Close();
    RemoveTemporary();
    RemoveKept(m_kept);
    m_kept = KeptFile();
    // Below a root a folder removed meanwhile is made again, inside.
    return CreateTemporary(kInfix, kSuffix, !m_root.empty());
}

bool DownloadTarget::OpenKept()
{
    // Only in the folder the target is in now, and only the file written
    // before: a file put under its name meanwhile is somebody else's.
    if (m_kept.folder != m_folder || m_kept.root != m_root || !OpenFolder(false))
        return false;
    // O_NONBLOCK keeps the open from hanging on a FIFO under this name, and O_NOFOLLOW makes it
    // fail on a symbolic link. Without O_TRUNC the bytes already written stay.
    const int fd = openat(m_folderFd, m_kept.name.c_str(),
                          O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat status;
    // The check is made on the open descriptor, so exchanging the name afterwards does not change
    // which file is written.
    if (fstat(fd, &status) != 0 || !m_kept.Is(status)) {
        close(fd);
        return false;
    }
    return UseTemporary(fd, m_kept.name);
}

bool DownloadTarget::CopyTarget()
{
    Problem problem = Problem::None;
    int source = -1;
    if (m_root.empty()) {
        source = OpenRegular(m_target, O_RDONLY, &problem, nullptr);
    } else if (m_folderFd >= 0) {
        source = openat(m_folderFd, m_name.c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat status;
        if (source >= 0 && (fstat(source, &status) != 0 || !S_ISREG(status.st_mode))) {
            close(source);
            source = -1;
        }
        problem = Problem::NotRegular;
    }
    if (source < 0) {
        // Still None when there is a root but its folder is not open; that counts as a missing
        // target.
        m_problem = problem == Problem::None ? Problem::Missing : problem;
        return false;
    }
    // The source is opened first, so a target that cannot be read leaves the earlier temporary
    // files in place.
    if (!OpenFresh()) {
        close(source);
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(source, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            close(source);
            // Failed writes are not checked piece by piece; m_writeFailed is consulted once, when
            // the source ends.
            if (got < 0 || m_writeFailed) {
                Discard();
                m_problem = Problem::CannotCreate;
                return false;
            }
            return true;
        }
        Write(buffer, static_cast<size_t>(got));
    }
}

// Continues the kept file if there is one, otherwise a copy of the existing target, otherwise an
// empty file. On success *position is the offset at which the next byte belongs, which may differ
// from the one asked for.
bool DownloadTarget::OpenToResume(int64_t from, int64_t* position)
{
    bool opened = false;
    if (!m_kept.empty()) {
        if (!OpenKept()) {
            // What this download wrote is gone or replaced: it starts over,
            // never in somebody else's file.
            if (!OpenFresh())
                return false;
            *position = 0;
            return true;
        }
        // The kept file is now the current temporary file, so its separate record is dropped.
        m_kept = KeptFile();
        opened = true;
    } else if (m_targetExists) {
        opened = CopyTarget();
    } else {
        opened = OpenFresh();
    }
    if (!opened)
        return false;
    if (fseeko(m_file, 0, SEEK_END) != 0) {
        Discard();
        m_problem = Problem::CannotCreate;
        return false;
    }
    const int64_t size = static_cast<int64_t>(ftello(m_file));
    int64_t reached = size;
    // A file of 1000 bytes asked to resume at 600 is cut to 600. Asked for 1500 or a negative
    // offset, it continues at 1000, so no gap arises.
    if (from >= 0 && from < size) {
        // Buffered bytes must reach the file before the cut, or they would be written after it.
        if (fflush(m_file) != 0 || ftruncate(fileno(m_file), static_cast<off_t>(from)) != 0 ||
            fseeko(m_file, static_cast<off_t>(from), SEEK_SET) != 0) {
            Discard();
            m_problem = Problem::CannotCreate;
            return false;
        }
        reached = from;
    }
    *position = reached;
    return true;
}

bool DownloadTarget::Commit()
{
    m_kept = KeptFile();
    return Replacement::Commit();
}

void DownloadTarget::Keep()
{
    if (m_file)
        fflush(m_file);
    Close();
}

// Returns an empty record if the temporary file is no longer this object's own or cannot be
// examined.
KeptFile DownloadTarget::Kept() const
{
    KeptFile kept;
    struct stat status;
    if (!StillOurs() || fstatat(m_folderFd, m_tempName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return kept;
    kept.folder = m_folder;
    kept.root = m_root;
    kept.name = m_tempName;
    kept.device = status.st_dev;
    kept.inode = status.st_ino;
    kept.changed = status.st_ctim;
    return kept;
}

void DownloadTarget::Discard()
{
    Close();
    RemoveTemporary();
    // Also covers a kept file that was handed to Prepare but never opened.
    RemoveKept(m_kept);
    m_kept = KeptFile();
}

int64_t DownloadTarget::TemporarySize() const
{
    struct stat status;
    if (!StillOurs() || fstatat(m_folderFd, m_tempName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    // Counts only bytes that have left stdio's buffer.
    return static_cast<int64_t>(status.st_size);
}

} // namespace transferfiles
