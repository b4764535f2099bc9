/*
 * Keeps one listening instance per display, Wayland display and data folder: the first start binds
 * a Unix socket, and later starts pass their files to it and learn whether they were taken.
 * claim() decides under a file lock whether this process listens or hands over; start() then
 * serves connections on a separate thread until stop() wakes it through a pipe. A message lasts
 * until the sender closes its writing side, and the answer, beginning with OK or REFUSED, returns
 * on the same connection. The receiver runs on the serving thread, not on the one that called
 * start().
 */
#include "InstanceHandOver.h"

#include "Desktop.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace qvapp {

namespace {

// A sender that connects and then says nothing holds up the next one at most
// this long; the answer of a live instance comes from its own thread, at once.
constexpr int kReadSeconds = 5;
// Longer than kReadSeconds, so a sender queued behind one silent connection, dropped after 5
// seconds, still has time left to get its own answer.
constexpr int kAnswerSeconds = 10;
constexpr std::size_t kMaxAnswerBytes = 4096;

// Both answers end in a newline and are matched as prefixes by exchange(); for a refusal, the
// reason follows that newline.
constexpr char kAccepted[] = "OK\n";
constexpr char kRefused[] = "REFUSED\n";

// Closes a descriptor at the end of its scope.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release()
    {
        // The member is cleared so that the destructor leaves the descriptor open; from here on
        // the caller must close it.
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

std::string errorText(int error)
{
    return std::strerror(error);
}

// The limit applies to each blocking call, not to a whole conversation. A call that runs out fails
// with EAGAIN, which the callers treat like any other error.
void setTimeouts(int fd, int seconds)
{
    timeval limit{};
    limit.tv_sec = seconds;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool fillAddress(const std::string& path, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // The path must leave room for the terminating zero that the cleared structure already holds.
    // With Linux's 108-byte sun_path, 107 bytes fit and 108 are refused.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// A connected socket, or -1 with connect's errno in `error`.
int connectTo(const std::string& path, int& error)
{
    sockaddr_un address{};
    if (!fillAddress(path, address)) {
        error = ENAMETOOLONG;
        return -1;
    }
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) {
        error = errno;
        return -1;
    }
    // Also bounds connect() when the running instance's queue is full.
    setTimeouts(fd.get(), kAnswerSeconds);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Saved before returning, because closing the descriptor in Fd's destructor may change
        // errno.
        error = errno;
        return -1;
    }
    error = 0;
    return fd.release();
}

bool sendAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // A stream socket may take only part of the data, so the loop drops what went out and
        // sends the rest: 4000 of 10000 bytes sent leaves 6000. MSG_NOSIGNAL turns a vanished peer
        // into an error return; otherwise SIGPIPE would end the process.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Sends the message, then closes the writing side, since answer() reads until end of stream and
// would otherwise wait for its timeout. The reply has three outcomes: accepted, answered but
// refused with a text, or not answered, with `error` left at its default if the peer merely
// closed.
InstanceHandOver::Reply exchange(int fd, const std::string& bytes)
{
    InstanceHandOver::Reply reply;
    reply.connected = true;
    // A refused message may be cut off by the other side; its answer is
    // still read.
    sendAll(fd, bytes);
    ::shutdown(fd, SHUT_WR);
    std::string answer;
    char buffer[512];
    // The size is tested before each read, so the answer can pass the limit by less than one
    // buffer: 4095 bytes plus 512 makes 4607 at most.
    while (answer.size() < kMaxAnswerBytes) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            reply.error = errno;
        if (got <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    if (answer.rfind(kAccepted, 0) == 0) {
        reply.answered = reply.accepted = true;
    } else if (answer.rfind(kRefused, 0) == 0) {
        reply.answered = true;
        reply.text = handover::printable(answer.substr(std::strlen(kRefused)));
    }
    return reply;
}

// FNV-1a: a short, stable name for the key; nothing depends on it being
// hard to guess, the folder keeps others out.
std::string hashText(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        // The cast keeps bytes above 127 from being sign-extended into the upper bits, which would
        // make the name depend on whether char is signed. The multiplication wraps modulo 2^64 by
        // design.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    // Sixteen hex digits, padded with zeros, and the terminator.
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    return out;
}

std::string envText(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

// Every start that should meet the same instance must compute the same path, so it depends only on
// the environment and the data folder. XDG_RUNTIME_DIR counts only if it is an absolute path to an
// existing folder; otherwise the cache folder serves. Empty means that neither is known, which
// claim() reports as Unavailable.
std::string InstanceHandOver::socketPath()
{
    std::string root = envText("XDG_RUNTIME_DIR");
    struct stat info {};
    if (root.empty() || root.front() != '/' || ::stat(root.c_str(), &info) != 0 ||
        !S_ISDIR(info.st_mode))
        root = qvdesktop::cacheHome();
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root.empty())
        return std::string();
    // Unset and empty variables give the same key. The labels and newlines keep the three values
    // apart, so a value moving from one variable to the other changes the hash.
    const std::string key = "display=" + envText("DISPLAY") +
                            "\nwayland=" + envText("WAYLAND_DISPLAY") +
                            "\ndata=" + qvdesktop::dataHome();
    // "/run/user/1000/" becomes "/run/user/1000/quorvel/instance-" plus 16 digits and ".sock". The
    // added part is 39 bytes, so on Linux a root of up to 68 bytes still fits a socket address. A
    // root of "/" is dropped to avoid a double slash.
    return (root == "/" ? "" : root) + "/quorvel/instance-" + hashText(key) + ".sock";
}

InstanceHandOver::InstanceHandOver(std::string socketPath, Log log, uid_t allowedUid)
    : m_path(std::move(socketPath)), m_log(std::move(log)), m_allowedUid(allowedUid)
{
}

InstanceHandOver::~InstanceHandOver()
{
    stop();
}

void InstanceHandOver::log(const std::string& line) const
{
    if (m_log)
        m_log(line);
}

InstanceHandOver::Reply InstanceHandOver::send(const std::string& socketPath,
                                               const std::string& bytes)
{
    int error = 0;
    Fd fd(connectTo(socketPath, error));
    if (fd.get() < 0) {
        Reply reply;
        reply.error = error;
        return reply;
    }
    return exchange(fd.get(), bytes);
}

bool InstanceHandOver::prepareFolder(std::string& detail) const
{
    namespace fs = std::filesystem;
    // Only the last folder must be private, so its parents are made with default permissions. A
    // failure there is ignored because mkdir() then fails as well and supplies the message.
    const fs::path folder = fs::path(m_path).parent_path();
    std::error_code ignored;
    fs::create_directories(folder.parent_path(), ignored);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        detail = "cannot make " + folder.string() + ": " + errorText(errno);
        return false;
    }
    // Checked through a descriptor of the folder itself, so a link swapped
    // in between cannot be what is judged.
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) {
        detail = folder.string() + " is not a folder of its own: " + errorText(errno);
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        detail = folder.string() + " belongs to another user";
        return false;
    }
    // Any permission for group or others triggers the change: 0755 & 077 is 055, so the folder is
    // set to 0700, while 0700 gives 0 and is left alone.
    if ((info.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0) {
        detail = folder.string() + " cannot be made private: " + errorText(errno);
        return false;
    }
    return true;
}

// Listening means the socket is bound and start() may follow; in the other cases nothing is bound
// and `detail` says why, except after HandedOver. The lock is held until return, so probing,
// removing a stale socket and binding happen as one step among competing starts.
InstanceHandOver::Claim InstanceHandOver::claim(const handover::Request& request,
                                                std::string& detail)
{
    sockaddr_un address{};
    if (m_path.empty()) {
        detail = "no runtime or cache folder is known";
        return Claim::Unavailable;
    }
    if (!fillAddress(m_path, address)) {
        detail = m_path + " is too long for a socket";
        return Claim::Unavailable;
    }
    if (!prepareFolder(detail))
        return Claim::Unavailable;

    // Two starts at once: the second waits here until the first listens,
    // then hands its files over instead of replacing the first's socket.
    Fd lock(::open((m_path + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (lock.get() < 0) {
        detail = "cannot open the lock beside " + m_path + ": " + errorText(errno);
        return Claim::Unavailable;
    }
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            detail = "cannot lock beside " + m_path + ": " + errorText(errno);
            return Claim::Unavailable;
        }
    }

    int error = 0;
    Fd connection(connectTo(m_path, error));
    if (connection.get() >= 0) {
        std::string reason;
        // An empty encoding means failure, with the cause in `reason`. Returning closes the
        // connection without a message.
        const std::string bytes = handover::encode(request, reason);
        if (bytes.empty()) {
            detail = "the files cannot be handed over: " + reason;
            return Claim::Refused;
        }
        const Reply reply = exchange(connection.get(), bytes);
        if (reply.accepted)
            return Claim::HandedOver;
        if (reply.answered) {
            detail = reply.text;
            return Claim::Refused;
        }
        detail = "the running instance did not answer" +
                 (reply.error ? ": " + errorText(reply.error) : std::string());
        return Claim::NoAnswer;
    }
    // ECONNREFUSED means the path exists but nobody listens; ENOENT means there is nothing to
    // clear away. Any other error, such as a timeout on a full queue, may come from a live
    // instance, so its socket is left in place.
    if (error == ECONNREFUSED) {
        // Nobody listens: what an instance that died leaves behind. Only a
        // socket is removed; anything else there is not ours to delete.
        struct stat info {};
        if (::lstat(m_path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) {
            detail = m_path + " is in the way and is not a socket";
            return Claim::Unavailable;
        }
        if (::unlink(m_path.c_str()) != 0) {
            detail = "cannot remove the stale socket " + m_path + ": " + errorText(errno);
            return Claim::Unavailable;
        }
        log("Replaced the socket a previous instance left behind: " + m_path);
    } else if (error != ENOENT) {
        detail = "cannot reach " + m_path + ": " + errorText(error);
        return Claim::Unavailable;
    }
    return bindSocket(detail) ? Claim::Listening : Claim::Unavailable;
}

// Expects claim() to have checked the path length and to hold the lock. Members for the socket are
// set only once everything has succeeded; on failure the Fd closes the socket and the path is
// removed again.
bool InstanceHandOver::bindSocket(std::string& detail)
{
    sockaddr_un address{};
    fillAddress(m_path, address);
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0 ||
        ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        detail = "cannot make the socket " + m_path + ": " + errorText(errno);
        return false;
    }
    // The folder is already the user's alone; the socket says so too.
    struct stat info {};
    if (::chmod(m_path.c_str(), 0600) != 0 || ::lstat(m_path.c_str(), &info) != 0 ||
        ::listen(fd.get(), 16) != 0) {
        detail = "cannot listen on " + m_path + ": " + errorText(errno);
        ::unlink(m_path.c_str());
        return false;
    }
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        detail = "cannot make a pipe: " + errorText(errno);
        ::unlink(m_path.c_str());
        return false;
    }
    // Remembers the identity of the file at the path, so that stop() can tell this socket from one
    // another instance put there later.
    m_device = info.st_dev;
    m_inode = info.st_ino;
    m_listen = fd.release();
    return true;
}

// Does nothing without a successful claim() or when already serving. Connections made between
// claim() and this call wait in the listen queue. The receiver is stored before the thread exists,
// so the thread sees it complete.
void InstanceHandOver::start(Receiver receiver)
{
    if (m_listen < 0 || m_thread.joinable())
        return;
    m_receiver = std::move(receiver);
    m_thread = std::thread([this]() { serve(); });
}

// May be called repeatedly, as the destructor does, because everything released is marked as gone.
// The thread is joined before the descriptors it polls are closed; a conversation in progress is
// finished first. It must not be called from the receiver, since a thread cannot join itself.
void InstanceHandOver::stop()
{
    if (m_thread.joinable()) {
        const char wake = 'x';
        while (::write(m_wake[1], &wake, 1) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    for (int& end : m_wake) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
    if (m_listen >= 0) {
        ::close(m_listen);
        m_listen = -1;
        struct stat info {};
        if (::lstat(m_path.c_str(), &info) == 0 && info.st_dev == m_device &&
            info.st_ino == m_inode)
            ::unlink(m_path.c_str());
    }
}

void InstanceHandOver::serve()
{
    for (;;) {
        pollfd watched[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            log("The instance socket stopped answering: " + errorText(errno));
            return;
        }
        // Checked before the listening socket, so a stop request wins over connections still
        // waiting.
        if (watched[1].revents != 0)
            return;
        if ((watched[0].revents & POLLIN) == 0)
            continue;
        Fd connection(::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC));
        if (connection.get() >= 0)
            answer(connection.get());
    }
}

// Checks who is calling before reading anything, then reads to the end of the stream, decodes the
// request and resolves its files. Each failure on the way sends one refusal and ends the
// conversation.
void InstanceHandOver::answer(int connection)
{
    const auto refuse = [&](const std::string& reason) {
        log("Refused files handed over by another start: " + handover::printable(reason));
        sendAll(connection, std::string(kRefused) + reason);
    };
    setTimeouts(connection, kReadSeconds);

    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        size != sizeof peer) {
        refuse("the sender's credentials cannot be read");
        return;
    }
    if (peer.uid != m_allowedUid) {
        refuse("the sender runs as user id " + std::to_string(peer.uid) + ", not this user");
        return;
    }

    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            refuse("the message did not end in time");
            return;
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
        // Tested after each piece, so memory use stays within the limit plus one 4096-byte buffer
        // however much the sender writes.
        if (bytes.size() > handover::kMaxMessageBytes) {
            refuse("the message is longer than " + std::to_string(handover::kMaxMessageBytes) +
                   " bytes");
            return;
        }
    }

    handover::Request request;
    std::vector<std::string> files;
    std::string reason;
    if (!handover::decode(bytes, request, reason) ||
        !handover::resolveFiles(request, files, reason)) {
        refuse(reason);
        return;
    }
    // The answer goes out before the receiver runs, so the sender need not wait for it. OK
    // therefore means the files were resolved, not that they have been opened.
    sendAll(connection, kAccepted);
    if (m_receiver)
        m_receiver(std::move(files));
}

} // namespace qvapp
