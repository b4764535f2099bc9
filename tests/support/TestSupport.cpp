/*
 * Gives tests on Linux temporary folders, file helpers, child processes, loopback sockets and
 * thread listings. The zip and sqlite3 helpers go through runProgram, which feeds a child's
 * standard input and collects its standard output. The guards for the environment, a file's
 * immutable flag and the temporary folder make their change in the constructor and undo it in the
 * destructor, so scope decides how long it lasts. To find leftover threads, take listedThreads
 * before the work and pass that list to threadsStillRunningSince afterwards.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qvtest {

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "quorvel-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = buf.data();
}

TempDir::~TempDir()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

// A path that is missing or not a folder gives an empty list.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets a test compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// lstat does not follow links, so a dangling symbolic link counts as existing.
bool exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Follows links and keeps the permission, setuid, setgid and sticky bits. A result of 0 can also
// mean that stat failed.
unsigned modeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Counts direct entries without descending. Unlike namesIn, it throws if the folder cannot be
// opened.
size_t entriesIn(const std::string& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Returns only lines closed by a newline, leaving out an unfinished tail: "a\nb\nc" gives "a" and
// "b".
std::vector<std::string> endedLines(const std::string& path)
{
    const std::string text = readFile(path);
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (std::string::size_type end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

std::string formEncode(const std::string& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char byte : bytes) {
        // isalnum and the table index need a non-negative value, and plain char may be signed.
        // Byte 0xC3 then splits into 12 and 3 and becomes "%C3"; a space becomes "%20", not "+".
        const auto c = static_cast<unsigned char>(byte);
        if (isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Returns the child's exit code, 127 if the program could not be started, or -1 if a pipe or fork
// failed or a signal ended the child. Standard error is not redirected.
int runProgram(const std::string& program, const std::initializer_list<std::string>& args,
               const std::string& input, std::string& output)
{
    int inPipe[2], outPipe[2];
    if (pipe(inPipe) != 0 || pipe(outPipe) != 0)
        return -1;
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        close(inPipe[0]);
        // If the child kept this write end, it would never see the end of its own input.
        close(inPipe[1]);
        close(outPipe[0]);
        close(outPipe[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(program.c_str(), argv.data());
        // _exit skips the exit handlers and buffered output that the child copied from the test
        // process.
        _exit(127);
    }
    close(inPipe[0]);
    // The read loop below ends only when no process holds this write end, so the parent must drop
    // its copy.
    close(outPipe[1]);
    // Small inputs only: write everything, then read the answer.
    size_t off = 0;
    while (off < input.size()) {
        ssize_t n = write(inPipe[1], input.data() + off, input.size() - off);
        if (n <= 0)
            break;
        off += static_cast<size_t>(n);
    }
    // Marks the end of input; a program that reads until then, such as sqlite3, would otherwise
    // keep waiting.
    close(inPipe[1]);
    output.clear();
    char buf[4096];
    ssize_t n;
    while ((n = read(outPipe[0], buf, sizeof buf)) > 0)
        output.append(buf, static_cast<size_t>(n));
    close(outPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname then reports. The socket is
    // closed before returning so that the caller can bind the number itself; 0 means failure.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

SilentListener::~SilentListener()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The kernel completes connections into the backlog without an accept, and none is made here, so a
// client connects but gets no answer.
bool SilentListener::start()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_fd, 16) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    return true;
}

// Works on a copy, leaving the source archive as it was. Null bytes delete the member; otherwise
// it is added or replaced, with its content ending at the first null character.
bool archiveCopyWithMember(const std::string& from, const std::string& to, const std::string& name,
                           const char* bytes, const std::string& scratch)
{
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        return false;
    std::string out;
    if (bytes == nullptr)
        return runProgram("zip", {"-q", "-d", to, name}, "", out) == 0;
    std::filesystem::create_directories(scratch, error);
    // -j drops the scratch folder from the stored path, so the member is called just by its name.
    return writeFile(scratch + "/" + name, bytes) &&
           runProgram("zip", {"-q", "-j", to, scratch + "/" + name}, "", out) == 0;
}

std::string sqliteOutput(const std::string& db, const std::string& sql, int& status)
{
    std::string out;
    // -bail stops at the first failing statement, so the status shows the failure.
    status = runProgram("sqlite3", {"-batch", "-bail", db}, sql + "\n", out);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::string sqlite(const std::string& db, const std::string& sql)
{
    int status = 0;
    std::string out = sqliteOutput(db, sql, status);
    // A non-fatal check: the test goes on and still receives the output.
    EXPECT_EQ(status, 0) << "sqlite3 failed on: " << sql;
    return out;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : m_name(name)
{
    // The old value is copied before setenv can invalidate getenv's pointer. The flag tells an
    // unset variable from an empty one.
    if (const char* old = std::getenv(name)) {
        m_had = true;
        m_old = old;
    }
    ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (m_had)
        ::setenv(m_name, m_old.c_str(), 1);
    else
        ::unsetenv(m_name);
}

StderrCapture::StderrCapture(const std::string& path) : m_path(path)
{
    // Sends text buffered earlier to the old destination, not into the capture file.
    std::fflush(stderr);
    m_saved = ::dup(2);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
}

// Ends the capture before reading, so later error output is not included.
std::string StderrCapture::text()
{
    restore();
    return readFile(m_path);
}

void StderrCapture::restore()
{
    if (m_saved < 0)
        return;
    // Pending text must reach the file before descriptor 2 is switched back.
    std::fflush(stderr);
    ::dup2(m_saved, 2);
    ::close(m_saved);
    // Marks the descriptor as given back, so a repeated call does nothing.
    m_saved = -1;
}

namespace {

// The kernel's task flag of a thread that has entered its exit (PF_EXITING):
// set before the thread lets go of its memory and wakes whoever joins it.
constexpr unsigned long kTaskExiting = 0x4;

} // namespace

std::vector<ListedThread> listedThreads()
{
    std::vector<ListedThread> threads;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        // "<id> (<name>) <state> <parent> <group> <session> <tty> <tty group>
        // <flags> ...": the name may hold blanks and brackets, so it ends at
        // the last ")". The name, state and flags come from one read, which
        // fails once the thread has gone.
        std::ifstream stat(it->path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        const size_t open = line.find('(');
        const size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            continue;
        // Parsing starts after the last bracket: "42 (a) b) S 1" gives the name "a) b" and the
        // state S.
        std::istringstream rest(line.substr(close + 1));
        std::string state, skipped;
        unsigned long flags = 0;
        if (!(rest >> state >> skipped >> skipped >> skipped >> skipped >> skipped >> flags))
            continue;
        ListedThread thread;
        thread.id = std::strtol(line.c_str(), nullptr, 10);
        thread.name = line.substr(open + 1, close - open - 1);
        thread.state = state.empty() ? '?' : state[0];
        thread.ending = (flags & kTaskExiting) != 0;
        threads.push_back(thread);
    }
    return threads;
}

// Compares by id alone. Threads already exiting are left out, because a joined thread can stay
// listed for a moment.
std::vector<ListedThread> threadsStillRunningSince(const std::vector<ListedThread>& before)
{
    std::vector<ListedThread> running;
    for (const ListedThread& thread : listedThreads()) {
        const bool known = std::any_of(before.begin(), before.end(), [&](const ListedThread& old) {
            return old.id == thread.id;
        });
        if (!known && !thread.ending)
            running.push_back(thread);
    }
    return running;
}

// Gives text such as 42 "worker" S, 43 "io" R for failure messages, and an empty string for no
// threads.
std::string describe(const std::vector<ListedThread>& threads)
{
    std::string text;
    for (const ListedThread& thread : threads) {
        if (!text.empty())
            text += ", ";
        text += std::to_string(thread.id) + " \"" + thread.name + "\" " + thread.state;
    }
    return text;
}

namespace {

bool markImmutable(const std::string& path, bool on)
{
    // O_NONBLOCK keeps a FIFO from blocking the open, and O_NOFOLLOW refuses a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // Only this one bit changes; the flags just read are written back with it. Setting it needs
    // privilege and a file system that supports it, otherwise the result is false.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

} // namespace

// An immutable file cannot be deleted, so this guard must end before the TempDir that holds the
// file: declare it after the TempDir.
Immutable::Immutable(std::string path) : m_path(std::move(path))
{
    m_set = markImmutable(m_path, true);
}

Immutable::~Immutable()
{
    if (m_set)
        markImmutable(m_path, false);
}

} // namespace qvtest
