#pragma once
// What the platform bridge needs of the application shell, which lives above
// it (app/) and implements these interfaces: the application controller that
// GUI forwards the project core's requests to, its preferences notices, the
// controller operations the editor web view and its "nativeApp" object ask
// for, and the settings window that SettingsUI refreshes.
//
// Every operation is called on the main thread: GUI hands the reports that
// arrive on the transfer worker thread to the main thread before it calls
// the controller, and the worker waits until the operation has returned.
// Windows, sheets and panels the operations open are non-blocking sheets
// (Sheet.h): an operation returns once its window is shown, never after the
// user has answered.
//
// Header only, wx base types only, so that test doubles need no GUI library.

#include <wx/string.h>

class wxWindow;

namespace qvdesktop {

class MyWebView;

// The preferences' notices that GUI opens on the main window.
class IPreferencesControl {
public:
    virtual ~IPreferencesControl() = default;

    // Remembers the browser for the preview, shows the preview hint again
    // and opens it as a sheet on `window`; continuing opens the preview.
    virtual void showAlertPreview(wxWindow* window, const wxString& browserPath) = 0;
    // Remembers the action and the problem flags, builds the notice from the
    // flag bits and opens it as a sheet on `window`; Continue goes on with
    // the export (7, 9, 10) or the hosting publish (8).
    virtual void showAlerErrorsAndWarnings(wxWindow* window, int flags, int afterSave) = 0;
};

// The application controller, as GUI sees it.
class IAppController {
public:
    virtual ~IAppController() = default;

    // --- panels -------------------------------------------------------------

    // Open panel for project files (".qv") as a sheet on the main window; the
    // chosen file goes to ProjectManager::openProjectOK (path, name, false).
    virtual void openDoc() = 0;
    // Save panel (".qv", name proposed) as a sheet; OK calls
    // ProjectManager::saveProjectOK (path, file name, afterSave); Cancel
    // answers no to a pending request to quit.
    virtual void saveDoc(int afterSave, const wxString& proposedName) = 0;
    // Shows the themes browser with the loaded theme selected.
    virtual void openTheme() = 0;
    // Sheet "theme missing" (Cancel: newProject; Choose: the default
    // responsive theme through openThemeOK, then the themes browser).
    virtual void openThemeNotFound(const wxString& themeName) = 0;
    // Folder chooser for an export; the choice goes to manualExportOK (7),
    // automatedExportOK (9) or manualIFrameExportOK (10).
    virtual void showDirExport(int afterSave) = 0;

    // --- result windows ----------------------------------------------------

    // Stores the export kind (ExportType) for the next lightbox window.
    virtual void setExporType(int exportType) = 0;
    // The exported-folder suffix: built-in text 144 ("_exported").
    virtual wxString getFolderNameExported() = 0;
    // Fills the lightbox/manual export window (head code, body code, folder
    // label and tool tip; texts and layout by the stored kind), centres it
    // on the main window and shows it.
    virtual void showColorboxExportWin(const wxString& headCode, const wxString& bodyCode,
                                       const wxString& folder) = 0;
    // Fills and shows the automated-export result window.
    virtual void showAutomatedExportSuccessWin(const wxString& headCode, const wxString& bodyCode,
                                               const wxString& folder) = 0;
    // Fills and shows the publish result window: the embed code, the form's
    // address as the title and target of a link button.
    virtual void showZentraPublishWin(const wxString& embedCode, const wxString& address) = 0;
    // Fills and shows the iFrame export result window.
    virtual void showManualIFrameExportWin(const wxString& code, const wxString& folder) = 0;

    // --- save-before notices: saved true shows the preferences' save notice,
    // false a sheet asking to save first whose Save calls
    // ProjectManager::saveProject with 7, 10, 9 or 8 respectively.
    virtual void showSaveBeforeManualExport(bool saved) = 0;
    virtual void showSaveBeforeManualIFrameExport(bool saved) = 0;
    virtual void showSaveBeforeAutomatedExport(bool saved) = 0;
    virtual void showSaveBeforeZentraPublish(bool saved) = 0;

    // --- alerts and notices ------------------------------------------------

    // Alert sheet on the key window: "message|#|address" shows the message
    // with OK and Help (Help opens the address); any other text whole, OK only.
    virtual void displayAlert(const wxString& text) = 0;
    // Sheet: the project file is no longer where it was (text 53, OK).
    virtual void displaysNotExistsProject() = 0;
    // Sheet: the project file `path` was changed (or, `gone`, moved away or
    // deleted) by another program or person since this window read or wrote
    // it, and nothing has been saved. "Save Over It" calls
    // ProjectManager::saveProjectOverOK (path, file name, afterSave), "Save
    // As..." ProjectManager::saveProjectAs (afterSave), "Cancel" saves
    // nothing and drops what was to follow the save (a pending quit is
    // cancelled).
    virtual void showProjectChanged(const wxString& path, const wxString& fileName, int afterSave,
                                    bool gone) = 0;
    // Hands [title, message, "fields" or "lists"] to the settings window's
    // mailing-list message.
    virtual void showNewsLetterLogginAlert(const wxString& title, const wxString& message,
                                           bool onFields) = 0;
    // The preferences' responsive-theme notice.
    virtual void displayResponsiveAlert() = 0;
    // The preferences controller; null while there is none.
    virtual IPreferencesControl* preferencesControl() = 0;

    // --- the window and its menus -----------------------------------------

    // Answers yes to the pending request to quit.
    virtual void exit() = 0;
    // Hides the themes and settings windows and the main window.
    virtual void sendToDock() = 0;
    // Appends a recent-projects menu item titled with the path, tagged `id`.
    virtual void projectToRecentsMenu(const wxString& path, int id) = 0;
    // Removes every recent-projects menu item.
    virtual void cleanRecentsMenu() = 0;
    // Main window title: title, " - " and the application name; a non-empty
    // file path also becomes the window's represented file.
    virtual void setWinTitle(const wxString& title, const wxString& filePath) = 0;
    // Brings the main window to the front and asks, as a sheet, whether to
    // undo past the last save; Undo calls ProjectManager::revertBeforeSave.
    virtual void showRevertUndoBeforeSave() = 0;
    // The main window's edited mark.
    virtual void thereisChanges(bool changed) = 0;
    // The project file dropped or handed over while changes were pending.
    virtual wxString pathFromDrag() = 0;
    // The tag of the recent project chosen while changes were pending.
    virtual int getIdProject() = 0;
    // Appends an item named after the file name without its extension, with
    // the tool tip, to the payment-templates or the form-templates menu.
    virtual void templateToTemplatesMenu(const wxString& path, const wxString& toolTip,
                                         bool isPaymentTemplate) = 0;
    // Opens the template chosen before a save sheet, as a template.
    virtual void openLastTemplate() = 0;
    // Tells the themes browser to select the loaded theme.
    virtual void updateThemeBrowserSelectedTheme() = 0;

    // --- forwards to the settings window's email panel ----------------------

    virtual void clearTLVTemplates(bool isNotification) = 0;
    // Note the order: the template path first, the key second.
    virtual void tlvTemplateToSettings(const wxString& path, const wxString& key,
                                       const wxString& name, bool isNotification) = 0;
    virtual void setEmailTemplate(const wxString& key, const wxString& html, bool isFromTLV,
                                  bool isNotification) = 0;
    virtual void openImportFromTLV(bool isNotification) = 0;

    // --- hosting account and publish progress ------------------------------

    // By code: 0 applyAccountSuccess, -1 no forms, -2 wrong account, -3
    // connection time-out, each with the text, to the settings window; any
    // other code logs "Result code unknown" and shows nothing.
    virtual void applyAccountResult(int code, const wxString& sitesList) = 0;
    // Resets the publish window and shows it as a sheet on the main window.
    virtual void startTransfer() = 0;
    // The publish window's progress label.
    virtual void setMessageProgress(const wxString& text) = 0;
    // Appends a line to the publish window's notifications and scrolls to it.
    virtual void setNotification(const wxString& text) = 0;
    // Stops the progress: true closes the publish window, false offers Retry.
    virtual void finishedProgress(bool success) = 0;
    // Shows the replace question on the publish window (returns before the
    // answer; the answer continues through the publish window).
    virtual void confirmReplaceForm() = 0;
    // Opens the maximum-forms notice (Cancel, Upgrade, Remove) as a sheet on
    // the publish window.
    virtual void showMaximunFormsForSlugReached() = 0;
};

// The controller operations that the editor web view and its "nativeApp"
// object use. The page waits while a page-called operation runs: it must
// return at once and never call into the page itself (defer with CallAfter).
class IEditorController {
public:
    virtual ~IEditorController() = default;

    virtual wxWindow* getMainWindow() = 0;
    virtual MyWebView* getWebView() = 0;
    // The general alert (see IAppController::displayAlert).
    virtual void displayAlert(const wxString& text) = 0;
    // Opens the option-list sheet for the element; the chosen list reaches
    // the page later through MyWebView::aplyOptionsList.
    virtual void getPredefinedList(const wxString& elementId) = 0;
    // Opens the background-image chooser; a chosen image is copied into the
    // working folder (ProjectManager::copyImageToTempDir) and reaches the
    // page later through MyWebView::applyBackGroundImage.
    virtual void getBackGroundImage(const wxString& elementId) = 0;
    // The payment notice sheet on the main window.
    virtual void showPaymentsAlert() = 0;
    // Passes a rename to the mailing-list panel's pending field matches
    // (removal: the new name is "-").
    virtual void updateNameInNewsTmp(const wxString& oldName, const wxString& newName) = 0;
    // A project file dropped on the editor: opens it, asking about unsaved
    // changes first.
    virtual void openDocFromDrag(const wxString& path) = 0;
};

// The settings window, as SettingsUI sees it.
class ISettingsController {
public:
    virtual ~ISettingsController() = default;
    // Every panel re-reads its settings group; the shown panel stays.
    virtual void refresh() = 0;
};

} // namespace qvdesktop
