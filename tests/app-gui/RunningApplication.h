#pragma once
// The whole application in the test's process, as every test of the running
// application starts and ends it: the desktop services, the shell started
// with its main window and editor page loaded, and a finish that leaves the
// process ready for the next test's application. A test prepares its
// environment first and then calls startApplication().

#include "ApplicationShell.h"
#include "DesktopServices.h"
#include "GuiTestSupport.h"
#include "MainFrame.h"
#include "MyWebView.h"
#include "ProjectManager.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>

namespace appguitest {

// The desktop services, except that the main-thread hand-over stays up: the
// other tests of this process still need it.
class TestServices : public qvapp::DesktopServices {
public:
    void shutdownHandOver() override { ++shutdowns; }
    int shutdowns = 0;
};

class RunningApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startApplication()); }
    void TearDown() override { finishApplication(); }

    // The shell started over the build's resources, its editor page loaded.
    void startApplication()
    {
        delete wxLog::SetActiveTarget(new wxLogStderr);
        setenv("QUORVEL_RESOURCES", QUORVEL_BUILD_RESOURCES, 1);
        shell = std::make_unique<qvapp::ApplicationShell>(services);
        shell->start({});
        frame()->setTerminateHandler([this]() { ++terminations; });
        ASSERT_TRUE(page().waitUntilLoaded());
        qvguitest::settle();
    }

    void finishApplication()
    {
        if (!shell)
            return;
        wxWeakRef<qvapp::MainFrame> window = frame();
        shell->finish();
        if (window)
            window->Destroy();
        qvguitest::settle();
        shell.reset();
    }

    qvapp::MainFrame* frame() const { return shell->frame(); }
    qvapp::AppController& controller() const { return *shell->controller(); }
    ProjectManager& pm() const { return *controller().manager(); }
    qvdesktop::PageCaller& page() const { return frame()->webView()->page(); }

    // A menu command, as choosing the item does.
    void menu(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame());
        frame()->GetEventHandler()->ProcessEvent(event);
    }

    // xdotool, as a user's pointer and keyboard.
    static void xdotool(const std::initializer_list<std::string>& args)
    {
        std::string out;
        ASSERT_EQ(0, qvtest::runProgram("xdotool", args, "", out));
    }

    TestServices services;
    std::unique_ptr<qvapp::ApplicationShell> shell;
    int terminations = 0;
};

} // namespace appguitest
