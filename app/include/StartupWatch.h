#pragma once
// The first load of the editor page after a start, told by the web view's own
// load event (nothing polls for it): the phases of the start (StartupPhases)
// go to the log, and the caller's handler runs once (--quit-after-load quits
// there). Main thread only.

#include "StartupPhases.h"

#include <functional>

namespace qvapp {

class ApplicationShell;

class StartupWatch {
public:
    // The application's own set-up is over: its main loop runs next.
    void setUpDone() { m_phases.setUpDone(); }

    // Watches the shell's editor page (after ApplicationShell::start). The
    // shell must outlive the watch's pending work: the application keeps
    // both until it ends.
    void watch(ApplicationShell& shell, std::function<void()> onLoaded);

    const StartupPhases& phases() const { return m_phases; }

private:
    void onFirstLoad();

    ApplicationShell* m_shell = nullptr;
    std::function<void()> m_onLoaded;
    StartupPhases m_phases;
    bool m_seen = false;
};

} // namespace qvapp
