/*
 * Keeps the list behind the theme browser and carries out what the user does in it. The list is
 * filled on the first showing from the thumbnail folder, and a filter then maps shown indexes to
 * positions in m_images through vIndexesToLoad. The view works in shown indexes throughout: it
 * asks for items by them and reports clicks by them, and a click becomes a theme file name handed
 * to the ProjectManager. While a theme is being applied, m_applying holds further choices back.
 * View and controller may go in either order, so each tells the other when it is destroyed.
 */
#include "ThemesBrowserControl.h"

#include "Alerts.h"
#include "Desktop.h"
#include "LocalizationManager.h"
#include "ProjectManager.h"
#include "QVUtils.h"

#include <wx/datetime.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace qvwindows {

namespace {

const char* const kPreviewFile = "main.png";
const char* const kThemeExtension = ".qvt";
// The alerts' other button, Help here.
const int kHelpReturn = -1;

wxString lastComponent(const wxString& path)
{
    // With no slash in the path, AfterLast gives the whole string back.
    return path.AfterLast('/');
}

wxString joinPath(const wxString& folder, const wxString& name)
{
    // An empty folder gives the bare name, not a path starting at the root.
    if (folder.empty() || folder.EndsWith("/"))
        return folder + name;
    return folder + "/" + name;
}

// The folder entries of the thumbnail folder, by name: the directory's own
// order differs between file systems, and the browser's order must not.
std::vector<wxString> thumbnailFolders(const wxString& folder)
{
    namespace fs = std::filesystem;
    std::vector<wxString> names;
    std::error_code error;
    // The error_code overload does not throw: a folder that cannot be opened gives an empty list,
    // and a failure part way ends the loop with the names read so far.
    fs::directory_iterator it(qvdesktop::toNative(folder), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const wxString name = qvdesktop::fromNative(it->path().filename().string());
        if (!name.empty())
            names.push_back(name);
    }
    // The comparison is case-sensitive, so "Zen" comes before "arc".
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

wxString ThemesBrowserItem::imageUID() const
{
    // The preview lives at <thumbnails>/<theme file stem>/main.png.
    const wxString folder = path.BeforeLast('/');
    // For "thumbs/Ocean/main.png" the folder is "thumbs/Ocean" and the result "Ocean". setTheme
    // uses this to recognise a theme it has already listed.
    return lastComponent(folder);
}

ThemesBrowserControl::ThemesBrowserControl(ProjectManager& manager, ViewFactory factory,
                                           std::function<void()> openThemePictures)
    : m_manager(manager), m_factory(std::move(factory)),
      m_openThemePictures(std::move(openThemePictures)), m_themesPath(manager.getLocalThemesPath())
{
}

ThemesBrowserControl::~ThemesBrowserControl()
{
    // The window may outlive the controller (it belongs to the main window).
    if (m_view)
        m_view->controlDestroyed();
    m_view = nullptr;
}

void ThemesBrowserControl::viewDestroyed(IThemesBrowserView* view)
{
    // The comparison keeps a late call from an earlier window from clearing the pointer to a newer
    // one.
    if (m_view == view)
        m_view = nullptr;
}

wxString ThemesBrowserControl::text(int code) const
{
    return m_manager.getLocalizedString(static_cast<LocalizationStringsCodes>(code));
}

wxString ThemesBrowserControl::windowTitle() const
{
    return text(LS_THEME_BROWSER);
}

IThemesBrowserView* ThemesBrowserControl::ensureView()
{
    // The view is made on first need and again after viewDestroyed has cleared the pointer. With
    // no factory the result is null, which is why the callers test it.
    if (!m_view && m_factory)
        m_view = m_factory(*this);
    return m_view;
}

// ---------------------------------------------------------------------------
// Showing and filling

void ThemesBrowserControl::showWindow()
{
    // The view must exist before fillList runs, or the reload and the selection made there would
    // reach nobody.
    IThemesBrowserView* view = ensureView();
    if (!m_bInit)
        fillList();
    if (view)
        view->showWindow();
}

void ThemesBrowserControl::fillList()
{
    qvdesktop::systemLog("Initial date: " + wxDateTime::Now().FormatISOCombined(' '));
    // Positions in vIndexesToLoad refer to the old list from here until updateDataSource rebuilds
    // them.
    m_images.clear();
    const wxString thumbs = m_manager.getThumbThemesPath();
    for (const wxString& entry : thumbnailFolders(thumbs)) {
        // The thumbnail folder's name is the theme file's stem: the folder "Ocean" stands for
        // "Ocean.qvt". A stray file in the thumbnail folder is tried in the same way and drops out
        // below for want of a title.
        const wxString name = entry + kThemeExtension;
        const wxString title = m_manager.getThemeDisplayName(name);
        // Folders of anything but a registered theme are passed over.
        if (title.empty())
            continue;
        setTheme(joinPath(joinPath(thumbs, entry), kPreviewFile), title,
                 m_manager.getThemeType(name));
    }
    // The selection is sought after the reload, so that the view scrolls within a grid that
    // already has its new size.
    updateDataSource();
    selectLoaded();
    qvdesktop::systemLog(wxString::Format("Finish date: %s. Number of themes:%i",
                                          wxDateTime::Now().FormatISOCombined(' '),
                                          static_cast<int>(m_images.size())));
    ilastFilterIndex = FilterAll;
    m_bInit = true;
}

void ThemesBrowserControl::hideThemesWindow()
{
    if (m_view)
        m_view->hideWindow();
}

// ---------------------------------------------------------------------------
// The list

void ThemesBrowserControl::setTheme(const wxString& previewPath, const wxString& title,
                                    const wxString& type)
{
    ThemesBrowserItem item;
    item.path = previewPath;
    item.title = title;
    item.type = type;

    // A theme listed already keeps its place.
    const wxString uid = item.imageUID();
    // Themes are matched by thumbnail folder, not by title, so importing a theme again refreshes
    // its title and type without making a second cell.
    for (ThemesBrowserItem& existing : m_images) {
        if (existing.imageUID() == uid) {
            existing = item;
            return;
        }
    }

    // Each of these goes in front of those before it, so the last to arrive leads. Titles arriving
    // as Blank, Default, Ocean are listed as Default, Blank, Ocean.
    if (title == "Blank" || title == "Default" || title == "Default - Responsive") {
        m_images.insert(m_images.begin(), item);
    } else if (title == "Transparent") {
        // Transparent takes the third place: added to Default, Blank, Ocean it lands between Blank
        // and Ocean. With fewer than two items begin() + 2 would lie past the end, so it is
        // appended.
        if (m_images.size() < 2)
            m_images.push_back(item);
        else
            m_images.insert(m_images.begin() + 2, item);
    } else {
        m_images.push_back(item);
    }
}

void ThemesBrowserControl::rebuildShownIndexes()
{
    vIndexesToLoad.clear();
    // An empty string stands for no filtering, and a filter index other than the two named here
    // also leads to it.
    const wxString wanted = m_filterIndex == FilterResponsive ? wxString("responsive")
                            : m_filterIndex == FilterStandard ? wxString("standard")
                                                              : wxString();
    // With the types responsive, standard, responsive and the responsive filter, the result is {0,
    // 2}: shown index 1 is then position 2 in m_images.
    for (std::size_t i = 0; i < m_images.size(); ++i) {
        if (wanted.empty() || m_images[i].type == wanted)
            vIndexesToLoad.push_back(i);
    }
}

std::size_t ThemesBrowserControl::numberOfItemsInImageBrowser()
{
    // Asking for the count also refreshes the mapping, so the item lookups that follow use the
    // same set of shown themes as the count.
    rebuildShownIndexes();
    return vIndexesToLoad.size();
}

bool ThemesBrowserControl::itemPosition(std::size_t shownIndex, std::size_t& position) const
{
    if (shownIndex >= vIndexesToLoad.size())
        return false;
    position = vIndexesToLoad[shownIndex];
    // The second check covers a mapping built before m_images changed.
    return position < m_images.size();
}

const ThemesBrowserItem* ThemesBrowserControl::imageBrowserItemAtIndex(std::size_t shownIndex) const
{
    std::size_t position = 0;
    // The pointer goes into m_images and holds only until that list is next changed, so callers
    // take what they need from it at once.
    return itemPosition(shownIndex, position) ? &m_images[position] : nullptr;
}

bool ThemesBrowserControl::shownIndexOf(const wxString& themeFileName,
                                        std::size_t& shownIndex) const
{
    // The mapping must be current, as its positions are used on m_images directly. A theme hidden
    // by the filter is not found, even though it is listed.
    for (std::size_t i = 0; i < vIndexesToLoad.size(); ++i) {
        if (m_images[vIndexesToLoad[i]].themeFileName() == themeFileName) {
            shownIndex = i;
            return true;
        }
    }
    return false;
}

void ThemesBrowserControl::updateDataSource()
{
    rebuildShownIndexes();
    // A narrower filter can leave the selection past the end. With 3 themes shown, a selection of
    // 3 or more becomes -1, which means none.
    if (m_selected >= static_cast<long>(vIndexesToLoad.size()))
        m_selected = -1;
    if (m_view)
        m_view->reloadData();
}

void ThemesBrowserControl::selectLoaded()
{
    rebuildShownIndexes();
    // When the theme in use is filtered out or has no thumbnail folder, nothing is selected.
    m_selected = -1;
    std::size_t shown = 0;
    if (shownIndexOf(m_manager.GetThemeName(), shown))
        m_selected = static_cast<long>(shown);
    if (!m_view)
        return;
    m_view->selectionChanged();
    if (m_selected >= 0)
        m_view->scrollToIndex(static_cast<std::size_t>(m_selected));
}

void ThemesBrowserControl::selectImported(const wxString& themeFileName)
{
    std::size_t shown = 0;
    // This scrolls to the theme without selecting it, because importing a theme does not apply it.
    if (m_view && shownIndexOf(themeFileName, shown))
        m_view->scrollToIndex(shown);
}

void ThemesBrowserControl::showImported(const ThemeImport& imported)
{
    // A theme that was there before already has its cell, so it is only brought into view.
    if (imported.outcome == ThemeImport::AlreadyInstalled)
        selectImported(imported.themeName);
    else if (imported.installed())
        addInstalledTheme(imported.themeName);
}

void ThemesBrowserControl::addInstalledTheme(const wxString& themeFileName)
{
    // The file imported may name its extension in capitals; the theme is
    // known by the name it was installed under.
    const wxString installed = installedThemeFileName(themeFileName);
    // The installed name must end in the extension, since a fixed number of characters is cut:
    // "Ocean.qvt" has 9, less 4 leaves "Ocean".
    const wxString stem = installed.Left(installed.length() - wxStrlen(kThemeExtension));
    const wxString preview = joinPath(joinPath(m_manager.getThumbThemesPath(), stem), kPreviewFile);
    setTheme(preview, m_manager.getThemeDisplayName(installed), m_manager.getThemeType(installed));
    // This comes before selectImported because the new item has no shown index until the mapping
    // is rebuilt. The reload also makes the view drop its cached pictures, so a replaced theme
    // shows its new preview.
    updateDataSource();
    selectImported(installed);
}

// ---------------------------------------------------------------------------
// Choosing

void ThemesBrowserControl::applyItem(std::size_t shownIndex)
{
    const ThemesBrowserItem* item = imageBrowserItemAtIndex(shownIndex);
    if (!item || m_applying)
        return;
    // The name is copied because it is needed after the theme is applied, when the item pointer
    // may no longer hold.
    const wxString fileName = item->themeFileName();
    // Choosing the theme in use again changes nothing and records nothing.
    if (fileName == m_manager.GetThemeName())
        return;
    m_applying = true;
    // Events can arrive during this call, so the flag is set around it: a selection change is then
    // ignored and a double click is stored.
    m_manager.openThemeOK(joinPath(m_themesPath, fileName), true);
    m_applying = false;
    // A theme that could not be applied (the core said why) must not look
    // chosen: the selection goes back to the theme in use.
    if (m_manager.GetThemeName() != fileName)
        selectLoaded();
    // The second click of a double click arrives while the page applies
    // the first click's theme: it is acted on now.
    const long doubleClicked = m_doubleClickWhileApplying;
    // Cleared before the stored click is acted on, because that call can come back into this
    // method and would otherwise find the same click again.
    m_doubleClickWhileApplying = -1;
    if (doubleClicked >= 0)
        cellWasDoubleClickedAtIndex(doubleClicked);
}

void ThemesBrowserControl::imageBrowserSelectionDidChange(long shownIndex)
{
    if (m_applying)
        return;
    // A click between the cells arrives as -1 and clears the highlight; the theme in use stays as
    // it is.
    if (shownIndex < 0 || static_cast<std::size_t>(shownIndex) >= vIndexesToLoad.size()) {
        m_selected = -1;
        if (m_view)
            m_view->selectionChanged();
        return;
    }
    m_selected = shownIndex;
    if (m_view)
        m_view->selectionChanged();
    applyItem(static_cast<std::size_t>(shownIndex));
}

void ThemesBrowserControl::cellWasDoubleClickedAtIndex(long shownIndex)
{
    if (shownIndex < 0 || static_cast<std::size_t>(shownIndex) >= vIndexesToLoad.size())
        return;
    if (m_applying) {
        m_doubleClickWhileApplying = shownIndex;
        return;
    }
    // The first click of the pair has usually applied the theme by now. applyItem then sees that
    // it is in use and returns, and what remains is to close the window.
    imageBrowserSelectionDidChange(shownIndex);
    hideThemesWindow();
}

void ThemesBrowserControl::moveSelection(const ThemesGridLayout& layout, GridMove move)
{
    const long next = layout.moved(m_selected, move);
    if (next == m_selected || next < 0 || static_cast<std::size_t>(next) >= vIndexesToLoad.size())
        return;
    // Moving by key only moves the highlight. The theme is applied when Return is pressed, so that
    // stepping across the grid does not restyle the form at each cell.
    m_selected = next;
    if (!m_view)
        return;
    m_view->selectionChanged();
    m_view->scrollToIndex(static_cast<std::size_t>(next));
}

// ---------------------------------------------------------------------------
// Controls

void ThemesBrowserControl::zoomSliderDidChange(double zoom)
{
    // The stored zoom is kept within the layout's limits, so the canvas and the slider can use it
    // as it is.
    m_zoom = ThemesGridLayout::clampZoom(zoom);
    if (m_view)
        m_view->reloadData();
}

void ThemesBrowserControl::invokeResetFormStyles()
{
    if (m_view)
        m_view->resetFormStyles();
}

void ThemesBrowserControl::themesfilterChange(int index)
{
    // The filter is refused before any state changes, so the grid keeps its list and its
    // selection.
    if (index == FilterResponsive && !m_manager.themesFoundForType("responsive")) {
        wxString message;
        wxString address;
        if (Alerts::splitHelpAddress(text(LS_NO_RESPONSIVE_THEMES), message, address) && m_view) {
            ThemesAlert alert;
            alert.message = message;
            alert.defaultButton = text(LS_OK);
            alert.otherButton = text(LS_HELP);
            m_view->showAlert(alert,
                              [this, address](int code) { displayAlertEnded(code, address); });
        }
        // The pop-up goes back; nothing else changes.
        if (m_view)
            m_view->setFilterIndex(ilastFilterIndex);
        return;
    }
    m_filterIndex = index;
    updateDataSource();
    // The same theme has another shown index under another filter, so the selection is sought
    // again by name.
    selectLoaded();
    // Remembers the last filter accepted, which is what the pop-up returns to when a choice is
    // refused.
    ilastFilterIndex = index;
}

void ThemesBrowserControl::displayAlertEnded(int returnCode, const wxString& helpAddress)
{
    if (returnCode == kHelpReturn)
        qvdesktop::openAddress(helpAddress);
}

void ThemesBrowserControl::importTheme()
{
    if (!m_view)
        return;
    // The handler runs later and uses this object, so the view must not call it once the
    // controller is gone.
    m_view->showImportPanel([this](bool ok, const wxString& path) {
        if (!ok || path.empty())
            return;
        // The core installs a theme whole or not at all.
        const ThemeImport imported = m_manager.importTheme(path);
        if (!imported.installed()) {
            wxString message;
            wxString address;
            const wxString corrupted = text(LS_THEME_CORRUPTED);
            ThemesAlert alert;
            alert.defaultButton = text(LS_OK);
            // Help is offered only when the text carries an address to open. Otherwise the whole
            // text is shown with a single button.
            if (Alerts::splitHelpAddress(corrupted, message, address)) {
                alert.message = message;
                alert.otherButton = text(LS_HELP);
            } else {
                alert.message = corrupted;
            }
            if (m_view)
                m_view->showAlert(alert,
                                  [this, address](int code) { displayAlertEnded(code, address); });
            return;
        }
        // The grid is brought up to date before any notice, so the theme is already in its place
        // behind the alert.
        showImported(imported);
        // A theme under its own name shows in its cell; any other outcome
        // is told.
        if (imported.outcome != ThemeImport::Installed && m_view) {
            ThemesAlert alert;
            alert.message = m_manager.themeImportNotice(imported);
            alert.defaultButton = text(LS_OK);
            m_view->showAlert(alert, IThemesBrowserView::EndHandler());
        }
    });
}

void ThemesBrowserControl::openThemeResourcesFolder()
{
    if (m_openThemePictures)
        m_openThemePictures();
}

} // namespace qvwindows
