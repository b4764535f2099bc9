#pragma once
// The desktop IGui: forwards the project core's requests to the application
// controller and its page calls to the editor web view.
//
// GUI owns no window. Text arguments reach the controller through their
// UTF-8 form: a text UTF-8 cannot carry arrives as the empty text and
// "Failed WxToNs conversion" is logged.
//
// Threads. The result windows, the publish progress reports, the account
// result and the mailing-list message may be called on any thread: they run
// on the main thread (MainThread) and the caller waits until they have;
// from the main thread they run at once. After the hand-over is shut down
// they are dropped. Every other operation is main-thread only: called from
// another thread it is logged and ignored (queries answer empty).
//
// The window and the web view are watched: once destroyed, the operations
// that need them do nothing, so GUI may outlive them at termination.

#include "AppShell.h"
#include "Desktop.h"
#include "IGui.h"
#include "MainThread.h"
#include "MyWebView.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include <functional>
#include <vector>

namespace qvdesktop {

// The bridge's text conversions under the names the shell knows them by.
inline constexpr auto& WxToNs = toNative;
inline constexpr auto& NsToWx = fromNative;

class GUI : public IGui {
public:
    explicit GUI(IAppController& controller, MainThread& mainThread = MainThread::instance());
    ~GUI() override;
    GUI(const GUI&) = delete;
    GUI& operator=(const GUI&) = delete;

    // The main window (for the preferences' notices) and the editor web view
    // (for the page calls); called once the interface has loaded.
    void setInterface(wxWindow* window, MyWebView* webView);

    void displayOpenProject() override;
    void displaySaveProject(const wxString& proposedName, AfterSave afterSave) override;
    void displayOpenTheme() override;
    void displayDirForExport(AfterSave afterSave) override;
    void displayColorboxExportWin(const wxString& html, const wxString& head, const wxString& path,
                                  const ExportType& type) override;
    void displayManualIFrameExportWin(const wxString& code, const wxString& folder,
                                      const wxString& projectFileName) override;
    void displayAutomatedExportWin(const wxString& html, const wxString& head,
                                   const wxString& path) override;
    void displayZentraPublishWin(const wxString& code, const wxString& address) override;
    void displaySaveBeforeManualExport(bool saved) override;
    void displaySaveBeforeManualIFrameExport(bool saved) override;
    void displaySaveBeforeAutomatedExport(bool saved) override;
    void displaySaveBeforeZentraPublish(bool saved) override;
    void displayAlertPreview(const wxString& browser) override;
    void displayNotExistsProject() override;
    void displayProjectChanged(const wxString& path, const wxString& fileName, AfterSave afterSave,
                               bool gone) override;
    void displayAlert(const wxString& text) override;
    void disabledDatabase() override;
    void disabledMailNotif() override;
    void refreshEditor() override;
    void displayErrorsAndWarningAlert(int flags, const AfterSave& afterSave) override;
    void displayOpenThemeNotFound(const wxString& themePath) override;
    void displayNewsLetterMessage(const wxString& title, const wxString& text,
                                  const bool& onFields) override;

    UnreadablePart checkProjectTexts(const wxString& html, const wxString& counters) override;
    void setHtml(const wxString& html) override;
    void setCounters(const wxString& counters) override;
    void setValidation(const wxString& validation) override;
    void setPaymentsRules(const wxString& rules) override;
    void exit() override;
    void sendToDock() override;
    void setUrlToTempDir(const wxString& pagePath) override;
    void applyTheme(const wxString& css, const wxString& pluginScripts,
                    const wxString& pluginStyles) override;
    void projectToRecentsMenu(const wxString& path, int id) override;
    void setWinTitle(const wxString& title, const wxString& path) override;
    void cleanRecentsMenu() override;
    void revertUndoBeforeSave() override;
    void doUndo(const wxString& html) override;
    void thereisChanges(bool changed) override;

    wxString getHtml() override;
    wxString getCounters() override;
    wxString getValidationForClient() override;
    wxString getValidationForServer() override;
    wxString getPaymentsRules() override;
    wxString getPaymentsRulesForServer() override;
    wxString getConditionalRulesForServer() override;
    wxString getHtmlForPreview() override;
    wxString getHtmlForPublish(const wxString& base, const wxString& mode) override;
    wxString getHeadForPublish(const wxString& base) override;
    wxString getExampleForPublish(const wxString& base, const wxString& mode) override;
    wxString getEmbeddedCode(const wxString& address) override;
    wxString getManualIFrameCode() override;
    wxString getPathFromDrag() override;
    wxString getFilenameFromDrag() override;
    int getIdProject() override;
    wxString getValidation() override;
    wxString getImagesApplied() override;
    wxString getFieldsType(const wxString& fieldType) override;
    wxString getSubscribeElements() override;
    wxString getColorboxHeader(const wxString& address) override;
    wxString getColorboxBody(const wxString& address) override;
    wxString createMailchimpFields(const wxString& json) override;
    wxString getBuildVersion() override;

    void applyAccountResult(int code, const wxString& accounts) override;
    void startTransfer() override;
    void finishedProgress(bool success) override;
    void setMessageProgress(const wxString& text) override;
    void setNotification(const wxString& text) override;
    void updateThemeBrowserSelectedTheme() override;
    void confirmReplaceForm() override;
    void diplayMaximunFormsForSlugReached() override;

    void templateToTemplatesMenu(const wxString& path, const wxString& toolTip,
                                 bool isPaymentTemplate) override;
    void openLastTemplate() override;
    void clearTLVTemplates(bool isNotification) override;
    void tlvTemplateToSettings(const wxString& key, const wxString& path,
                               const wxString& displayName, bool isNotification) override;
    void displayResponsiveAlert() override;
    void displayImportEmail(bool isNotification) override;
    void setEmailTemplate(const wxString& key, const wxString& html, bool isFromTLV,
                          bool isNotification) override;

    // The folder text of a result window: the path without its extension,
    // followed by the exported-folder suffix.
    static wxString exportedFolderText(const wxString& path, const wxString& suffix);

private:
    // False (logged) when called off the main thread.
    bool onMainThread(const char* operation) const;
    // Runs `work` on the main thread and waits; false when it did not run.
    bool handOver(const char* operation, const std::function<void()>& work);
    // The web view when the page may be called; null (logged when off the
    // main thread) otherwise.
    MyWebView* page(const char* operation) const;
    wxString run(const char* operation, PageFunction function);
    wxString call(const char* operation, PageFunction function, const std::vector<wxString>& args);

    IAppController& m_controller;
    MainThread& m_mainThread;
    wxWeakRef<wxWindow> m_window;
    wxWeakRef<MyWebView> m_webView;
};

} // namespace qvdesktop
