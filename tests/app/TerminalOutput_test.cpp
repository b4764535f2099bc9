// What the terminal shows: without verbose output only what a person must act
// on (an unknown option, a failure no window could show); with --verbose or
// QUORVEL_VERBOSE=1 the diagnostic lines of the base library's log, the
// platform's system log and the trace log's own target as well.

#include "Desktop.h"
#include "StartupPhases.h"
#include "TerminalOutput.h"
#include "TestSupport.h"
#include "TraceSystemLogTarget.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using qvapp::StartupPhases;
using qvapp::TerminalOutput;

namespace {

// Sends the standard error stream to a file while it lives.
class StderrToFile {
public:
    explicit StderrToFile(const std::string& path)
    {
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrToFile()
    {
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
    }
    StderrToFile(const StderrToFile&) = delete;
    StderrToFile& operator=(const StderrToFile&) = delete;

private:
    int m_saved = -1;
};

// Leaves the process's terminal switches and log target as the other tests
// of this executable expect them.
class TerminalOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sink = qvdesktop::setSystemLogSink(nullptr);
        m_presenter = qvdesktop::setErrorPresenter(nullptr);
        m_target = wxLog::SetActiveTarget(nullptr);
    }
    void TearDown() override
    {
        qvdesktop::setVerboseTerminal(false);
        CTraceSystemLogTarget::SetTerminalEcho(true);
        delete wxLog::SetActiveTarget(m_target);
        qvdesktop::setSystemLogSink(m_sink);
        qvdesktop::setErrorPresenter(m_presenter);
    }

    // Everything a start writes on the way, with the switches as `verbose`
    // sets them; what reached the standard error stream.
    std::string startWith(bool verbose)
    {
        const std::string err = m_dir.file("stderr.txt");
        {
            StderrToFile redirect(err);
            TerminalOutput::setUp(verbose);
            wxLogError("This is a TS_ERROR or a TS_FATALERROR");
            wxLogWarning("This is a TS_WARNING");
            wxLogMessage("Initializing ProjectManager");
            qvdesktop::systemLog("FileSystem-populateThumbs.Init");
            {
                CTraceSystemLogTarget target;
                wxLogMessage("a record of the trace log's own target");
            }
        }
        return qvtest::readFile(err);
    }

    qvtest::TempDir m_dir;

private:
    qvdesktop::LogSink m_sink;
    qvdesktop::ErrorPresenter m_presenter;
    wxLog* m_target = nullptr;
};

TEST(TerminalOutputOptions, VerboseIsAskedForByTheOptionOrTheVariable)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* variable; // nullptr: not set
        bool verbose;
    };
    const Case cases[] = {
        {"nothing", {"quorvel"}, nullptr, false},
        {"the option", {"quorvel", "--verbose"}, nullptr, true},
        {"the option among others",
         {"quorvel", "--quit-after-load", "--verbose", "a.qv"},
         nullptr,
         true},
        {"a file of that name after --", {"quorvel", "--", "--verbose"}, nullptr, false},
        {"the variable at 1", {"quorvel"}, "1", true},
        {"the variable at 0", {"quorvel"}, "0", false},
        {"the variable empty", {"quorvel"}, "", false},
        {"the variable at yes", {"quorvel"}, "yes", false},
        {"a longer option", {"quorvel", "--verbose=1"}, nullptr, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(c.verbose, TerminalOutput::verboseRequested(static_cast<int>(arguments.size()),
                                                              argv.data(), c.variable))
            << c.name;
    }
}

TEST_F(TerminalOutputTest, WithoutVerboseOutputTheDiagnosticLinesStayOffTheTerminal)
{
    EXPECT_EQ("", startWith(false));
    EXPECT_FALSE(qvdesktop::verboseTerminal());
    EXPECT_FALSE(CTraceSystemLogTarget::GetTerminalEcho());
}

TEST_F(TerminalOutputTest, VerboseOutputBringsThemToTheTerminal)
{
    const std::string shown = startWith(true);
    for (const char* line :
         {"Error: This is a TS_ERROR or a TS_FATALERROR", "Warning: This is a TS_WARNING",
          "Initializing ProjectManager", "quorvel: FileSystem-populateThumbs.Init",
          "a record of the trace log's own target"})
        EXPECT_NE(shown.find(line), std::string::npos) << line << " in\n" << shown;
}

TEST_F(TerminalOutputTest, WhatAPersonMustActOnReachesTheTerminalAlways)
{
    const std::string err = m_dir.file("stderr.txt");
    {
        StderrToFile redirect(err);
        TerminalOutput::setUp(false);
        TerminalOutput::tell("unknown option --frobnicate");
        // No presenter: nothing could show it in a window.
        qvdesktop::presentError("The project could not be written");
        qvdesktop::reportUnshownError("The language could not be settled");
    }
    EXPECT_EQ("quorvel: unknown option --frobnicate\n"
              "quorvel: Error: The project could not be written\n"
              "quorvel: Error: The language could not be settled\n",
              qvtest::readFile(err));
}

TEST_F(TerminalOutputTest, AReplacedSystemLogSinkGetsTheUnshownErrorsInstead)
{
    std::vector<wxString> lines;
    qvdesktop::setSystemLogSink([&](const wxString& line) { lines.push_back(line); });
    const std::string err = m_dir.file("stderr.txt");
    {
        StderrToFile redirect(err);
        TerminalOutput::setUp(true);
        qvdesktop::systemLog("a line");
        qvdesktop::reportUnshownError("no window");
    }
    EXPECT_EQ((std::vector<wxString>{"a line", "Error: no window"}), lines);
    EXPECT_EQ("", qvtest::readFile(err));
}

TEST(StartupPhasesSummary, CountsFromTheProcessStartAndNamesUnknownPhases)
{
    // This process started before the test ran, and not long before.
    const double start = StartupPhases::processStartEpochMs();
    ASSERT_GT(start, 0);
    StartupPhases phases;
    EXPECT_EQ("Start-up phases: set-up ? s, page load ? s, first paint at ? s, loaded at ? s",
              phases.summary());
    phases.setUpDone();
    phases.pageLoaded();
    EXPECT_GE(phases.setUpSeconds(), 0);
    EXPECT_GE(phases.loadedSeconds(), phases.setUpSeconds());
    // Marked once: a later mark changes nothing.
    const double loaded = phases.loadedSeconds();
    phases.pageLoaded();
    EXPECT_EQ(loaded, phases.loadedSeconds());

    // The page's answer: milliseconds since the epoch; only a time after the
    // start counts.
    for (const char* refused : {"", "soon", "12x", "1000"})
        phases.firstPaint(refused);
    EXPECT_LT(phases.paintSeconds(), 0);
    phases.firstPaint(std::to_string(start + 250.0));
    EXPECT_NEAR(0.25, phases.paintSeconds(), 0.0005);

    const std::string summary = phases.summary();
    EXPECT_EQ(0u, summary.find(StartupPhases::kSummaryStart)) << summary;
    EXPECT_NE(summary.find("first paint at 0.25"), std::string::npos) << summary;
    EXPECT_EQ(std::string::npos, summary.find('?')) << summary;
}

} // namespace
