#include "Desktop.h"
#include "InstalledApplications.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qvdesktop {

namespace {

constexpr size_t kMaxErrorBytes = 64 * 1024;

std::mutex& hooksMutex()
{
    static std::mutex m;
    return m;
}

ProcessRunner& runnerSlot()
{
    static ProcessRunner runner;
    return runner;
}

Opener& openerSlot()
{
    static Opener opener;
    return opener;
}

FolderOpener& folderOpenerSlot()
{
    static FolderOpener opener;
    return opener;
}

// Closes the descriptors it holds when it goes.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

std::vector<char*> argvPointers(const std::vector<std::string>& argv)
{
    std::vector<char*> ptrs;
    ptrs.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        ptrs.push_back(const_cast<char*>(a.c_str()));
    ptrs.push_back(nullptr);
    return ptrs;
}

int spawn(pid_t& pid, const std::vector<std::string>& argv, SpawnSetup& setup)
{
    std::vector<char*> ptrs = argvPointers(argv);
    const bool searchPath = argv[0].find('/') == std::string::npos;
    return searchPath ? posix_spawnp(&pid, argv[0].c_str(), &setup.actions, &setup.attr,
                                     ptrs.data(), environ)
                      : posix_spawn(&pid, argv[0].c_str(), &setup.actions, &setup.attr, ptrs.data(),
                                    environ);
}

int waitForExit(pid_t pid, int& status)
{
    for (;;) {
        pid_t r = ::waitpid(pid, &status, 0);
        if (r == pid)
            return 0;
        if (r < 0 && errno != EINTR)
            return errno;
    }
}

// Reads both pipes until both are closed.
void drain(int outFd, int errFd, std::string& output, std::string& errors)
{
    pollfd fds[2];
    int count = 0;
    int outIndex = -1;
    int errIndex = -1;
    if (outFd >= 0) {
        outIndex = count;
        fds[count++] = pollfd{outFd, POLLIN, 0};
    }
    if (errFd >= 0) {
        errIndex = count;
        fds[count++] = pollfd{errFd, POLLIN, 0};
    }
    int open = count;
    char buf[8192];
    while (open > 0) {
        int r = ::poll(fds, static_cast<nfds_t>(count), -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < count; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                fds[i].fd = -1; // poll ignores negative descriptors
                --open;
                continue;
            }
            if (i == outIndex) {
                output.append(buf, static_cast<size_t>(n));
            } else if (i == errIndex && errors.size() < kMaxErrorBytes) {
                errors.append(buf,
                              std::min(static_cast<size_t>(n), kMaxErrorBytes - errors.size()));
            }
        }
    }
}

// How many bytes of a control character start at `at`, 0 for none: a C0
// control or DEL (one byte; in UTF-8 no byte of a longer sequence is below
// 0x80), or a C1 control U+0080 to U+009F (0xC2 0x80 to 0xC2 0x9F; 0xC2 is
// only ever a lead byte). NEL (U+0085) ends a line for many readers.
size_t controlCharacterAt(const std::string& text, size_t at)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7F)
        return 1;
    if (byte == 0xC2 && at + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[at + 1]);
        if (next >= 0x80 && next <= 0x9F)
            return 2;
    }
    return 0;
}

bool hasControlCharacter(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (controlCharacterAt(text, i) != 0)
            return true;
    return false;
}

// A refused target as a log line may show it: the credentials of an
// address as "***:***", and control characters escaped so the line stays
// one line that nobody can forge the next of.
std::string forLog(const std::string& target)
{
    std::string shown = target;
    const size_t scheme = shown.find("://");
    if (scheme != std::string::npos) {
        const size_t hostStart = scheme + 3;
        const size_t authorityEnd = std::min(shown.find_first_of("/?#", hostStart), shown.size());
        const size_t at = shown.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
        if (at != std::string::npos && at >= hostStart && at < authorityEnd)
            shown.replace(hostStart, at - hostStart, "***:***");
    }
    std::string escaped;
    static const char hex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < shown.size();) {
        size_t length = controlCharacterAt(shown, i);
        if (length == 0) {
            escaped += shown[i++];
            continue;
        }
        for (; length > 0; --length, ++i) {
            const auto byte = static_cast<unsigned char>(shown[i]);
            escaped += '%';
            escaped += hex[byte >> 4];
            escaped += hex[byte & 0x0F];
        }
    }
    return escaped;
}

// A control character has no business in a file name or an address handed
// to another program: a newline in an address can start a second line of
// whatever the opener or the browser makes of it.
bool refuseControlCharacters(const std::string& target, const char* what)
{
    if (!hasControlCharacter(target))
        return false;
    systemLog(wxString::Format("Refused to open %s with a control character: %s", what,
                               fromNative(forLog(target))));
    return true;
}

} // namespace

std::string ProcessResult::describe() const
{
    if (!started)
        return std::string("could not start: ") + std::strerror(startError);
    if (termSignal != 0)
        return "signal " + std::to_string(termSignal);
    return "exit status " + std::to_string(exitStatus);
}

ProcessResult spawnAndWait(const std::vector<std::string>& argv, const ProcessOptions& options)
{
    ProcessResult result;
    if (argv.empty() || argv[0].empty()) {
        result.startError = EINVAL;
        return result;
    }

    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if ((options.captureOutput && ::pipe2(outPipe, O_CLOEXEC) != 0) ||
        ::pipe2(errPipe, O_CLOEXEC) != 0) {
        result.startError = errno;
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            if (fd >= 0)
                ::close(fd);
        return result;
    }
    Fd outRead(outPipe[0]), outWrite(outPipe[1]), errRead(errPipe[0]), errWrite(errPipe[1]);

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    if (options.captureOutput)
        posix_spawn_file_actions_adddup2(&setup.actions, outWrite.fd, 1);
    else
        posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, errWrite.fd, 2);
    if (!options.workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingDir.c_str());
    // Only the three standard streams reach the child.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

    pid_t pid = -1;
    int rc = spawn(pid, argv, setup);
    outWrite.reset();
    errWrite.reset();
    if (rc != 0) {
        result.startError = rc;
        return result;
    }
    result.started = true;

    drain(outRead.fd, errRead.fd, result.output, result.errors);

    int status = 0;
    int waitError = waitForExit(pid, status);
    if (waitError != 0) {
        result.startError = waitError;
        result.termSignal = -1;
        return result;
    }
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.termSignal = WTERMSIG(status);
    return result;
}

ProcessRunner setProcessRunner(ProcessRunner runner)
{
    std::lock_guard<std::mutex> lock(hooksMutex());
    ProcessRunner previous = std::move(runnerSlot());
    runnerSlot() = std::move(runner);
    return previous;
}

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options)
{
    ProcessRunner runner;
    {
        std::lock_guard<std::mutex> lock(hooksMutex());
        runner = runnerSlot();
    }
    return runner ? runner(argv, options) : spawnAndWait(argv, options);
}

bool startDetached(const std::vector<std::string>& argv)
{
    return startDetached(argv, std::string());
}

bool startDetached(const std::vector<std::string>& argv, const std::string& workingDir)
{
    if (argv.empty() || argv[0].empty())
        return false;
    SpawnSetup setup;
    // A folder that has gone would make the start itself fail, and the
    // program would never get to say what is wrong.
    struct stat info;
    if (!workingDir.empty() && ::stat(workingDir.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        posix_spawn_file_actions_addchdir_np(&setup.actions, workingDir.c_str());
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    // Its own session: closing the application does not take the browser along.
    posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSID);

    pid_t pid = -1;
    int rc = spawn(pid, argv, setup);
    if (rc != 0) {
        systemLog(wxString::Format("Could not start %s: %s", fromNative(argv[0]),
                                   wxString::FromUTF8(std::strerror(rc))));
        return false;
    }
    // Nobody waits for the program's answer; this only collects its exit
    // status so that it does not linger as a zombie.
    std::thread([pid] {
        int status = 0;
        waitForExit(pid, status);
    }).detach();
    return true;
}

Opener setOpener(Opener opener)
{
    std::lock_guard<std::mutex> lock(hooksMutex());
    Opener previous = std::move(openerSlot());
    openerSlot() = std::move(opener);
    return previous;
}

bool openFile(const std::string& path, const std::string& application)
{
    if (path.empty() || refuseControlCharacters(path, "a file"))
        return false;
    Opener opener;
    {
        std::lock_guard<std::mutex> lock(hooksMutex());
        opener = openerSlot();
    }
    if (opener)
        return opener(path, application);
    // A relative name starting with "-" would be read as an option.
    const std::string target = path[0] == '-' ? "./" + path : path;
    if (application.empty())
        return startDetached({"xdg-open", target});
    // An installed application is its entry file: its Exec line says how
    // the program takes the file.
    if (isDesktopEntryFile(application))
        return launchDesktopEntry(application, target);
    return startDetached({application, target});
}

bool openAddress(const wxString& address, const wxString& application)
{
    if (refuseControlCharacters(toNative(address), "an address"))
        return false;
    const wxString lower = address.Lower();
    if (!lower.StartsWith("http://") && !lower.StartsWith("https://")) {
        systemLog("Refused to open an address that is not http or https");
        return false;
    }
    return openFile(toNative(address), toNative(application));
}

FolderOpener setFolderOpener(FolderOpener opener)
{
    std::lock_guard<std::mutex> lock(hooksMutex());
    FolderOpener previous = std::move(folderOpenerSlot());
    folderOpenerSlot() = std::move(opener);
    return previous;
}

bool openFolder(const std::string& folder, const std::string& workingDir)
{
    if (folder.empty() || refuseControlCharacters(folder, "a folder") ||
        refuseControlCharacters(workingDir, "a folder"))
        return false;
    const std::string startIn = workingDir.empty() ? folder : workingDir;
    FolderOpener opener;
    {
        std::lock_guard<std::mutex> lock(hooksMutex());
        opener = folderOpenerSlot();
    }
    if (opener)
        return opener(folder, startIn);
    // A relative name starting with "-" would be read as an option.
    const std::string target = folder[0] == '-' ? "./" + folder : folder;
    return startDetached({"xdg-open", target}, startIn);
}

} // namespace qvdesktop
