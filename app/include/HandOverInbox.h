#pragma once
// Files that other starts of the application handed over (InstanceHandOver),
// carried from the socket's thread to the main thread, where the application
// controller takes them as files handed over while running.
//
// post() may be called from any thread; attach() and detach() on the main
// thread. What arrives before attach() waits for it; after detach() nothing
// is delivered. A delivery still queued when the inbox goes does nothing.

#include <wx/string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxEvtHandler;

namespace qvapp {

class HandOverInbox {
public:
    using Deliver = std::function<void(const std::vector<wxString>& files)>;

    HandOverInbox();
    ~HandOverInbox();
    HandOverInbox(const HandOverInbox&) = delete;
    HandOverInbox& operator=(const HandOverInbox&) = delete;

    // From the socket's thread: the files of one start (UTF-8 paths).
    void post(std::vector<std::string> files);
    // `deliver` gets each start's files, in order, on the main thread, queued
    // through `handler` (the application object), never inline.
    void attach(wxEvtHandler* handler, Deliver deliver);
    void detach();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace qvapp
