// The trace log's own target and its writer thread: batching and levels of
// the queued text, the records on the standard error stream, the window
// hook, and the trace lines of levels 4, 6 and 8 reaching the target.
#include "TraceSystemLogTarget.h"
#include "TraceTestSupport.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace tracetest;

namespace {

// Generous bound for waits on a condition; a healthy run never comes near it.
constexpr std::chrono::seconds kPatience(60);

// Sends the standard error stream to a file while it lives.
class StderrToFile {
public:
    // Works on descriptor 2 itself, so output through stdio and direct writes both go to the file.
    // Flushing first sends text that is still buffered to the old destination. The file is
    // truncated each time, so a second redirection to the same path holds only what came after it.
    explicit StderrToFile(const std::string& path)
    {
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrToFile() { restore(); }
    void restore()
    {
        // A test may restore by hand before the destructor does it again. The value -1 marks that
        // as done; without it the second call would use a descriptor that is already closed and
        // may belong to something else by then.
        if (m_saved < 0)
            return;
        // Flushed while descriptor 2 still points at the file, otherwise buffered text would end
        // up on the real stream.
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }

private:
    int m_saved = -1;
};

// A newline at the very end adds no extra element, but a blank line counts: "a\n\n" gives "a" and
// "".
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

// Batches the writer thread delivers.
struct Batches {
    struct Batch {
        long level;
        std::string text;
        std::thread::id thread;
    };

    // Plain callback for the writer thread, with the recorder passed through userData. The entry
    // is stored under the lock, and the waiting test is woken once the lock is free again.
    static void Record(void* userData, long level, wxString text)
    {
        auto* self = static_cast<Batches*>(userData);
        {
            std::lock_guard<std::mutex> guard(self->lock);
            self->calls.push_back(
                {level, std::string(text.utf8_str().data()), std::this_thread::get_id()});
        }
        self->arrived.notify_all();
    }

    // Waits for at least n batches and returns false when the time is up. The condition is tested
    // before sleeping, so a batch that came in earlier is not missed.
    bool waitForCount(size_t n)
    {
        std::unique_lock<std::mutex> guard(lock);
        return arrived.wait_for(guard, kPatience, [&] { return calls.size() >= n; });
    }
    // Returns a copy, so the test can look through it without holding the lock.
    std::vector<Batch> all()
    {
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }

    std::mutex lock;
    std::condition_variable arrived;
    std::vector<Batch> calls;
};

// The application's log window, as a recorder.
class FakeWindow : public ITraceLogWindow {
public:
    // The parent is stored and never dereferenced here, so a test may pass any pointer it can
    // recognise later.
    void Build(wxWindow* parent, const wxString& title) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        builds.push_back({parent, std::string(title.utf8_str().data())});
    }
    // Collects the text in one string and notes the calling thread for every append, which lets a
    // test prove who delivered it. The inner scope gives up the lock before the waiter is woken.
    void AppendText(const wxString& text) override
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_text += text.utf8_str().data();
            m_threads.push_back(std::this_thread::get_id());
        }
        m_changed.notify_all();
    }

    // Searches everything received so far, so it does not matter whether the part came before the
    // call or how it was divided among appends.
    bool waitFor(const std::string& part)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, kPatience,
                                  [&] { return m_text.find(part) != std::string::npos; });
    }
    std::string text()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_text;
    }
    std::vector<std::thread::id> threads()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_threads;
    }

    std::vector<std::pair<wxWindow*, std::string>> builds;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::string m_text;
    std::vector<std::thread::id> m_threads;
};

// Text without a usable number in front gets 10000 instead of an error.
TEST(TraceLogTargetThread, LevelIsTheNumberBeforeTheFirstColon)
{
    struct Case {
        const char* message;
        long level;
    };
    // Only the first colon counts, so the ones in "10:11:12" do no harm. Leading blanks and a
    // minus sign are accepted, and "7" shows that the colon may be missing if the whole text is a
    // number. "4x" is not taken as 4.
    const Case cases[] = {
        {" 4: Tue Jul 18 10:11:12 2019: text\n", 4},
        {"12:x", 12},
        {"-3: negative", -3},
        {"7", 7},
        {"abc: text", 10000},
        {": text", 10000},
        {"4x: text", 10000},
        {"", 10000},
        {"no colon at all", 10000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTraceSystemLogTargetThread::LevelOf(c.message), c.level)
            << "'" << c.message << "'";
}

// Drives the writer thread without a log target around it. Each batch must hold its messages
// joined in the order they were added, and carry one level for all of them.
TEST(TraceLogTargetThread, QueuedMessagesArriveAsOneBatchInOrder)
{
    Batches batches;
    auto* thread = new CTraceSystemLogTargetThread;
    ASSERT_EQ(thread->Create(), wxTHREAD_NO_ERROR);
    ASSERT_EQ(thread->Run(), wxTHREAD_NO_ERROR);
    // Nothing is delivered before a callback is there: the three wait together.
    thread->AddMessage(" 4: first\n");
    thread->AddMessage("x: second 100%\n");
    thread->AddMessage("12: third\n");
    // Setting the callback is what releases the three waiting messages. The test then waits for
    // that batch before adding more, so the next messages cannot join the first one.
    thread->SetCallbacks(&Batches::Record, &batches);
    ASSERT_TRUE(batches.waitForCount(1));

    thread->AddMessage(" 6: fourth\n");
    thread->AddMessage("no level\n");
    thread->AddMessage(" 8: fifth\n");
    ASSERT_TRUE(batches.waitForCount(2));

    // Wait returns once the thread has ended, and only then is the object deleted. No callback can
    // run after that, so the batches read below are final.
    thread->FlushAndFinish();
    thread->Wait();
    delete thread;

    const auto calls = batches.all();
    // Exactly two: finishing with an empty queue must not deliver an empty batch.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, " 4: first\nx: second 100%\n12: third\n");
    // The batch holds levels 4, 10000 (for "x") and 12 in that order. The last one wins, not the
    // lowest or the highest.
    EXPECT_EQ(calls[0].level, 12) << "the level of the last message taken";
    EXPECT_EQ(calls[1].text, " 6: fourth\nno level\n 8: fifth\n");
    EXPECT_EQ(calls[1].level, 8);
    EXPECT_NE(calls[0].thread, std::this_thread::get_id());
}

// The finish request comes before Run, with a callback and a message already in place. The message
// is dropped, and the thread must still start and end so that Wait returns.
TEST(TraceLogTargetThread, FinishedBeforeItRunsDeliversNothing)
{
    Batches batches;
    auto* thread = new CTraceSystemLogTargetThread;
    ASSERT_EQ(thread->Create(), wxTHREAD_NO_ERROR);
    thread->SetCallbacks(&Batches::Record, &batches);
    thread->AddMessage(" 3: never\n");
    thread->FlushAndFinish();
    ASSERT_EQ(thread->Run(), wxTHREAD_NO_ERROR);
    thread->Wait();
    delete thread;
    EXPECT_TRUE(batches.all().empty());
}

using TraceLogTarget = TraceFixture;

// Records sent through wx go to stderr and on to the target behind. Text given to DoLogTextAtLevel
// goes to stderr but never reaches that target.
TEST_F(TraceLogTarget, StandsInFrontOfTheActiveTargetAndWritesRecordsToStderr)
{
    const std::string err = dir.file("stderr.txt");
    {
        StderrToFile redirect(err);
        auto target = std::make_unique<CTraceSystemLogTarget>();
        EXPECT_TRUE(target->IsActive());
        EXPECT_EQ(wxLog::GetActiveTarget(), target.get());
        wxLogMessage("hello %s", "50%");
        wxLogError("bad");
        // The text holds "%d" and a lone percent sign and must come out unchanged, so it is not
        // used as a format.
        target->DoLogTextAtLevel(4, "four %d 100%");
        target.reset();
        EXPECT_EQ(wxLog::GetActiveTarget(), &capture) << "put back when it goes";
    }
    // Every wx record still reached the target behind it.
    EXPECT_TRUE(capture.contains("hello 50%"));
    EXPECT_TRUE(capture.contains("bad"));
    EXPECT_FALSE(capture.contains("four"));

    const auto out = lines(qvtest::readFile(err));
    // A record starts with its level, padded to two places, and the target's own date and time.
    // Lines that came through wx carry a second time stamp and, for errors, the level word; the
    // direct line has neither.
    const std::regex message(R"(^ 3: .*\d\d:\d\d:\d\d.*: \d\d:\d\d:\d\d: hello 50%$)");
    const std::regex error(R"(^ 1: .*\d\d:\d\d:\d\d.*: \d\d:\d\d:\d\d: Error: bad$)");
    const std::regex own(R"(^ 4: .*\d\d:\d\d:\d\d.*: four %d 100%$)");
    // Three records give six lines because each is followed by a blank one.
    ASSERT_EQ(out.size(), 6u) << qvtest::readFile(err);
    EXPECT_TRUE(std::regex_match(out[0], message)) << out[0];
    EXPECT_EQ(out[1], "");
    EXPECT_TRUE(std::regex_match(out[2], error)) << out[2];
    EXPECT_EQ(out[3], "");
    EXPECT_TRUE(std::regex_match(out[4], own)) << out[4];
    EXPECT_EQ(out[5], "");
}

// The echo switch governs stderr only. With it off, the window and the target behind must still
// get the error, while the redirected file stays empty.
TEST_F(TraceLogTarget, WithoutTheTerminalEchoTheWindowAndTheTargetBehindGetEverythingStderrNothing)
{
    const std::string err = dir.file("stderr.txt");
    FakeWindow window;
    ASSERT_TRUE(CTraceSystemLogTarget::GetTerminalEcho()) << "on unless switched off";
    // The switch is static and outlives any single target, so it has to be turned on again below
    // or later tests would find stderr silent.
    CTraceSystemLogTarget::SetTerminalEcho(false);
    {
        StderrToFile redirect(err);
        auto target = std::make_unique<CTraceSystemLogTarget>();
        target->SetLogWindow(&window);
        wxLogError("This is a TS_ERROR or a TS_FATALERROR");
        target->DoLogTextAtLevel(6, "six");
        // The error was sent before "six" and the window collects text in order, so once "six" is
        // there the window can be detached without losing the error.
        EXPECT_TRUE(window.waitFor("six"));
        target->SetLogWindow(nullptr);
        target.reset();
    }
    CTraceSystemLogTarget::SetTerminalEcho(true);
    EXPECT_EQ("", qvtest::readFile(err));
    EXPECT_NE(window.text().find("Error: This is a TS_ERROR or a TS_FATALERROR"), std::string::npos)
        << window.text();
    EXPECT_TRUE(capture.contains("This is a TS_ERROR or a TS_FATALERROR"));

    // Switched on again, the records reach the terminal as before.
    {
        // Opens the same path again and empties it. At the end of the block the target goes first
        // and the redirection after it, so the file is complete when it is read.
        StderrToFile redirect(err);
        auto target = std::make_unique<CTraceSystemLogTarget>();
        wxLogMessage("back on the terminal");
    }
    EXPECT_NE(qvtest::readFile(err).find("back on the terminal"), std::string::npos);
}

// Follows one window through its life: attached, fed by the writer thread, built twice under
// different titles, and detached before the target goes.
TEST_F(TraceLogTarget, WindowGetsTheRecordsFromTheWriterThread)
{
    StderrToFile redirect(dir.file("stderr.txt"));
    FakeWindow window;
    auto target = std::make_unique<CTraceSystemLogTarget>();
    EXPECT_EQ(target->BuildLogWindow(nullptr), 0) << "nothing to build without a window";

    target->SetLogWindow(&window);
    target->DoLogTextAtLevel(6, "six");
    ASSERT_TRUE(window.waitFor("six"));
    // The dot does not match a newline, so this allows exactly one line with one newline at its
    // end, unlike the blank line that follows each record on stderr.
    EXPECT_TRUE(std::regex_match(window.text(), std::regex(R"(^ 6: .*: six\n$)"))) << window.text();
    for (const auto& id : window.threads())
        EXPECT_NE(id, std::this_thread::get_id()) << "the caller never waits for the window";

    // Only a distinct, non-null value to compare with; the recorder stores it and never uses it as
    // a window.
    wxWindow* const parent = reinterpret_cast<wxWindow*>(&window);
    EXPECT_EQ(target->BuildLogWindow(parent), 0);
    target->SetName("Quorvel Skiv");
    EXPECT_EQ(target->BuildLogWindow(parent), 0);
    ASSERT_EQ(window.builds.size(), 2u);
    EXPECT_EQ(window.builds[0].first, parent);
    // The title is the target's name followed by " log". No name has been set at the first build,
    // which leaves the leading blank.
    EXPECT_EQ(window.builds[0].second, " log");
    EXPECT_EQ(window.builds[1].second, "Quorvel Skiv log");
    EXPECT_EQ(target->SetLogWindowParent(parent), 0);

    // Once detached, the window hears nothing more, not even what was queued.
    target->SetLogWindow(nullptr);
    target->DoLogTextAtLevel(8, "late");
    target.reset(); // the writer thread has ended when this returns
    EXPECT_EQ(window.text().find("late"), std::string::npos);
}

TEST(TraceLogTargetGeometry, NinetyPercentWideTwentyPercentHighNearTheBottomLeft)
{
    struct Case {
        int dw, dh, x, y, w, h;
    };
    // For 1920 by 1080 the width is 1728 and the height 216, and the top edge is 1080 - 216 - 24 =
    // 840. Fractions are cut off, not rounded: 1001 gives 900 and 999 gives 199, so y is 999 - 199
    // - 24 = 776. An empty display is not treated specially and gives y = -24.
    const Case cases[] = {
        {1920, 1080, 24, 840, 1728, 216},
        {1001, 999, 24, 776, 900, 199},
        {0, 0, 24, -24, 0, 0},
    };
    for (const Case& c : cases) {
        // No expected value is -1, so an output the function forgot to set would show.
        int x = -1, y = -1, w = -1, h = -1;
        CTraceSystemLogTarget::GetLogWindowRect(c.dw, c.dh, x, y, w, h);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y) << c.dw << "x" << c.dh;
        EXPECT_EQ(w, c.w) << c.dw << "x" << c.dh;
        EXPECT_EQ(h, c.h) << c.dw << "x" << c.dh;
    }
}

// Takes the trace lines all the way from LogMessage to window, stderr and file. With the log
// target present, levels 4, 6 and 8 are delivered, but to the target directly and not as wx
// records.
TEST_F(TraceLogTarget, TraceLinesOfLevelsFourSixAndEightReachTheTarget)
{
    const std::string log = dir.file("qvlog.txt");
    const std::string err = dir.file("stderr.txt");
    StderrToFile redirect(err);
    FakeWindow window;
    // The first argument is true here, and GetLogTarget then returns a target that sits in front
    // of the log file.
    ASSERT_EQ(0, trace()->Init(true, nullptr, "Quorvel Skiv", wxString::FromUTF8(log), true, true,
                               false, false));
    CTraceSystemLogTarget* target = trace()->GetLogTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(wxLog::GetActiveTarget(), target) << "in front of the log file";
    target->SetLogWindow(&window);

    for (int level : {4, 6, 8})
        ASSERT_EQ(0, trace()->LogMessage(5, "/src/a.cpp", "int A::f(int)", 9,
                                         static_cast<ETSMsgTypes>(level),
                                         wxString::Format("level %d at 100%%", level)));
    ASSERT_EQ(0,
              trace()->LogMessage(5, "/src/a.cpp", "int A::f(int)", 10, TS_MESSAGE, "plain line"));
    // The plain line was sent last, so once it shows up the three special lines have arrived too.
    ASSERT_TRUE(window.waitFor("plain line"));
    const std::string shown = window.text();
    for (int level : {4, 6, 8}) {
        const std::string record = " " + std::to_string(level) + ": ";
        const std::string line = "[5:a.cpp:A::f:9]: level " + std::to_string(level) + " at 100%\n";
        const size_t at = shown.find(line);
        ASSERT_NE(at, std::string::npos) << shown;
        // Looks backwards from the line for its level prefix, for instance " 6: ", which stands
        // before the time stamp.
        EXPECT_NE(shown.rfind(record, at), std::string::npos);
    }
    // Those levels pass wx by: the file has the ordinary line only.
    const auto bodies = logBodies(log);
    EXPECT_TRUE(hasLine(bodies, "[5:a.cpp:A::f:10]: plain line"));
    for (const auto& body : bodies)
        EXPECT_EQ(body.find("at 100%"), std::string::npos) << body;

    // A pause holds them back like every other line.
    ASSERT_EQ(0, trace()->EnableLogOutput(false));
    ASSERT_EQ(0,
              trace()->LogMessage(5, "a.cpp", "f", 11, static_cast<ETSMsgTypes>(4), "held back"));
    ASSERT_EQ(0, trace()->EnableLogOutput(true));
    ASSERT_EQ(0, trace()->LogMessage(5, "a.cpp", "f", 12, static_cast<ETSMsgTypes>(4),
                                     "after the pause"));
    ASSERT_TRUE(window.waitFor("after the pause"));
    EXPECT_EQ(window.text().find("held back"), std::string::npos);
    EXPECT_EQ(trace()->SetLogWindowParent(nullptr), 0);

    // Release also takes the log target away: the pointer becomes null, and the target that was
    // active before Init is active again.
    ASSERT_EQ(0, trace()->Release());
    EXPECT_EQ(trace()->GetLogTarget(), nullptr);
    EXPECT_EQ(wxLog::GetActiveTarget(), &capture);
    // Called by hand so that stderr is flushed into the file before it is read; the destructor
    // then has nothing left to do.
    redirect.restore();
    const std::string errText = qvtest::readFile(err);
    EXPECT_NE(errText.find("[5:a.cpp:A::f:9]: level 6 at 100%\n\n"), std::string::npos) << errText;
}

} // namespace
