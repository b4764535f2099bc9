// Init, Release, re-initialisation, pause and resume, and the fatal level.
#include "TraceTestSupport.h"

#include <condition_variable>
#include <thread>

using namespace tracetest;

using TraceLifecycle = TraceFixture;

TEST_F(TraceLifecycle, ReleaseRestoresPreviousTargetWithoutDeletingIt)
{
    const std::string log = dir.file("qvlog.txt");
    initWithFile(log);
    // Init has put its own target in place of capture, which is the one Release must bring back.
    EXPECT_NE(wxLog::GetActiveTarget(), &capture);
    ASSERT_EQ(0, trace()->Release());
    EXPECT_EQ(wxLog::GetActiveTarget(), &capture);
    // The previous target is alive and receives lines; the file gets no more.
    const size_t fileLines = logBodies(log).size();
    wxLogMessage("after release");
    EXPECT_TRUE(capture.contains("after release"));
    EXPECT_EQ(logBodies(log).size(), fileLines);
    // With the session already ended there is nothing to release, which gives an error code
    // instead of 0.
    EXPECT_EQ(trace()->Release(), -14998);
}

TEST_F(TraceLifecycle, ReleaseLeavesATargetSomebodyElseInstalled)
{
    const std::string log = dir.file("qvlog.txt");
    initWithFile(log);
    CaptureLog later;
    // SetActiveTarget returns the target it replaces, here the one Init installed, so at Release
    // the session's own target is no longer the active one.
    wxLog* fileTarget = wxLog::SetActiveTarget(&later);
    ASSERT_EQ(0, trace()->Release());
    // Release puts the earlier target back even though another one was active at that moment.
    EXPECT_EQ(wxLog::GetActiveTarget(), &capture);
    // `later` is still usable (a deletion would have freed a stack object).
    wxLog::SetActiveTarget(&later);
    wxLogMessage("later still works");
    EXPECT_TRUE(later.contains("later still works"));
    // Needed before the test ends: later is a stack object, and wxLog would otherwise keep a
    // pointer to it after its destruction.
    wxLog::SetActiveTarget(&capture);
    EXPECT_NE(fileTarget, nullptr);
}

TEST_F(TraceLifecycle, InitTwiceReleasesFirst)
{
    const std::string first = dir.file("first.txt");
    const std::string second = dir.file("second.txt");
    initWithFile(first);
    ASSERT_EQ(0, trace()->LogMessage(1, "a.cpp", "f", 1, TS_MESSAGE, "into first"));
    initWithFile(second);
    ASSERT_EQ(0, trace()->LogMessage(1, "a.cpp", "f", 1, TS_MESSAGE, "into second"));
    EXPECT_TRUE(hasLine(logBodies(first), "[1:a.cpp:f:1]: into first"));
    EXPECT_FALSE(hasLine(logBodies(first), "[1:a.cpp:f:1]: into second"));
    EXPECT_TRUE(hasLine(logBodies(second), "[1:a.cpp:f:1]: into second"));
    // rfind with position 0 tests for a prefix. The second file begins with the build line, so the
    // repeated Init starts a complete log of its own.
    EXPECT_EQ(logBodies(second).at(0).rfind("Quorvel Skiv build", 0), 0u);
    // The target found by the first Init is still the one restored at the end.
    ASSERT_EQ(0, trace()->Release());
    EXPECT_EQ(wxLog::GetActiveTarget(), &capture);
    // Neither the switch between files nor the messages around it leaked a line to the earlier
    // target.
    EXPECT_TRUE(capture.records().empty());
}

TEST_F(TraceLifecycle, PauseAndResume)
{
    const std::string log = dir.file("qvlog.txt");
    initWithFile(log);
    ASSERT_EQ(0, trace()->LogMessage(1, "p.cpp", "f", 1, TS_MESSAGE, "before"));
    EXPECT_EQ(trace()->EnableLogOutput(false), 0);
    EXPECT_FALSE(wxLog::IsEnabled());
    // Pausing twice is an error and not a nested pause, so a single resume is enough afterwards.
    EXPECT_EQ(trace()->EnableLogOutput(false), -14999);
    // A message dropped by the pause still returns 0; callers cannot tell from the result that it
    // was not written.
    ASSERT_EQ(0, trace()->LogMessage(1, "p.cpp", "f", 2, TS_ERROR, "hidden"));
    wxLogError("hidden too");
    EXPECT_EQ(trace()->EnableLogOutput(true), 0);
    EXPECT_TRUE(wxLog::IsEnabled());
    EXPECT_EQ(trace()->EnableLogOutput(true), -14999);
    ASSERT_EQ(0, trace()->LogMessage(1, "p.cpp", "f", 3, TS_MESSAGE, "after"));

    std::vector<std::string> lines = logBodies(log);
    // Keeps the last five lines, so the number of header lines written by Init does not matter.
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(lines.size() - 5));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "[1:p.cpp:f:1]: before",
                         "All log output has been paused",
                         // the second pause's complaint fell into the pause itself
                         "Log output has been reenabled",
                         "Error: Unable to enable log output (already enabled?)",
                         "[1:p.cpp:f:3]: after",
                     }));
}

TEST_F(TraceLifecycle, ResumeAfterPauseWithoutAnyTarget)
{
    // Pausing has to work with no target to set aside, and resuming must leave the target null.
    wxLog::SetActiveTarget(nullptr);
    initWithoutFile();
    EXPECT_EQ(trace()->EnableLogOutput(false), 0);
    EXPECT_FALSE(wxLog::IsEnabled());
    EXPECT_EQ(trace()->EnableLogOutput(true), 0);
    EXPECT_TRUE(wxLog::IsEnabled());
    EXPECT_EQ(wxLog::GetActiveTarget(), nullptr);
}

TEST_F(TraceLifecycle, ReleaseOrReinitLiftsAPause)
{
    const std::string log = dir.file("qvlog.txt");
    initWithFile(log);
    ASSERT_EQ(0, trace()->EnableLogOutput(false));
    // The second Init runs while output is paused. If the pause outlived the session, the new one
    // would start silent.
    initWithFile(log);
    EXPECT_TRUE(wxLog::IsEnabled());
    ASSERT_EQ(0, trace()->LogMessage(1, "r.cpp", "f", 1, TS_MESSAGE, "visible again"));
    EXPECT_TRUE(hasLine(logBodies(log), "[1:r.cpp:f:1]: visible again"));
    // The pause state is reset together with the output, so a resume now fails as it would in a
    // fresh session.
    EXPECT_EQ(trace()->EnableLogOutput(true), -14999) << "the new session is not paused";

    // The same with Release alone: the restored target must hear messages again without a resume.
    ASSERT_EQ(0, trace()->EnableLogOutput(false));
    ASSERT_EQ(0, trace()->Release());
    EXPECT_TRUE(wxLog::IsEnabled());
    wxLogMessage("previous target hears this");
    EXPECT_TRUE(capture.contains("previous target hears this"));
}

TEST_F(TraceLifecycle, PauseOnAWorkerThreadSilencesOnlyThatThread)
{
    const std::string log = dir.file("qvlog.txt");
    initWithFile(log);
    std::mutex m;
    std::condition_variable cv;
    int step = 0;
    // Waits for step to reach at least s. Because the predicate reads step under the mutex, an
    // advance that comes before the wait is not lost.
    auto waitFor = [&](int s) {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return step >= s; });
    };
    auto advance = [&](int s) {
        {
            std::lock_guard<std::mutex> lock(m);
            step = s;
        }
        cv.notify_all();
    };
    // Start at 1 so that a 0 checked below must have come from the calls on the worker.
    int pauseResult = 1, resumeResult = 1;
    // The worker pauses, logs and signals step 1, then stays paused until the main thread signals
    // step 2. The main thread's message therefore falls inside the pause.
    std::thread worker([&] {
        const unsigned long id = currentThreadId();
        pauseResult = trace()->EnableLogOutput(false);
        trace()->LogMessage(id, "w.cpp", "worker", 1, TS_ERROR, "worker while paused");
        advance(1);
        waitFor(2);
        resumeResult = trace()->EnableLogOutput(true);
        trace()->LogMessage(id, "w.cpp", "worker", 2, TS_MESSAGE, "worker resumed");
    });
    waitFor(1);
    EXPECT_TRUE(wxLog::IsEnabled()) << "the main thread is not paused";
    ASSERT_EQ(0, trace()->LogMessage(1, "m.cpp", "main", 1, TS_MESSAGE, "main meanwhile"));
    advance(2);
    worker.join();
    // wxLog buffers messages from other threads until the main thread flushes, so without this
    // call the worker's lines could be missing from the file.
    wxLog::FlushActive();

    // Reading the results needs no lock, since join has already ordered the worker's writes before
    // this point.
    EXPECT_EQ(pauseResult, 0);
    EXPECT_EQ(resumeResult, 0);
    const std::vector<std::string> lines = logBodies(log);
    EXPECT_TRUE(hasLine(lines, "[1:m.cpp:main:1]: main meanwhile"));
    EXPECT_TRUE(hasLine(lines, "All log output has been paused"));
    EXPECT_TRUE(hasLine(lines, "Log output has been reenabled"));
    bool hidden = false, resumed = false;
    // The lines begin with the worker's thread id, which differs from run to run, so these checks
    // search for the part after it.
    for (const auto& l : lines) {
        hidden |= l.find("worker while paused") != std::string::npos;
        resumed |= l.find(":w.cpp:worker:2]: worker resumed") != std::string::npos;
    }
    EXPECT_FALSE(hidden);
    EXPECT_TRUE(resumed);
}

TEST_F(TraceLifecycle, FatalErrorLogsStacksTellsUserAndEnds)
{
    const std::string log = dir.file("qvlog.txt");
    initWithFile(log);
    // Gives thread 5 a call stack, which the fatal report is expected to print.
    ASSERT_EQ(0, trace()->MethodEntry(5, "/src/Engine.cpp", "void Engine::run(int)", 30));
    // EXPECT_DEATH runs the call in a child process and matches its standard error against the
    // pattern. The child writes to the same log file, which is why the report can be read here
    // afterwards.
    EXPECT_DEATH(trace()->LogMessage(5, "/src/Engine.cpp", "void Engine::run(int)", 42,
                                     TS_FATALERROR, "disk on fire 100%"),
                 "Aborting: disk on fire 100%\nFatal Error: disk on fire 100%\n");
    const std::string text = qvtest::readFile(log);
    // The heading shortens the path to Engine.cpp and the signature to Engine::run, while the
    // stack lists the full signature as given to MethodEntry.
    EXPECT_NE(text.find("Error: Aborting due to faltal error at [5:Engine.cpp:Engine::run:42]\n"
                        "Error message: disk on fire 100%\n"
                        "Thread call stacks:\n"
                        "\tThread id 5 stack:\n"
                        "\t\tvoid Engine::run(int)\n"),
              std::string::npos)
        << text;
    // This process goes on.
    ASSERT_EQ(0, trace()->LogMessage(5, "/src/Engine.cpp", "void Engine::run(int)", 43, TS_MESSAGE,
                                     "alive"));
    EXPECT_TRUE(hasLine(logBodies(log), "[5:Engine.cpp:Engine::run:43]: alive"));
}
