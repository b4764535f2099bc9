/*
 * Draws the splash window, which also serves as the About window, and passes its mouse, keyboard,
 * timer and close events to a TWSplashWindow that decides what they mean. Event handlers reach
 * that controller through a shared Link, not through the view, so an event that arrives after the
 * link is cleared does nothing. The order of calls matters: loadImage stores the bitmap, build
 * makes the frame that draws it, and the methods that act on the window do nothing while there is
 * no frame.
 */
#include "TWSplashView.h"

#include "Desktop.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include <algorithm>
#include <cmath>

namespace qvwindows {

namespace {

using SplashLink = std::shared_ptr<TWSplashView::Link>;

// Runs the action only while a controller is set. The link is shared, so a handler may still hold
// it after the view is gone and finds a null pointer in it instead of a dead controller.
template <typename Action>
void withController(const SplashLink& link, Action action)
{
    if (link && link->controller)
        action(*link->controller);
}

WindowFrame frameOf(const wxRect& rect)
{
    WindowFrame frame;
    frame.x = rect.x;
    frame.y = rect.y;
    frame.width = rect.width;
    frame.height = rect.height;
    return frame;
}

// The image and the version line, and the mouse: a click closes the window,
// a drag moves it.
class SplashContent : public wxPanel {
public:
    SplashContent(wxWindow* parent, const wxBitmap& image, const wxString& line, SplashLink link)
        : wxPanel(parent, wxID_ANY, wxPoint(0, 0), image.GetSize(), wxBORDER_NONE), m_image(image),
          m_line(line), m_link(std::move(link))
    {
        // wxAutoBufferedPaintDC needs this style: the background is not erased before painting,
        // and onPaint covers the panel itself.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &SplashContent::onPaint, this);
        Bind(wxEVT_LEFT_DOWN, &SplashContent::onDown, this);
        Bind(wxEVT_MOTION, &SplashContent::onMotion, this);
        Bind(wxEVT_LEFT_UP, &SplashContent::onUp, this);
        // wxWidgets requires a window that captures the mouse to handle the loss of it. The press
        // is forgotten, so a later button release does not count as a click.
        Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { release(); });
    }

private:
    void onPaint(wxPaintEvent&)
    {
        wxAutoBufferedPaintDC dc(this);
        dc.DrawBitmap(m_image, 0, 0, true);
        dc.SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_SWISS)));
        dc.SetTextForeground(wxColour(0x40, 0x40, 0x40));
        dc.DrawText(m_line, TWSplashWindow::kTextX, TWSplashWindow::kTextY);
    }

    void onDown(wxMouseEvent&)
    {
        m_down = true;
        // With the mouse captured, the release reaches this panel even when the pointer has left
        // it.
        if (!HasCapture())
            CaptureMouse();
        // Screen coordinates, as the controller subtracts the window's own position. With the
        // window at 300,200 and the pointer at 350,260 it keeps the offset 50,60; a drag to
        // 360,255 gives 60,55, so the window moves by 10,-5 to 310,195, unless the top of the
        // visible area stops it.
        const wxPoint at = wxGetMousePosition();
        withController(m_link, [&](TWSplashWindow& c) { c.mouseDown(at.x, at.y); });
    }

    void onMotion(wxMouseEvent& event)
    {
        // A motion counts only after a press on this panel and with the button still held.
        if (!m_down || !event.LeftIsDown())
            return;
        // The pointer as the display knows it: the window's own position
        // lags behind while the window manager moves it.
        const wxPoint at = wxGetMousePosition();
        withController(m_link, [&](TWSplashWindow& c) { c.mouseDragged(at.x, at.y); });
    }

    void onUp(wxMouseEvent&)
    {
        if (!m_down)
            return;
        // The capture is given up first, as mouseUp may hide the window that holds it.
        release();
        withController(m_link, [](TWSplashWindow& c) { c.mouseUp(); });
    }

    void release()
    {
        m_down = false;
        if (HasCapture())
            ReleaseMouse();
    }

    wxBitmap m_image;
    wxString m_line;
    SplashLink m_link;
    bool m_down = false;
};

// The borderless top-level window. It owns the start-up timer and turns closing and the keyboard
// into calls of the controller; what happens next comes back through the view's methods.
class SplashFrame : public wxFrame {
public:
    SplashFrame(wxWindow* parent, const WindowFrame& frame, SplashLink link)
        : wxFrame(parent, wxID_ANY, wxString(), wxPoint(frame.x, frame.y),
                  wxSize(frame.width, frame.height),
                  wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP, kSplashWindowName),
          m_link(std::move(link))
    {
        // The timer is made without an owner and so receives its own events, which is why the
        // handler is bound to the timer and not to the frame.
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            withController(m_link, [](TWSplashWindow& c) { c.timerFired(); });
        });
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            // A close that can be refused is vetoed and handled as customClose, which hides the
            // frame so that it can be shown again. A forced close only lets the controller reset
            // its state, and Skip leaves the destruction to the default handler.
            if (event.CanVeto()) {
                event.Veto();
                withController(m_link, [](TWSplashWindow& c) { c.customClose(); });
                return;
            }
            withController(m_link, [](TWSplashWindow& c) { c.windowWillClose(); });
            event.Skip();
        });
        // The About window answers the keyboard like its Close button.
        Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
            const int key = event.GetKeyCode();
            // A visible button marks the About window. During start-up the button is hidden, and
            // the keys pass on through Skip.
            if (button && button->IsShown() &&
                (key == WXK_ESCAPE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER)) {
                withController(m_link, [](TWSplashWindow& c) { c.customClose(); });
                return;
            }
            event.Skip();
        });
    }

    ~SplashFrame() override { m_timer.Stop(); }

    wxTimer& timer() { return m_timer; }
    // Null until build sets it. The button belongs to its parent window, not to this pointer.
    wxButton* button = nullptr;

private:
    SplashLink m_link;
    wxTimer m_timer;
};

SplashFrame* splashFrame(wxFrame* frame)
{
    // The cast relies on build, which puts a SplashFrame into m_frame.
    return static_cast<SplashFrame*>(frame);
}

} // namespace

TWSplashView::TWSplashView(wxWindow* parent) : m_parent(parent), m_link(std::make_shared<Link>()) {}

TWSplashView::~TWSplashView()
{
    // Cleared first, so that nothing set off by the teardown reaches the controller. Destroy
    // deletes a top-level window only later, hence the timer is stopped and the frame hidden at
    // once.
    m_link->controller = nullptr;
    if (m_frame && !m_frame->IsBeingDeleted()) {
        splashFrame(m_frame.get())->timer().Stop();
        m_frame->Hide();
        m_frame->Destroy();
    }
}

void TWSplashView::setController(TWSplashWindow* controller)
{
    m_link->controller = controller;
}

bool TWSplashView::loadImage(const wxString& name, int& width, int& height)
{
    // Only a bare file name is accepted, as it is looked up directly in the resources folder.
    if (name.empty() || name.Contains("/"))
        return false;
    // Registered once for the process; wxImage takes ownership of the handler.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const wxString path = qvdesktop::fromNative(qvdesktop::resourcesFolder()) + "/" + name;
    wxImage image;
    {
        // A missing image is reported by the caller, not as a dialog.
        wxLogNull quiet;
        if (!image.LoadFile(path, wxBITMAP_TYPE_PNG))
            return false;
    }
    m_image = wxBitmap(image);
    width = image.GetWidth();
    height = image.GetHeight();
    return m_image.IsOk();
}

WindowFrame TWSplashView::mainScreenFrame()
{
    // The whole first display, on which the controller centres the window. visibleScreenFrame
    // leaves out the desktop's panels and limits how far up a drag can go.
    return frameOf(wxDisplay(0u).GetGeometry());
}

WindowFrame TWSplashView::visibleScreenFrame()
{
    return frameOf(wxDisplay(0u).GetClientArea());
}

void TWSplashView::build(const WindowFrame& frame, const wxString& line, const WindowFrame& button,
                         const wxString& buttonTitle)
{
    auto* window = new SplashFrame(m_parent.get(), frame, m_link);
    m_frame = window;
    auto* content = new SplashContent(window, m_image, line, m_link);
    // A window without a border cannot be resized by the user, so GTK gives
    // it the size its content asks for: the content asks for the image's.
    content->SetMinSize(wxSize(frame.width, frame.height));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(content, 1, wxEXPAND);
    window->SetSizerAndFit(sizer);

    // A child of the image panel and in no sizer, so it lies over the image at the place set
    // below.
    auto* close = new wxButton(content, wxID_ANY, buttonTitle);
    // The button keeps its place at the image's bottom right corner; the
    // theme may need it larger than the given size.
    const wxSize best = close->GetBestSize();
    const int width = std::max(button.width, best.x);
    const int height = std::max(button.height, best.y);
    // Growing moves the left and top edges only. With x 300, width 80 and a best width of 100, the
    // button starts at 300 + 80 - 100 = 280 and still ends at 380.
    close->SetSize(button.x + button.width - width, button.y + button.height - height, width,
                   height);
    close->Hide();
    // The handler copies the link and does not capture `this`, as the button may outlive the view.
    SplashLink link = m_link;
    close->Bind(wxEVT_BUTTON, [link](wxCommandEvent&) {
        withController(link, [](TWSplashWindow& c) { c.customClose(); });
    });
    window->button = close;

    // Above every window: the desktop keeps a window marked so above the
    // others, but without a window manager the main window, shown and
    // raised after the splash, would cover it.
    if (m_parent) {
        wxWeakRef<wxFrame> splash(window);
        // This handler stays bound to the parent after the splash is gone, so it holds a weak
        // reference. The raise is put off until the parent's show event is done, and the splash is
        // tested again, as it may have been hidden or destroyed in between.
        m_parent->Bind(wxEVT_SHOW, [splash](wxShowEvent& event) {
            event.Skip();
            if (splash && splash->IsShown())
                splash->CallAfter([splash]() {
                    if (splash && splash->IsShown())
                        splash->Raise();
                });
        });
    }
}

wxButton* TWSplashView::closeButton() const
{
    return m_frame ? splashFrame(m_frame.get())->button : nullptr;
}

void TWSplashView::orderFront(bool canBecomeKey)
{
    if (!m_frame)
        return;
    // Three cases: the About window is raised and its button takes the focus; a hidden splash
    // appears without being activated; a splash already up is only raised.
    if (canBecomeKey) {
        m_frame->Show();
        m_frame->Raise();
        if (wxButton* button = closeButton())
            button->SetFocus();
    } else if (!m_frame->IsShown()) {
        // The splash must not take the keyboard from the window being set up.
        m_frame->ShowWithoutActivating();
    } else {
        m_frame->Raise();
    }
}

void TWSplashView::orderOut()
{
    if (m_frame)
        m_frame->Hide();
}

// Also switches the keyboard: the frame answers Escape and Enter only while the button is shown.
void TWSplashView::setCloseButtonVisible(bool visible)
{
    if (wxButton* button = closeButton())
        button->Show(visible);
}

void TWSplashView::startTimer(double seconds)
{
    if (!m_frame)
        return;
    // Rounded to whole milliseconds and at least 1: 2.5 seconds give 2500, while 0.0004 would
    // round to 0 and becomes 1. Starting a timer that is running begins the wait anew.
    const int ms = static_cast<int>(std::lround(seconds * 1000.0));
    splashFrame(m_frame.get())->timer().StartOnce(std::max(ms, 1));
}

void TWSplashView::stopTimer()
{
    if (m_frame)
        splashFrame(m_frame.get())->timer().Stop();
}

void TWSplashView::moveTo(int x, int y)
{
    if (m_frame)
        m_frame->Move(x, y);
}

} // namespace qvwindows
