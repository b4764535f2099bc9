// The quorvel executable as a person starts it: on this display, with fresh
// user folders. It relaunches itself once to settle the interface language,
// shows its window with the editor page, quits on request (its start-up
// check, or SIGTERM as the Quit command) and leaves no per-process folder.
// Its terminal stays empty when nothing is wrong; its diagnostic lines go to
// the log file, and to the terminal only when asked for (--verbose or
// QUORVEL_VERBOSE=1).

#include "ProgramProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/evtloop.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One run of a program with its own user folders; its output goes to a file
// emptied for it. `extraEnvironment` variables are added.
class ProgramRun : public qvguitest::ProgramProcess {
public:
    ProgramRun(const std::vector<std::string>& argv, const qvtest::TempDir& home,
               const std::map<std::string, std::string>& extraEnvironment = {})
        : ProgramProcess(argv, optionsFor(home, extraEnvironment))
    {
    }

    // What the application itself wrote. WebKit's web process shares the
    // terminal and, when the machine is too busy for it to end within its
    // own watchdog's time after the application closed, reports that there
    // on its way out; that line is not the application's.
    std::string ownErrors() const
    {
        static const std::regex watchdog(
            R"(\n?\*\* \(WebKitWebProcess:\d+\): ERROR \*\*: [0-9:.]+: WebProcess didn't exit )"
            R"(as expected after the UI process connection was closed\n)");
        return std::regex_replace(errors(), watchdog, "");
    }

private:
    static Options optionsFor(const qvtest::TempDir& home,
                              const std::map<std::string, std::string>& extraEnvironment)
    {
        for (const char* name : {"cache", "data", "config", "run"})
            fs::create_directories(home.file(name));
        fs::permissions(home.file("run"), fs::perms::owner_all, fs::perm_options::replace);
        Options options;
        options.environment = {{"XDG_CACHE_HOME", home.file("cache")},
                               {"XDG_DATA_HOME", home.file("data")},
                               {"XDG_CONFIG_HOME", home.file("config")},
                               // Its own session: it never meets the instance
                               // of another test.
                               {"XDG_RUNTIME_DIR", home.file("run")}};
        options.environment.insert(extraEnvironment.begin(), extraEnvironment.end());
        options.removed = {"QUORVEL_RESOURCES", "QUORVEL_VERBOSE"};
        options.output = home.file("stderr.txt");
        options.emptyOutput = true;
        return options;
    }
};

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The per-process folders left in the application's cache folder.
std::vector<std::string> processFolders(const qvtest::TempDir& home)
{
    std::vector<std::string> left;
    const fs::path folder = fs::path(home.file("cache")) / "Tarnwick Software" / "Quorvel Skiv";
    if (fs::exists(folder)) {
        for (const auto& entry : fs::directory_iterator(folder))
            left.push_back(entry.path().filename().string());
    }
    return left;
}

TEST(Executable, StartsShowsTheEditorPageAndQuits)
{
    qvtest::TempDir home;
    ProgramRun run({QUORVEL_EXECUTABLE, "--quit-after-load", "--verbose"}, home);
    ASSERT_EQ(0, run.wait()) << run.errors();
    const std::string errors = run.errors();
    EXPECT_EQ(1u, occurrences(errors, "The editor page has loaded.")) << errors;
    // A fresh configuration: the language is settled with one relaunch.
    EXPECT_EQ(1u, occurrences(errors, "The interface language is now English: starting again"))
        << errors;
    EXPECT_EQ("en\n", qvtest::readFile(home.file("config/Quorvel/languages")));
    EXPECT_TRUE(processFolders(home).empty());
    // The user data folder was prepared from the resources.
    EXPECT_TRUE(fs::exists(home.file("data/Tarnwick Software/Quorvel Skiv/themes")));

    // A run killed during a publish left its folder, with the staging's
    // server settings: the next start removes it.
    pid_t gone = 0;
    char program[] = "true";
    char* arguments[] = {program, nullptr};
    ASSERT_EQ(0, posix_spawnp(&gone, "true", nullptr, nullptr, arguments, environ));
    ASSERT_EQ(gone, waitpid(gone, nullptr, 0));
    const fs::path staging = fs::path(home.file("cache")) / "Tarnwick Software" / "Quorvel Skiv" /
                             std::to_string(gone) / "quorvel" / "upload";
    fs::create_directories(staging);
    qvtest::writeFile((staging / "form.cfg.dat").string(), "the database password");

    // The next start runs at once.
    ProgramRun again({QUORVEL_EXECUTABLE, "--quit-after-load", "--verbose"}, home);
    ASSERT_EQ(0, again.wait()) << again.errors();
    EXPECT_EQ(0u, occurrences(again.errors(), "starting again"));
    EXPECT_TRUE(processFolders(home).empty());
}

TEST(Executable, SigtermQuitsAsTheQuitCommandDoes)
{
    // A fresh configuration: it runs after its relaunch.
    qvtest::TempDir home;
    ProgramRun run({QUORVEL_EXECUTABLE}, home);
    // Up once its editor page is in the working folder.
    const fs::path page = fs::path(home.file("cache")) / "Tarnwick Software" / "Quorvel Skiv" /
                          std::to_string(run.pid()) / "quorvel" / "Quorvel.html";
    bool up = false;
    for (int i = 0; i < 1200 && !up; ++i) {
        up = fs::exists(page);
        if (!up)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(up) << run.errors();
    // The relaunched process still goes by its own name.
    EXPECT_EQ("quorvel\n", qvtest::readFile("/proc/" + std::to_string(run.pid()) + "/comm"));
    ::kill(run.pid(), SIGTERM);
    ASSERT_EQ(0, run.wait()) << run.errors();
    EXPECT_TRUE(processFolders(home).empty());
}

TEST(Executable, TheRunScriptBuildsAndStartsIt)
{
    qvtest::TempDir home;
    ProgramRun run({"/usr/bin/env", "QUORVEL_BUILD_DIR=" QUORVEL_BUILD_DIR,
                    QUORVEL_SOURCE_DIR "/scripts/run", "--quit-after-load", "--verbose"},
                   home);
    ASSERT_EQ(0, run.wait()) << run.errors();
    EXPECT_EQ(1u, occurrences(run.errors(), "The editor page has loaded.")) << run.errors();
    EXPECT_TRUE(processFolders(home).empty());
}

// The trace log's file, wherever the application keeps its log folder.
std::string logFile(const qvtest::TempDir& home)
{
    for (const auto& entry : fs::recursive_directory_iterator(home.path()))
        if (entry.path().filename() == "qvlog.txt")
            return entry.path().string();
    return std::string();
}

// The logging preference, switched on as the preferences window stores it.
void switchLoggingOn(const qvtest::TempDir& home)
{
    const std::string database = home.file("data/Tarnwick Software/Common/SharedSettings.tws");
    ASSERT_TRUE(fs::exists(database));
    std::string out;
    ASSERT_EQ(0,
              qvtest::runProgram("sqlite3",
                                 {database, "INSERT INTO TExtraSettings (IDApp, ESName, ESValue, "
                                            "ESFormat) VALUES (1, 'LOGGING_ACTIVATED', '1', 0);"},
                                 "", out))
        << out;
}

TEST(Executable, AStartWithNothingWrongLeavesTheTerminalEmpty)
{
    qvtest::TempDir home;
    // The first start, with its relaunch, and the logging preference off.
    ProgramRun first({QUORVEL_EXECUTABLE, "--quit-after-load"}, home);
    ASSERT_EQ(0, first.wait()) << first.errors();
    EXPECT_EQ("", first.ownErrors());
    EXPECT_EQ("en\n", qvtest::readFile(home.file("config/Quorvel/languages")));
    EXPECT_EQ("", logFile(home)) << "no log file while the preference is off";

    // With the log file on, the terminal still shows nothing; the file has
    // the report with this display's true size and the sample lines.
    switchLoggingOn(home);
    ProgramRun logged({QUORVEL_EXECUTABLE, "--quit-after-load"}, home);
    ASSERT_EQ(0, logged.wait()) << logged.errors();
    EXPECT_EQ("", logged.ownErrors());
    const std::string log = qvtest::readFile(logFile(home));
    const wxRect screen = wxDisplay(0u).GetGeometry();
    const std::string resolution = "Screen resolution is " + std::to_string(screen.GetWidth()) +
                                   "x" + std::to_string(screen.GetHeight()) + "@" +
                                   std::to_string(wxDisplayDepth());
    EXPECT_EQ(1u, occurrences(log, resolution)) << log;
    EXPECT_EQ(0u, occurrences(log, "Screen resolution is 0x0@0"));
    for (const char* sample : {"Error: This is a TS_ERROR or a TS_FATALERROR",
                               "Warning: This is a TS_WARNING", "This is a TS_MESSAGE"})
        EXPECT_EQ(1u, occurrences(log, sample)) << sample << " in\n" << log;
    EXPECT_EQ(1u, occurrences(log, "Start-up phases: set-up ")) << log;
}

TEST(Executable, VerboseOutputBringsTheLogLinesToTheTerminal)
{
    struct Case {
        const char* how;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
    };
    const Case cases[] = {
        {"the option", {QUORVEL_EXECUTABLE, "--verbose", "--quit-after-load"}, {}},
        {"the variable", {QUORVEL_EXECUTABLE, "--quit-after-load"}, {{"QUORVEL_VERBOSE", "1"}}},
    };
    qvtest::TempDir home;
    for (const Case& c : cases) {
        ProgramRun run(c.arguments, home, c.environment);
        ASSERT_EQ(0, run.wait()) << c.how << ": " << run.errors();
        const std::string errors = run.errors();
        // The trace log's report, the platform layer's lines and the
        // application's own.
        for (const char* line :
             {"Error: This is a TS_ERROR or a TS_FATALERROR", "Screen resolution is ",
              "quorvel: Temp dir: ", "Start-up phases: set-up ", "The editor page has loaded."})
            EXPECT_EQ(1u, occurrences(errors, line)) << c.how << ": " << line << " in\n" << errors;
    }
}

TEST(Executable, AnUnknownOptionIsToldOnTheTerminal)
{
    qvtest::TempDir home;
    ProgramRun run({QUORVEL_EXECUTABLE, "--quit-after-lod", "--quit-after-load"}, home);
    ASSERT_EQ(0, run.wait()) << run.errors();
    EXPECT_EQ("quorvel: unknown option --quit-after-lod\n", run.errors());
}

} // namespace
