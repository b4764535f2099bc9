#pragma once
// Every request to the user and every exchange with the editor page goes
// through this interface; the project core, the email-template adapter and
// the hosting adapter hold it without owning it. The desktop implementation
// lives in platform/.
//
// The result windows and the hosting progress reports (displayColorboxExportWin,
// displayAutomatedExportWin, displayZentraPublishWin, applyAccountResult,
// startTransfer, finishedProgress, setMessageProgress, setNotification,
// confirmReplaceForm, diplayMaximunFormsForSlugReached) may be called from the
// transfer worker thread: they take effect on the main thread and the caller
// waits, so a caller must hold no lock the main thread may wait for. Every
// other operation is called on the main thread.

#include "ProjectTypes.h"

#include <wx/string.h>

class IGui {
public:
    // Panels, result windows and alerts.
    virtual void displayOpenProject() = 0;
    virtual void displaySaveProject(const wxString& proposedName, AfterSave afterSave) = 0;
    virtual void displayOpenTheme() = 0;
    virtual void displayDirForExport(AfterSave afterSave) = 0;
    virtual void displayColorboxExportWin(const wxString& html, const wxString& head,
                                          const wxString& path, const ExportType& type) = 0;
    virtual void displayManualIFrameExportWin(const wxString& code, const wxString& folder,
                                              const wxString& projectFileName) = 0;
    virtual void displayAutomatedExportWin(const wxString& html, const wxString& head,
                                           const wxString& path) = 0;
    virtual void displayZentraPublishWin(const wxString& code, const wxString& address) = 0;
    virtual void displaySaveBeforeManualExport(bool saved) = 0;
    virtual void displaySaveBeforeManualIFrameExport(bool saved) = 0;
    virtual void displaySaveBeforeAutomatedExport(bool saved) = 0;
    virtual void displaySaveBeforeZentraPublish(bool saved) = 0;
    virtual void displayAlertPreview(const wxString& browser) = 0;
    virtual void displayNotExistsProject() = 0;
    // The project file `path` holds a version this window did not read or
    // write (`gone`: no file is there any more): nothing has been saved.
    // "Save Over It" calls ProjectManager::saveProjectOverOK (path, file
    // name, afterSave), "Save As..." ProjectManager::saveProjectAs
    // (afterSave); "Cancel" saves nothing and drops `afterSave`.
    virtual void displayProjectChanged(const wxString& path, const wxString& fileName,
                                       AfterSave afterSave, bool gone) = 0;
    // A "|#|" in the text separates a help address, which adds a Help button.
    virtual void displayAlert(const wxString& text) = 0;
    virtual void disabledDatabase() = 0;
    virtual void disabledMailNotif() = 0;
    virtual void refreshEditor() = 0;
    virtual void displayErrorsAndWarningAlert(int flags, const AfterSave& afterSave) = 0;
    virtual void displayOpenThemeNotFound(const wxString& themePath) = 0;
    virtual void displayNewsLetterMessage(const wxString& title, const wxString& text,
                                          const bool& onFields) = 0;

    // The editor page and the main window.
    // Asks the page whether it can read a project's form and field counters,
    // without loading either: an open hands nothing over before it knows.
    virtual UnreadablePart checkProjectTexts(const wxString& html, const wxString& counters) = 0;
    virtual void setHtml(const wxString& html) = 0;
    virtual void setCounters(const wxString& counters) = 0;
    virtual void setValidation(const wxString& validation) = 0;
    virtual void setPaymentsRules(const wxString& rules) = 0;
    virtual void exit() = 0;
    virtual void sendToDock() = 0;
    virtual void setUrlToTempDir(const wxString& pagePath) = 0;
    virtual void applyTheme(const wxString& css, const wxString& pluginScripts,
                            const wxString& pluginStyles) = 0;
    virtual void projectToRecentsMenu(const wxString& path, int id) = 0;
    virtual void setWinTitle(const wxString& title, const wxString& path) = 0;
    virtual void cleanRecentsMenu() = 0;
    virtual void revertUndoBeforeSave() = 0;
    virtual void doUndo(const wxString& html) = 0;
    virtual void thereisChanges(bool changed) = 0;

    // Texts read from the editor page.
    virtual wxString getHtml() = 0;
    virtual wxString getCounters() = 0;
    virtual wxString getValidationForClient() = 0;
    virtual wxString getValidationForServer() = 0;
    virtual wxString getPaymentsRules() = 0;
    virtual wxString getPaymentsRulesForServer() = 0;
    virtual wxString getConditionalRulesForServer() = 0;
    virtual wxString getHtmlForPreview() = 0;
    virtual wxString getHtmlForPublish(const wxString& base, const wxString& mode) = 0;
    // The head code for the person's page; base as for getHtmlForPublish
    // (the form's address, or its front file), so that head and body name
    // the form's files in the same place.
    virtual wxString getHeadForPublish(const wxString& base) = 0;
    virtual wxString getExampleForPublish(const wxString& base, const wxString& mode) = 0;
    virtual wxString getEmbeddedCode(const wxString& address) = 0;
    virtual wxString getManualIFrameCode() = 0;
    virtual wxString getPathFromDrag() = 0;
    virtual wxString getFilenameFromDrag() = 0;
    virtual int getIdProject() = 0;
    virtual wxString getValidation() = 0;
    virtual wxString getImagesApplied() = 0;
    virtual wxString getFieldsType(const wxString& fieldType) = 0;
    virtual wxString getSubscribeElements() = 0;
    virtual wxString getColorboxHeader(const wxString& address) = 0;
    virtual wxString getColorboxBody(const wxString& address) = 0;
    virtual wxString createMailchimpFields(const wxString& json) = 0;
    // The build number: the last "."-separated part of the version.
    virtual wxString getBuildVersion() = 0;

    // Hosting progress reports.
    virtual void applyAccountResult(int code, const wxString& accounts) = 0;
    virtual void startTransfer() = 0;
    virtual void finishedProgress(bool success) = 0;
    virtual void setMessageProgress(const wxString& text) = 0;
    virtual void setNotification(const wxString& text) = 0;
    virtual void updateThemeBrowserSelectedTheme() = 0;
    virtual void confirmReplaceForm() = 0;
    virtual void diplayMaximunFormsForSlugReached() = 0;

    // Templates and email templates.
    virtual void templateToTemplatesMenu(const wxString& path, const wxString& toolTip,
                                         bool isPaymentTemplate) = 0;
    virtual void openLastTemplate() = 0;
    virtual void clearTLVTemplates(bool isNotification) = 0;
    virtual void tlvTemplateToSettings(const wxString& key, const wxString& path,
                                       const wxString& displayName, bool isNotification) = 0;
    virtual void displayResponsiveAlert() = 0;
    virtual void displayImportEmail(bool isNotification) = 0;
    virtual void setEmailTemplate(const wxString& key, const wxString& html, bool isFromTLV,
                                  bool isNotification) = 0;

    virtual ~IGui() = default;
};
