// One running instance per session, with the real quorvel executable as the
// later start: it hands its files over and ends with status 0 at once, the
// running application brings its window forward and takes the files as
// files handed over while running (a project after the save-changes
// question). The running instance is this process's application with the
// socket set up as main() sets it up, or another quorvel process, killed to
// leave its socket behind.
//
// Every test has its own runtime folder (and the processes their own data
// folders), so instances of tests running side by side never meet. The
// in-process fixture of the other tests makes no socket at all.

#include "HandOverInbox.h"
#include "InstanceHandOver.h"
#include "ProgramProcess.h"
#include "RunningApplication.h"
#include "Sheet.h"
#include "TestSupport.h"

#include <wx/app.h>
#include <wx/button.h>

#include <csignal>
#include <filesystem>
#include <map>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using qvguitest::ProgramProcess;

bool isSocket(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// A project that opens: a form template of the build's resources.
void copyProject(const std::string& to)
{
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(QUORVEL_BUILD_RESOURCES "/Templates/en/Contact Form.qv", to,
                  fs::copy_options::overwrite_existing);
}

// The running instance is this process's application, its socket and inbox
// wired as main() wires them.
class HandOverTest : public appguitest::RunningApplicationTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startApplication());
        ASSERT_NO_FATAL_FAILURE(handOver.wire(tmp.file("run"), tmp.path(), controller()));
        socket = handOver.socket;
    }
    void TearDown() override
    {
        handOver.unwire();
        finishApplication();
    }

    // The quorvel executable, started in `folder`.
    std::unique_ptr<ProgramProcess> start(const std::vector<std::string>& args,
                                          const std::string& folder)
    {
        return appguitest::HandOverWiring::laterStart(QUORVEL_EXECUTABLE, args, folder,
                                                      tmp.file("children.txt"));
    }

    bool logged(const std::string& part) { return handOver.logged(part); }

    // Presses a button of the alert up on the main window.
    void answerAlert(int code)
    {
        qvdesktop::AlertSheet* sheet = frame()->currentAlert();
        ASSERT_NE(nullptr, sheet);
        wxButton* button = sheet->button(code);
        ASSERT_NE(nullptr, button);
        wxCommandEvent press(wxEVT_BUTTON, button->GetId());
        button->GetEventHandler()->ProcessEvent(press);
    }

    qvtest::TempDir tmp;
    appguitest::HandOverWiring handOver;
    std::string socket;
};

TEST_F(HandOverTest, ASecondStartHandsItsProjectOverAfterTheSaveChangesQuestion)
{
    copyProject(tmp.file("work/other.qv"));
    // Unsaved changes: the project waits for the question.
    pm().pushUndo("<form>edited</form>");
    ASSERT_TRUE(pm().isThereChanges());

    // Named relative to the folder it was started in.
    auto second = start({"other.qv"}, tmp.file("work"));
    ASSERT_EQ(0, second->finish()) << second->errors();

    ASSERT_TRUE(qvguitest::runUntil([this]() { return frame()->currentAlert() != nullptr; }));
    EXPECT_EQ(wxString("Do you want to save the current project?"),
              frame()->currentAlert()->messageText());
    EXPECT_FALSE(frame()->GetTitle().Contains("other.qv"));
    qvguitest::screenshotIfAsked("handover-save-changes");

    ASSERT_NO_FATAL_FAILURE(answerAlert(qvapp::AlertAlternate)); // Don't Save
    ASSERT_TRUE(qvguitest::runUntil([this]() {
        return frame()->GetTitle().StartsWith("other.qv") && page().isPageLoaded();
    })) << frame()->GetTitle().utf8_string();
    EXPECT_TRUE(frame()->IsShown());
    EXPECT_TRUE(frame()->IsEnabled());
    qvguitest::screenshotIfAsked("handover-opened");
}

TEST_F(HandOverTest, ASecondStartWithoutFilesBringsTheWindowBack)
{
    frame()->Hide();
    qvguitest::settle();
    ASSERT_FALSE(frame()->IsShown());
    auto second = start({}, tmp.path());
    ASSERT_EQ(0, second->finish()) << second->errors();
    ASSERT_TRUE(qvguitest::runUntil([this]() { return frame()->IsShown(); }));
    EXPECT_EQ(wxString("new form - Quorvel Skiv"), frame()->GetTitle());
    EXPECT_EQ(nullptr, frame()->currentAlert());
}

TEST_F(HandOverTest, WhatIsNotARegularFileIsRefusedAndNothingOpens)
{
    fs::create_directories(tmp.file("work/folder.qv"));
    ASSERT_EQ(0, ::mkfifo(tmp.file("work/fifo.qv").c_str(), 0600));
    const wxString title = frame()->GetTitle();
    for (const char* file : {"folder.qv", "fifo.qv", "missing.qv"}) {
        SCOPED_TRACE(file);
        auto second = start({file}, tmp.file("work"));
        // Refused: the later start says why and ends with a failure.
        EXPECT_EQ(1, second->finish());
        EXPECT_NE(std::string::npos, second->errors().find("refused the files"))
            << second->errors();
    }
    const qvapp::InstanceHandOver::Reply reply =
        qvapp::InstanceHandOver::send(socket, "open /etc/shadow");
    EXPECT_TRUE(reply.answered);
    EXPECT_FALSE(reply.accepted);
    EXPECT_TRUE(logged("not a regular file"));
    EXPECT_TRUE(logged("does not exist"));
    EXPECT_TRUE(logged("not a list of files"));
    qvguitest::settle();
    EXPECT_EQ(nullptr, frame()->currentAlert());
    EXPECT_EQ(title, frame()->GetTitle());
}

// The running instance is a quorvel process; each process has its own user
// folders and the test's runtime folder.
class InstanceProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"cache", "data", "config", "run", "work"})
            fs::create_directories(tmp.file(name));
        environment = {{"XDG_CACHE_HOME", tmp.file("cache")},
                       {"XDG_DATA_HOME", tmp.file("data")},
                       {"XDG_CONFIG_HOME", tmp.file("config")},
                       {"XDG_RUNTIME_DIR", tmp.file("run")},
                       {"QUORVEL_RESOURCES", QUORVEL_BUILD_RESOURCES}};
        // The socket path those processes compute.
        qvtest::ScopedEnv run("XDG_RUNTIME_DIR", tmp.file("run"));
        qvtest::ScopedEnv data("XDG_DATA_HOME", tmp.file("data"));
        socket = qvapp::InstanceHandOver::socketPath();
    }

    std::unique_ptr<ProgramProcess> start(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{QUORVEL_EXECUTABLE};
        argv.insert(argv.end(), args.begin(), args.end());
        ProgramProcess::Options options;
        options.workingDir = tmp.file("work");
        options.environment = environment;
        options.output = tmp.file("errors-" + std::to_string(++started) + ".txt");
        return std::make_unique<ProgramProcess>(argv, options);
    }

    // Up: its socket answers and its editor page is in its working folder.
    bool waitUntilUp(ProgramProcess& child)
    {
        const fs::path page = fs::path(tmp.file("cache")) / "Tarnwick Software" / "Quorvel Skiv" /
                              std::to_string(child.pid()) / "quorvel" / "Quorvel.html";
        return qvguitest::runUntil(
                   [&]() { return child.poll() || (isSocket(socket) && fs::exists(page)); }) &&
               !child.done();
    }

    // The process's window whose title starts with `title`.
    bool hasWindowTitled(pid_t pid, const std::string& title)
    {
        std::string out;
        return qvtest::runProgram(
                   "xdotool",
                   {"search", "--all", "--pid", std::to_string(pid), "--name", "^" + title}, "",
                   out) == 0 &&
               !out.empty();
    }

    qvtest::TempDir tmp;
    std::map<std::string, std::string> environment;
    std::string socket;
    int started = 0;
};

TEST_F(InstanceProcessTest, AKilledInstancesSocketIsReplacedByTheNextStart)
{
    copyProject(tmp.file("work/other.qv"));
    auto first = start({});
    ASSERT_TRUE(waitUntilUp(*first)) << first->errors();
    first->kill(SIGKILL);
    ASSERT_EQ(-1, first->finish());
    // What the killed instance left behind.
    ASSERT_TRUE(isSocket(socket));

    // The diagnostic line reaches the terminal with verbose output.
    environment["QUORVEL_VERBOSE"] = "1";
    auto again = start({});
    environment.erase("QUORVEL_VERBOSE");
    ASSERT_TRUE(waitUntilUp(*again)) << again->errors();
    EXPECT_NE(std::string::npos,
              again->errors().find("Replaced the socket a previous instance left behind"))
        << again->errors();

    // The new instance answers: a later start hands over and ends at once.
    auto later = start({"other.qv"});
    ASSERT_EQ(0, later->finish()) << later->errors();
    EXPECT_TRUE(qvguitest::runUntil([&]() { return hasWindowTitled(again->pid(), "other.qv"); }))
        << again->errors();
    // It never started an application of its own.
    EXPECT_FALSE(fs::exists(fs::path(tmp.file("cache")) / "Tarnwick Software" / "Quorvel Skiv" /
                            std::to_string(later->pid())));

    // Quitting removes the socket; the next start is the instance again.
    again->kill(SIGTERM);
    ASSERT_EQ(0, again->finish()) << again->errors();
    EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));
}

} // namespace
