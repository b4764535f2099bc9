/*
 * Shows log text in a frame of its own and accepts that text from other threads too. Build creates
 * the frame and its text control on the main thread; AppendText queues a copy there, and the
 * queued call writes to whichever control exists by then. Both work through one shared block,
 * which the callbacks hold only weakly, so a late one finds it gone or marked closed. Text that
 * finds no control is dropped.
 */
#include "LogWindow.h"

#include "Desktop.h"
#include "MainThread.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <mutex>

namespace qvdesktop {

// What the queued appends reach: they may run after the LogWindow is gone.
struct LogWindow::Shared {
    // Touched on the main thread only.
    wxFrame* frame = nullptr;
    wxTextCtrl* text = nullptr;
    // Set when the owner goes; queued text is then dropped.
    std::mutex mutex;
    // Guarded by the mutex because AppendText reads it on its caller's thread.
    bool closed = false;
};

LogWindow::LogWindow() : m_shared(std::make_shared<Shared>()) {}

LogWindow::~LogWindow()
{
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->closed = true;
    }
    if (m_shared->frame) {
        wxFrame* frame = m_shared->frame;
        // Cleared before Destroy, since a frame may be deleted only later, from the event loop,
        // and queued text must not reach its control meanwhile.
        m_shared->frame = nullptr;
        m_shared->text = nullptr;
        frame->Destroy();
    }
}

void LogWindow::Build(wxWindow* parent, const wxString& title)
{
    if (!MainThread::isMainThread()) {
        systemLog("LogWindow::Build called off the main thread: ignored");
        return;
    }
    // A rebuild keeps what was shown so far.
    wxString kept;
    if (m_shared->frame) {
        if (m_shared->text)
            kept = m_shared->text->GetValue();
        wxFrame* old = m_shared->frame;
        m_shared->frame = nullptr;
        m_shared->text = nullptr;
        old->Destroy();
    }

    auto* frame = new wxFrame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                              wxDEFAULT_FRAME_STYLE, "frame");
    const int displayIndex = wxDisplay::GetFromWindow(parent ? parent : frame);
    const wxRect area =
        wxDisplay(displayIndex == wxNOT_FOUND ? 0u : static_cast<unsigned>(displayIndex))
            .GetGeometry();
    int x = 0, y = 0, width = 0, height = 0;
    CTraceSystemLogTarget::GetLogWindowRect(area.width, area.height, x, y, width, height);
    // The rectangle was computed from the display's size alone, so its corner is added here: x =
    // 10 on a display starting at 1920 gives 1930.
    frame->SetSize(area.x + x, area.y + y, width, height);

    auto* text =
        new wxTextCtrl(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                       wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH, wxDefaultValidator, "text");
    wxFont font = text->GetFont();
    font.SetFamily(wxFONTFAMILY_MODERN);
    text->SetFont(font);
    text->SetValue(kept);
    text->SetInsertionPointEnd();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(text, 1, wxEXPAND, 0);
    frame->SetSizer(sizer);

    // Closed by the user: later text has nowhere to go until the next Build.
    std::weak_ptr<Shared> weak = m_shared;
    frame->Bind(wxEVT_DESTROY, [weak, frame](wxWindowDestroyEvent& event) {
        event.Skip();
        // Destroy events of child windows propagate up to the frame; the text control's own must
        // not count as the frame going.
        if (event.GetEventObject() != frame)
            return;
        if (auto shared = weak.lock()) {
            // After a rebuild the old frame's event can arrive once the new frame is stored, whose
            // pointers must stay.
            if (shared->frame == frame) {
                shared->frame = nullptr;
                shared->text = nullptr;
            }
        }
    });

    // Escape closes it, as its close button does.
    frame->Bind(wxEVT_CHAR_HOOK, [frame](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE)
            frame->Close();
        else
            event.Skip();
    });

    m_shared->frame = frame;
    m_shared->text = text;
    frame->Show();
}

void LogWindow::AppendText(const wxString& text)
{
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (!app || text.empty())
        return;
    {
        // This check only spares a useless call; the queued one checks again, as the owner may go
        // in between.
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        if (m_shared->closed)
            return;
    }
    // A copy of the text that shares nothing with the caller's thread.
    const wxString copy(text.wc_str(), text.length());
    std::weak_ptr<Shared> weak = m_shared;
    app->CallAfter([weak, copy]() {
        auto shared = weak.lock();
        if (!shared)
            return;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->closed)
                return;
        }
        if (shared->text)
            shared->text->AppendText(copy);
    });
}

wxFrame* LogWindow::frame() const
{
    // Null before the first Build and again once the window is destroyed.
    return m_shared->frame;
}

wxTextCtrl* LogWindow::textControl() const
{
    return m_shared->text;
}

} // namespace qvdesktop
