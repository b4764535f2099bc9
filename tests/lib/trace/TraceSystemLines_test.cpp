// Trace lines: their format, "%" handling, level dispatch, the states in which
// the facility refuses to work, and logging from several threads.
#include "TraceTestSupport.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <optional>
#include <thread>

using namespace tracetest;

using TraceLines = TraceFixture;

// Each row logs one line and compares the last body in the file with the expected prefix plus ":
// hello". The file part keeps what follows the last slash. The signature loses its return type,
// parameter list and trailing const, so "std::map<int, int> ns::A::g() const" leaves "ns::A::g".
TEST_F(TraceLines, LineCarriesShortenedOrigin)
{
    struct Case {
        const char* file;
        const char* signature;
        const char* expected;
    };
    // The map row has a blank inside the angle brackets, so cutting at the first blank would leave
    // "int> ns::A::g". The function pointer row has more parentheses inside its parameters, so
    // cutting at the last opening one would keep half the parameter list. An empty file or
    // signature leaves its field empty, but the colons around it stay, as in "[4242:b.cpp::77]".
    const Case cases[] = {
        {"/work/src/FilesHelper.cpp",
         "bool FilesHelper::getDirListing(wxString, wxArrayString &, int)",
         "[4242:FilesHelper.cpp:FilesHelper::getDirListing:77]"},
        {"FilesHelper.cpp", "main", "[4242:FilesHelper.cpp:main:77]"},
        {"a/b.cpp", "Foo::Foo(const wxString &)", "[4242:b.cpp:Foo::Foo:77]"},
        {"a/b.cpp", "std::map<int, int> ns::A::g() const", "[4242:b.cpp:ns::A::g:77]"},
        {"a/b.cpp", "static void X::run", "[4242:b.cpp:X::run:77]"},
        {"a/b.cpp", "int f(int (*)(int))", "[4242:b.cpp:f:77]"},
        {"a/b.cpp", "", "[4242:b.cpp::77]"},
        {"", "f()", "[4242::f:77]"},
    };
    const std::string log = dir.file("qvlog.txt");
    initWithFile(log);
    for (const Case& c : cases) {
        ASSERT_EQ(0, trace()->LogMessage(4242, c.file, c.signature, 77, TS_MESSAGE, "hello"));
        // The log is still open when it is read back here, so a line has to be in the file by the
        // time LogMessage returns.
        EXPECT_EQ(logBodies(log).back(), std::string(c.expected) + ": hello") << c.signature;
    }
}

TEST_F(TraceLines, PercentAndOtherBytesReachTheFileUnchanged)
{
    // Were a message ever used as a format, "100%% done" would shrink to "100% done", and "%s" or
    // "%n" would fetch arguments nobody passed. The literal with the umlaut is split in two
    // because a hex escape swallows every hex digit after it, and the "e" would count as one.
    const char* const messages[] = {
        "100% done",
        "100%% done",
        "%s %d %n %ls %",
        "Gr\xc3\xbc\xc3\x9f"
        "e 5% \xe2\x82\xac",
        "",
    };
    const std::string log = dir.file("qvlog.txt");
    initWithFile(log);
    for (const char* m : messages) {
        // The origin carries percent signs as well: "/x/%s.cpp" must come out as "%s.cpp" and
        // "void %d::f()" as "%d::f", so prefix and message are both treated as plain data.
        ASSERT_EQ(0, trace()->LogMessage(1, "/x/%s.cpp", "void %d::f()", 2, TS_MESSAGE,
                                         wxString::FromUTF8(m)));
        EXPECT_EQ(logBodies(log).back(), std::string("[1:%s.cpp:%d::f:2]: ") + m);
    }
    // The same holds for errors and warnings, behind wx's level word.
    ASSERT_EQ(0, trace()->LogMessage(1, "e.cpp", "e", 3, TS_ERROR, "50%% failed"));
    EXPECT_EQ(logBodies(log).back(), "Error: [1:e.cpp:e:3]: 50%% failed");
    ASSERT_EQ(0, trace()->LogMessage(1, "w.cpp", "w", 4, TS_WARNING, "at 99%"));
    EXPECT_EQ(logBodies(log).back(), "Warning: [1:w.cpp:w:4]: at 99%");
}

// Runs without a log file, so that whatever is dispatched lands in the capture target as a wx
// record whose level can be compared. A refused level is no error: the call still returns 0.
TEST_F(TraceLines, LevelDispatch)
{
    struct Case {
        int level;
        bool verbose, traceMode, mask;
        // An empty optional means that no record may appear at all.
        std::optional<wxLogLevel> expected;
    };
    // Errors, warnings and messages pass with every switch off. Verbose lines depend on the
    // verbose switch alone, and trace lines need trace mode and the mask together. The numbers 4,
    // 6, 8 and 1000 give no wx record even with every switch on.
    const Case cases[] = {
        {TS_ERROR, false, false, false, wxLOG_Error},
        {TS_WARNING, false, false, false, wxLOG_Warning},
        {TS_MESSAGE, false, false, false, wxLOG_Message},
        {TS_VERBOSE, true, false, false, wxLOG_Info},
        {TS_VERBOSE, false, true, true, std::nullopt},
        {TS_TRACE, false, true, true, wxLOG_Trace},
        {TS_TRACE, true, true, false, std::nullopt}, // mask not allowed
        {TS_TRACE, true, false, true, std::nullopt}, // trace mode off
        {4, true, true, true, std::nullopt},
        {6, true, true, true, std::nullopt},
        {8, true, true, true, std::nullopt},
        {1000, true, true, true, std::nullopt},
    };
    initWithoutFile();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " verbose " << c.verbose
                                        << " trace " << c.traceMode << " mask " << c.mask);
        ASSERT_EQ(0, trace()->SetVerboseMode(c.verbose));
        ASSERT_EQ(0, trace()->SetTraceMode(c.traceMode));
        allowMessagesMask(c.mask);
        // Has to follow the two switches, because setting a mode logs a line of its own, which
        // would be counted as a record of the message under test.
        capture.clear();
        ASSERT_EQ(0, trace()->LogMessage(9, "d.cpp", "int D::f(int)", 5,
                                         static_cast<ETSMsgTypes>(c.level), "dispatched 1%"));
        const auto records = capture.records();
        if (!c.expected) {
            // The streamed text is evaluated only if the expectation fails, that is when there is
            // at least one record, so front() is not called on an empty list.
            EXPECT_TRUE(records.empty()) << records.front().text;
            continue;
        }
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, *c.expected);
        // wx puts the mask in front of a trace record's text.
        EXPECT_EQ(records[0].text, std::string(c.level == TS_TRACE ? "(messages) " : "") +
                                       "[9:d.cpp:D::f:5]: dispatched 1%");
    }
}

// Trace mode alone is not enough for a trace line; the mask must be allowed too. Each step looks
// at the last line in the file, so a line that was held back shows as the previous line still
// being last.
TEST_F(TraceLines, TraceLineInFileUnderTheMask)
{
    const std::string log = dir.file("qvlog.txt");
    initWithFile(log);
    ASSERT_EQ(0, trace()->SetTraceMode(true));
    EXPECT_EQ(logBodies(log).back(), "Tracing output set to enabled");
    // Trace mode is on but the mask is not allowed yet: the call succeeds, and the line written by
    // SetTraceMode stays the last one.
    ASSERT_EQ(0, trace()->LogMessage(2, "t.cpp", "void T::t()", 6, TS_TRACE, "not yet"));
    EXPECT_EQ(logBodies(log).back(), "Tracing output set to enabled");
    allowMessagesMask(true);
    ASSERT_EQ(0, trace()->LogMessage(2, "t.cpp", "void T::t()", 6, TS_TRACE, "now 100%"));
    EXPECT_EQ(logBodies(log).back(), "Trace: (messages) [2:t.cpp:T::t:6]: now 100%");
    // The notice about switching verbose output off is itself written, so it does not depend on
    // the verbose switch it reports.
    ASSERT_EQ(0, trace()->SetVerboseMode(false));
    EXPECT_EQ(logBodies(log).back(), "Verbose output set to disabled");
    EXPECT_FALSE(wxLog::GetVerbose());
    ASSERT_EQ(0, trace()->SetTraceMode(false));
    EXPECT_EQ(logBodies(log).back(), "Tracing output set to disabled");
}

// Every listed call must return -14998 and log exactly one error, and it must do so both before
// the first Init and after a Release, so a released instance behaves like a new one.
TEST_F(TraceLines, NotInitialisedRefusesEverything)
{
    struct Case {
        const char* what;
        // The instance comes in as an argument, which lets the same table serve both rounds.
        std::function<int(TraceSystem*)> call;
    };
    // Starts with a value so that the check after the loop can tell an emptied result from one
    // that was left alone: GetStackString clears it even when it refuses.
    wxString text = "stale";
    const Case cases[] = {
        {"Release", [](TraceSystem* t) { return t->Release(); }},
        {"LogInitialInfo", [](TraceSystem* t) { return t->LogInitialInfo(); }},
        {"LogMessage",
         [](TraceSystem* t) { return t->LogMessage(1, "a.cpp", "f", 1, TS_ERROR, "x"); }},
        {"LogMessage fatal",
         [](TraceSystem* t) { return t->LogMessage(1, "a.cpp", "f", 1, TS_FATALERROR, "x"); }},
        {"MethodEntry", [](TraceSystem* t) { return t->MethodEntry(1, "a.cpp", "f", 1); }},
        {"MethodExit", [](TraceSystem* t) { return t->MethodExit(1, "a.cpp", "f", 1, 0, "x"); }},
        {"GetStackString", [&text](TraceSystem* t) { return t->GetStackString(text); }},
        {"LogStackString", [](TraceSystem* t) { return t->LogStackString(); }},
        {"SetTraceMode", [](TraceSystem* t) { return t->SetTraceMode(true); }},
        {"SetVerboseMode", [](TraceSystem* t) { return t->SetVerboseMode(true); }},
        {"pause", [](TraceSystem* t) { return t->EnableLogOutput(false); }},
        {"resume", [](TraceSystem* t) { return t->EnableLogOutput(true); }},
        {"SetLogWindowParent", [](TraceSystem* t) { return t->SetLogWindowParent(nullptr); }},
    };
    for (int round = 0; round < 2; ++round) {
        // Round 0: never initialised; round 1: initialised and released.
        if (round == 1) {
            initWithoutFile();
            ASSERT_EQ(0, trace()->Release());
            // Gives wx's verbose flag a known value after the initialised phase. The refused
            // SetVerboseMode(true) must leave it false, which is checked after the loop.
            wxLog::SetVerbose(false);
        }
        for (const Case& c : cases) {
            capture.clear();
            EXPECT_EQ(c.call(trace()), -14998) << c.what << " round " << round;
            const auto records = capture.records();
            ASSERT_EQ(records.size(), 1u) << c.what;
            EXPECT_EQ(records[0].level, wxLOG_Error);
            EXPECT_EQ(records[0].text, "TraceSystem is not initialized");
        }
        EXPECT_EQ(text, wxString());
        EXPECT_FALSE(wxLog::GetVerbose());
    }
}

// Releasing twice in a row returns 0 both times, and the facility can be initialised and used
// again afterwards.
TEST_F(TraceLines, InstanceIsASingleton)
{
    TraceSystem* first = TraceSystem::GetInstance();
    EXPECT_EQ(first, TraceSystem::GetInstance());
    EXPECT_EQ(0, TraceSystem::ReleaseInstance());
    EXPECT_EQ(0, TraceSystem::ReleaseInstance()) << "nothing left to release";
    initWithoutFile();
    EXPECT_EQ(0, trace()->LogMessage(1, "a.cpp", "f", 1, TS_MESSAGE, "fresh instance works"));
    EXPECT_TRUE(capture.contains("fresh instance works"));
}

// Eight threads with 200 rounds each must leave 1600 complete message lines. Lines of different
// workers may interleave in any order, but those of one worker must keep theirs.
TEST_F(TraceLines, ManyThreadsKeepLinesWhole)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    const std::string log = dir.file("qvlog.txt");
    initWithFile(log);
    ASSERT_EQ(0, trace()->SetTraceMode(true));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            const unsigned long id = currentThreadId();
            for (int i = 0; i < kLines; ++i) {
                // Entry and exit are paired under the same thread id in every round; the empty
                // stack expected at the end rests on that. Both pass __FILE__, which does not
                // contain "Worker.cpp", so the filter below picks out the messages only.
                trace()->MethodEntry(id, __FILE__, "void Worker::step(int)", 10);
                // Format turns "%%" into a single percent sign, so the text handed over ends in
                // "at 100%".
                trace()->LogMessage(id, "/src/Worker.cpp", "void Worker::step(int)", 11, TS_MESSAGE,
                                    wxString::Format("worker %d line %d at 100%%", t, i));
                trace()->MethodExit(id, __FILE__, "void Worker::step(int)", 12, 0);
            }
        });
    for (auto& th : threads)
        th.join();
    // Lines of other threads wait in wx until the main thread flushes.
    wxLog::FlushActive();

    const std::regex line(
        R"(\[(\d+):Worker\.cpp:Worker::step:11\]: worker (\d+) line (\d+) at 100%)");
    // A missing entry starts at 0, so the first line seen of a worker must be number 0, and each
    // later one exactly one higher. A lost, doubled or swapped line breaks the count.
    std::map<int, int> nextLine;
    std::map<int, std::string> idOfWorker;
    int seen = 0;
    for (const auto& body : logBodies(log)) {
        if (body.find("Worker.cpp") == std::string::npos)
            continue;
        std::smatch m;
        // The whole body has to match, so two lines run together or one cut short fail here. The
        // groups point into body, which lives as long as this pass of the loop.
        ASSERT_TRUE(std::regex_match(body, m, line)) << body;
        const int worker = std::stoi(m[2]);
        EXPECT_EQ(std::stoi(m[3]), nextLine[worker]++) << "lines of one thread stay in order";
        // From a worker's second line on, the thread id must equal the one stored before, so no
        // line carries another thread's id.
        if (idOfWorker.count(worker)) {
            EXPECT_EQ(idOfWorker[worker], m[1].str());
        }
        idOfWorker[worker] = m[1];
        ++seen;
    }
    EXPECT_EQ(seen, kThreads * kLines);
    // Starts non-empty, so a call that left the string untouched would fail the check.
    wxString stacks = "x";
    ASSERT_EQ(0, trace()->GetStackString(stacks));
    EXPECT_EQ(stacks, wxString()) << "every thread left what it entered";
}
