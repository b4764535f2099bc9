// The quorvel executable: the interface language check, then the desktop
// application with its main window.
//
//   quorvel [--quit-after-load] [--verbose] [file...]
//
// Files named on the command line are handed over at launch: a ".qvt" is
// imported as a theme, anything else opens as a project once the editor page
// has loaded. --quit-after-load quits as soon as the editor page has loaded
// (a start-up check). --verbose (or QUORVEL_VERBOSE=1) shows the diagnostic
// lines on the terminal too. SIGTERM and SIGINT ask to quit, as the Quit
// command does.
//
// One instance runs per user session (InstanceHandOver.h): a start while one
// runs hands its files to it, which brings its window forward and takes them
// as files handed over while running, and ends with status 0 (1 when the
// running instance refused them). A start-up check neither hands over nor
// answers: it checks this executable, not the one already running.

#include "ApplicationShell.h"
#include "Desktop.h"
#include "DesktopServices.h"
#include "HandOverInbox.h"
#include "HandOverMessage.h"
#include "InstanceHandOver.h"
#include "LanguageCheck.h"
#include "MyWebView.h"
#include "PageCaller.h"
#include "StartupWatch.h"
#include "TerminalOutput.h"
#include "TraceHooks.h"

#include <wx/app.h>
#include <wx/log.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The socket of the running instance (this process, once it has claimed
// it) and what arrives on it for the main thread.
qvapp::HandOverInbox g_inbox;
std::unique_ptr<qvapp::InstanceHandOver> g_instance;

class QuorvelApp : public wxApp {
public:
    bool OnInit() override
    {
        // The toolkit's start-up installs its own target, which shows
        // warnings as modal dialogs: ours again, before anything logs.
        qvapp::TerminalOutput::installLogTarget();
        qvapp::installTraceHooks();

        std::vector<wxString> files;
        bool endOfOptions = false;
        for (int i = 1; i < argc; ++i) {
            const wxString arg = argv[i];
            if (!endOfOptions && arg == "--") {
                endOfOptions = true;
            } else if (!endOfOptions && arg == "--quit-after-load") {
                m_quitAfterLoad = true;
            } else if (!endOfOptions && arg == "--verbose") {
                // Taken by main() before anything else ran.
            } else if (!endOfOptions && arg.StartsWith("--")) {
                qvapp::TerminalOutput::tell("unknown option " + arg);
            } else {
                files.push_back(arg);
            }
        }
        // A name relative to the folder this start ran in means nothing to
        // the later steps (a save packs the project from the working
        // folder, the recent list outlives the folder): each file is made
        // absolute here, as a hand-over makes the names of a later start.
        std::vector<char> cwd(4096);
        if (::getcwd(cwd.data(), cwd.size()) != nullptr) {
            for (wxString& file : files)
                file = qvdesktop::fromNative(
                    qvapp::handover::absolutePath(cwd.data(), qvdesktop::toNative(file)));
        }

        // Handled from the main loop, never inside the signal.
        SetSignalHandler(SIGTERM, &QuorvelApp::onQuitSignal);
        SetSignalHandler(SIGINT, &QuorvelApp::onQuitSignal);

        m_shell = std::make_unique<qvapp::ApplicationShell>(m_services);
        m_shell->start(files);
        g_inbox.attach(this, [this](const std::vector<wxString>& paths) {
            if (m_shell && m_shell->controller())
                m_shell->controller()->filesHandedOver(paths);
        });

        m_startup.watch(*m_shell, [this]() {
            if (m_quitAfterLoad) {
                wxLogMessage("The editor page has loaded.");
                quit();
            }
        });
        m_startup.setUpDone();
        return true;
    }

    int OnExit() override
    {
        // Nothing arrives any more: the socket goes before the windows.
        if (g_instance)
            g_instance->stop();
        g_inbox.detach();
        if (m_shell)
            m_shell->finish();
        return wxApp::OnExit();
    }

private:
    static void onQuitSignal(int)
    {
        if (auto* app = dynamic_cast<QuorvelApp*>(wxTheApp))
            app->quit();
    }

    void quit()
    {
        if (m_shell && m_shell->controller())
            m_shell->controller()->requestQuit();
    }

    qvapp::DesktopServices m_services;
    std::unique_ptr<qvapp::ApplicationShell> m_shell;
    qvapp::StartupWatch m_startup;
    bool m_quitAfterLoad = false;
};

// The request of this start: its folder and the files named on its command
// line, read as QuorvelApp reads them. True when it is a start-up check.
bool launchRequest(int argc, char** argv, qvapp::handover::Request& request)
{
    bool quitAfterLoad = false;
    bool endOfOptions = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!endOfOptions && arg == "--")
            endOfOptions = true;
        else if (!endOfOptions && arg == "--quit-after-load")
            quitAfterLoad = true;
        else if (endOfOptions || arg.rfind("--", 0) != 0)
            request.files.push_back(arg);
    }
    std::vector<char> cwd(4096);
    if (::getcwd(cwd.data(), cwd.size()))
        request.workingDir = cwd.data();
    return quitAfterLoad;
}

// Hands this start over to the running instance, or makes this process the
// instance. An exit status when this process is done, else -1.
int claimInstance(int argc, char** argv)
{
    qvapp::handover::Request request;
    if (launchRequest(argc, argv, request))
        return -1;
    auto instance = std::make_unique<qvapp::InstanceHandOver>(
        qvapp::InstanceHandOver::socketPath(),
        [](const std::string& line) { qvdesktop::systemLog(wxString::FromUTF8(line)); });
    std::string detail;
    switch (instance->claim(request, detail)) {
    case qvapp::InstanceHandOver::Claim::HandedOver:
        return 0;
    // This start ends without a window of its own: the terminal is where
    // the person learns why nothing opened.
    case qvapp::InstanceHandOver::Claim::Refused:
        qvdesktop::reportUnshownError("The running instance refused the files: " +
                                      wxString::FromUTF8(detail));
        return 1;
    case qvapp::InstanceHandOver::Claim::NoAnswer:
        // Starting anyway would make the second copy this avoids.
        qvdesktop::reportUnshownError("Another instance runs but does not answer: " +
                                      wxString::FromUTF8(detail));
        return 1;
    case qvapp::InstanceHandOver::Claim::Unavailable:
        qvdesktop::systemLog("Running without the single-instance socket: " +
                             wxString::FromUTF8(detail));
        return -1;
    case qvapp::InstanceHandOver::Claim::Listening:
        break;
    }
    instance->start([](std::vector<std::string> files) { g_inbox.post(std::move(files)); });
    g_instance = std::move(instance);
    return -1;
}

} // namespace

wxIMPLEMENT_APP_NO_MAIN(QuorvelApp);

// Under the leak checker: the font library's caches and a few small objects
// the script engine keeps for each web view live until the process ends and
// are not ours. Nothing broader is suppressed.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libjavascriptcoregtk-4.0.so\n";
}

int main(int argc, char** argv)
{
    // Before anything logs: the GUI library's default target would turn a
    // warning into a modal dialog, and the terminal shows only what the
    // person asked for.
    qvapp::TerminalOutput::setUp(
        qvapp::TerminalOutput::verboseRequested(argc, argv, std::getenv("QUORVEL_VERBOSE")));

    const std::string languages = qvapp::LanguageCheck::configFile();
    if (!languages.empty() &&
        qvapp::LanguageCheck::check(languages) == qvapp::LanguageCheck::Outcome::Relaunch) {
        qvapp::LanguageCheck::restartOurselves(argv);
        std::abort();
    }
    const int handedOver = claimInstance(argc, argv);
    if (handedOver >= 0)
        return handedOver;
    const int status = wxEntry(argc, argv);
    g_instance.reset();
    return status;
}
