#pragma once
// The small desktop layer the platform bridge stands on: where the roots are
// (data, cache and resources folders), the application's version, the system
// log, how a failure is shown to the user, child processes, and opening a
// file or an address in another program.
//
// The log sink, the error presenter, the process runner and the opener are
// process-wide and replaceable, so that the application can route them to
// its windows and tests can record what would have happened. A replaced
// function is called without any lock held.

#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

namespace qvdesktop {

// ---------------------------------------------------------------------------
// Texts crossing to the operating system

// UTF-8 bytes of a text. A text UTF-8 cannot carry gives the empty string and
// the system-log line "Failed WxToNs conversion".
std::string toNative(const wxString& text);
// A text from UTF-8 bytes; bytes that are not UTF-8 give the empty text.
wxString fromNative(const std::string& bytes);

// ---------------------------------------------------------------------------
// Roots

// The user's home folder: $HOME, else the password database; empty when
// neither knows it.
std::string homeFolder();
// The desktop's documents folder (XDG_DOCUMENTS_DIR of the user's folders)
// when it exists, else the home folder.
std::string documentsFolder();
// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share; empty
// without a home folder.
std::string dataHome();
// $XDG_CACHE_HOME when it is an absolute path, else ~/.cache; empty without a
// home folder.
std::string cacheHome();
// $QUORVEL_RESOURCES when set (made absolute), else the folder "resources"
// beside the running executable (the build tree), else, when that is missing
// and <prefix>/share/quorvel exists for an executable in <prefix>/bin (an
// installation), that folder. Never ends in "/".
std::string resourcesFolder();

// The application's version, "2.10.<build>".
wxString bundleVersion();
// The last "."-separated part of a version ("2.10.123" gives "123"); a
// version without "." is returned whole.
wxString lastVersionPart(const wxString& version);

// ---------------------------------------------------------------------------
// The terminal. A person who starts the application from a terminal sees only
// what they must act on there; the diagnostic lines go to the desktop's log
// (and, for the trace log, its file and window). With verbose output (the
// --verbose option or QUORVEL_VERBOSE=1) the diagnostic lines reach the
// terminal as well. Off until switched on.

void setVerboseTerminal(bool on);
bool verboseTerminal();

// ---------------------------------------------------------------------------
// System log: diagnostic lines of the platform bridge. Unless replaced, each
// line goes to the desktop's log (syslog(3), which the journal collects) and,
// with verbose output, to the standard error stream as well.

using LogSink = std::function<void(const wxString& line)>;
// Installs a sink and returns the previous one; an empty sink restores the
// desktop's log.
LogSink setSystemLogSink(LogSink sink);
void systemLog(const wxString& line);

// A failure that no window could show (no window yet, or not on the main
// thread): "Error: <description>" in the desktop's log at error priority and
// always on the standard error stream, the one place left where the person
// sees it. A replaced system-log sink gets the line instead.
void reportUnshownError(const wxString& description);

// ---------------------------------------------------------------------------
// Error presenter: a failure the user must see (a data file or a project that
// could not be written). Reported as an unshown error (reportUnshownError)
// unless replaced.

using ErrorPresenter = std::function<void(const wxString& description)>;
ErrorPresenter setErrorPresenter(ErrorPresenter presenter);
void presentError(const wxString& description);

// ---------------------------------------------------------------------------
// Child processes. The program runs from an argument vector (never through a
// shell), with standard input from /dev/null; the caller blocks until it has
// exited (no event loop runs meanwhile).

struct ProcessOptions {
    std::string workingDir;     // empty: the caller's current folder
    bool captureOutput = false; // standard output into ProcessResult::output,
                                // else to /dev/null
};

struct ProcessResult {
    bool started = false;
    int startError = 0;  // errno when the program could not be started
    int exitStatus = -1; // valid when the program exited by itself
    int termSignal = 0;  // the signal that ended it, 0 when it exited
    std::string output;  // standard output, when captured
    std::string errors;  // standard error (the first 64 KiB)

    bool succeeded() const { return started && termSignal == 0 && exitStatus == 0; }
    // "exit status 12", "signal 9" or "could not start: <reason>".
    std::string describe() const;
};

// argv[0] is the program: a path, or a name looked up in PATH.
using ProcessRunner =
    std::function<ProcessResult(const std::vector<std::string>& argv, const ProcessOptions&)>;
ProcessRunner setProcessRunner(ProcessRunner runner);
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const ProcessOptions& options = ProcessOptions());
// The real runner, whatever is installed (for runners that wrap it).
ProcessResult spawnAndWait(const std::vector<std::string>& argv, const ProcessOptions& options);

// Starts a program in its own session without waiting for it (a browser, the
// user's file opener); standard streams go to /dev/null. False when it could
// not be started.
bool startDetached(const std::vector<std::string>& argv);
// The same, started in `workingDir` when that is an existing folder, else in
// the caller's current folder (so the program still gets its arguments and
// can tell the user what it makes of them).
bool startDetached(const std::vector<std::string>& argv, const std::string& workingDir);

// ---------------------------------------------------------------------------
// Opening files and addresses

// Opens `target` with `application` (a program name or path, or an
// application's entry file, see InstalledApplications.h), or with xdg-open
// when `application` is empty. True when the program was started.
// A path or address holding a control character (U+0000 to U+001F, U+007F)
// is refused (false) before any opener sees it, and logged with the
// credentials of an address masked.
using Opener = std::function<bool(const std::string& target, const std::string& application)>;
Opener setOpener(Opener opener);
bool openFile(const std::string& path, const std::string& application = std::string());
// Only http and https addresses are opened; anything else is refused (false)
// and logged.
bool openAddress(const wxString& address, const wxString& application = wxString());

// Opens a folder in the user's file manager: xdg-open with the folder as its
// one argument, started in `workingDir` (the folder itself when empty),
// without waiting. The folder is handed over even when it no longer exists:
// the opener tells the user. An empty folder, or one holding a control
// character, is refused (false). True when the opener was started.
using FolderOpener = std::function<bool(const std::string& folder, const std::string& workingDir)>;
FolderOpener setFolderOpener(FolderOpener opener);
bool openFolder(const std::string& folder, const std::string& workingDir = std::string());

} // namespace qvdesktop
