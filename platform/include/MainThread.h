#pragma once
// Running work on the main thread and waiting for it.
//
// Windows and the editor page may only be touched on the main thread, while
// the transfer engine reports from its worker thread and must not go on until
// the main thread has shown the report. perform() runs the work at once when
// the caller is the main thread; from any other thread it queues the work to
// the application (CallAfter) and blocks until the main thread has run it.
// Reports from one thread therefore take effect in the order they were made.
//
// At shutdown every waiting thread is released: the queued work is then
// dropped, never run later, and perform() returns false. Work queued before
// the application's event loop ends but never reached would otherwise leave
// its thread waiting for ever.
//
// The caller must not hold a lock that the main thread may need while it
// waits.

#include <wx/string.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace qvdesktop {

class MainThread {
public:
    MainThread();
    // Shuts down: releases every waiting thread.
    ~MainThread();
    MainThread(const MainThread&) = delete;
    MainThread& operator=(const MainThread&) = delete;

    // The application's hand-over. The application shuts it down when it
    // terminates, before the transfer threads are stopped.
    static MainThread& instance();

    static bool isMainThread();

    // Runs `work` on the main thread and returns once it has run: true when
    // it ran. False without running it when the hand-over is shut down, or
    // when there is no application object to queue it to. An exception
    // thrown by the work reaches the caller, on its own thread.
    bool perform(const std::function<void()>& work);

    // Releases every thread waiting in perform(); later calls return false at
    // once. Work already running on the main thread finishes.
    void shutdown();
    bool isShutDown() const;

    // Threads now blocked in perform().
    size_t waitingThreads() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace qvdesktop
