#pragma once
// A recording application controller: every operation that the platform
// bridge (GUI, SettingsUI, the editor web view and its script bridge) sends
// to the shell is recorded with its arguments and the thread it arrived on,
// and the queries answer configurable values. Safe to call from several
// threads.

#include "AppShell.h"

#include <wx/string.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct ControllerCall {
    std::string name;
    // Texts as given; flags as "true"/"false"; numbers as decimal text; a
    // window as "window" or "no window".
    std::vector<wxString> args;
    bool onMainThread = false;
};

class RecordingAppController : public qvdesktop::IAppController,
                               public qvdesktop::IEditorController,
                               public qvdesktop::ISettingsController,
                               public qvdesktop::IPreferencesControl {
public:
    // Query answers.
    wxString folderNameExported = "_exported";
    wxString dragPath;
    int idProject = 0;
    bool hasPreferences = true;
    wxWindow* mainWindow = nullptr;
    qvdesktop::MyWebView* webView = nullptr;
    // Runs inside every recorded call, after it was recorded.
    std::function<void(const ControllerCall&)> onCall;

    std::vector<ControllerCall> calls() const;
    std::vector<std::string> callNames() const;
    size_t count(const std::string& name) const;
    // The last call of that name; an empty record when there was none.
    ControllerCall lastCall(const std::string& name) const;
    void clear();

    // IAppController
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
    wxString pathFromDrag() override;
    int getIdProject() override;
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

    // IPreferencesControl
    void showAlertPreview(wxWindow* window, const wxString& browserPath) override;
    void showAlerErrorsAndWarnings(wxWindow* window, int flags, int afterSave) override;

    // IEditorController (displayAlert is shared with IAppController)
    wxWindow* getMainWindow() override;
    qvdesktop::MyWebView* getWebView() override;
    void getPredefinedList(const wxString& elementId) override;
    void getBackGroundImage(const wxString& elementId) override;
    void showPaymentsAlert() override;
    void updateNameInNewsTmp(const wxString& oldName, const wxString& newName) override;
    void openDocFromDrag(const wxString& path) override;

    // ISettingsController
    void refresh() override;

private:
    void record(const char* name, std::vector<wxString> args = {});

    mutable std::mutex m_mutex;
    std::vector<ControllerCall> m_calls;
};
