#pragma once
// The whole application in the test's process, as every test of the running
// application starts and ends it: the desktop services, the shell started
// with its main window and editor page loaded, and a finish that leaves the
// process ready for the next test's application. A test prepares its
// environment first and then calls startApplication().

#include "AppController.h"
#include "ApplicationShell.h"
#include "DesktopServices.h"
#include "GuiTestSupport.h"
#include "HandOverInbox.h"
#include "InstanceHandOver.h"
#include "MainFrame.h"
#include "MyWebView.h"
#include "ProgramProcess.h"
#include "ProjectManager.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/log.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace appguitest {

// The desktop services, except that the main-thread hand-over stays up: the
// other tests of this process still need it.
class TestServices : public qvapp::DesktopServices {
public:
    void shutdownHandOver() override { ++shutdowns; }
    int shutdowns = 0;
};

// The single-instance socket and its inbox wired to a running application as
// main() wires them, in a runtime folder of the test's own (XDG_RUNTIME_DIR
// points there while the wiring lives, so the later starts the test makes
// find it).
class HandOverWiring {
public:
    // The socket claimed; what later starts hand over reaches `controller`
    // on the main thread.
    void wire(const std::string& runtimeFolder, const std::string& workingFolder,
              qvapp::AppController& controller)
    {
        std::filesystem::create_directories(runtimeFolder);
        m_runtime = std::make_unique<qvtest::ScopedEnv>("XDG_RUNTIME_DIR", runtimeFolder);
        socket = qvapp::InstanceHandOver::socketPath();
        m_instance =
            std::make_unique<qvapp::InstanceHandOver>(socket, [this](const std::string& line) {
                std::lock_guard<std::mutex> lock(m_logMutex);
                m_log.push_back(line);
            });
        std::string detail;
        ASSERT_EQ(qvapp::InstanceHandOver::Claim::Listening,
                  m_instance->claim({workingFolder, {}}, detail))
            << detail;
        m_instance->start(
            [this](std::vector<std::string> files) { m_inbox.post(std::move(files)); });
        m_inbox.attach(wxTheApp, [this, &controller](const std::vector<wxString>& paths) {
            ++handOvers;
            controller.filesHandedOver(paths);
        });
    }

    // Before the application finishes: nothing arrives any more.
    void unwire()
    {
        m_inbox.detach();
        m_instance.reset();
        m_runtime.reset();
    }
    ~HandOverWiring() { unwire(); }

    // A later start of the application's executable in `folder`, what it
    // writes going to `output`.
    static std::unique_ptr<qvguitest::ProgramProcess>
    laterStart(const std::string& executable, const std::vector<std::string>& args,
               const std::string& folder, const std::string& output)
    {
        std::vector<std::string> argv{executable};
        argv.insert(argv.end(), args.begin(), args.end());
        qvguitest::ProgramProcess::Options options;
        options.workingDir = folder;
        options.output = output;
        return std::make_unique<qvguitest::ProgramProcess>(argv, options);
    }

    // Whether the socket's diagnostics hold this text.
    bool logged(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        for (const std::string& line : m_log)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::string socket;
    // Hand-overs given to the application so far (main thread).
    int handOvers = 0;

private:
    std::unique_ptr<qvtest::ScopedEnv> m_runtime;
    std::unique_ptr<qvapp::InstanceHandOver> m_instance;
    qvapp::HandOverInbox m_inbox;
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

class RunningApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startApplication()); }
    void TearDown() override { finishApplication(); }

    // The shell started over the build's resources, its editor page loaded.
    void startApplication()
    {
        delete wxLog::SetActiveTarget(new wxLogStderr);
        setenv("QUORVEL_RESOURCES", resources.c_str(), 1);
        shell = std::make_unique<qvapp::ApplicationShell>(services);
        shell->start(launchFiles);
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
        if (window) {
            // A load the test set off (a project replaced last) may end
            // while the events below are handled: the window would read
            // its menus from the page, and the page call's own loop would
            // delete the window under it. The application itself never
            // handles events once it has finished.
            window->webView()->setPageLoadedHandler({});
            window->Destroy();
        }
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

    // The resources the application starts with: the build's, or another
    // copy of them (the editor benchmark's earlier page).
    std::string resources = QUORVEL_BUILD_RESOURCES;
    TestServices services;
    // The files the application is started with, as named on its command
    // line; a test sets them before it starts.
    std::vector<wxString> launchFiles;
    std::unique_ptr<qvapp::ApplicationShell> shell;
    int terminations = 0;
};

} // namespace appguitest
