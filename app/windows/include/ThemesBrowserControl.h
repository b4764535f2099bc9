#pragma once
// The themes browser: a window of theme thumbnails from which the user picks
// the form's theme. One item per installed theme (its preview with a
// reflection, its display name and its type), filtered by type, applied to
// the form through the project core when it is chosen, and themes imported
// from files.
//
// Main thread only. The controller is free of the GUI library; its window is
// reached through IThemesBrowserView and made the first time it is shown.
// Applying a theme calls into the editor page (a nested event loop), so
// choices that arrive while one is being applied are dropped.

#include "ThemesBrowserLayout.h"

#include <wx/string.h>

#include <functional>
#include <memory>
#include <vector>

class ProjectManager;
struct ThemeImport;

namespace qvwindows {

// One installed theme as the browser shows it.
struct ThemesBrowserItem {
    wxString path;  // the preview image, main.png in the theme's thumbnail folder
    wxString title; // display name
    wxString type;  // "responsive" or "standard"

    // The name of the folder that holds the preview: the theme's file name
    // without its extension.
    wxString imageUID() const;
    // The theme's file name: imageUID() + ".qvt".
    wxString themeFileName() const { return imageUID() + ".qvt"; }
};

// The positions of the filter pop-up.
enum ThemesFilter {
    FilterAll = 0,
    FilterResponsive = 1,
    FilterStandard = 2,
};

// The texts of an alert on the browser window; empty buttons are left out.
// The answers are those of the application's sheets: 1 default, 0 alternate,
// -1 other.
struct ThemesAlert {
    wxString message;
    wxString informative;
    wxString defaultButton;
    wxString otherButton;
};

class IThemesBrowserView {
public:
    virtual ~IThemesBrowserView() = default;

    using EndHandler = std::function<void(int returnCode)>;
    using PanelHandler = std::function<void(bool ok, const wxString& path)>;

    // The items, the filter or the zoom changed: lay the grid out again and
    // redraw it from the controller.
    virtual void reloadData() = 0;
    // The selection changed: redraw it.
    virtual void selectionChanged() = 0;
    // Brings a shown cell into view.
    virtual void scrollToIndex(std::size_t shownIndex) = 0;
    virtual void setFilterIndex(int index) = 0;

    virtual void showWindow() = 0; // in front, over the main window
    virtual void hideWindow() = 0; // ordered out; the state stays
    virtual bool isWindowVisible() = 0;

    // The controller is going away: nothing may reach it any more.
    virtual void controlDestroyed() = 0;

    // A sheet on the browser window; never waits for the user.
    virtual void showAlert(const ThemesAlert& alert, EndHandler onEnd) = 0;
    // The open panel for a theme file (".qvt") as a sheet on the browser.
    virtual void showImportPanel(PanelHandler onEnd) = 0;
    // The editor page forgets the styles the user gave the form (deferred:
    // never inside the caller).
    virtual void resetFormStyles() = 0;
};

class ThemesBrowserControl {
public:
    // Makes the window the first time it is needed; may give null (no
    // display), and the browser then keeps its items without showing them.
    using ViewFactory = std::function<IThemesBrowserView*(ThemesBrowserControl& control)>;

    // The project core is not owned and must outlive the controller.
    // `openThemePictures` is the application's command that opens the
    // loaded theme's picture folder (the Form menu's item), which the
    // browser's button gives too.
    ThemesBrowserControl(ProjectManager& manager, ViewFactory factory,
                         std::function<void()> openThemePictures = nullptr);
    ~ThemesBrowserControl();
    ThemesBrowserControl(const ThemesBrowserControl&) = delete;
    ThemesBrowserControl& operator=(const ThemesBrowserControl&) = delete;

    // The window is going away (it calls this from its destructor).
    void viewDestroyed(IThemesBrowserView* view);
    // The window, once made; null before.
    IThemesBrowserView* view() const { return m_view; }

    // The window's title.
    wxString windowTitle() const;

    // --- the application controller's calls -----------------------------------

    // Shows the window; the first time it also fills the list.
    void showWindow();
    void hideThemesWindow();
    // Whether the list was filled (the window was shown once).
    bool isInit() const { return m_bInit; }
    // Selects the loaded theme among the shown items and scrolls to it; no
    // match leaves the selection empty.
    void selectLoaded();
    // Adds a theme from its preview, display name and type at the place its
    // title gives it. A theme already listed is replaced
    // in place rather than listed twice.
    void setTheme(const wxString& previewPath, const wxString& title, const wxString& type);
    // The items changed: the shown ones are worked out again and redrawn.
    void updateDataSource();
    // Scrolls to the first shown item of a theme file; the selection stays.
    void selectImported(const wxString& themeFileName);
    // An installed theme file joins the list: its thumbnail, display name
    // and type from the core, then scrolled into view.
    void addInstalledTheme(const wxString& themeFileName);
    // The theme of an import that was not refused: a new one joins the
    // list, one installed already is scrolled to.
    void showImported(const ThemeImport& imported);

    // --- the window's controls -------------------------------------------------

    void zoomSliderDidChange(double zoom);
    double zoom() const { return m_zoom; }
    void invokeResetFormStyles();
    // The import button: the open panel, then the core's import. A theme
    // given a free name, or found installed already, is named in an alert.
    void importTheme();
    // Opens the loaded theme's picture folder in the desktop's file manager,
    // as the application's command does.
    void openThemeResourcesFolder();
    // The filter pop-up moved to `index`.
    void themesfilterChange(int index);
    int filterIndex() const { return m_filterIndex; }
    // The no-responsive-themes alert ended: Help (-1) opens the address.
    void displayAlertEnded(int returnCode, const wxString& helpAddress);

    // --- the grid's data and its choices ------------------------------------

    // The number of shown items; rebuilds vIndexesToLoad for a type filter.
    std::size_t numberOfItemsInImageBrowser();
    // A shown item; null past the end.
    const ThemesBrowserItem* imageBrowserItemAtIndex(std::size_t shownIndex) const;
    // Every item in browser order, whatever the filter.
    const std::vector<ThemesBrowserItem>& items() const { return m_images; }
    // The selected shown index, -1 for none.
    long selectedIndex() const { return m_selected; }

    // A click chose a cell: it is selected and its theme applied, unless it
    // is the loaded one. -1 clears the selection.
    void imageBrowserSelectionDidChange(long shownIndex);
    // A double click (or Enter) on a cell: applied as chosen, then the
    // window is ordered out. One that comes while a theme is being applied
    // waits for it.
    void cellWasDoubleClickedAtIndex(long shownIndex);
    // An arrow key moves the selection without applying it: trying themes
    // one keystroke at a time would unpack each one and fill the undo list.
    void moveSelection(const ThemesGridLayout& layout, GridMove move);

private:
    // One item per thumbnail folder of a registered theme, in name order.
    void fillList();
    IThemesBrowserView* ensureView();
    void rebuildShownIndexes();
    // The position in m_images of a shown index; false past the end.
    bool itemPosition(std::size_t shownIndex, std::size_t& position) const;
    // The shown index of the first item of a theme file; false when none
    // is shown.
    bool shownIndexOf(const wxString& themeFileName, std::size_t& shownIndex) const;
    void applyItem(std::size_t shownIndex);
    wxString text(int code) const;

    ProjectManager& m_manager;
    ViewFactory m_factory;
    std::function<void()> m_openThemePictures;
    IThemesBrowserView* m_view = nullptr;

    std::vector<ThemesBrowserItem> m_images;
    wxString m_themesPath;
    bool m_bInit = false;
    std::vector<std::size_t> vIndexesToLoad;
    int ilastFilterIndex = FilterAll;
    int m_filterIndex = FilterAll;
    long m_selected = -1;
    double m_zoom = ThemesGridLayout::kDefaultZoom;
    // A theme is being applied (the page may run events meanwhile).
    bool m_applying = false;
    // A cell double-clicked meanwhile, acted on once the theme is applied;
    // -1 for none.
    long m_doubleClickWhileApplying = -1;
};

} // namespace qvwindows
