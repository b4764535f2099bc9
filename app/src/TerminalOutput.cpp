#include "TerminalOutput.h"

#include "Desktop.h"
#include "ProductNames.h"
#include "TraceSystemLogTarget.h"

#include <wx/log.h>

#include <cstdio>
#include <cstring>

namespace qvapp {

namespace {

// The records of the base library's log calls, on the standard error stream
// while verbose output is on. Asked at each record rather than at start: the
// switch is the platform layer's, for every part of the process alike.
class VerboseStderrLog : public wxLogStderr {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        if (qvdesktop::verboseTerminal())
            wxLogStderr::DoLogRecord(level, msg, info);
    }
};

} // namespace

bool TerminalOutput::verboseRequested(int argc, char** argv, const char* environmentValue)
{
    if (environmentValue && std::strcmp(environmentValue, "1") == 0)
        return true;
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (std::strcmp(argv[i], "--verbose") == 0)
            return true;
    }
    return false;
}

void TerminalOutput::setUp(bool verbose)
{
    qvdesktop::setVerboseTerminal(verbose);
    CTraceSystemLogTarget::SetTerminalEcho(verbose);
    installLogTarget();
}

void TerminalOutput::installLogTarget()
{
    delete wxLog::SetActiveTarget(new VerboseStderrLog);
}

void TerminalOutput::tell(const wxString& text)
{
    std::fprintf(stderr, "%s: %s\n", QVProduct::ProgramName, text.utf8_str().data());
    std::fflush(stderr);
}

} // namespace qvapp
