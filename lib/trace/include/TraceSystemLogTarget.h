#pragma once
// The trace log's optional own target and its writer thread.
//
// CTraceSystemLogTarget is a wx log target that puts itself in front of the
// active target (every record still reaches that one) and writes records of
// its own to the standard error stream: "level: time: text" followed by an
// empty line (unless the terminal echo is switched off). It also queues each
// record for its writer thread, which hands the queued text, in batches, to a
// log window every 500 ms.
//
// The log window is a GUI frame and lives with the application: it attaches
// itself through ITraceLogWindow (SetLogWindow). The writer thread never
// touches the GUI: it calls AppendText, and the window hands the text to the
// main thread itself (CallAfter). Without a window the batches are dropped.
//
// TraceSystem creates the target when Init is asked for it and hands it the
// trace lines whose levels have no wx counterpart (4, 6 and above 7).

#include <wx/log.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

class wxWindow; // only passed through to the application's window

// The application's log window, as the target sees it.
class ITraceLogWindow {
public:
    virtual ~ITraceLogWindow() = default;
    // Builds the window, or rebuilds it keeping the text shown so far, with
    // the parent and title given. Called on the thread that called
    // CTraceSystemLogTarget::BuildLogWindow (the main thread). Place and size
    // it with CTraceSystemLogTarget::GetLogWindowRect; a fixed-pitch font.
    virtual void Build(wxWindow* parent, const wxString& title) = 0;
    // Appends text to the window. Called on the writer thread: hand the text
    // to the main thread without waiting for it (CallAfter).
    virtual void AppendText(const wxString& text) = 0;
};

class CTraceSystemLogTargetThread : public wxThread {
public:
    using Callback = void (*)(void* userData, long level, wxString text);

    // Joinable: its owner ends it (FlushAndFinish) and waits for it (Wait),
    // so that no batch is delivered to an owner that is gone. A Delete from
    // outside ends the loop too.
    CTraceSystemLogTargetThread();

    // Under the lock; returns 0.
    int SetCallbacks(Callback callback, void* userData);
    int AddMessage(const wxString& message);
    // Ends the loop, at once rather than after the pause in progress.
    int FlushAndFinish();

    // The level of a queued message: its decimal number before the first
    // ":", or 10000 when that is not a number.
    static long LevelOf(const wxString& message);

    // How long the loop rests between two batches.
    static constexpr int kPauseMs = 500;

protected:
    ExitCode Entry() override;

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    Callback m_callback = nullptr;
    void* m_userData = nullptr;
    std::deque<wxString> m_queue;
    bool m_running = true;
};

class CTraceSystemLogTarget : public wxLogInterposer {
public:
    // Becomes the active target and starts the writer thread; when the thread
    // cannot be started the target is inactive: it still writes to the
    // standard error stream, but no window receives text.
    CTraceSystemLogTarget();
    ~CTraceSystemLogTarget() override;

    CTraceSystemLogTarget(const CTraceSystemLogTarget&) = delete;
    CTraceSystemLogTarget& operator=(const CTraceSystemLogTarget&) = delete;

    // A record at the level: "%2d: <local time>: <text>" and an empty line on
    // the standard error stream, queued for the log window as well. Any
    // thread. Public so that the trace log can hand over its own levels.
    void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override;
    // The text and a line end on the standard error stream, flushed; nothing
    // while the terminal echo is off.
    void DoLogText(const wxString& msg) override;

    // Whether the records reach the standard error stream as well as the
    // window, process-wide; on until switched off. An application started
    // from a terminal switches it off unless the user asked for verbose
    // output: the log window and the log file hold the records already.
    static void SetTerminalEcho(bool on);
    static bool GetTerminalEcho();

    // Does nothing: the parent comes with BuildLogWindow. Returns 0.
    int SetLogWindowParent(wxWindow* parent);
    // Builds (or rebuilds) the window through the attached window, titled
    // name + " log"; returns 0. Nothing without a window.
    int BuildLogWindow(wxWindow* parent);
    // The writer thread's callback: appends the batch to the window.
    static void LogMessageCB(void* userData, long level, wxString text);

    // Ends the writer thread and waits for it; from then on the target is
    // inactive and no window receives text. The destructor does it too; call
    // it first where the target goes while a lock is held, since waiting for a
    // thread under a lock may wait for ever.
    void StopWriter();

    // Attaches the application's window (null detaches it). Once this
    // returns, the old window receives nothing more. Not owned.
    void SetLogWindow(ITraceLogWindow* window);
    void SetName(const wxString& name);
    wxString GetName();
    bool IsActive() const { return m_active; }

    // Place and size of the log window on a display: 90% of its width and
    // 20% of its height, 24 pixels from its left and bottom edges.
    static void GetLogWindowRect(int displayWidth, int displayHeight, int& x, int& y, int& width,
                                 int& height);

private:
    void AppendToWindow(const wxString& text);

    std::atomic<bool> m_active{true};
    CTraceSystemLogTargetThread* m_thread = nullptr; // under the output lock
    std::recursive_mutex m_windowLock;               // the window pointer and the name
    std::recursive_mutex m_outputLock;               // the standard error stream
    ITraceLogWindow* m_window = nullptr;
    wxString m_name;
};
