/*
 * Checks how work is handed from worker threads to the main thread and how waiting workers are let
 * go. Each test body occupies the main thread, so it decides whether handed-over work can run:
 * runUntil and settle pump the loop, while waitWithoutEvents deliberately does not. Results
 * written by a worker are read after a join or through atomics.
 */
#include "GuiTestSupport.h"
#include "MainThread.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace qvguitest;
using qvdesktop::MainThread;

namespace {

TEST(MainThreadHandOver, OnTheMainThreadTheWorkRunsAtOnce)
{
    MainThread hand;
    bool ran = false;
    // No loop is pumped here, so the call could not return if the work were queued.
    EXPECT_TRUE(hand.perform([&] { ran = wxThread::IsMain(); }));
    EXPECT_TRUE(ran);
    // An empty function is refused with false, even on the main thread.
    EXPECT_FALSE(hand.perform(std::function<void()>()));
}

TEST(MainThreadHandOver, AWorkerWaitsUntilTheMainThreadHasRunTheWork)
{
    MainThread hand;
    std::atomic<bool> workerDone{false};
    std::vector<int> order; // written on the main thread only
    std::vector<bool> ranOnMain;
    bool allSeenByWorker = true;
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i) {
            bool ran = false;
            // The work writes to a local of the worker's stack, which is sound only because
            // perform blocks until the work has finished.
            const bool done = hand.perform([&] {
                ranOnMain.push_back(wxThread::IsMain());
                order.push_back(i);
                ran = true;
            });
            // The work is complete when perform returns.
            if (!done || !ran)
                allSeenByWorker = false;
        }
        workerDone = true;
    });
    // The loop must run before the join: joining first would block the very thread that has to do
    // the work.
    ASSERT_TRUE(runUntil([&] { return workerDone.load(); }));
    worker.join();
    EXPECT_TRUE(allSeenByWorker);
    ASSERT_EQ(200u, order.size());
    for (std::size_t i = 0; i < 200; ++i) {
        EXPECT_EQ(static_cast<int>(i), order[i]);
        EXPECT_TRUE(ranOnMain[i]);
    }
    EXPECT_EQ(0u, hand.waitingThreads());
}

TEST(MainThreadHandOver, TheWorksExceptionReachesTheWorker)
{
    MainThread hand;
    std::atomic<bool> workerDone{false};
    std::string caught;
    std::thread worker([&] {
        try {
            hand.perform([] { throw std::runtime_error("failed on the main thread"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        // Set after the catch, so the loop below ends whether or not the exception arrived.
        workerDone = true;
    });
    ASSERT_TRUE(runUntil([&] { return workerDone.load(); }));
    worker.join();
    EXPECT_EQ("failed on the main thread", caught);
}

// The main thread here does not run its event loop while the worker waits,
// as at the end of the application.
void waitWithoutEvents(const MainThread& hand, size_t waiting)
{
    // Sleeps without dispatching, so the work stays queued. Only an exact match ends the wait, so
    // pass the number of workers that will be blocked.
    while (hand.waitingThreads() != waiting)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEST(MainThreadHandOver, ShutdownReleasesAWaitingWorkerAndDropsItsWork)
{
    MainThread hand;
    std::atomic<int> result{-1};
    std::atomic<bool> ran{false};
    // Starts at -1, so 0 proves that perform returned false and not that the worker never got
    // there.
    std::thread worker([&] { result = hand.perform([&] { ran = true; }) ? 1 : 0; });
    waitWithoutEvents(hand, 1);

    hand.shutdown();
    // Joining without pumping works only because shutdown has released the worker.
    worker.join();
    EXPECT_EQ(0, result.load());
    EXPECT_EQ(0u, hand.waitingThreads());

    // The queued call comes round later and finds nothing to run.
    settle();
    EXPECT_FALSE(ran.load());

    // After shutdown nothing waits and nothing runs, on any thread.
    std::thread late([&] { result = hand.perform([&] { ran = true; }) ? 1 : 0; });
    late.join();
    EXPECT_EQ(0, result.load());
    // The direct path on the main thread is closed as well.
    EXPECT_FALSE(hand.perform([&] { ran = true; }));
    settle();
    EXPECT_FALSE(ran.load());
    EXPECT_TRUE(hand.isShutDown());
}

TEST(MainThreadHandOver, DestroyingTheHandOverReleasesItsWaiters)
{
    auto hand = std::make_unique<MainThread>();
    std::atomic<int> released{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i)
        workers.emplace_back([&] {
            if (!hand->perform([] {}))
                ++released;
        });
    // All three workers must be inside perform before the reset, since each reaches the object
    // through the pointer that the reset clears.
    waitWithoutEvents(*hand, 3);
    hand.reset();
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(3, released.load());
    // Calls queued for the destroyed object come round here and must not touch it.
    settle();
}

} // namespace
