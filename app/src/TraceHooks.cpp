#include "TraceHooks.h"

#include "TraceSystem.h"

#include <wx/display.h>
#include <wx/gdicmn.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

#include <cstdio>

namespace qvapp {

void installTraceHooks()
{
    TraceSystemHooks hooks;
    hooks.screenInfo = [](int& width, int& height, int& depth) {
        width = height = depth = 0;
        // The display the application's windows open on.
        if (wxDisplay::GetCount() == 0)
            return;
        const wxRect geometry = wxDisplay(0u).GetGeometry();
        width = geometry.GetWidth();
        height = geometry.GetHeight();
        depth = wxDisplayDepth();
    };
    hooks.showMessage = [](const wxString& title, const wxString& text, bool isError) {
        // A window only from the main thread; elsewhere the terminal is the
        // one place left (the trace log reports a fatal error from any thread).
        if (wxThread::IsMain()) {
            wxMessageBox(text, title, wxOK | wxCENTRE | (isError ? wxICON_ERROR : 0));
            return;
        }
        std::fprintf(stderr, "%s: %s\n", title.utf8_str().data(), text.utf8_str().data());
        std::fflush(stderr);
    };
    TraceSystem::SetHooks(hooks);
}

} // namespace qvapp
