/*
 * Turns each log record into one formatted line, echoes it to stderr and queues it for a worker
 * thread that passes the text on to a log window. The worker wakes every kPauseMs, joins all that
 * is queued into one text and hands it over through LogMessageCB, so the logging thread does not
 * wait for the window. The queue has its own lock, m_outputLock covers writing records and
 * m_windowLock covers the window and the name. StopWriter ends the worker and must finish before
 * the target goes away, so the destructor calls it.
 */
#include "TraceSystemLogTarget.h"

#include <wx/datetime.h>

#include <atomic>
#include <chrono>
#include <cstdio>

// ---------------------------------------------------------------------------
// CTraceSystemLogTargetThread

CTraceSystemLogTargetThread::CTraceSystemLogTargetThread() : wxThread(wxTHREAD_JOINABLE) {}

int CTraceSystemLogTargetThread::SetCallbacks(Callback callback, void* userData)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_callback = callback;
    m_userData = userData;
    return 0;
}

int CTraceSystemLogTargetThread::AddMessage(const wxString& message)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_queue.push_back(message);
    return 0;
}

// Ends the loop before it takes another batch, so messages still queued are not delivered.
int CTraceSystemLogTargetThread::FlushAndFinish()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_running = false;
    }
    m_wake.notify_all();
    return 0;
}

// Reads the number before the first colon: " 3: Mon 10:00: text" gives 3. Text without a leading
// number gives 10000.
long CTraceSystemLogTargetThread::LevelOf(const wxString& message)
{
    const int colon = message.Find(':');
    const wxString head = colon == wxNOT_FOUND ? message : message.Left(static_cast<size_t>(colon));
    long level = 0;
    // ToLong takes leading blanks (the record's "%2d") but nothing after the number.
    return head.ToLong(&level, 10) ? level : 10000;
}

wxThread::ExitCode CTraceSystemLogTargetThread::Entry()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_running)
            return 0;
    }
    for (;;) {
        Callback callback = nullptr;
        void* userData = nullptr;
        wxString text;
        long level = 10000;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_running)
                break;
            // Until both callback and user data are set, messages stay queued rather than being
            // dropped.
            if (m_callback && m_userData && !m_queue.empty()) {
                callback = m_callback;
                userData = m_userData;
                while (!m_queue.empty()) {
                    // The last message decides the level of the whole batch: levels 2 and then 5
                    // are reported as 5.
                    level = LevelOf(m_queue.front());
                    text += m_queue.front();
                    m_queue.pop_front();
                }
            }
        }
        // Outside the lock: the window may take its time, and messages keep
        // arriving meanwhile.
        if (callback)
            callback(userData, level, text);
        {
            std::unique_lock<std::mutex> lock(m_lock);
            // The predicate catches a stop signalled before the wait began. AddMessage does not
            // notify, so a new message may wait out the pause.
            m_wake.wait_for(lock, std::chrono::milliseconds(kPauseMs),
                            [this] { return !m_running; });
        }
        if (TestDestroy()) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_running = false;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// CTraceSystemLogTarget

CTraceSystemLogTarget::CTraceSystemLogTarget()
{
    m_thread = new CTraceSystemLogTargetThread;
    m_thread->SetCallbacks(&CTraceSystemLogTarget::LogMessageCB, this);
    // The callbacks are set before Run, so the loop finds them on its first pass. If the thread
    // cannot start, records still go to stderr but are not queued.
    if (m_thread->Create() != wxTHREAD_NO_ERROR || m_thread->Run() != wxTHREAD_NO_ERROR) {
        delete m_thread;
        m_thread = nullptr;
        m_active = false;
    }
}

CTraceSystemLogTarget::~CTraceSystemLogTarget()
{
    StopWriter();
}

void CTraceSystemLogTarget::StopWriter()
{
    CTraceSystemLogTargetThread* thread = nullptr;
    {
        // Records being written now still reach the queue; later ones do not.
        std::lock_guard<std::recursive_mutex> guard(m_outputLock);
        m_active = false;
        // Taking the pointer under the lock makes a second call find null and return. The join
        // comes after the lock is released, so a callback that itself logs can still finish.
        thread = m_thread;
        m_thread = nullptr;
    }
    if (!thread)
        return;
    thread->FlushAndFinish();
    thread->SetCallbacks(nullptr, nullptr);
    // Waits for the loop to end: a batch taken just before must not reach a
    // target that is gone. Wait rather than Delete: Delete joins only a thread
    // still running, and the finished loop ends at once.
    thread->Wait();
    delete thread;
}

void CTraceSystemLogTarget::DoLogTextAtLevel(wxLogLevel level, const wxString& msg)
{
    std::lock_guard<std::recursive_mutex> guard(m_outputLock);
    // The text is an argument, never the format: its "%" stay as they are.
    const wxString record = wxString::Format("%2ld: %s: %s\n", static_cast<long>(level),
                                             wxDateTime::Now().Format("%c"), msg);
    DoLogText(record);
    if (m_active && m_thread)
        m_thread->AddMessage(record);
}

namespace {

std::atomic<bool> g_terminalEcho{true};

} // namespace

void CTraceSystemLogTarget::SetTerminalEcho(bool on)
{
    g_terminalEcho = on;
}

bool CTraceSystemLogTarget::GetTerminalEcho()
{
    return g_terminalEcho;
}

void CTraceSystemLogTarget::DoLogText(const wxString& msg)
{
    if (!g_terminalEcho)
        return;
    // Taken a second time when called from DoLogTextAtLevel, which is why the mutex is recursive.
    std::lock_guard<std::recursive_mutex> guard(m_outputLock);
    std::fputs(msg.utf8_str().data(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

int CTraceSystemLogTarget::SetLogWindowParent(wxWindow* /*parent*/)
{
    return 0;
}

int CTraceSystemLogTarget::BuildLogWindow(wxWindow* parent)
{
    std::lock_guard<std::recursive_mutex> guard(m_windowLock);
    if (m_window)
        m_window->Build(parent, m_name + " log");
    return 0;
}

void CTraceSystemLogTarget::LogMessageCB(void* userData, long /*level*/, wxString text)
{
    auto* target = static_cast<CTraceSystemLogTarget*>(userData);
    if (target && target->m_active)
        target->AppendToWindow(text);
}

void CTraceSystemLogTarget::AppendToWindow(const wxString& text)
{
    std::lock_guard<std::recursive_mutex> guard(m_windowLock);
    // m_active is tested again because it may have been cleared while this thread waited for the
    // lock.
    if (m_window && m_active)
        m_window->AppendText(text);
}

void CTraceSystemLogTarget::SetLogWindow(ITraceLogWindow* window)
{
    // Waits for an append in progress, so once this returns the worker no longer uses the previous
    // window.
    std::lock_guard<std::recursive_mutex> guard(m_windowLock);
    m_window = window;
}

void CTraceSystemLogTarget::SetName(const wxString& name)
{
    std::lock_guard<std::recursive_mutex> guard(m_windowLock);
    m_name = name;
}

wxString CTraceSystemLogTarget::GetName()
{
    std::lock_guard<std::recursive_mutex> guard(m_windowLock);
    return m_name;
}

// Places a wide, low strip 24 pixels from the left and bottom edges: 1920 x 1080 gives width 1728,
// height 216, x 24 and y 840.
void CTraceSystemLogTarget::GetLogWindowRect(int displayWidth, int displayHeight, int& x, int& y,
                                             int& width, int& height)
{
    width = static_cast<int>(displayWidth * 0.9);
    height = static_cast<int>(displayHeight * 0.2);
    x = 24;
    y = displayHeight - height - 24;
}
