#pragma once
// The two small interfaces the application controller works through, so that
// its logic runs without a display: the view (the main window with its
// menus, sheets and panels) and the services that build the platform objects.
//
// wx base types only. The desktop implementations are MainFrame and
// DesktopServices; the controller's tests use recording doubles.

#include <wx/string.h>

#include <functional>
#include <memory>
#include <string>

class IFileSystem;
class IGui;
class ProjectManager;
class wxWindow;

namespace qvwindows {
class IThemesBrowserView;
class ThemesBrowserControl;

class IExportFolderView;
class IResultWindowsView;

class IZentraTransferView;
} // namespace qvwindows

namespace qvdesktop {
class IAppController;
class IEditorController;
class MyWebView;
} // namespace qvdesktop

namespace qvsettings {
class ISettingsWindowView;
class SettingsController;
} // namespace qvsettings

namespace qvwindows {
class IOptionListView;

class IPreferencesView;
class ISplashView;
} // namespace qvwindows

namespace qvapp {

// The answers of an alert sheet.
enum AlertAnswer {
    AlertDefault = 1,
    AlertAlternate = 0,
    AlertOther = -1,
};

// The texts of an alert sheet; an empty button text leaves the button out.
struct AlertRequest {
    wxString message;
    wxString informative;
    wxString defaultButton;
    wxString alternateButton;
    wxString otherButton;
};

// What an open panel offers.
enum class OpenPanelKind {
    Project, // ".qv"
    Theme,   // ".qvt"
    Image,   // ".png", ".jpg", ".jpeg", ".gif"
};

class IAppView {
public:
    virtual ~IAppView() = default;

    using EndHandler = std::function<void(int returnCode)>;
    // A panel's answer: true and the chosen path, or false when cancelled.
    using PanelHandler = std::function<void(bool ok, const wxString& path)>;

    virtual wxWindow* mainWindow() = 0;
    virtual qvdesktop::MyWebView* webView() = 0;
    // Gives the editor web view the project core and the controller (which
    // installs the page's "nativeApp" object) and the GUI its windows.
    virtual void bindInterface(IGui* gui, ProjectManager* manager,
                               qvdesktop::IEditorController* controller) = 0;

    // --- the main window ---------------------------------------------------
    virtual bool isMainWindowVisible() = 0;
    virtual bool isMainWindowKey() = 0;
    // Shows the main window, in front, as the key window.
    virtual void showMainWindow() = 0;
    // Orders the main window out; the application keeps running.
    virtual void hideMainWindow() = 0;
    virtual void setTitle(const wxString& title) = 0;
    virtual void setRepresentedFile(const wxString& path) = 0;
    virtual void setDocumentEdited(bool edited) = 0;

    // --- the editor page, through the web view ------------------------------
    // Whether the form is empty, as read from the page when a menu last
    // opened: never asks the page.
    virtual bool formIsEmpty() = 0;
    // Keys the web engine took for the page that the page has not yet been
    // seen to receive: never asks the page.
    virtual bool keysOnTheirWay() = 0;
    // Page calls, deferred: they never run inside the caller.
    virtual void refreshEditor() = 0;
    virtual void applyOptionsList(const wxString& list, const wxString& itemId) = 0;
    virtual void applyBackGroundImage(const wxString& imagePath, const wxString& itemId) = 0;

    // --- sheets and panels: none of them waits for the user ----------------
    // An alert sheet on the main window.
    virtual void showAlert(const AlertRequest& alert, EndHandler onEnd) = 0;
    // The save panel for a project file, the name field filled, open in
    // `startFolder` (empty: the toolkit's choice); `message` tells why a
    // name was refused (empty the first time).
    virtual void showSavePanel(const wxString& proposedName, const wxString& startFolder,
                               const wxString& message, PanelHandler onEnd) = 0;
    virtual void showOpenPanel(OpenPanelKind kind, const wxString& startFolder,
                               PanelHandler onEnd) = 0;
    // A folder chooser that may create folders.
    virtual void showFolderPanel(const wxString& proposedName, PanelHandler onEnd) = 0;

    // --- menus ---------------------------------------------------------------
    virtual void clearRecentMenu() = 0;
    virtual void addRecentItem(const wxString& title, int id) = 0;
    // Into the payment-templates or the form-templates menu.
    virtual void addTemplateItem(bool paymentTemplate, const wxString& title,
                                 const wxString& toolTip, int tag) = 0;

    // --- the themes browser -----------------------------------------------------
    // Makes the browser's window over the main window, for its controller.
    // Null: no window can be made, and the browser is not shown.
    virtual qvwindows::IThemesBrowserView*
    createThemesBrowserView(qvwindows::ThemesBrowserControl& /*control*/)
    {
        return nullptr;
    }

    // --- the preview browsers ----------------------------------------------------
    // Adds a browser below the static items of both preview menus: with its
    // icon (an icon name or an image file) to the preview button's menu,
    // without to the menu bar's; the version is the items' tool tip, `tag`
    // the browser's index.
    virtual void addBrowserItem(const wxString& title, const wxString& icon,
                                const wxString& toolTip, int tag) = 0;

    // --- windows of their own -------------------------------------------------
    // The views of the preferences window with its notices and of the splash
    // window, over the main window; null where there is no display.
    virtual std::unique_ptr<qvwindows::IPreferencesView> createPreferencesView() = 0;
    virtual std::unique_ptr<qvwindows::ISplashView> createSplashView() = 0;

    // --- the application ------------------------------------------------------
    // Ends the application (after the current event): the windows go, the
    // main loop ends, and the controller's termination clean-up follows.
    virtual void terminate() = 0;

    // Runs `work` once, when the editor page has first loaded and is on the
    // screen, after what the load itself started: work that can wait for
    // the page stays off the way to it. A view without a page runs it at once.
    virtual void whenPageShown(std::function<void()> work) { work(); }

    // --- result windows and the export folder chooser -------------------------
    // Their views, owned by this view; null where there are none (nothing is
    // shown then).
    virtual qvwindows::IResultWindowsView* resultWindowsView() { return nullptr; }
    virtual qvwindows::IExportFolderView* exportFolderView() { return nullptr; }

    // --- alerts on the key window and the option-list sheet ------------------
    // An alert sheet on whichever of the application's windows is key (the
    // main window when none is), `extraWidth` pixels wider than its layout.
    virtual void showKeyWindowAlert(const AlertRequest& alert, int extraWidth, EndHandler onEnd)
    {
        (void)extraWidth;
        showAlert(alert, std::move(onEnd));
    }
    // The view of the option-list sheet over the main window; null when
    // there is none (the sheet then does not open).
    virtual qvwindows::IOptionListView* optionListView() { return nullptr; }

    // --- the settings window ------------------------------------------------------
    // Makes the settings window over the main window, for its controller; it
    // belongs to the toolkit and tells the controller when it goes. Null: no
    // window can be made, and the settings work on unseen.
    virtual qvsettings::ISettingsWindowView*
    createSettingsWindowView(qvsettings::SettingsController& /*control*/)
    {
        return nullptr;
    }

    // --- questions the person is answering --------------------------------------
    // Whether a panel or a sheet of the application waits for the person's
    // answer now, on any of its windows: a file chooser (Open, Import Theme,
    // an email template's import, the export folder panel), an alert, the
    // option-list sheet.
    virtual bool isPersonAnswering() { return false; }

    // --- the publish progress window -------------------------------------------
    // Its view over the main window, owned by this view; null where there is
    // none (nothing is shown then, and a replace question is answered No).
    virtual qvwindows::IZentraTransferView* zentraTransferView() { return nullptr; }
};

// Builds the platform objects the controller owns, and the process-wide
// services of its termination.
class IAppServices {
public:
    virtual ~IAppServices() = default;

    virtual IFileSystem* createFileSystem(const wxString& language) = 0;
    virtual IGui* createGui(qvdesktop::IAppController& controller) = 0;
    virtual ProjectManager* createManager(IFileSystem* fileSystem, IGui* gui,
                                          const wxString& language) = 0;
    // The application's folder in the user's cache folder: the only place a
    // per-process folder is removed from.
    virtual std::string applicationCacheFolder() = 0;
    // Releases every thread waiting for the main thread.
    virtual void shutdownHandOver() = 0;
    // The process id the per-process folder is named after.
    virtual long processId() = 0;
    // Whether a process of that id is running; one that may be is.
    virtual bool processRunning(long pid) = 0;
};

} // namespace qvapp
