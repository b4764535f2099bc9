#pragma once
// The splash window: a borderless window with the application's splash image
// and a line "Version 2.10, Build n". At start-up it shows for a moment and
// closes by itself; later the same window shows as the About window, with a
// Close button, until the user closes it. A click closes it; dragging moves
// it (never above the top of the screen's visible area) and leaves it open.
//
// Main thread only; the timer fires on the main loop. Free of the GUI
// library: the window is reached through ISplashView, whose wx
// implementation is TWSplashView. Coordinates are the screen's, in pixels,
// with the origin at the top left and y growing downwards.

#include "WindowPlacement.h"

#include <wx/string.h>

#include <memory>

class ProjectManager;

namespace qvwindows {

class TWSplashWindow;

class ISplashView {
public:
    virtual ~ISplashView() = default;

    // The window the view reports its events to; not owned.
    virtual void setController(TWSplashWindow* controller) = 0;
    // Loads the named image of the application's resources. False when it
    // cannot be read.
    virtual bool loadImage(const wxString& name, int& width, int& height) = 0;
    // The main screen, whole and without the desktop's panels.
    virtual WindowFrame mainScreenFrame() = 0;
    virtual WindowFrame visibleScreenFrame() = 0;
    // Builds the window (hidden) over `frame`: the image, the text line and
    // the Close button at `button` (window coordinates), hidden.
    virtual void build(const WindowFrame& frame, const wxString& line, const WindowFrame& button,
                       const wxString& buttonTitle) = 0;
    // Shows the window above every other window; it takes the keyboard only
    // when `canBecomeKey`.
    virtual void orderFront(bool canBecomeKey) = 0;
    virtual void orderOut() = 0;
    virtual void setCloseButtonVisible(bool visible) = 0;
    // A one-shot timer that calls TWSplashWindow::timerFired; starting it
    // again replaces the pending one.
    virtual void startTimer(double seconds) = 0;
    virtual void stopTimer() = 0;
    virtual void moveTo(int x, int y) = 0;
};

class TWSplashWindow {
public:
    // The image at start-up.
    static constexpr const char* kImageName = "Quorvel_about.png";
    // Where the text line starts on that image.
    static constexpr int kTextX = 24;
    static constexpr int kTextY = 272;
    // The Close button's size and its distance from the right and bottom
    // edges of the image.
    static constexpr int kButtonWidth = 80;
    static constexpr int kButtonHeight = 24;
    static constexpr int kButtonMargin = 14;

    // A window for the image with the version and build texts, centred on
    // the main screen; null while another splash window is shown, or when the
    // image cannot be read. The texts "Version", "Build" and "Close" come
    // from the project core (none: empty texts).
    static std::unique_ptr<TWSplashWindow>
    initWithAppData(const wxString& imageName, const wxString& appVersion, const wxString& appBuild,
                    ProjectManager* projectManager, std::unique_ptr<ISplashView> view);
    ~TWSplashWindow();
    TWSplashWindow(const TWSplashWindow&) = delete;
    TWSplashWindow& operator=(const TWSplashWindow&) = delete;

    // Shows the window in front. Delay 0: with the Close button, until
    // closed. More than 0: without the button, closing after that many
    // seconds. Less than 0: without button and without timer.
    void showSplash(double delay);
    // Closes the window, except while it is being dragged.
    void customClose();
    // The timed close is due.
    void timerFired();
    // The window can take the keyboard exactly while its Close button shows.
    bool canBecomeKeyWindow() const { return m_buttonVisible; }
    // The window went away (closed by the window manager or by us).
    void windowWillClose();

    // The mouse, in screen coordinates.
    void mouseDown(int screenX, int screenY);
    void mouseDragged(int screenX, int screenY);
    void mouseUp();

    // "Version 2.10, Build 4500".
    wxString line() const { return m_line; }
    WindowFrame frame() const { return m_frame; }
    bool isShown() const { return m_shown; }
    bool isBeingDragged() const { return bBeenDragged; }

    // A splash window has been shown and not closed, in this process.
    static bool instanceBeingShown();

    // The version and build texts of a version "2.10.<build>": the first two
    // parts and the last one. Odd versions: see the definition.
    static void splitBundleVersion(const wxString& bundleVersion, wxString& appVersion,
                                   wxString& appBuild);
    // "%s %s, %s %s": the word "Version", the version, the word "Build", the
    // build.
    static wxString versionLine(const wxString& versionWord, const wxString& appVersion,
                                const wxString& buildWord, const wxString& appBuild);
    // The Close button of an image, in window coordinates.
    static WindowFrame closeButtonFrame(int imageWidth, int imageHeight);
    // A window of the image's size centred on the screen.
    static WindowFrame centredOnScreen(const WindowFrame& screen, int imageWidth, int imageHeight);
    // Where a drag moves the window: by the mouse's movement since it went
    // down (both in window coordinates), its top edge kept inside the
    // visible area.
    static WindowFrame draggedFrame(const WindowFrame& window, const WindowFrame& visible,
                                    int downX, int downY, int nowX, int nowY);

private:
    TWSplashWindow(std::unique_ptr<ISplashView> view, const WindowFrame& frame,
                   const wxString& line);

    std::unique_ptr<ISplashView> m_view;
    WindowFrame m_frame;
    wxString m_line;
    // Where the mouse went down, in window coordinates.
    int m_downX = 0;
    int m_downY = 0;
    bool bBeenDragged = false;
    bool m_buttonVisible = false;
    bool m_timerRunning = false;
    bool m_shown = false;
};

} // namespace qvwindows
