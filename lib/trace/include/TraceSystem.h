#pragma once
// The process-wide diagnostic trace log.
//
// TraceSystem sits on top of wxLog: it opens the diagnostic log file and makes
// it the active wx log target, writes a start-up report, writes trace lines
// that carry their origin ("[thread:file:function:line]: message"), maps its
// own levels onto the wx levels, keeps a stack of entered functions per
// thread, and can pause and resume log output.
//
// A trace line is written with one statement:
//
//   TraceSystem::GetInstance()->LogMessage(wxThread::GetCurrentId(), __FILE__,
//       __PRETTY_FUNCTION__, __LINE__, TS_ERROR, wxString::Format("...", ...));
//
// Every operation is safe to call from any thread, except that the first
// GetInstance must happen before other threads use the facility. Lines logged
// from a thread other than the main one are buffered by wx until the main
// thread flushes (wxLog::FlushActive).

#include <wx/string.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

class wxLog;
class wxLogNull;
class wxWindow;              // only passed through; never used here
class CTraceSystemLogTarget; // optional target of its own (TraceSystemLogTarget.h)

// Level of a trace line; the values are wx's log levels. Values without a name
// (4, 6, above 7) go to the trace log's own target, and are dropped when Init
// did not create one.
enum ETSMsgTypes : int {
    TS_FATALERROR = 0, // error line with all call stacks, then the process ends
    TS_ERROR = 1,      // wx error
    TS_WARNING = 2,    // wx warning
    TS_MESSAGE = 3,    // wx message
    TS_VERBOSE = 5,    // wx verbose message, only while verbose output is on
    TS_TRACE = 7       // wx trace line under the mask "messages", only in trace mode
};

// Modifier keys that Init may look at.
enum class TraceSystemKey { Shift, Alt, Control };

// What the trace log needs from the desktop. The library has no display, so the
// application installs these once it has a GUI (TraceSystem::SetHooks). A member
// left empty falls back to its default, which is safe without a display.
struct TraceSystemHooks {
    // Size and colour depth of the display, for the start-up report.
    // Default: 0x0@0.
    std::function<void(int& width, int& height, int& depth)> screenInfo;
    // Whether the key is held down right now. Default: no key is down.
    std::function<bool(TraceSystemKey key)> isKeyDown;
    // Shows a message box with an OK button; isError asks for the error icon.
    // Default: "title: text" on the standard error stream.
    std::function<void(const wxString& title, const wxString& text, bool isError)> showMessage;
};

class TraceSystem {
public:
    // Result codes.
    static constexpr int TS_OK = 0;
    static constexpr int TS_NOT_INITIALIZED = -14998;
    static constexpr int TS_WRONG_STATE = -14999; // pause while paused, resume while running
    static constexpr int TS_RETURNS_VOID =
        -15000; // MethodExit result of a function returning nothing

    // The single instance, created (uninitialised) on the first call.
    static TraceSystem* GetInstance();
    // Releases and destroys the instance when there is one; returns 0.
    static int ReleaseInstance();

    // Installs the desktop hooks (see TraceSystemHooks); empty members use the
    // defaults. May be called before the instance exists.
    static void SetHooks(const TraceSystemHooks& hooks);

    // Build number yyyymmdd from a compiler date text "Mmm dd yyyy" (the day
    // may be padded with a blank); 0 when the text is not such a date.
    static int64_t BuildNumberFromDate(const char* date);

    // Opens the facility; an initialised instance is released first.
    //   createLogTarget  create the trace log's own target (CTraceSystemLogTarget) in
    //                    front of the log file's target
    //   parent           parent window for that log window (unused here)
    //   appName          name for the report and the default file name ("Unknown" when empty)
    //   logFilePath      log file; empty: <home>/<appName> log.txt
    //   skipSystemReport leave the operating-system and disk-space lines out of the report
    //   writeLogFile     write the log file
    //   tellLocation     tell the user where the log file is, in a message box
    //   shiftEnablesLog  let the Shift key switch the log file on
    // Returns 0.
    int Init(bool createLogTarget, wxWindow* parent, const wxString& appName,
             const wxString& logFilePath, bool skipSystemReport, bool writeLogFile,
             bool tellLocation, bool shiftEnablesLog);
    // Closes the facility: the previous log target becomes active again and the
    // file target installed by Init is deleted. -14998 when not initialised.
    int Release();

    // Writes the start-up report.
    int LogInitialInfo();
    // Writes one trace line at the level.
    int LogMessage(unsigned long threadId, const wxString& sourceFile, const wxString& signature,
                   unsigned int line, ETSMsgTypes level, const wxString& message);
    // Records entry into a function (signature as the compiler gives it).
    int MethodEntry(unsigned long threadId, const wxString& sourceFile, const wxString& signature,
                    unsigned int line);
    // Records the return from a function; result TS_RETURNS_VOID for none.
    int MethodExit(unsigned long threadId, const wxString& sourceFile, const wxString& signature,
                   unsigned int line, int result, const wxString& message = wxString());
    // Fills `text` with all call stacks, threads in ascending id order, each
    // stack from the most recent entry down.
    int GetStackString(wxString& text);
    // Writes the call stacks as one message.
    int LogStackString();

    int SetTraceMode(bool enable);
    int SetVerboseMode(bool enable);
    // false pauses all log output of the calling thread, true resumes it.
    int EnableLogOutput(bool enable);
    // Hands a parent window to the trace log's own target when there is one.
    int SetLogWindowParent(wxWindow* parent);
    // The trace log's own target, when Init created one (the application
    // attaches its log window to it); null otherwise. Valid until Release.
    CTraceSystemLogTarget* GetLogTarget();

    // Path of the log file chosen by Init (empty when the file is off).
    wxString GetLogFilePath();
    int64_t GetBuildNumber();

private:
    TraceSystem();
    ~TraceSystem();
    TraceSystem(const TraceSystem&) = delete;
    TraceSystem& operator=(const TraceSystem&) = delete;

    int NotInitialized();
    [[noreturn]] static void EndProcess(const wxString& message);

    static TraceSystem* g_pThis;

    bool m_initialised = false;
    wxLog* m_previousTarget = nullptr;  // not owned
    wxLogNull* m_pauseObject = nullptr; // owned
    wxLog* m_savedTarget = nullptr;     // not owned
    wxString m_logFilePath;
    wxString m_appName;
    int64_t m_buildNumber = 0;
    std::map<unsigned long, std::vector<wxString>> m_callStacks; // back() is the top
    std::recursive_mutex m_lock;
    CTraceSystemLogTarget* m_logTarget = nullptr; // owned
    bool m_traceMode = false;
    bool m_skipSystemReport = false;
    wxLog* m_fileTarget = nullptr; // owned: the target Init installed over m_file
    FILE* m_file = nullptr;        // owned
};
