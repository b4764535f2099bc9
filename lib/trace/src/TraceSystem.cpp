#include "TraceSystem.h"

#include "TraceSystemLogTarget.h"

#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/longlong.h>
#include <wx/platinfo.h>
#include <wx/utils.h>
#include <wx/wxcrt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kTraceMask[] = "messages";

std::mutex g_hooksLock;
TraceSystemHooks g_hooks;

// The hooks in force, with the display-free defaults filled in. Copied so that
// no hook runs under g_hooksLock.
TraceSystemHooks CurrentHooks()
{
    TraceSystemHooks hooks;
    {
        std::lock_guard<std::mutex> guard(g_hooksLock);
        hooks = g_hooks;
    }
    if (!hooks.screenInfo)
        hooks.screenInfo = [](int& width, int& height, int& depth) { width = height = depth = 0; };
    if (!hooks.isKeyDown)
        hooks.isKeyDown = [](TraceSystemKey) { return false; };
    if (!hooks.showMessage)
        hooks.showMessage = [](const wxString& title, const wxString& text, bool) {
            std::fprintf(stderr, "%s: %s\n", title.utf8_str().data(), text.utf8_str().data());
            std::fflush(stderr);
        };
    return hooks;
}

// The log file's target. wxLogStderr itself sends debug and trace records to
// the debug output (the standard error stream) instead of its file; the trace
// lines belong in the file with everything else.
class LogFileTarget : public wxLogStderr {
public:
    explicit LogFileTarget(FILE* file) : wxLogStderr(file) {}

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { DoLogText(msg); }
};

const char* EnabledText(bool on)
{
    return on ? "enabled" : "disabled";
}

// "bool FilesHelper::getDirListing(wxString, wxArrayString &, int)" -> "FilesHelper::getDirListing"
wxString ShortFunctionName(const wxString& signature)
{
    wxString name = signature;
    const int paren = name.Find('(');
    if (paren != wxNOT_FOUND)
        name.Truncate(static_cast<size_t>(paren));
    const int blank = name.Find(' ', true);
    if (blank != wxNOT_FOUND)
        name = name.Mid(static_cast<size_t>(blank) + 1);
    return name;
}

wxString FileNameOnly(const wxString& path)
{
    const int slash = path.Find('/', true);
    return slash == wxNOT_FOUND ? path : path.Mid(static_cast<size_t>(slash) + 1);
}

wxString DiskSpaceLine(const wxString& what, const wxString& folder)
{
    wxLongLong total = 0;
    wxLongLong free = 0;
    if (!wxGetDiskSpace(folder, &total, &free)) {
        total = 0;
        free = 0;
    }
    const wxLongLong_t mb = 1048576;
    return wxString::Format("Free disk space for %s (%s) is %lldMB (of a total of %lldMB)", what,
                            folder, static_cast<long long>(free.GetValue() / mb),
                            static_cast<long long>(total.GetValue() / mb));
}

} // namespace

TraceSystem* TraceSystem::g_pThis = nullptr;

TraceSystem::TraceSystem() = default;

TraceSystem::~TraceSystem()
{
    delete m_pauseObject;
}

TraceSystem* TraceSystem::GetInstance()
{
    if (!g_pThis)
        g_pThis = new TraceSystem;
    return g_pThis;
}

int TraceSystem::ReleaseInstance()
{
    if (g_pThis) {
        g_pThis->Release();
        delete g_pThis;
        g_pThis = nullptr;
    }
    return TS_OK;
}

void TraceSystem::SetHooks(const TraceSystemHooks& hooks)
{
    std::lock_guard<std::mutex> guard(g_hooksLock);
    g_hooks = hooks;
}

int64_t TraceSystem::BuildNumberFromDate(const char* date)
{
    if (!date)
        return 0;
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char month[4] = {};
    int day = 0;
    int year = 0;
    int used = 0;
    if (std::sscanf(date, " %3s %d %d%n", month, &day, &year, &used) != 3)
        return 0;
    for (const char* rest = date + used; *rest; ++rest)
        if (*rest != ' ')
            return 0;
    if (day < 1 || day > 31 || year < 1 || year > 9999)
        return 0;
    for (int i = 0; i < 12; ++i)
        if (std::strcmp(month, months[i]) == 0)
            return static_cast<int64_t>(year) * 10000 + (i + 1) * 100 + day;
    return 0;
}

int TraceSystem::NotInitialized()
{
    wxLogError("TraceSystem is not initialized");
    return TS_NOT_INITIALIZED;
}

int TraceSystem::Init(bool createLogTarget, wxWindow* /*parent*/, const wxString& appName,
                      const wxString& logFilePath, bool skipSystemReport, bool writeLogFile,
                      bool tellLocation, bool shiftEnablesLog)
{
    // A facility in use is released before the lock is taken: releasing waits
    // for the writer thread of the trace log's own target, which must not
    // happen under the lock.
    bool initialised;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        initialised = m_initialised;
    }
    if (initialised)
        Release();

    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_initialised)
        Release(); // opened by another thread meanwhile

    m_logTarget = nullptr;
    m_previousTarget = nullptr;
    m_savedTarget = nullptr;
    m_initialised = true;
    m_logFilePath.clear();
    m_appName.clear();
    m_skipSystemReport = skipSystemReport;

    // From here on a missing target means "drop the line": a target created on
    // demand could be a GUI one.
    wxLog::DontCreateOnDemand();
    m_previousTarget = wxLog::GetActiveTarget();

    m_appName = appName.empty() ? wxString("Unknown") : appName;
    m_buildNumber = BuildNumberFromDate(__DATE__);

    m_traceMode = false;
    wxLog::SetVerbose(true);

    const TraceSystemHooks hooks = CurrentHooks();
    bool writeFile = writeLogFile;
    if (shiftEnablesLog && !hooks.isKeyDown(TraceSystemKey::Alt) &&
        !hooks.isKeyDown(TraceSystemKey::Control))
        writeFile = writeLogFile || hooks.isKeyDown(TraceSystemKey::Shift);

    if (writeFile) {
        m_logFilePath =
            !logFilePath.empty() ? logFilePath : wxGetHomeDir() + "/" + m_appName + " log.txt";
        if (tellLocation)
            hooks.showMessage(
                _("Saving log"),
                _("Saving log file at: ") + m_logFilePath + _("\nRemember this location."), false);
        // Opened by its real name: a log under a home folder with non-ASCII
        // letters must not end up somewhere else.
        m_file = wxFopen(m_logFilePath, "a+");
        if (m_file) {
            m_fileTarget = new LogFileTarget(m_file);
            wxLog::SetActiveTarget(m_fileTarget);
        }
    }

    // In front of the file's target (or the previous one), which still gets
    // every record.
    if (createLogTarget)
        m_logTarget = new CTraceSystemLogTarget;

    LogInitialInfo();
    return TS_OK;
}

int TraceSystem::Release()
{
    // The own target's writer thread ends first, outside the lock: a thread
    // holding the base library's GUI mutex may be waiting for the lock.
    if (CTraceSystemLogTarget* target = GetLogTarget())
        target->StopWriter();

    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_initialised)
        return NotInitialized();

    // A pause must not outlive the facility: nobody could lift it any more.
    delete m_pauseObject;
    m_pauseObject = nullptr;
    m_savedTarget = nullptr;

    wxLog::FlushActive();
    // The target puts back the one it stood in front of when it goes, so it
    // goes before the previous target is made active.
    delete m_logTarget;
    m_logTarget = nullptr;
    wxLog::SetActiveTarget(m_previousTarget);
    delete m_fileTarget;
    m_fileTarget = nullptr;
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_previousTarget = nullptr;
    m_initialised = false;
    return TS_OK;
}

int TraceSystem::LogInitialInfo()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_initialised)
        return NotInitialized();

    wxLogMessage("%s", m_appName +
                           wxString::Format(" build%lld", static_cast<long long>(m_buildNumber)) +
                           " log started");
    wxLogMessage("Verbose output is %s", EnabledText(wxLog::GetVerbose()));
    wxLogMessage("Tracing output is %s", EnabledText(m_traceMode));

    int width = 0, height = 0, depth = 0;
    CurrentHooks().screenInfo(width, height, depth);
    wxLogMessage("Screen resolution is %dx%d@%d", width, height, depth);

    if (!m_skipSystemReport) {
        const wxPlatformInfo& platform = wxPlatformInfo::Get();
        wxLogMessage("%s", m_appName + " is running on " + wxGetOsDescription() + " (" +
                               platform.GetBitnessName() + ", " + platform.GetEndiannessName() +
                               ")");
        wxLogMessage("%s", DiskSpaceLine("working directory", wxGetCwd()));
        wxLogMessage("%s", DiskSpaceLine("user home directory", wxGetHomeDir()));
    }
    wxLogMessage("%s", "FQDN is " + wxGetFullHostName());
    wxLogMessage("================");
    wxLogError("This is a TS_ERROR or a TS_FATALERROR");
    wxLogWarning("This is a TS_WARNING");
    wxLogMessage("This is a TS_MESSAGE");
    wxLogVerbose("This is a TS_VERBOSE");
    wxLogTrace(kTraceMask, "This is a TS_TRACE");
    wxLogMessage("================");
    return TS_OK;
}

int TraceSystem::LogMessage(unsigned long threadId, const wxString& sourceFile,
                            const wxString& signature, unsigned int line, ETSMsgTypes level,
                            const wxString& message)
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (!m_initialised)
            return NotInitialized();

        const wxString prefix =
            wxString::Format("[%lu:%s:%s:%u]", threadId, FileNameOnly(sourceFile),
                             ShortFunctionName(signature), line);
        // The text goes in as an argument, never as the format: the message's
        // own "%" must reach the file as they are.
        const wxString text = prefix + ": " + message;
        switch (level) {
        case TS_FATALERROR: {
            wxString stacks;
            GetStackString(stacks);
            wxLogError("%s", "Aborting due to faltal error at " + prefix + "\nError message: " +
                                 message + "\nThread call stacks:\n" + stacks);
            wxLog::FlushActive();
            break;
        }
        case TS_ERROR:
            wxLogError("%s", text);
            return TS_OK;
        case TS_WARNING:
            wxLogWarning("%s", text);
            return TS_OK;
        case TS_MESSAGE:
            wxLogMessage("%s", text);
            return TS_OK;
        case TS_VERBOSE:
            wxLogVerbose("%s", text);
            return TS_OK;
        case TS_TRACE:
            if (m_traceMode)
                wxLogTrace(kTraceMask, "%s", text);
            return TS_OK;
        default:
            // Levels without a wx counterpart go to the trace log's own
            // target, past wx's formatting; without one they are dropped. A
            // pause holds them back like every other line.
            if (m_logTarget && wxLog::IsEnabled())
                m_logTarget->DoLogTextAtLevel(static_cast<wxLogLevel>(level), text);
            return TS_OK;
        }
    }
    // Told outside the lock: the desktop's message box may wait for the main
    // thread, which may be waiting for the lock.
    CurrentHooks().showMessage("Aborting", message, true);
    EndProcess(message);
}

void TraceSystem::EndProcess(const wxString& message)
{
    // Written by hand rather than through wxLogFatalError: wx writes that text
    // with wide-character output, which is silently lost once the stream has
    // seen ordinary output (as it has whenever a stderr target logged).
    std::fprintf(stderr, "Fatal Error: %s\n", message.utf8_str().data());
    std::fflush(stderr);
    std::abort();
}

int TraceSystem::MethodEntry(unsigned long threadId, const wxString& sourceFile,
                             const wxString& signature, unsigned int line)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_initialised)
        return NotInitialized();
    if (m_traceMode)
        LogMessage(threadId, sourceFile, signature, line, TS_TRACE, "Entry point");
    m_callStacks[threadId].push_back(signature);
    return TS_OK;
}

int TraceSystem::MethodExit(unsigned long threadId, const wxString& sourceFile,
                            const wxString& signature, unsigned int line, int result,
                            const wxString& message)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_initialised)
        return NotInitialized();

    ETSMsgTypes level;
    wxString text;
    if (result == TS_RETURNS_VOID) {
        level = message.empty() ? TS_TRACE : TS_MESSAGE;
        text = message.empty() ? wxString("Returning void")
                               : "Returning void with message: " + message;
    } else if (result < 0) {
        level = TS_ERROR;
        text = wxString::Format("Returning with error %d", result);
        if (!message.empty())
            text += " and message: " + message;
    } else {
        level = message.empty() ? TS_TRACE : TS_MESSAGE;
        text = wxString::Format("Returning successfully with value %d", result);
        if (!message.empty())
            text += " and message: " + message;
    }
    LogMessage(threadId, sourceFile, signature, line, level, text);

    auto it = m_callStacks.find(threadId);
    bool found = false;
    if (it != m_callStacks.end()) {
        std::vector<wxString>& stack = it->second;
        // Entries above the function were never left properly: they go with it.
        while (!stack.empty() && !found) {
            found = stack.back() == signature;
            stack.pop_back();
        }
        if (stack.empty())
            m_callStacks.erase(it);
    }
    if (!found)
        LogMessage(threadId, sourceFile, signature, line, TS_WARNING,
                   "Returning from a function that is not on this thread's call stack");
    return TS_OK;
}

int TraceSystem::GetStackString(wxString& text)
{
    text.clear();
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_initialised)
        return NotInitialized();
    for (const auto& [threadId, stack] : m_callStacks) {
        text += wxString::Format("\tThread id %lu stack:", threadId);
        for (auto entry = stack.rbegin(); entry != stack.rend(); ++entry)
            text += "\n\t\t" + *entry;
        text += "\n";
    }
    return TS_OK;
}

int TraceSystem::LogStackString()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_initialised)
        return NotInitialized();
    wxString stacks;
    GetStackString(stacks);
    wxLogMessage("%s", "Current stack status:\n" + stacks);
    return TS_OK;
}

int TraceSystem::SetTraceMode(bool enable)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_initialised)
        return NotInitialized();
    wxLog::FlushActive();
    m_traceMode = enable;
    wxLogMessage("Tracing output set to %s", EnabledText(enable));
    return TS_OK;
}

int TraceSystem::SetVerboseMode(bool enable)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_initialised)
        return NotInitialized();
    wxLog::FlushActive();
    wxLog::SetVerbose(enable);
    wxLogMessage("Verbose output set to %s", EnabledText(enable));
    return TS_OK;
}

int TraceSystem::EnableLogOutput(bool enable)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_initialised)
        return NotInitialized();
    wxLog::FlushActive();
    if (!enable) {
        if (m_pauseObject) {
            wxLogError("Unable to pause log output (already paused?)");
            return TS_WRONG_STATE;
        }
        wxLogMessage("All log output has been paused");
        wxLog::FlushActive();
        m_savedTarget = wxLog::GetActiveTarget();
        m_pauseObject = new wxLogNull;
        return TS_OK;
    }
    if (!m_pauseObject) {
        wxLogError("Unable to enable log output (already enabled?)");
        return TS_WRONG_STATE;
    }
    wxLog::SetActiveTarget(m_savedTarget);
    m_savedTarget = nullptr;
    delete m_pauseObject;
    m_pauseObject = nullptr;
    wxLogMessage("Log output has been reenabled");
    return TS_OK;
}

int TraceSystem::SetLogWindowParent(wxWindow* parent)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_initialised)
        return NotInitialized();
    if (m_logTarget)
        m_logTarget->SetLogWindowParent(parent);
    return TS_OK;
}

CTraceSystemLogTarget* TraceSystem::GetLogTarget()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_logTarget;
}

wxString TraceSystem::GetLogFilePath()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_logFilePath;
}

int64_t TraceSystem::GetBuildNumber()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_buildNumber;
}
