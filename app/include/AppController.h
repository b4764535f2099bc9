#pragma once
// The application controller: it builds the project core and its platform
// objects, wires the main window, answers the document commands and the
// requests of the platform bridge and the editor page, protects quitting and
// closing against unsaved changes, and cleans up at termination.
//
// The logic is free of the GUI library: windows, sheets, panels and menus are
// reached through IAppView, the platform objects are built by IAppServices.
// Everything runs on the main thread. Sheets and panels never wait for the
// user: their answers arrive later through end handlers.
//
// Sources: AppController.cpp (lifecycle, launch files, quit and close),
// AppControllerDocuments.cpp (document commands, panels, menus, title),
// AppControllerChangedFile.cpp (the question before a save writes over a
// project file someone else changed),
// AppControllerRequests.cpp (alerts, notices and the requests of the bridge,
// handed to the windows' controllers), AppControllerAlerts.cpp (the alerts'
// and the option-list sheet's controllers), AppControllerSettings.cpp (the
// settings window and the hosting account results),
// AppControllerPreferences.cpp (the preferences, their notices and the About
// window), AppControllerApplications.cpp (the preview browsers and the
// Talvio editions).

#include "Alerts.h"
#include "AppShell.h"
#include "AppView.h"
#include "ExportFolderChooser.h"
#include "InstalledApplications.h"
#include "OptionListController.h"
#include "ProjectTypes.h"

#include <wx/string.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class IFileSystem;
class IGui;
class ISettingsUI;
class ProjectManager;

namespace qvsettings {
class EditorPageForm;
class SettingsController;
} // namespace qvsettings

namespace qvwindows {
class ThemesBrowserControl;

class ResultWindows;

class PreferencesControl;

class ZentraTransferController;
} // namespace qvwindows

namespace qvapp {

// The commands of the menus, as menu validation tells them apart.
enum class AppCommand {
    NewDoc,
    OpenDoc,
    OpenRecent,
    RecentMenu,
    OpenTemplate,
    TemplatesMenu,
    SaveDoc,
    SaveAs,
    RevertToSave,
    Publish,
    ManualIFrameExport,
    AutomatedExport,
    ZentraPublish,
    OpenTheme,
    ImportTheme,
    ShowSettings,
    CloseWindow,
};

class AppController : public qvdesktop::IAppController, public qvdesktop::IEditorController {
public:
    // Neither is owned. The view may go first: detachView().
    AppController(IAppServices& services, IAppView& view);
    ~AppController() override;
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // --- lifecycle -----------------------------------------------------------

    // Creates FileSystem ("en"), GUI over this controller and ProjectManager,
    // in this order, and removes the per-process folders of runs that are
    // no longer running.
    void init();
    // Wires the interface and starts the first project: the web view and
    // GUI bound, the settings interface handed to the core, the recent
    // menu, option lists, time zones, lightbox themes, templates, then
    // ProjectManager::newProject.
    void awakeFromNib();
    // Shows the main window, reads the installed themes; launched from then on.
    void applicationDidFinishLaunching();
    bool isLoaded() const { return m_isLoaded; }

    // Files handed over (the command line), each in turn, the next once the
    // question the one before asked (if any) has been answered: a ".qvt" (in
    // any case) is imported as a theme, a ".qve" is offered to the email
    // templates, anything else is opened as a project: at once after launch
    // (asking about unsaved changes), else once the editor page has loaded.
    // One project is open at a time: of several, the first opens and the
    // person is told which others did not. An email template named with a
    // project is for that project: it comes once the project's opening is
    // over, and goes into no form when the project did not open.
    void openFiles(const std::vector<wxString>& paths);

    // Another start of the application handed these files over while this
    // one runs (none: it was started again without files). The main window
    // comes forward, then the files take the road of openFiles; while the
    // save-changes question, the save panel its answer opened, or any other
    // panel or sheet the person is answering (handOversMustWait) is up,
    // they wait for it, in the order they came; and while a publish (with
    // the notice at its end) is up, they wait until it is over.
    void filesHandedOver(const std::vector<wxString>& paths);

    // Files handed over wait and nothing makes them wait any more (the panel
    // or sheet the person was answering has gone): the view, when idle, asks
    // them on with resumeHandOvers, from the next turn of the event loop
    // (opening calls the page).
    bool handOversCanGoOn() const;
    bool handOversWaiting() const { return !m_waitingHandOvers.empty(); }
    void resumeHandOvers() { openWaitingHandOvers(); }

    // A command the person started (an export with the save it asks first, a
    // publish, a Save As, a revert, the opening of a file handed over) is
    // under way from its request to its end, whatever windows come and go in
    // between: files handed over wait for it. Each step of it runs inside a
    // CommandScope, from the request and from the answers of the windows it
    // asks; the command is over once the main window is idle outside any
    // page call with no step running and nothing it asked still up
    // (mainWindowIdle).
    class CommandScope {
    public:
        explicit CommandScope(AppController& controller);
        ~CommandScope();
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;

    private:
        AppController& m_controller;
    };
    bool isCommandUnderWay() const { return m_commandUnderWay || m_commandSteps > 0; }
    // The main window is idle, not inside a page call's loop: a command with
    // no step running and nothing up has ended, and what waited for its end
    // is told.
    void mainWindowIdle();

    // The application is asked to show itself again: the main window comes
    // back, with the project it had.
    void reopen();

    // Quit. Without unsaved changes the application terminates at once;
    // otherwise the save-changes sheet decides and termination is pending
    // until exactly one reply. A quit asked for while one is pending is
    // ignored.
    void requestQuit();
    bool isTerminationPending() const { return m_terminationPending; }
    // Replies to a pending termination: true terminates, false cancels.
    void replyToTermination(bool terminate);

    // The main window is asked to close. True: it may be hidden now (a fresh
    // project was started); false: it stays (the save-changes sheet asks).
    bool windowShouldClose();
    // The main window became the key window.
    void windowDidBecomeKey();
    void setFocusFromSettings(bool focus) { m_focusFromSettings = focus; }

    // Clean-up once the main loop has ended: removes the per-process folder
    // (only when it is the folder named after the process id inside the
    // application's cache folder), releases the threads waiting for the
    // main thread, then deletes ProjectManager, GUI and FileSystem. Runs once.
    void applicationWillTerminate();

    // The view is going away: from now on nothing is shown.
    void detachView();

    ProjectManager* manager() const { return m_manager.get(); }
    IGui* gui() const { return m_gui.get(); }
    IFileSystem* fileSystem() const { return m_fileSystem.get(); }

    // --- document commands (menu actions) ---------------------------------

    void alertNewDoc();
    void alertOpenDoc();
    void alertOpenRecent(int id);
    void recentMenu();
    void alertOpenTemplate(int tag);
    void alertSaveDoc();
    void alertSaveAs();
    void revertToSave();
    void publish();
    void manualIFrameExport();
    void automatedExport();
    void zentrapublish();
    void alertOpenTheme();
    void importTheme();
    void showSettingsPanel();
    // Whether a menu command is enabled now. Asks the page nothing and moves
    // no focus.
    bool validateMenuItem(AppCommand command);
    // The window's edited mark follows whether the project has unsaved
    // changes, the state the quit question asks. That state is derived
    // (edits in the page, the settings, undoing past a save), so the window
    // asks for it again whenever it is idle. Asks the page nothing.
    void updateEditedMark();

    // The save panel's check of a chosen file name. Empty when the name is
    // accepted, else the text that tells why not.
    wxString checkFileName(const wxString& name);
    // The number of UTF-16 units of a text.
    static size_t utf16Length(const wxString& text);
    // The longest project file name the save panel accepts.
    static constexpr size_t kMaxFileNameLength = qvwindows::kMaxFileNameLength;

    // Where the template of a menu tag lives; empty for an unknown tag.
    wxString templatePath(int tag) const;

    // --- IAppController --------------------------------------------------------

    void openDoc() override;
    void saveDoc(int afterSave, const wxString& proposedName) override;
    void openTheme() override;
    void openThemeNotFound(const wxString& themeName) override;
    void showDirExport(int afterSave) override;
    void setExporType(int exportType) override;
    wxString getFolderNameExported() override;
    void showColorboxExportWin(const wxString& headCode, const wxString& bodyCode,
                               const wxString& folder) override;
    void showAutomatedExportSuccessWin(const wxString& headCode, const wxString& bodyCode,
                                       const wxString& folder) override;
    void showZentraPublishWin(const wxString& embedCode, const wxString& address) override;
    void showManualIFrameExportWin(const wxString& code, const wxString& folder) override;
    void showSaveBeforeManualExport(bool saved) override;
    void showSaveBeforeManualIFrameExport(bool saved) override;
    void showSaveBeforeAutomatedExport(bool saved) override;
    void showSaveBeforeZentraPublish(bool saved) override;
    void displayAlert(const wxString& text) override;
    void displaysNotExistsProject() override;
    void showProjectChanged(const wxString& path, const wxString& fileName, int afterSave,
                            bool gone) override;
    void showNewsLetterLogginAlert(const wxString& title, const wxString& message,
                                   bool onFields) override;
    void displayResponsiveAlert() override;
    qvdesktop::IPreferencesControl* preferencesControl() override;
    void exit() override;
    void sendToDock() override;
    void projectToRecentsMenu(const wxString& path, int id) override;
    void cleanRecentsMenu() override;
    void setWinTitle(const wxString& title, const wxString& filePath) override;
    void showRevertUndoBeforeSave() override;
    void thereisChanges(bool changed) override;
    wxString pathFromDrag() override { return m_pathFromDrag; }
    int getIdProject() override { return m_idProject; }
    void templateToTemplatesMenu(const wxString& path, const wxString& toolTip,
                                 bool isPaymentTemplate) override;
    void openLastTemplate() override;
    void updateThemeBrowserSelectedTheme() override;
    void clearTLVTemplates(bool isNotification) override;
    void tlvTemplateToSettings(const wxString& path, const wxString& key, const wxString& name,
                               bool isNotification) override;
    void setEmailTemplate(const wxString& key, const wxString& html, bool isFromTLV,
                          bool isNotification) override;
    void openImportFromTLV(bool isNotification) override;
    void applyAccountResult(int code, const wxString& sitesList) override;
    void startTransfer() override;
    void setMessageProgress(const wxString& text) override;
    void setNotification(const wxString& text) override;
    void finishedProgress(bool success) override;
    void confirmReplaceForm() override;
    void showMaximunFormsForSlugReached() override;

    // --- IEditorController -------------------------------------------------------

    wxWindow* getMainWindow() override;
    qvdesktop::MyWebView* getWebView() override;
    void getPredefinedList(const wxString& elementId) override;
    void getBackGroundImage(const wxString& elementId) override;
    void showPaymentsAlert() override;
    void updateNameInNewsTmp(const wxString& oldName, const wxString& newName) override;
    void openDocFromDrag(const wxString& path) override;

    // The list chosen in the option-list sheet goes to the page.
    void applyList(const wxString& list, const wxString& itemId);

    // --- the themes browser ------------------------------------------------------

    // Made while the interface is wired; null before and after the run.
    qvwindows::ThemesBrowserControl* themesBrowser() const { return m_themesBrowser.get(); }

    // --- installed applications (AppControllerApplications.cpp) -----------

    // Finds the preview browsers, once, and adds them to both preview
    // menus from the last found to the first, each tagged with its index.
    void getAndUpdateBrowsers();
    // Previews in the browser whose index is `tag`; another tag does nothing.
    void browserMenuClick(int tag);
    // Previews in the default browser.
    void preview();
    // The preview commands are enabled while the main window is shown.
    bool canPreview();
    // The installed Talvio editions, looked for again at each call.
    std::vector<qvdesktop::ApplicationData> getTLVApps() const;
    const std::vector<qvdesktop::ApplicationData>& browsers() const { return m_pBrowsersArray; }

    // --- result windows, their help links, the export folder chooser --------
    // (their controllers decide; null before the interface is wired)

    void openResourcesFolder();
    void openThemeResourcesFolder();
    void openHelp();
    qvwindows::ResultWindows* resultWindows() const { return m_resultWindows.get(); }
    qvwindows::ExportFolderChooser* exportFolderChooser() const
    {
        return m_exportFolderChooser.get();
    }

    // --- preferences, their notices, the splash and About -------------------

    // The Preferences menu item.
    void showPreferences();
    // The About menu item: the splash window with its Close button.
    void showAbout();
    // The errors-and-warnings notice's Settings button: the settings window
    // for the problem flags, to resume the action (AfterSave) afterwards.
    void showSettingsPanelFromAlert(int flags, int afterSave);
    qvwindows::PreferencesControl* preferences() const { return m_preferences.get(); }

    // --- the settings window (AppControllerSettings.cpp) ----------------------

    // Made while the interface is wired; null before and after the run.
    qvsettings::SettingsController* settingsController() const
    {
        return m_settingsController.get();
    }
    // The settings window's answers: false while it has not loaded.
    bool isPaymentActive();
    bool isEmailActive();

private:
    std::vector<qvdesktop::ApplicationData> m_pBrowsersArray;
    bool m_browsersSearched = false;

    class SettingsApp;
    class AccountRoute;

    IAppView& view();
    wxString text(int code);
    void removeFoldersOfEndedRuns();
    // New, open, recent, template and dropped files: at once without
    // unsaved changes, else after the save-changes sheet ("Save..." saves
    // with `afterSave`, after which the core carries the command out).
    void openingCommand(AfterSave afterSave, std::function<void()> command);
    void showSaveChangesSheet(IAppView::EndHandler onEnd);
    // The files handed over that waited, one hand-over at a time, until one
    // asks a question of its own again.
    void openWaitingHandOvers();
    // A question, its save panel, a publish, or any panel or sheet the person
    // is answering is up: files handed over wait, so that what the person
    // answers is for the project it was asked for.
    bool handOversMustWait() const;
    // Files handed over, as openFiles takes them; `cameWith` is the project
    // handed over with them, which opened or did not before they came.
    void takeFiles(const std::vector<wxString>& paths, const wxString& cameWith);
    // One file handed over, as takeFiles takes it.
    void openFile(const wxString& path, const wxString& cameWith);
    // The theme import shared by launch files and the Import Theme command;
    // the user is told which theme it installed, or why it installed none.
    void importThemeFile(const wxString& path);
    // An email template package handed over: the user picks the email it
    // is for, then it is imported into the project open now, named in the
    // question, as the settings window's import does. One that came with a
    // project that is not open (`cameWith`) goes into no form: it is only
    // added to the templates, and the question says so.
    void importEmailTemplateFile(const wxString& path, const wxString& cameWith);
    void onSavePanel(int afterSave, bool ok, const wxString& path);
    // What the settings window shows, and what was typed in the editor page
    // since its last step, go to the form before a command asks whether the
    // form has changes (AppControllerSettings.cpp). False when the command
    // must give way: another command is taking them (their page call runs
    // the event loop), or the application is ending.
    bool takePendingEdits();
    // What the settings window shows and no hand-back keeps (a key typed
    // and never tried) is told before a command saves, ends, replaces or
    // exports the project (AppControllerSettings.cpp). True: go on now.
    // False: the person is asked; `again` runs once they chose to go on
    // without it, and files handed over meanwhile go on either way.
    bool unkeptValuesTold(std::function<void()> again);
    // Whether the settings window shows such values now: the project is
    // marked as changed while it does, for saving would leave them out.
    bool unkeptValuesShown();
    // An export or publish command: `request` of the core once the settings
    // window's values are in; `again` is the command, asked again after the
    // question about what they leave out.
    void exportCommand(void (AppController::*again)(), void (ProjectManager::*request)());
    // What the save panel proposes: the project's own name, else the form's
    // name when it can be a file's, and the folder it opens in.
    wxString proposedSaveName(const wxString& projectFileName);
    wxString saveStartFolder() const;
    void saveBeforeNotice(bool saved, AfterSave afterSave, int informative);
    void hideThemesWindow();

    IAppServices& m_services;
    IAppView* m_view;
    std::unique_ptr<IFileSystem> m_fileSystem;
    std::unique_ptr<IGui> m_gui;
    std::unique_ptr<ProjectManager> m_manager;
    // The settings window's controller and what it holds of the
    // application: from the wiring of the interface until termination.
    std::unique_ptr<SettingsApp> m_settingsApp;
    std::unique_ptr<qvsettings::EditorPageForm> m_editorForm;
    std::unique_ptr<qvsettings::SettingsController> m_settingsController;
    std::unique_ptr<ISettingsUI> m_settingsUI;
    std::unique_ptr<qvwindows::PreferencesControl> m_preferences;

    bool m_isLoaded = false;
    bool m_terminationPending = false;
    bool m_terminated = false;
    bool m_focusFromSettings = false;
    // A save panel is up; a pending quit waits for it.
    bool m_savePanelUp = false;
    // The question about a project file someone else changed is up; a
    // pending quit waits for it too.
    bool m_changedFileUp = false;
    // A save asked something (the save panel, the question above) instead
    // of ending: what was to follow it waits for the answer.
    bool saveIsAsking() const { return m_savePanelUp || m_changedFileUp; }
    bool m_saveChangesUp = false;
    // Pending edits are being taken (their page call runs the event loop).
    bool m_takingEdits = false;
    // The user chose to quit: nothing handed over opens any more.
    bool m_quitChosen = false;
    // Files handed over that wait, each hand-over with the project handed
    // over with its files.
    struct HandOver {
        std::vector<wxString> paths;
        wxString cameWith;
    };
    std::vector<HandOver> m_waitingHandOvers;
    // The project named at launch, which the core opens once the editor
    // page has loaded: the files named with it wait until it has.
    wxString m_launchProject;
    // Steps of a command running now, and whether a command is under way
    // (CommandScope, mainWindowIdle).
    int m_commandSteps = 0;
    bool m_commandUnderWay = false;
    // The project of a hand-over being opened, and what becomes of it: told
    // once its opening has ended, with the projects handed over beside it
    // that one project open at a time leaves out.
    struct HandOverOpening {
        wxString path;
        std::vector<wxString> leftOut;
        // The person went back (Cancel, Go Back) instead of ending the
        // project that is open.
        bool wentBack = false;
    };
    std::unique_ptr<HandOverOpening> m_handOverOpening;
    // Something the command asked is still up: a question, a panel, the
    // publish window.
    bool commandWindowsUp() const;
    // The person went back from what ends the open project.
    void wentBack();
    // What became of the project handed over, told once its opening is over.
    void tellHandOverOpened();

    wxString m_pathFromDrag;
    // The folder of the last project saved through the save panel this run.
    wxString m_lastSaveFolder;
    int m_idProject = 0;
    int m_lastTemplateIndex = -1;
    std::vector<wxString> m_templatesPaths;

    std::unique_ptr<qvwindows::ThemesBrowserControl> m_themesBrowser;

    // The result windows and the export folder chooser: from the wiring of
    // the interface until termination.
    std::unique_ptr<qvwindows::ResultWindows> m_resultWindows;
    std::unique_ptr<qvwindows::ExportFolderChooser> m_exportFolderChooser;

    // --- alerts and the option-list sheet (AppControllerAlerts.cpp) ---------
    class AlertsView;
    qvwindows::Alerts& alerts();
    // At interface load, once the core has read the lists.
    void setUpOptionLists();
    // At termination, before the core goes: answers still to come act on
    // nothing.
    void releaseRequestWindows();
    std::unique_ptr<AlertsView> m_alertsView;
    std::unique_ptr<qvwindows::Alerts> m_alerts;
    std::shared_ptr<qvwindows::OptionListController> m_optionLists;

    // --- the settings window (AppControllerSettings.cpp) ----------------------
    void setUpSettingsWindow();
    // At termination, before the core goes.
    void releaseSettingsWindow();
    // A request the user starts never resumes one that waited for the
    // settings window.
    void forgetWaitingExport();

    // --- the publish progress window (AppControllerRequests.cpp) -------------
public:
    // Made when a transfer first reports; its view is the main window's.
    qvwindows::ZentraTransferController& zentraTransferController();

private:
    std::unique_ptr<qvwindows::ZentraTransferController> m_transfer;
};

} // namespace qvapp
