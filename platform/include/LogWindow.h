#pragma once
// The trace log's window: a frame along the bottom of the display with one
// read-only text of fixed-pitch lines, filled by the trace log target's
// writer thread.
//
// Build runs on the main thread. AppendText may come from any thread: the
// text is handed to the main thread (CallAfter) without waiting, and text
// that arrives while no window is built, or after the window went away, is
// dropped. The frame may be closed by the user; a later Build makes a new
// one.

#include "TraceSystemLogTarget.h"

#include <memory>

class wxFrame;
class wxTextCtrl;

namespace qvdesktop {

class LogWindow : public ITraceLogWindow {
public:
    LogWindow();
    // Destroys the frame; text still on its way to the main thread is
    // dropped.
    ~LogWindow() override;
    LogWindow(const LogWindow&) = delete;
    LogWindow& operator=(const LogWindow&) = delete;

    void Build(wxWindow* parent, const wxString& title) override;
    void AppendText(const wxString& text) override;

    // The frame and its text; null until built or after it was closed.
    wxFrame* frame() const;
    wxTextCtrl* textControl() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace qvdesktop
