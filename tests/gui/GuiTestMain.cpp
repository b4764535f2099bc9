// The GUI tests' main: a real GTK application whose main loop runs the
// tests, so that everything they use (page calls, sheets, the hand-over to
// the main thread) runs as it does in the application.

#include "MainThread.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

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
