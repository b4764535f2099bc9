#include "TWSplashWindow.h"

#include "Desktop.h"
#include "ProjectManager.h"

#include <wx/tokenzr.h>

#include <vector>

namespace qvwindows {

namespace {

// A splash window is up somewhere in the process: a second one is refused
// rather than stacked over it.
bool bInstanceBeingShown = false;

wxString textOf(ProjectManager* manager, LocalizationStringsCodes code)
{
    return manager ? manager->getLocalizedString(code) : wxString();
}

} // namespace

bool TWSplashWindow::instanceBeingShown()
{
    return bInstanceBeingShown;
}

void TWSplashWindow::splitBundleVersion(const wxString& bundleVersion, wxString& appVersion,
                                        wxString& appBuild)
{
    wxString trimmed = bundleVersion;
    trimmed.Trim(true).Trim(false);
    std::vector<wxString> parts;
    wxStringTokenizer tokens(trimmed, ".", wxTOKEN_RET_EMPTY_ALL);
    while (tokens.HasMoreTokens())
        parts.push_back(tokens.GetNextToken());
    appVersion.clear();
    appBuild.clear();
    if (parts.empty())
        return;
    // The version is what a person calls it, "2.10"; the build is the last
    // part, as the rest of the application reads it. A version of one or two
    // parts carries no build number.
    appVersion = parts.size() >= 2 ? parts[0] + "." + parts[1] : parts[0];
    if (parts.size() >= 3)
        appBuild = parts.back();
}

wxString TWSplashWindow::versionLine(const wxString& versionWord, const wxString& appVersion,
                                     const wxString& buildWord, const wxString& appBuild)
{
    if (appVersion.empty() && appBuild.empty())
        return wxString();
    if (appBuild.empty())
        return versionWord + " " + appVersion;
    return wxString::Format("%s %s, %s %s", versionWord, appVersion, buildWord, appBuild);
}

WindowFrame TWSplashWindow::closeButtonFrame(int imageWidth, int imageHeight)
{
    WindowFrame button;
    button.width = kButtonWidth;
    button.height = kButtonHeight;
    button.x = imageWidth - kButtonWidth - kButtonMargin;
    button.y = imageHeight - kButtonHeight - kButtonMargin;
    return button;
}

WindowFrame TWSplashWindow::centredOnScreen(const WindowFrame& screen, int imageWidth,
                                            int imageHeight)
{
    WindowFrame image;
    image.width = imageWidth;
    image.height = imageHeight;
    return centredOn(screen, image);
}

WindowFrame TWSplashWindow::draggedFrame(const WindowFrame& window, const WindowFrame& visible,
                                         int downX, int downY, int nowX, int nowY)
{
    WindowFrame moved = window;
    moved.x = window.x + (nowX - downX);
    moved.y = window.y + (nowY - downY);
    // Upwards only as far as the top of the visible area: the window must
    // not slip under the desktop's top panel, out of reach.
    if (moved.y < visible.y)
        moved.y = visible.y;
    return moved;
}

std::unique_ptr<TWSplashWindow> TWSplashWindow::initWithAppData(const wxString& imageName,
                                                                const wxString& appVersion,
                                                                const wxString& appBuild,
                                                                ProjectManager* projectManager,
                                                                std::unique_ptr<ISplashView> view)
{
    if (bInstanceBeingShown || !view)
        return nullptr;
    int width = 0;
    int height = 0;
    if (!view->loadImage(imageName, width, height) || width <= 0 || height <= 0) {
        qvdesktop::systemLog("The splash image " + imageName + " could not be read");
        return nullptr;
    }
    const WindowFrame frame = centredOnScreen(view->mainScreenFrame(), width, height);
    const wxString line = versionLine(textOf(projectManager, LS_VERSION), appVersion,
                                      textOf(projectManager, LS_BUILD), appBuild);
    view->build(frame, line, closeButtonFrame(width, height), textOf(projectManager, LS_CLOSE));
    std::unique_ptr<TWSplashWindow> splash(new TWSplashWindow(std::move(view), frame, line));
    return splash;
}

TWSplashWindow::TWSplashWindow(std::unique_ptr<ISplashView> view, const WindowFrame& frame,
                               const wxString& line)
    : m_view(std::move(view)), m_frame(frame), m_line(line)
{
    m_view->setController(this);
}

TWSplashWindow::~TWSplashWindow()
{
    m_view->setController(nullptr);
    if (m_timerRunning)
        m_view->stopTimer();
    if (m_shown)
        windowWillClose();
}

void TWSplashWindow::showSplash(double delay)
{
    bInstanceBeingShown = true;
    m_shown = true;
    if (delay == 0) {
        // The About window: it stays until closed. A start-up timer still
        // running closes it all the same.
        m_buttonVisible = true;
        m_view->setCloseButtonVisible(true);
        m_view->orderFront(true);
        return;
    }
    m_buttonVisible = false;
    m_view->setCloseButtonVisible(false);
    m_view->orderFront(false);
    if (delay > 0) {
        m_timerRunning = true;
        m_view->startTimer(delay);
    }
}

void TWSplashWindow::customClose()
{
    if (bBeenDragged)
        return;
    if (m_timerRunning) {
        m_timerRunning = false;
        m_view->stopTimer();
    }
    m_view->orderOut();
    windowWillClose();
}

void TWSplashWindow::timerFired()
{
    m_timerRunning = false;
    customClose();
}

void TWSplashWindow::windowWillClose()
{
    m_shown = false;
    m_buttonVisible = false;
    bInstanceBeingShown = false;
}

void TWSplashWindow::mouseDown(int screenX, int screenY)
{
    m_downX = screenX - m_frame.x;
    m_downY = screenY - m_frame.y;
}

void TWSplashWindow::mouseDragged(int screenX, int screenY)
{
    bBeenDragged = true;
    // The location in the window as it is now: the window follows the mouse
    // by the movement since the mouse went down.
    const int nowX = screenX - m_frame.x;
    const int nowY = screenY - m_frame.y;
    m_frame = draggedFrame(m_frame, m_view->visibleScreenFrame(), m_downX, m_downY, nowX, nowY);
    m_view->moveTo(m_frame.x, m_frame.y);
}

void TWSplashWindow::mouseUp()
{
    // A click closes the window; the end of a drag leaves it where it is.
    customClose();
    bBeenDragged = false;
}

} // namespace qvwindows
