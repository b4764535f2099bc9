#include "DownloadTarget.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace transferfiles {

namespace {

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

} // namespace

DownloadTarget::~DownloadTarget()
{
    Close();
}

std::string DownloadTarget::TemporaryPathFor(const std::string& target)
{
    return parentOf(target) + "/." + nameOf(target) + ".qvpart";
}

bool DownloadTarget::Prepare(const std::string& target)
{
    Close();
    m_problem = Problem::None;
    m_target = target;
    m_targetExists = false;
    m_mode = 0666;
    struct stat link;
    if (lstat(target.c_str(), &link) == 0) {
        struct stat status;
        if (stat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
            m_problem = Problem::NotRegular;
            return false;
        }
        if (S_ISLNK(link.st_mode)) {
            // The link stays a link: the file it leads to is the one the
            // user keeps.
            char* resolved = realpath(target.c_str(), nullptr);
            if (!resolved) {
                m_problem = Problem::NotRegular;
                return false;
            }
            m_target = resolved;
            free(resolved);
        }
        m_targetExists = true;
        m_mode = status.st_mode & 07777;
    }
    m_temporary = TemporaryPathFor(m_target);
    return true;
}

bool DownloadTarget::OpenTemporary(bool fresh)
{
    Close();
    m_writeFailed = false;
    int fd = -1;
    if (fresh) {
        // Whatever lies under the name goes first (a link is removed, not
        // followed); O_EXCL then creates a file of our own.
        if (unlink(m_temporary.c_str()) != 0 && errno != ENOENT) {
            m_problem = Problem::CannotCreate;
            return false;
        }
        fd = open(m_temporary.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                  0666);
        if (fd >= 0 && m_targetExists)
            fchmod(fd, m_mode);
    } else {
        fd = open(m_temporary.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat status;
        if (fd >= 0 && (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
            close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        m_problem = Problem::CannotCreate;
        return false;
    }
    m_file = fdopen(fd, "wb");
    if (!m_file) {
        close(fd);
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

bool DownloadTarget::Write(const char* data, size_t size)
{
    if (!m_file || m_writeFailed)
        return false;
    if (fwrite(data, 1, size, m_file) != size)
        m_writeFailed = true;
    return !m_writeFailed;
}

bool DownloadTarget::Commit()
{
    if (!m_file)
        return false;
    bool complete = !m_writeFailed && fflush(m_file) == 0 && fsync(fileno(m_file)) == 0;
    complete = fclose(m_file) == 0 && complete;
    m_file = nullptr;
    if (complete && rename(m_temporary.c_str(), m_target.c_str()) == 0)
        return true;
    m_problem = Problem::CannotReplace;
    unlink(m_temporary.c_str());
    return false;
}

void DownloadTarget::Close()
{
    if (m_file)
        fclose(m_file);
    m_file = nullptr;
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
