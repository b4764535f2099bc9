/*
 * Finds the folders the program works with, converts text between wxString and native bytes, and
 * routes log lines and errors. Folder lookups prefer an environment variable and fall back on
 * system data, and an empty result means that nothing usable was found. The installed log sink and
 * error presenter are shared state behind one mutex; callers copy the hook under the lock and run
 * it after releasing it. An error goes to the presenter, or without one through reportUnshownError
 * to the sink, or else to syslog and stderr.
 */
#include "Desktop.h"

#include "ProductNames.h"
#include "QVUtils.h"

#include <wx/stdpaths.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#ifndef QUORVEL_VERSION
#error "QUORVEL_VERSION must be defined by the build"
#endif

namespace qvdesktop {

namespace {

// The mutex and both slots are function-local statics, built on first use, so logging already
// works while other globals are still being constructed.
std::mutex& hooksMutex()
{
    static std::mutex m;
    return m;
}

LogSink& logSinkSlot()
{
    static LogSink sink;
    return sink;
}

ErrorPresenter& presenterSlot()
{
    static ErrorPresenter presenter;
    return presenter;
}

// Atomic because systemLog reads it without taking hooksMutex.
std::atomic<bool> g_verboseTerminal{false};

// The desktop's log. Without a log daemon the line is lost quietly: syslog(3)
// is opened without LOG_CONS, so nothing ever lands on the console instead.
void toDesktopLog(int priority, const std::string& bytes)
{
    // openlog may keep the pointer to the name instead of copying it, so ProgramName has to stay
    // valid for the life of the process.
    static std::once_flag opened;
    std::call_once(opened, [] { ::openlog(QVProduct::ProgramName, LOG_PID, LOG_USER); });
    ::syslog(priority, "%s", bytes.c_str());
}

void toTerminal(const std::string& bytes)
{
    std::fprintf(stderr, "%s: %s\n", QVProduct::ProgramName, bytes.c_str());
    std::fflush(stderr);
}

std::string absoluteEnvFolder(const char* name)
{
    const char* value = std::getenv(name);
    // Relative values are invalid for these variables and are ignored.
    if (value && value[0] == '/')
        return value;
    return std::string();
}

// Keeps a lone "/" so that the root folder does not become an empty path: "/data//" gives "/data",
// "//" gives "/".
std::string stripTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string toNative(const wxString& text)
{
    std::string bytes = WxStrToStr(text);
    // Empty bytes from non-empty text mean that the conversion failed. Text starting with NUL is
    // exempt, since it can look empty without a failure.
    if (bytes.empty() && !text.empty() && text[0] != wxUniChar(0))
        systemLog("Failed WxToNs conversion");
    return bytes;
}

wxString fromNative(const std::string& bytes)
{
    // Bytes that are not valid UTF-8 also come back as an empty string, so an empty result does
    // not prove empty input.
    if (bytes.empty())
        return wxString();
    return wxString::FromUTF8(bytes.data(), bytes.size());
}

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return stripTrailingSlashes(home);
    // The strings in pw point into buf, so the folder is copied into a std::string before buf goes
    // away. An entry too large for the buffer makes the call fail, which ends in the empty result.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return stripTrailingSlashes(found->pw_dir);
    return std::string();
}

std::string documentsFolder()
{
    // The desktop's user folders name it (xdg-user-dirs), as the toolkit
    // reads them; it falls back on the home folder itself.
    const std::string documents =
        toNative(wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Documents));
    // stat follows symbolic links, so a link to a folder is accepted as the documents folder.
    struct stat info {};
    if (!documents.empty() && documents[0] == '/' && stat(documents.c_str(), &info) == 0 &&
        S_ISDIR(info.st_mode))
        return stripTrailingSlashes(documents);
    return homeFolder();
}

std::string dataHome()
{
    std::string folder = absoluteEnvFolder("XDG_DATA_HOME");
    if (!folder.empty())
        return stripTrailingSlashes(folder);
    std::string home = homeFolder();
    // A home of "/" is replaced by "" to give "/.local/share" rather than "//.local/share". An
    // unknown home stays empty instead of turning into a path at the root.
    return home.empty() ? home : (home == "/" ? "" : home) + "/.local/share";
}

std::string cacheHome()
{
    std::string folder = absoluteEnvFolder("XDG_CACHE_HOME");
    if (!folder.empty())
        return stripTrailingSlashes(folder);
    std::string home = homeFolder();
    return home.empty() ? home : (home == "/" ? "" : home) + "/.cache";
}

std::string resourcesFolder()
{
    const char* configured = std::getenv("QUORVEL_RESOURCES");
    if (configured && configured[0] != '\0') {
        std::string folder = configured;
        // A relative setting is anchored at the working folder of the moment; if getcwd fails it
        // is returned relative.
        if (folder[0] != '/') {
            std::vector<char> cwd(4096);
            if (getcwd(cwd.data(), cwd.size()))
                folder = std::string(cwd.data()) + "/" + folder;
        }
        return stripTrailingSlashes(folder);
    }
    std::vector<char> exe(4096);
    // readlink does not terminate the buffer, so the path is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    if (n <= 0)
        return std::string();
    std::string path(exe.data(), static_cast<size_t>(n));
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    const std::string folder = path.substr(0, slash);
    const std::string beside = folder + "/resources";
    // Installed, the executable is <prefix>/bin/quorvel and its resources
    // are the prefix's shared data; found relative to it, so a prefix can
    // be moved as a whole.
    // (/proc/self/exe names the real file, so the parent is plain text.)
    const std::string installed = folder.substr(0, folder.rfind('/')) + "/share/quorvel";
    struct stat info {};
    // For /opt/q/bin/quorvel, /opt/q/bin/resources wins if it exists, then /opt/q/share/quorvel.
    // With neither present the first is returned, so callers can get a path that does not exist.
    if (::stat(beside.c_str(), &info) != 0 && ::stat(installed.c_str(), &info) == 0 &&
        S_ISDIR(info.st_mode))
        return installed;
    return beside;
}

wxString bundleVersion()
{
    return wxString::FromUTF8(QUORVEL_VERSION);
}

wxString lastVersionPart(const wxString& version)
{
    // "2.4.118" gives "118"; a version without a dot is returned whole.
    return version.AfterLast('.');
}

// Returns the previous sink so that a caller can put it back. An empty sink restores the syslog
// route.
LogSink setSystemLogSink(LogSink sink)
{
    std::lock_guard<std::mutex> lock(hooksMutex());
    LogSink previous = std::move(logSinkSlot());
    logSinkSlot() = std::move(sink);
    return previous;
}

void systemLog(const wxString& line)
{
    // The sink runs outside the lock because hooksMutex is not recursive: a sink that logs or
    // replaces itself would deadlock. A sink just replaced can therefore still receive a line from
    // a thread that had copied it.
    LogSink sink;
    {
        std::lock_guard<std::mutex> lock(hooksMutex());
        sink = logSinkSlot();
    }
    if (sink) {
        sink(line);
        return;
    }
    // Not through toNative: a line that cannot be converted must not log again.
    const std::string bytes = WxStrToStr(line);
    toDesktopLog(LOG_INFO, bytes);
    if (g_verboseTerminal)
        toTerminal(bytes);
}

void setVerboseTerminal(bool on)
{
    g_verboseTerminal = on;
}

bool verboseTerminal()
{
    return g_verboseTerminal;
}

// Unlike systemLog, this writes to the terminal whether or not verbose output is on, since no
// window has shown the error.
void reportUnshownError(const wxString& description)
{
    const wxString line = "Error: " + description;
    LogSink sink;
    {
        std::lock_guard<std::mutex> lock(hooksMutex());
        sink = logSinkSlot();
    }
    if (sink) {
        sink(line);
        return;
    }
    const std::string bytes = WxStrToStr(line);
    toDesktopLog(LOG_ERR, bytes);
    toTerminal(bytes);
}

ErrorPresenter setErrorPresenter(ErrorPresenter presenter)
{
    std::lock_guard<std::mutex> lock(hooksMutex());
    ErrorPresenter previous = std::move(presenterSlot());
    presenterSlot() = std::move(presenter);
    return previous;
}

void presentError(const wxString& description)
{
    ErrorPresenter presenter;
    {
        std::lock_guard<std::mutex> lock(hooksMutex());
        presenter = presenterSlot();
    }
    if (presenter)
        presenter(description);
    else
        reportUnshownError(description);
}

} // namespace qvdesktop
