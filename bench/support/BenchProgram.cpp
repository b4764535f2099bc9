#include "BenchProgram.h"

#include <wx/log.h>

#include <cstdio>

namespace bench {

BaseLibrary::BaseLibrary()
{
    m_ok = m_init.IsOk();
    if (!m_ok) {
        fprintf(stderr, "could not initialise wxWidgets\n");
        return;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxLog::SetLogLevel(wxLOG_FatalError);
}

} // namespace bench
