#include "DrawNow.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/evtloop.h>

#include <vector>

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

void dropQueuedInput()
{
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr)
        return;
    // A round trip to the display: what the person did before now is in
    // this process's queue afterwards.
    gdk_display_sync(display);
    std::vector<GdkEvent*> kept;
    while (GdkEvent* event = gdk_event_get()) {
        switch (event->type) {
        case GDK_BUTTON_PRESS:
        case GDK_2BUTTON_PRESS:
        case GDK_3BUTTON_PRESS:
        case GDK_BUTTON_RELEASE:
        case GDK_KEY_PRESS:
        case GDK_KEY_RELEASE:
        case GDK_SCROLL:
        case GDK_TOUCH_BEGIN:
        case GDK_TOUCH_UPDATE:
        case GDK_TOUCH_END:
            gdk_event_free(event);
            break;
        default:
            kept.push_back(event);
            break;
        }
    }
    for (GdkEvent* event : kept) {
        gdk_event_put(event);
        gdk_event_free(event);
    }
}

} // namespace qvdesktop
