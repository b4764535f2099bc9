#include "ApplicationShell.h"

#include "Desktop.h"
#include "MyWebView.h"
#include "ProductNames.h"
#include "TraceSystem.h"
#include "TraceSystemLogTarget.h"

#include <wx/frame.h>
#include <wx/thread.h>

namespace qvapp {

ApplicationShell::ApplicationShell(IAppServices& services) : m_services(services) {}

ApplicationShell::~ApplicationShell()
{
    finish();
}

void ApplicationShell::start(const std::vector<wxString>& files)
{
    if (m_controller)
        return;
    auto* frame = new MainFrame;
    m_frame = frame;
    m_controller = std::make_unique<AppController>(m_services, *frame);
    frame->setController(m_controller.get());
    m_keys = std::make_unique<ApplicationKeys>(*frame);
    m_controller->init();

    // When the trace log made a target of its own (the logging preference
    // is on), its text goes to the log window, which shows from the start.
    if (CTraceSystemLogTarget* target = TraceSystem::GetInstance()->GetLogTarget()) {
        m_logWindow = std::make_unique<qvdesktop::LogWindow>();
        target->SetLogWindow(m_logWindow.get());
        m_logWindowAttached = true;
        target->SetName(wxGetTranslation(QVProduct::Name));
        target->BuildLogWindow(frame);
    }

    // A failure the platform layer must show (a file that could not be
    // written) becomes the general alert.
    m_previousPresenter = qvdesktop::setErrorPresenter([this](const wxString& description) {
        if (m_controller && wxThread::IsMain())
            m_controller->displayAlert(description);
        else
            qvdesktop::reportUnshownError(description);
    });
    m_presenterInstalled = true;

    m_controller->awakeFromNib();
    m_controller->openFiles(files);
    m_controller->applicationDidFinishLaunching();
    // The log window stays in sight above the main window just shown.
    if (m_logWindow && m_logWindow->frame())
        m_logWindow->frame()->Raise();
}

void ApplicationShell::finish()
{
    if (!m_controller)
        return;
    if (m_presenterInstalled) {
        qvdesktop::setErrorPresenter(m_previousPresenter);
        m_presenterInstalled = false;
    }
    m_keys.reset();
    m_controller->detachView();
    if (m_frame) {
        m_frame->setController(nullptr);
        // The page's calls must not reach the project core once it is gone.
        m_frame->webView()->setManager(nullptr, nullptr);
    }
    if (m_logWindowAttached) {
        if (CTraceSystemLogTarget* target = TraceSystem::GetInstance()->GetLogTarget())
            target->SetLogWindow(nullptr);
        m_logWindowAttached = false;
    }
    m_controller->applicationWillTerminate();
    m_controller.reset();
    m_logWindow.reset();
}

} // namespace qvapp
