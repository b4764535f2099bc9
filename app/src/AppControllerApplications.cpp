// The installed applications the controller offers: the preview browsers of
// both preview menus, and the Talvio editions for the email panel.

#include "AppController.h"
#include "ProjectManager.h"

namespace qvapp {

void AppController::getAndUpdateBrowsers()
{
    // The menus are filled once; a browser installed later shows up after a
    // restart.
    if (m_browsersSearched)
        return;
    m_browsersSearched = true;
    m_pBrowsersArray = qvdesktop::findBrowsers();
    for (size_t i = m_pBrowsersArray.size(); i-- > 0;) {
        const qvdesktop::ApplicationData& browser = m_pBrowsersArray[i];
        view().addBrowserItem(browser.displayName(), browser.icon(), browser.versionNumber(),
                              static_cast<int>(i));
    }
}

void AppController::browserMenuClick(int tag)
{
    if (!m_manager || tag < 0 || static_cast<size_t>(tag) >= m_pBrowsersArray.size())
        return;
    // The core shows the preview notice first when the user has not
    // switched it off.
    m_manager->preview(m_pBrowsersArray[static_cast<size_t>(tag)].path());
}

void AppController::preview()
{
    // The editor page is not reloaded first: it holds the form being
    // edited, and the preview is read from it.
    if (m_manager)
        m_manager->preview(wxString());
}

bool AppController::canPreview()
{
    // Both menus belong to the main window and open only while it can be
    // used; while its pop-up menu holds the input the toolkit reports the
    // window as not active, so being key is not asked for.
    return m_manager && view().isMainWindowVisible();
}

std::vector<qvdesktop::ApplicationData> AppController::getTLVApps() const
{
    return qvdesktop::findTalvioApps();
}

} // namespace qvapp
