#include "TransferLocalFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace transferfiles {

namespace {

bool sameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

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

std::string identityText(const struct stat& info)
{
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" +
           std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec);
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
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        *problem = Problem::NotRegular;
        return -1;
    }
    if (info)
        *info = status;
    return fd;
}

bool MakeParentFolders(const std::string& path)
{
    const std::string parent = parentOf(path);
    struct stat status;
    if (stat(parent.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode);
    if (parent == path || !MakeParentFolders(parent))
        return false;
    return mkdir(parent.c_str(), 0777) == 0 || errno == EEXIST;
}

// ---------------------------------------------------------------------------

UploadSource::~UploadSource()
{
    Close();
}

std::string UploadSource::IdentityOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? identityText(info)
                                                                   : std::string();
}

bool UploadSource::Open(const std::string& path)
{
    Close();
    m_identity.clear();
    struct stat info;
    m_fd = OpenRegular(path, O_RDONLY, &m_problem, &info);
    if (m_fd < 0)
        return false;
    m_size = static_cast<uint64_t>(info.st_size);
    m_modified = info.st_mtim;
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

bool UploadSource::Changed()
{
    if (m_endedEarly)
        return true;
    struct stat now;
    if (m_fd < 0 || fstat(m_fd, &now) != 0)
        return true;
    return static_cast<uint64_t>(now.st_size) != m_size || !sameTime(now.st_mtim, m_modified);
}

size_t UploadSource::Read(char* buffer, size_t size, size_t count, void* data)
{
    auto* self = static_cast<UploadSource*>(data);
    const uint64_t left = self->m_size - self->m_sent;
    const size_t wanted =
        static_cast<size_t>(std::min<uint64_t>(left, static_cast<uint64_t>(size) * count));
    // The announced length is sent, not a byte more: what the file gained
    // meanwhile would land on the connection after the request.
    if (wanted == 0)
        return 0;
    ssize_t got;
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

int UploadSource::Seek(void* data, curl_off_t offset, int origin)
{
    auto* self = static_cast<UploadSource*>(data);
    if (origin != SEEK_SET || offset < 0 || static_cast<uint64_t>(offset) > self->m_size ||
        lseek(self->m_fd, static_cast<off_t>(offset), SEEK_SET) < 0)
        return CURL_SEEKFUNC_CANTSEEK;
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
    Discard();
}

std::string Replacement::BesideTarget(const std::string& target, const char* suffix)
{
    return parentOf(target) + "/." + nameOf(target) + suffix;
}

bool Replacement::CheckTarget(const std::string& target)
{
    m_problem = Problem::None;
    m_target = target;
    m_targetExists = false;
    m_mode = 0666;
    struct stat link;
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
        m_target = resolved;
        free(resolved);
    }
    m_targetExists = true;
    m_mode = status.st_mode & 07777;
    return true;
}

bool Replacement::CreateTemporary(const std::string& path)
{
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return false;
    if (m_targetExists)
        fchmod(fd, m_mode);
    if (!UseTemporary(fd)) {
        unlink(path.c_str());
        errno = EIO;
        return false;
    }
    m_temporary = path;
    return true;
}

bool Replacement::UseTemporary(int fd)
{
    Close();
    m_writeFailed = false;
    m_file = fdopen(fd, "wb");
    if (m_file)
        return true;
    close(fd);
    return false;
}

bool Replacement::Open(const std::string& target)
{
    Discard();
    if (!CheckTarget(target))
        return false;
    if (!m_targetExists && !MakeParentFolders(m_target)) {
        m_problem = Problem::CannotCreate;
        return false;
    }

    static thread_local std::mt19937 random{std::random_device{}()};
    const std::string stem = BesideTarget(m_target, ".part-");
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        if (CreateTemporary(stem + suffix))
            return true;
        if (errno != EEXIST)
            break;
    }
    m_problem = Problem::CannotCreate;
    return false;
}

bool Replacement::Write(const char* data, size_t size)
{
    if (!m_file || m_writeFailed)
        return false;
    if (fwrite(data, 1, size, m_file) != size)
        m_writeFailed = true;
    return !m_writeFailed;
}

bool Replacement::Commit()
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

void Replacement::Close()
{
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
    unlink(m_temporary.c_str());
}

} // namespace transferfiles
