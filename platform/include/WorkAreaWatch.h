#pragma once
// Main thread only. Tells when the usable part of the screen (the work area:
// the screen less what the window manager keeps for the desktop's panels)
// may have changed. The window manager, or a panel that reserves a side of
// the screen, may publish it only after a window was sized to the screen:
// at login the desktop is often still coming up when the first
// applications start. `changed` runs from the event loop, never inside the
// toolkit's handling of the display's events; it stops with the object.
// On a display without a work area to watch, it never runs.

#include <functional>

namespace qvdesktop {

class WorkAreaWatch {
public:
    explicit WorkAreaWatch(std::function<void()> changed);
    ~WorkAreaWatch();
    WorkAreaWatch(const WorkAreaWatch&) = delete;
    WorkAreaWatch& operator=(const WorkAreaWatch&) = delete;

    // The filter of the display's events calls it on each change it sees.
    void notice();

private:
    std::function<void()> m_changed;
    // The root window watched, as the toolkit's opaque handle; null when
    // there is nothing to watch.
    void* m_root = nullptr;
    unsigned m_pending = 0;
};

} // namespace qvdesktop
