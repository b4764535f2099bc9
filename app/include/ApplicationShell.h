#pragma once
// The running application, put together: the main window, the platform
// objects and the application controller, started in the order of a launch
// and taken down in the order of a termination. The desktop's application
// object (QuorvelApp) runs one; the end-to-end tests run one inside their own
// application object.

#include "AppController.h"
#include "ApplicationKeys.h"
#include "Desktop.h"
#include "LogWindow.h"
#include "MainFrame.h"

#include <memory>
#include <vector>

namespace qvapp {

class ApplicationShell {
public:
    // The services are not owned and must outlive the shell.
    explicit ApplicationShell(IAppServices& services);
    ~ApplicationShell();
    ApplicationShell(const ApplicationShell&) = delete;
    ApplicationShell& operator=(const ApplicationShell&) = delete;

    // Builds the main window (hidden) and the controller, creates the
    // platform objects, wires the interface, hands over the files named at
    // launch and finishes launching (the window shows).
    void start(const std::vector<wxString>& files);

    // The termination clean-up, once the windows are gone or going: the view
    // is detached first, so nothing is shown any more.
    void finish();

    MainFrame* frame() const { return m_frame.get(); }
    AppController* controller() const { return m_controller.get(); }

private:
    IAppServices& m_services;
    wxWeakRef<MainFrame> m_frame; // owned by the toolkit
    std::unique_ptr<AppController> m_controller;
    std::unique_ptr<ApplicationKeys> m_keys;
    std::unique_ptr<qvdesktop::LogWindow> m_logWindow;
    bool m_logWindowAttached = false;
    qvdesktop::ErrorPresenter m_previousPresenter;
    bool m_presenterInstalled = false;
};

} // namespace qvapp
