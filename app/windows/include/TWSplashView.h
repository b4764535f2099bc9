#pragma once
// The splash window as a wx window: a borderless frame that stays on top,
// painting the splash image with the version line, a Close button, the timer
// of the timed close and the mouse. A thin view of TWSplashWindow.
//
// Main thread only. The frame belongs to the toolkit (a child of the main
// window, so it goes with it); the view destroys it when the view goes.

#include "TWSplashWindow.h"

#include <wx/bitmap.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <memory>

class wxButton;
class wxFrame;
class wxWindow;

namespace qvwindows {

// The splash frame's window name: it passes, and alerts that go on the key
// window never go on it.
inline constexpr const char* kSplashWindowName = "quorvel-splash";

class TWSplashView : public ISplashView {
public:
    // `parent` is the main window; not owned.
    explicit TWSplashView(wxWindow* parent);
    ~TWSplashView() override;
    TWSplashView(const TWSplashView&) = delete;
    TWSplashView& operator=(const TWSplashView&) = delete;

    void setController(TWSplashWindow* controller) override;
    bool loadImage(const wxString& name, int& width, int& height) override;
    WindowFrame mainScreenFrame() override;
    WindowFrame visibleScreenFrame() override;
    void build(const WindowFrame& frame, const wxString& line, const WindowFrame& button,
               const wxString& buttonTitle) override;
    void orderFront(bool canBecomeKey) override;
    void orderOut() override;
    void setCloseButtonVisible(bool visible) override;
    void startTimer(double seconds) override;
    void stopTimer() override;
    void moveTo(int x, int y) override;

    // --- for the tests of the windows ----------------------------------------
    wxFrame* frame() const { return m_frame.get(); }
    wxButton* closeButton() const;

    // What the frame's events reach: the controller while there is one.
    struct Link {
        TWSplashWindow* controller = nullptr;
    };

private:
    wxWeakRef<wxWindow> m_parent;
    std::shared_ptr<Link> m_link;
    wxBitmap m_image;
    wxWeakRef<wxFrame> m_frame;
};

} // namespace qvwindows
