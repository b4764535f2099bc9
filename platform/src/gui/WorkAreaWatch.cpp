#include "WorkAreaWatch.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <utility>

namespace qvdesktop {

namespace {

#ifdef GDK_WINDOWING_X11
GdkFilterReturn rootPropertyChanged(GdkXEvent* native, GdkEvent* /*event*/, gpointer data)
{
    const auto* event = static_cast<const XEvent*>(native);
    if (event->type == PropertyNotify &&
        event->xproperty.atom ==
            gdk_x11_get_xatom_by_name_for_display(gdk_display_get_default(), "_NET_WORKAREA"))
        static_cast<WorkAreaWatch*>(data)->notice();
    return GDK_FILTER_CONTINUE;
}
#endif

} // namespace

WorkAreaWatch::WorkAreaWatch(std::function<void()> changed) : m_changed(std::move(changed))
{
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display))
        return;
    // The window manager publishes the work area on the root window, which
    // tells of its property changes only to those who ask.
    GdkWindow* root = gdk_get_default_root_window();
    gdk_window_set_events(
        root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
    gdk_window_add_filter(root, &rootPropertyChanged, this);
    m_root = root;
#endif
}

WorkAreaWatch::~WorkAreaWatch()
{
#ifdef GDK_WINDOWING_X11
    if (m_root)
        gdk_window_remove_filter(static_cast<GdkWindow*>(m_root), &rootPropertyChanged, this);
#endif
    if (m_pending)
        g_source_remove(m_pending);
}

void WorkAreaWatch::notice()
{
    // The filter runs inside the toolkit's handling of the display's
    // events; what follows a change (a window resized) waits for the loop.
    // Changes that come together are told once.
    if (m_pending)
        return;
    m_pending = g_idle_add(
        [](gpointer data) -> gboolean {
            auto* watch = static_cast<WorkAreaWatch*>(data);
            watch->m_pending = 0;
            if (watch->m_changed)
                watch->m_changed();
            return G_SOURCE_REMOVE;
        },
        this);
}

} // namespace qvdesktop
