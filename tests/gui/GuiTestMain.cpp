// The GUI tests' main: a real GTK application whose main loop runs the
// tests, so that everything they use (page calls, sheets, the hand-over to
// the main thread) runs as it does in the application.

#include "GuiTestSupport.h"
#include "MainThread.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/log.h>
#include <wx/thread.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A window test that fails once in hundreds of runs leaves little to go on
// but its output: at its first failure it writes what was on the screen
// (QUORVEL_FAILURE_DIR, else "failures" in the working folder) and names
// the application's windows, which of them is active and which control has
// the keyboard.
class ScreenAtFailure : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo& test) override
    {
        // Asking GoogleTest for the current test inside a result deadlocks.
        m_name = std::string(test.test_suite_name()) + "." + test.name();
        std::replace(m_name.begin(), m_name.end(), '/', '_');
        m_taken = false;
    }
    void OnTestPartResult(const testing::TestPartResult& result) override
    {
        // The toolkit is the main thread's alone; a failure a worker thread
        // reports is pictured at the next one on the main thread.
        if (!result.failed() || m_taken || !wxThread::IsMain())
            return;
        m_taken = true;
        const std::string name = m_name.empty() ? std::string("outside-a-test") : m_name;
        const char* folder = std::getenv("QUORVEL_FAILURE_DIR");
        const std::filesystem::path dir = folder && *folder
                                              ? std::filesystem::path(folder)
                                              : std::filesystem::current_path() / "failures";
        std::error_code ignored;
        std::filesystem::create_directories(dir, ignored);
        const std::string picture = (dir / (name + ".png")).string();
        std::string report = "At the first failure of " + name + ":\n";
        report += qvguitest::captureScreen(picture) ? "  the screen: " + picture + "\n"
                                                    : "  the screen could not be taken\n";
        wxWindow* focus = wxWindow::FindFocus();
        for (wxWindow* top : wxTopLevelWindows) {
            auto* window = dynamic_cast<wxTopLevelWindow*>(top);
            report += std::string("  window ") +
                      wxString(top->GetClassInfo()->GetClassName()).utf8_string() + " \"" +
                      top->GetLabel().utf8_string() + "\"" +
                      (top->IsShown() ? " shown" : " hidden") +
                      (window && window->IsActive() ? ", active" : "") + "\n";
        }
        report += focus ? "  the keyboard: " +
                              wxString(focus->GetClassInfo()->GetClassName()).utf8_string() +
                              " \"" + focus->GetName().utf8_string() + "\" in \"" +
                              wxGetTopLevelParent(focus)->GetLabel().utf8_string() + "\"\n"
                        : "  the keyboard: no window of this process\n";
        std::fputs(report.c_str(), stdout);
        std::fflush(stdout);
    }

private:
    std::string m_name;
    bool m_taken = false;
};

class GuiTestApp : public wxApp {
public:
    bool OnInit() override
    {
        CallAfter([this]() {
            m_result = RUN_ALL_TESTS();
            qvdesktop::MainThread::instance().shutdown();
            ExitMainLoop();
        });
        return true;
    }
    int OnRun() override
    {
        wxApp::OnRun();
        return m_result;
    }

private:
    int m_result = 1;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(GuiTestApp);

// Under the leak checker: the font library's caches and a few small objects
// the script engine keeps for each web view live until the process ends and
// are not ours. Nothing broader is suppressed, so that a leak of ours that
// passes through the toolkit is still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libjavascriptcoregtk-4.0.so\n";
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest does it to find them) needs no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    testing::UnitTest::GetInstance()->listeners().Append(new ScreenAtFailure);

    // Without our own target the GUI library would show warnings as modal
    // dialogs, which nobody answers under Xvfb.
    delete wxLog::SetActiveTarget(new wxLogStderr);

    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr,
                     "The GUI tests need a display: run them through scripts/with-display.\n");
        return 1;
    }

    // The web engine keeps caches and data under the XDG folders: give it
    // fresh ones, and keep the accessibility bus out of a headless run.
    qvtest::TempDir home;
    for (const char* name : {"cache", "data", "config"})
        std::filesystem::create_directories(home.file(name));
    setenv("XDG_CACHE_HOME", home.file("cache").c_str(), 1);
    setenv("XDG_DATA_HOME", home.file("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);

    return wxEntry(argc, argv);
}
