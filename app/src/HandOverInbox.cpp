#include "HandOverInbox.h"

#include "Desktop.h"

#include <wx/event.h>

#include <mutex>
#include <utility>

namespace qvapp {

struct HandOverInbox::State {
    std::mutex mutex;
    wxEvtHandler* handler = nullptr;
    Deliver deliver;
    std::vector<std::vector<std::string>> waiting;

    // On the main thread. The deliverer is called without the lock: it may
    // show a sheet, and the socket's thread must be able to post meanwhile.
    void take()
    {
        std::vector<std::vector<std::string>> arrived;
        Deliver to;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!deliver)
                return;
            arrived = std::exchange(waiting, {});
            to = deliver;
        }
        for (const std::vector<std::string>& files : arrived) {
            std::vector<wxString> paths;
            for (const std::string& file : files)
                paths.push_back(qvdesktop::fromNative(file));
            to(paths);
        }
    }

    // Under the lock. Holds the state, not the inbox: a delivery queued when
    // the inbox goes finds it detached.
    void queueTake(const std::shared_ptr<State>& self)
    {
        std::weak_ptr<State> weak = self;
        handler->CallAfter([weak]() {
            if (std::shared_ptr<State> state = weak.lock())
                state->take();
        });
    }
};

HandOverInbox::HandOverInbox() : m_state(std::make_shared<State>()) {}

HandOverInbox::~HandOverInbox()
{
    detach();
}

void HandOverInbox::post(std::vector<std::string> files)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->waiting.push_back(std::move(files));
    // Queued, never waited for: the main thread may be busy with a sheet.
    if (m_state->handler)
        m_state->queueTake(m_state);
}

void HandOverInbox::attach(wxEvtHandler* handler, Deliver deliver)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->handler = handler;
    m_state->deliver = std::move(deliver);
    if (handler && !m_state->waiting.empty())
        m_state->queueTake(m_state);
}

void HandOverInbox::detach()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->handler = nullptr;
    m_state->deliver = nullptr;
    m_state->waiting.clear();
}

} // namespace qvapp
