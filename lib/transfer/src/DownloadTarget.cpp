#include "DownloadTarget.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace transferfiles {

DownloadTarget::~DownloadTarget()
{
    Close();
}

std::string DownloadTarget::TemporaryPathFor(const std::string& target)
{
    return BesideTarget(target, ".qvpart");
}

void DownloadTarget::RemoveTemporaryOf(const std::string& target)
{
    DownloadTarget download;
    if (download.Prepare(target))
        download.Discard();
}

bool DownloadTarget::Prepare(const std::string& target)
{
    Close();
    if (!CheckTarget(target))
        return false;
    m_temporary = TemporaryPathFor(m_target);
    return true;
}

bool DownloadTarget::OpenTemporary(bool fresh)
{
    Close();
    if (fresh) {
        // Whatever lies under the name goes first (a link is removed, not
        // followed); the creation then makes a file of our own.
        if ((unlink(m_temporary.c_str()) != 0 && errno != ENOENT) ||
            !CreateTemporary(m_temporary)) {
            m_problem = Problem::CannotCreate;
            return false;
        }
        return true;
    }
    const int fd =
        open(m_temporary.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat status;
    if (fd >= 0 && (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
        close(fd);
        m_problem = Problem::CannotCreate;
        return false;
    }
    if (fd < 0 || !UseTemporary(fd)) {
        m_problem = Problem::CannotCreate;
        return false;
    }
    return true;
}

bool DownloadTarget::OpenFresh()
{
    return OpenTemporary(true);
}

bool DownloadTarget::CopyTarget()
{
    Problem problem = Problem::None;
    const int source = OpenRegular(m_target, O_RDONLY, &problem, nullptr);
    if (source < 0) {
        m_problem = problem;
        return false;
    }
    if (!OpenTemporary(true)) {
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

bool DownloadTarget::OpenToResume(int64_t from, int64_t* position)
{
    struct stat link;
    const bool partial = lstat(m_temporary.c_str(), &link) == 0 && S_ISREG(link.st_mode);
    bool opened = false;
    if (partial)
        opened = OpenTemporary(false);
    else if (m_targetExists)
        opened = CopyTarget();
    else
        opened = OpenTemporary(true);
    if (!opened)
        return false;
    if (fseeko(m_file, 0, SEEK_END) != 0) {
        Discard();
        m_problem = Problem::CannotCreate;
        return false;
    }
    const int64_t size = static_cast<int64_t>(ftello(m_file));
    int64_t reached = size;
    if (from >= 0 && from < size) {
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

void DownloadTarget::Keep()
{
    if (m_file)
        fflush(m_file);
    Close();
}

void DownloadTarget::Discard()
{
    Close();
    if (!m_temporary.empty())
        unlink(m_temporary.c_str());
}

int64_t DownloadTarget::TemporarySize() const
{
    struct stat status;
    if (m_temporary.empty() || lstat(m_temporary.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return static_cast<int64_t>(status.st_size);
}

} // namespace transferfiles
