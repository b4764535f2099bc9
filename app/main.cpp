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

#include "ApplicationShell.h"
#include "DesktopServices.h"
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
#include <vector>

namespace {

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

        // Handled from the main loop, never inside the signal.
        SetSignalHandler(SIGTERM, &QuorvelApp::onQuitSignal);
        SetSignalHandler(SIGINT, &QuorvelApp::onQuitSignal);

        m_shell = std::make_unique<qvapp::ApplicationShell>(m_services);
        m_shell->start(files);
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
    return wxEntry(argc, argv);
}
