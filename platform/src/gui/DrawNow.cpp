#include "DrawNow.h"

#include <wx/app.h>
#include <wx/evtloop.h>

namespace qvdesktop {

void drawNow()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!loop || !wxTheApp)
        return;
    // Queued work counts as drawing to the toolkit's filter: it is held back
    // here by hand.
    wxTheApp->SuspendProcessingOfPendingEvents();
    loop->YieldFor(wxEVT_CATEGORY_UI);
    wxTheApp->ResumeProcessingOfPendingEvents();
}

} // namespace qvdesktop
