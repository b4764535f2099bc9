#pragma once
// The main window: the editor web view, the menus and the sheets and panels
// of the application controller. A thin view: every decision is the
// controller's (AppController); this class turns menu commands into
// controller calls and the controller's requests into windows.
//
// Menu validation asks the controller, which never calls the page: what
// needs the page (is the form empty, can the selection be copied) is read
// when a menu opens, after each load of the page and when the window becomes
// active, and kept.
//
// Closing the window hides it when the controller agrees; the application
// keeps running with a fresh project until it quits (terminate()).

#include "AppView.h"
#include "SettingsWindow.h"
#include "Sheet.h"
#include "ThemesBrowserWindow.h"
#include "WorkAreaWatch.h"

#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class wxButton;
class wxMenu;

namespace qvwindows {
class OptionListWindow;
} // namespace qvwindows

namespace qvdesktop {
class AlertSheet;
class MyWebView;
} // namespace qvdesktop

namespace qvwindows {
class ExportFolderPanel;
class ResultWindowsView;

class ZentraTransferWindow;
} // namespace qvwindows

namespace qvapp {

class AppController;

class MainFrame : public wxFrame, public IAppView {
public:
    // The menu commands without a stock identifier.
    enum CommandId {
        ID_Publish = wxID_HIGHEST + 1,
        ID_ManualIFrameExport,
        ID_AutomatedExport,
        ID_ZentraPublish,
        ID_OpenTheme,
        ID_ImportTheme,
        ID_Settings,
        // Recent projects and templates take ranges of identifiers.
        ID_RecentFirst = wxID_HIGHEST + 100,
        ID_RecentLast = ID_RecentFirst + 999,
        ID_TemplateFirst,
        ID_TemplateLast = ID_TemplateFirst + 999,
        // The preview: the default browser, and a range for the browsers
        // found, the browser's index from the first.
        ID_PreviewDefault,
        ID_PreviewButton,
        ID_BrowserFirst,
        ID_BrowserLast = ID_BrowserFirst + 99,
    };

    MainFrame();
    ~MainFrame() override;

    // The controller the menus and the window's events go to; not owned.
    // A frame without a controller runs no more work waiting for the page.
    void setController(AppController* controller)
    {
        m_controller = controller;
        if (!controller)
            m_pageShownWork.clear();
    }

    // --- test hooks ------------------------------------------------------------

    // What a panel asks for, for a responder that answers in the user's place.
    struct PanelRequest {
        enum Kind { Save, Open, Folder } kind = Save;
        OpenPanelKind openKind = OpenPanelKind::Project;
        wxString proposedName;
        wxString message;
        wxString startFolder;
    };
    // Answers a panel instead of showing it: true with the chosen path, or
    // false for Cancel.
    using PanelResponder = std::function<bool(const PanelRequest& request, wxString& path)>;
    void setPanelResponder(PanelResponder responder) { m_panelResponder = std::move(responder); }
    // Replaces what terminate() does (the default ends the main loop).
    void setTerminateHandler(std::function<void()> handler) { m_terminate = std::move(handler); }
    // The alert shown last, while it is up; null otherwise.
    qvdesktop::AlertSheet* currentAlert() const { return m_alert.get(); }
    bool isDocumentEdited() const { return m_edited; }
    wxString representedFile() const { return m_representedFile; }
    wxMenu* recentMenu() const { return m_recentMenu; }
    wxMenu* templatesMenu() const { return m_templatesMenu; }
    wxMenu* paymentTemplatesMenu() const { return m_paymentTemplatesMenu; }
    // The recent project id of a recent menu item; -1 for another item.
    int recentIdOf(int itemId) const;
    // The preview button's menu and the menu bar's preview menu.
    wxMenu* browsersMenu() const { return m_browsersMenu.get(); }
    wxMenu* actionsPreviewMenu() const { return m_actionsPreviewMenu; }
    wxButton* previewButton() const { return m_previewButton; }

    // --- IAppView ------------------------------------------------------------------

    wxWindow* mainWindow() override { return this; }
    qvdesktop::MyWebView* webView() override { return m_webView; }
    void bindInterface(IGui* gui, ProjectManager* manager,
                       qvdesktop::IEditorController* controller) override;
    bool isMainWindowVisible() override;
    bool isMainWindowKey() override;
    void showMainWindow() override;
    void hideMainWindow() override;
    void setTitle(const wxString& title) override;
    void setRepresentedFile(const wxString& path) override { m_representedFile = path; }
    void setDocumentEdited(bool edited) override;
    bool formIsEmpty() override;
    bool keysOnTheirWay() override;
    void refreshEditor() override;
    void applyOptionsList(const wxString& list, const wxString& itemId) override;
    void applyBackGroundImage(const wxString& imagePath, const wxString& itemId) override;
    void showAlert(const AlertRequest& alert, EndHandler onEnd) override;
    bool isPersonAnswering() override;
    void showSavePanel(const wxString& proposedName, const wxString& startFolder,
                       const wxString& message, PanelHandler onEnd) override;
    void showOpenPanel(OpenPanelKind kind, const wxString& startFolder,
                       PanelHandler onEnd) override;
    void showFolderPanel(const wxString& proposedName, PanelHandler onEnd) override;
    void clearRecentMenu() override;
    void addRecentItem(const wxString& title, int id) override;
    void addTemplateItem(bool paymentTemplate, const wxString& title, const wxString& toolTip,
                         int tag) override;
    void addBrowserItem(const wxString& title, const wxString& icon, const wxString& toolTip,
                        int tag) override;

    std::unique_ptr<qvwindows::IPreferencesView> createPreferencesView() override;
    std::unique_ptr<qvwindows::ISplashView> createSplashView() override;
    void terminate() override;
    void whenPageShown(std::function<void()> work) override;

    // --- the themes browser --------------------------------------------------------
    qvwindows::IThemesBrowserView*
    createThemesBrowserView(qvwindows::ThemesBrowserControl& control) override;
    // The browser's window once made; null before.
    qvwindows::ThemesBrowserWindow* themesBrowserWindow() const { return m_themesBrowser.get(); }

    // --- result windows and the export folder chooser -------------------------
    qvwindows::IResultWindowsView* resultWindowsView() override;
    qvwindows::IExportFolderView* exportFolderView() override;
    // The same views, for the tests.
    qvwindows::ResultWindowsView* resultWindows();
    qvwindows::ExportFolderPanel* exportFolderPanel();

    // --- alerts on the key window and the option-list sheet ---------------------
    void showKeyWindowAlert(const AlertRequest& alert, int extraWidth, EndHandler onEnd) override;
    qvwindows::IOptionListView* optionListView() override;
    // The option-list sheet's view, once it has been asked for; null before.
    qvwindows::OptionListWindow* optionListWindow() const { return m_optionListWindow.get(); }

private:
    void buildMenus();
    void updateTitle();
    // Reads what the menus need from the page, when it can be asked now.
    void readMenuState();
    void runPageShownWork();
    // Shows a panel later (never inside the caller): the responder's answer,
    // or the toolkit's dialog.
    void runPanel(const PanelRequest& request, PanelHandler onEnd);

    void onCommand(wxCommandEvent& event);
    void onUpdateUI(wxUpdateUIEvent& event);
    // Whether an update comes from this window's own menu bar or controls.
    bool isOwnUpdate(const wxUpdateUIEvent& event) const;
    void onEdit(wxCommandEvent& event);
    void onUpdateEdit(wxUpdateUIEvent& event);
    void onSelectAll(wxCommandEvent& event);
    void onMenuOpen(wxMenuEvent& event);
    void onClose(wxCloseEvent& event);
    void onActivate(wxActivateEvent& event);
    void onIdle(wxIdleEvent& event);
    // All of the window back in sight after the screen's usable part
    // changed under it: a desktop that publishes it, or its panels, only
    // once the window was sized (at login) would otherwise leave the
    // window's foot and its buttons under a panel or off the screen.
    void keepWithinWorkArea();
    void watchModalDialogs();

    AppController* m_controller = nullptr;
    std::unique_ptr<qvdesktop::WorkAreaWatch> m_workAreaWatch;
    // Counts the modal dialogs running (the toolkit's file choosers), which
    // are not all among the top-level windows.
    class ModalDialogs : public wxModalDialogHook {
    public:
        ModalDialogs() { Register(); }
        ~ModalDialogs() override { Unregister(); }
        ModalDialogs(const ModalDialogs&) = delete;
        ModalDialogs& operator=(const ModalDialogs&) = delete;
        bool any() const { return m_running > 0; }

    protected:
        int Enter(wxDialog*) override
        {
            ++m_running;
            return wxID_NONE;
        }
        void Exit(wxDialog*) override { --m_running; }

    private:
        int m_running = 0;
    };
    std::unique_ptr<ModalDialogs> m_modalDialogs;
    // Work for when the page first shows (whenPageShown), and whether it has.
    std::vector<std::function<void()>> m_pageShownWork;
    bool m_pageShown = false;
    bool m_terminating = false;
    // The files handed over are asked on from the next turn of the loop.
    bool m_handOversResuming = false;
    // The window is idle once when the last event is handled: a command that
    // could not end then (its window still going away) or files waiting for
    // it are looked at again shortly, with no event of the person's needed.
    wxTimer m_idleAgain;
    qvdesktop::MyWebView* m_webView = nullptr;
    wxMenu* m_recentMenu = nullptr;
    wxMenu* m_templatesMenu = nullptr;
    wxMenu* m_paymentTemplatesMenu = nullptr;
    std::map<int, int> m_recentIds; // menu item id -> recent project id
    int m_nextRecentId = ID_RecentFirst;
    wxString m_title;
    wxString m_representedFile;
    bool m_edited = false;
    wxWeakRef<qvdesktop::AlertSheet> m_alert;
    PanelResponder m_panelResponder;
    std::function<void()> m_terminate;
    wxWeakRef<qvwindows::ThemesBrowserWindow> m_themesBrowser;

    // The preview: a button above the page that shows the browsers menu,
    // and a menu of the same browsers in the menu bar.
    void buildPreviewControls();
    void onPreviewCommand(wxCommandEvent& event);
    void onPreviewUpdateUI(wxUpdateUIEvent& event);
    void onPreviewButton(wxCommandEvent& event);
    std::unique_ptr<wxMenu> m_browsersMenu; // no menu bar owns it
    wxMenu* m_actionsPreviewMenu = nullptr;
    wxButton* m_previewButton = nullptr;

    // The result windows, their help links and the export folder chooser.
    void addResultWindowMenus();
    std::unique_ptr<qvwindows::ResultWindowsView> m_resultWindows;
    std::unique_ptr<qvwindows::ExportFolderPanel> m_exportFolderPanel;

    std::unique_ptr<qvwindows::OptionListWindow> m_optionListWindow;

public:
    // --- the settings window ---------------------------------------------------
    qvsettings::ISettingsWindowView*
    createSettingsWindowView(qvsettings::SettingsController& control) override;
    // The settings window once made; null before.
    qvsettings::SettingsWindow* settingsWindow() const;

private:
    wxWeakRef<qvsettings::SettingsWindow> m_settingsWindow;

public:
    // --- the publish progress window --------------------------------------------
    qvwindows::IZentraTransferView* zentraTransferView() override;
    // The same view, for the tests.
    qvwindows::ZentraTransferWindow* zentraTransferWindow();

private:
    std::unique_ptr<qvwindows::ZentraTransferWindow> m_zentraTransferWindow;
};

} // namespace qvapp
