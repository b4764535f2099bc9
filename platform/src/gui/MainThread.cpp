#include "MainThread.h"

#include "Desktop.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>

namespace qvdesktop {

namespace {

enum class TicketState { Queued, Running, Done, Released };

struct Ticket {
    TicketState state = TicketState::Queued;
    std::exception_ptr error;
};

} // namespace

struct MainThread::Shared {
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool down = false;
    std::set<std::shared_ptr<Ticket>> waiting;
};

MainThread::MainThread() : m_shared(std::make_shared<Shared>()) {}

MainThread::~MainThread()
{
    shutdown();
}

MainThread& MainThread::instance()
{
    static MainThread hand;
    return hand;
}

bool MainThread::isMainThread()
{
    return wxThread::IsMain();
}

bool MainThread::perform(const std::function<void()>& work)
{
    if (!work)
        return false;
    if (isMainThread()) {
        {
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            if (m_shared->down)
                return false;
        }
        work();
        return true;
    }

    wxAppConsole* app = wxAppConsole::GetInstance();
    if (!app) {
        systemLog("MainThread: no application to hand the work to");
        return false;
    }

    // Only the shared state is used from here on: the hand-over may be
    // destroyed (and so shut down) while this thread waits.
    std::shared_ptr<Shared> shared = m_shared;
    auto ticket = std::make_shared<Ticket>();
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->down)
            return false;
        shared->waiting.insert(ticket);
    }

    // The queued call holds the shared state and the ticket, never this
    // object: it may run after both the waiter and the hand-over are gone.
    // `work` lives on the waiting thread's stack and is touched only while
    // that thread still waits (the ticket is still queued).
    const std::function<void()>* job = &work;
    app->CallAfter([shared, ticket, job]() {
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (ticket->state != TicketState::Queued)
                return;
            ticket->state = TicketState::Running;
        }
        std::exception_ptr error;
        try {
            (*job)();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            ticket->state = TicketState::Done;
            ticket->error = error;
        }
        shared->changed.notify_all();
    });

    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->changed.wait(lock, [&] {
        return ticket->state == TicketState::Done || ticket->state == TicketState::Released;
    });
    shared->waiting.erase(ticket);
    const bool ran = ticket->state == TicketState::Done;
    std::exception_ptr error = ticket->error;
    lock.unlock();
    if (error)
        std::rethrow_exception(error);
    return ran;
}

void MainThread::shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->down = true;
        for (const auto& ticket : m_shared->waiting) {
            // Work already running finishes and wakes its thread itself.
            if (ticket->state == TicketState::Queued)
                ticket->state = TicketState::Released;
        }
    }
    m_shared->changed.notify_all();
}

bool MainThread::isShutDown() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->down;
}

size_t MainThread::waitingThreads() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    size_t n = 0;
    for (const auto& ticket : m_shared->waiting) {
        if (ticket->state == TicketState::Queued || ticket->state == TicketState::Running)
            ++n;
    }
    return n;
}

} // namespace qvdesktop
