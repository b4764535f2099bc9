// Opening the log file and the start-up report.
#include "TraceTestSupport.h"

#include <wx/filefn.h>
#include <wx/utils.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

using namespace tracetest;

namespace {

// Builds the report as it should stand in the file, for a start without the system part. The last
// flag is separate from tracing, because the trace sample also needs the allowed mask, while the
// line about tracing output follows the switch alone.
std::vector<std::string> expectedReport(const std::string& name, int64_t build, bool verbose,
                                        bool tracing, const std::string& screen, bool traceSample)
{
    std::vector<std::string> lines = {
        name + " build" + std::to_string(build) + " log started",
        std::string("Verbose output is ") + (verbose ? "enabled" : "disabled"),
        std::string("Tracing output is ") + (tracing ? "enabled" : "disabled"),
        "Screen resolution is " + screen,
        "FQDN is " + std::string(wxGetFullHostName().utf8_str().data()),
        "================",
        "Error: This is a TS_ERROR or a TS_FATALERROR",
        "Warning: This is a TS_WARNING",
        "This is a TS_MESSAGE",
    };
    // With verbose output off the sample line is missing altogether, so the report becomes one
    // line shorter.
    if (verbose)
        lines.push_back("This is a TS_VERBOSE");
    if (traceSample)
        lines.push_back("Trace: (messages) This is a TS_TRACE");
    lines.push_back("================");
    return lines;
}

// Restores an environment variable when it goes.
class EnvGuard {
public:
    // Takes a copy of the old value, since the pointer from getenv may become invalid when the
    // variable is set. The name is kept as a bare pointer and must outlive the guard; a string
    // literal does.
    explicit EnvGuard(const char* name) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_had = true;
            m_old = old;
        }
    }
    ~EnvGuard()
    {
        // A variable that was not set before is removed again, which is not the same as setting it
        // to an empty string.
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

} // namespace

using TraceReport = TraceFixture;

// Checks the report twice: as Init writes it, with verbose on and tracing off, and on demand with
// both switches reversed and the mask allowed.
TEST_F(TraceReport, ReportLinesInOrder)
{
    const std::string log = dir.file("qvlog.txt");
    initWithFile(log);
    EXPECT_EQ(logBodies(log), expectedReport("Quorvel Skiv", trace()->GetBuildNumber(), true, false,
                                             "0x0@0", false));
    EXPECT_TRUE(capture.records().empty())
        << "nothing may reach the previous target while the file is open";

    // Written again on demand, reflecting the switches of the moment and the
    // trace mask.
    ASSERT_EQ(0, trace()->SetVerboseMode(false));
    ASSERT_EQ(0, trace()->SetTraceMode(true));
    allowMessagesMask(true);
    // Counted after the switches were changed, because each of them adds a line of its own that
    // does not belong to the second report.
    const size_t before = logBodies(log).size();
    ASSERT_EQ(0, trace()->LogInitialInfo());
    std::vector<std::string> all = logBodies(log);
    std::vector<std::string> again(all.begin() + static_cast<long>(before), all.end());
    EXPECT_EQ(again, expectedReport("Quorvel Skiv", trace()->GetBuildNumber(), false, true, "0x0@0",
                                    true));
}

// The fifth argument of Init is false here. That puts three more lines, one on the system and two
// on disk space, between the screen resolution and the FQDN, which therefore moves from index 4 to
// 7.
TEST_F(TraceReport, SystemPartWhenNotSkipped)
{
    const std::string log = dir.file("qvlog.txt");
    ASSERT_EQ(0, trace()->Init(false, nullptr, "Quorvel Skiv", wxString::FromUTF8(log), false, true,
                               false, false));
    const std::vector<std::string> lines = logBodies(log);
    // Guards the fixed indexes up to 7 used below.
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[3], "Screen resolution is 0x0@0");
    // The text names a 64 bit little-endian machine, so the test can only pass on such a host.
    EXPECT_TRUE(std::regex_match(
        lines[4], std::regex(R"(Quorvel Skiv is running on .+ \(64 bit, Little endian\))")))
        << lines[4];
    const std::string cwd = wxGetCwd().utf8_str().data();
    const std::string home = wxGetHomeDir().utf8_str().data();
    // The groups are the kind of directory, its path, the free space and the total, in that order.
    // The same pattern serves both lines.
    const std::regex disk(
        R"(Free disk space for (working|user home) directory \((.*)\) is (\d+)MB \(of a total of (\d+)MB\))");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[5], m, disk)) << lines[5];
    EXPECT_EQ(m[1], "working");
    EXPECT_EQ(m[2], cwd);
    EXPECT_LE(std::stoll(m[3]), std::stoll(m[4]));
    EXPECT_GT(std::stoll(m[4]), 0);
    ASSERT_TRUE(std::regex_match(lines[6], m, disk)) << lines[6];
    EXPECT_EQ(m[1], "user home");
    EXPECT_EQ(m[2], home);
    EXPECT_EQ(lines[7].rfind("FQDN is ", 0), 0u) << lines[7];
}

// A date becomes year * 10000 + month * 100 + day, so "Jul 18 2019" gives 20190718. Text that does
// not parse gives 0 and no error.
TEST_F(TraceReport, BuildNumberFromCompilerDate)
{
    struct Case {
        const char* date;
        int64_t build;
    };
    // The fifth of January has two blanks, the way __DATE__ pads a one-digit day. A trailing blank
    // is tolerated, a trailing letter is not. The month must be exactly three letters with the
    // right case, and days 0 and 32 are refused. A null pointer counts as no date.
    const Case cases[] = {
        {"Jul 18 2019", 20190718},
        {"Jan  5 2024", 20240105},
        {"Dec 31 2099", 20991231},
        {"Feb 29 2028", 20280229},
        {"Jul 18 2019 ", 20190718},
        {"", 0},
        {"July 18 2019", 0},
        {"jul 18 2019", 0},
        {"Jul 32 2019", 0},
        {"Jul 0 2019", 0},
        {"Jul 18", 0},
        {"Jul 18 2019x", 0},
        {"18 Jul 2019", 0},
        {nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TraceSystem::BuildNumberFromDate(c.date), c.build)
            << (c.date ? c.date : "(null)");

    // The library's own build date: a real calendar date no later than today.
    const std::string log = dir.file("qvlog.txt");
    initWithFile(log);
    const int64_t build = trace()->GetBuildNumber();
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    // tm_year counts from 1900 and tm_mon from 0, so 119, 6 and 18 stand for 20190718. The result
    // has the same form as the build number, and the two compare as plain integers.
    const int64_t todayNumber =
        (today.tm_year + 1900) * 10000LL + (today.tm_mon + 1) * 100 + today.tm_mday;
    EXPECT_GE(build, 20240101);
    EXPECT_LE(build, todayNumber + 1) << "a day of slack for time zones";
    // Takes the number apart again: for 20190718 the remainder by 100 is day 18, and dividing by
    // 100 first leaves month 7.
    EXPECT_GE(build % 100, 1);
    EXPECT_LE(build % 100, 31);
    EXPECT_GE(build / 100 % 100, 1);
    EXPECT_LE(build / 100 % 100, 12);
    EXPECT_EQ(logBodies(log).at(0), "Quorvel Skiv build" + std::to_string(build) + " log started");
}

// An empty name is replaced by "Unknown", and an empty path by a file named after it in the home
// directory, so both defaults meet in "Unknown log.txt".
TEST_F(TraceReport, EmptyNameGivesUnknownAndDefaultPathInHome)
{
    // The guard must exist before HOME is changed, as it remembers the value it finds. Pointing
    // HOME at the temporary directory keeps the default file out of the real home.
    EnvGuard home("HOME");
    setenv("HOME", dir.path().c_str(), 1);
    ASSERT_EQ(0, trace()->Init(false, nullptr, wxString(), wxString(), true, true, false, false));
    const std::string expected = dir.file("Unknown log.txt");
    EXPECT_EQ(std::string(trace()->GetLogFilePath().utf8_str().data()), expected);
    ASSERT_TRUE(std::filesystem::exists(expected));
    EXPECT_EQ(logBodies(expected).at(0),
              "Unknown build" + std::to_string(trace()->GetBuildNumber()) + " log started");
}

// Both the folder and the file name hold UTF-8 bytes beyond ASCII, so a conversion through a
// narrower character set on the way to the file system would show.
TEST_F(TraceReport, NonAsciiPathIsOpenedAsItIs)
{
    const std::string folder = dir.file("J\xc3\xbcrgen \xe2\x82\xac");
    std::filesystem::create_directory(folder);
    const std::string log = folder + "/qvlog \xc3\xa9t\xc3\xa9.txt";
    initWithFile(log);
    ASSERT_TRUE(std::filesystem::exists(log));
    EXPECT_EQ(logBodies(log).at(0).rfind("Quorvel Skiv build", 0), 0u);
    // Nothing was written under a mangled name.
    size_t entries = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    // The folder and the log file, nothing else. A second file or folder under a wrongly converted
    // name would raise the count.
    EXPECT_EQ(entries, 2u);
}

TEST_F(TraceReport, FileIsAppendedTo)
{
    const std::string log = dir.file("qvlog.txt");
    ASSERT_TRUE(qvtest::writeFile(log, "earlier run\n"));
    initWithFile(log);
    // Ends the first run completely, so the second Init opens a file that already has content.
    ASSERT_EQ(0, TraceSystem::ReleaseInstance());
    initWithFile(log);
    const std::vector<std::string> lines = logBodies(log);
    EXPECT_EQ(lines.at(0), "earlier run");
    size_t starts = 0;
    for (const auto& l : lines)
        starts += l.find(" log started") != std::string::npos;
    // The text from before and the reports of both runs must be there, so neither opening
    // truncated the file.
    EXPECT_EQ(starts, 2u);
}

// The missing folder is not created, and the facility still counts as initialised: the report and
// later lines go to the target that was active before.
TEST_F(TraceReport, FileThatCannotBeOpenedLeavesPreviousTarget)
{
    const std::string log = dir.file("missing-folder/qvlog.txt");
    initWithFile(log);
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_EQ(wxLog::GetActiveTarget(), &capture);
    EXPECT_TRUE(capture.contains("Quorvel Skiv build"));
    EXPECT_FALSE(capture.contains("TraceSystem is not initialized"));
    EXPECT_EQ(0, trace()->LogMessage(1, "a.cpp", "f", 1, TS_MESSAGE, "still logged"));
    EXPECT_TRUE(capture.contains("[1:a.cpp:f:1]: still logged"));
}

// With the file off, no path is reported, the active target stays as it was, and nothing is
// created on disk.
TEST_F(TraceReport, FileSwitchedOffSendsEverythingToPreviousTarget)
{
    initWithoutFile();
    EXPECT_EQ(trace()->GetLogFilePath(), wxString());
    EXPECT_EQ(wxLog::GetActiveTarget(), &capture);
    const std::vector<std::string> texts = capture.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(),
              "Quorvel Skiv build" + std::to_string(trace()->GetBuildNumber()) + " log started");
    EXPECT_EQ(texts.back(), "================");
    EXPECT_EQ(0, trace()->LogMessage(3, "/src/x.cpp", "void X::y()", 8, TS_WARNING,
                                     "to the previous target"));
    // The captured record has no "Warning: " in front; that word appears only in the text written
    // to a file.
    EXPECT_EQ(capture.texts().back(), "[3:x.cpp:X::y:8]: to the previous target");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Having no target is a valid state: calls return 0 and lines vanish. The capture target was
// detached in the first step, so it must stay empty as well.
TEST_F(TraceReport, NoTargetAtAllDropsLinesQuietly)
{
    wxLog::SetActiveTarget(nullptr);
    initWithoutFile();
    EXPECT_EQ(wxLog::GetActiveTarget(), nullptr) << "no target may be created on demand";
    EXPECT_EQ(0, trace()->LogMessage(3, "x.cpp", "f", 1, TS_ERROR, "into the void"));
    EXPECT_EQ(0, trace()->SetTraceMode(true));
    EXPECT_EQ(0, trace()->Release());
    EXPECT_EQ(wxLog::GetActiveTarget(), nullptr);
    EXPECT_TRUE(capture.records().empty());
}

// The file is written if it was asked for, or if Shift is allowed to enable it and is held without
// Alt or Control. Keys can only switch the file on, never off.
TEST_F(TraceReport, WhenTheFileIsWritten)
{
    struct Case {
        bool writeLogFile;
        bool shiftEnablesLog;
        bool shift, alt, control;
        bool written;
    };
    const Case cases[] = {
        {true, false, false, false, false, true},
        {false, false, true, false, false, false}, // Shift ignored unless allowed
        {false, true, false, false, false, false},
        {false, true, true, false, false, true}, // Shift switches it on
        {false, true, true, true, false, false}, // ... but not with Alt
        {false, true, true, false, true, false}, // ... nor with Control
        {true, true, false, true, false, true},  // Alt does not switch a wanted file off
        {true, true, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "write " << c.writeLogFile << " shiftAllowed " << c.shiftEnablesLog
                     << " shift " << c.shift << " alt " << c.alt << " control " << c.control);
        TraceSystemHooks hooks;
        // The lambda refers to a row of the local table, so it must not be called once this test
        // has returned.
        hooks.isKeyDown = [&c](TraceSystemKey key) {
            switch (key) {
            case TraceSystemKey::Shift:
                return c.shift;
            case TraceSystemKey::Alt:
                return c.alt;
            case TraceSystemKey::Control:
                return c.control;
            }
            return false;
        };
        // Must be in place before Init, because that is where the keys decide about the file.
        TraceSystem::SetHooks(hooks);
        // A new directory for each row, so a file left by an earlier row cannot pass for one
        // written by this row.
        qvtest::TempDir caseDir;
        const std::string log = caseDir.file("qvlog.txt");
        ASSERT_EQ(0, trace()->Init(false, nullptr, "Quorvel Skiv", wxString::FromUTF8(log), true,
                                   c.writeLogFile, false, c.shiftEnablesLog));
        EXPECT_EQ(std::filesystem::exists(log), c.written);
        // The active target changes exactly when the file is written; otherwise the capture target
        // stays in charge.
        EXPECT_EQ(wxLog::GetActiveTarget() != &capture, c.written);
        // Closes the log before its directory goes at the end of the pass, and gives the next row
        // a new start with the capture target active again.
        ASSERT_EQ(0, TraceSystem::ReleaseInstance());
    }
}

// Replaces the screen query and the message box, so the values in the report and the wording of
// the box can be checked without a display.
TEST_F(TraceReport, HooksForScreenAndMessageBox)
{
    struct Box {
        std::string title, text;
        bool isError;
    };
    std::vector<Box> boxes;
    TraceSystemHooks hooks;
    hooks.screenInfo = [](int& w, int& h, int& d) {
        w = 1920;
        h = 1080;
        d = 24;
    };
    // Copies the strings, so the entries stay valid after the call.
    hooks.showMessage = [&boxes](const wxString& title, const wxString& text, bool isError) {
        boxes.push_back({title.utf8_str().data(), text.utf8_str().data(), isError});
    };
    TraceSystem::SetHooks(hooks);
    const std::string log = dir.file("qvlog.txt");
    ASSERT_EQ(0, trace()->Init(false, nullptr, "Quorvel Skiv", wxString::FromUTF8(log), true, true,
                               true, false));
    EXPECT_EQ(logBodies(log).at(3), "Screen resolution is 1920x1080@24");
    // Exactly one box, shown because the second last argument of Init is true and the file is on.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Saving log");
    EXPECT_EQ(boxes[0].text, "Saving log file at: " + log + "\nRemember this location.");
    EXPECT_FALSE(boxes[0].isError);

    // No box when the file is off, nor when not asked for.
    ASSERT_EQ(0, trace()->Init(false, nullptr, "Quorvel Skiv", wxString::FromUTF8(log), true, false,
                               true, false));
    ASSERT_EQ(0, trace()->Init(false, nullptr, "Quorvel Skiv", wxString::FromUTF8(log), true, true,
                               false, false));
    EXPECT_EQ(boxes.size(), 1u);
}

// Without a message hook set here, the box becomes text on stderr: title, colon, message and a
// final newline. The match is exact, so Init may write nothing else there.
TEST_F(TraceReport, DefaultMessageBoxGoesToStderr)
{
    const std::string log = dir.file("qvlog.txt");
    testing::internal::CaptureStderr();
    const int rc = trace()->Init(false, nullptr, "Quorvel Skiv", wxString::FromUTF8(log), true,
                                 true, true, false);
    const std::string err = testing::internal::GetCapturedStderr();
    // Checked only after the capture has ended, so a failing Init cannot leave stderr captured for
    // the tests that follow.
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(err, "Saving log: Saving log file at: " + log + "\nRemember this location.\n");
}
