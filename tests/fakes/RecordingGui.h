#pragma once
// An IGui that records every call (operation name and arguments, in order)
// and answers the text and number queries with configurable values. Safe to
// call from several threads, as the hosting reports are.

#include "IGui.h"

#include <wx/string.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct RecordedCall {
    std::string name;
    // Texts as given; flags as "true"/"false"; numbers, AfterSave and
    // ExportType as decimal text.
    std::vector<wxString> args;
};

class RecordingGui : public IGui {
public:
    // The answer of a text query (getHtml, getBuildVersion, ...); the empty
    // text until set.
    void setAnswer(const std::string& operation, const wxString& answer);
    // An answer made from the query's arguments (as a page makes its code
    // from the address it is given); takes the place of setAnswer's.
    void setAnswerFor(const std::string& operation,
                      std::function<wxString(const std::vector<wxString>&)> answer);
    // The answer of getIdProject; 0 until set.
    void setIdProject(int id);

    std::vector<RecordedCall> calls() const;
    std::vector<std::string> callNames() const;
    size_t count(const std::string& operation) const;
    // The last call of the operation; an empty record when there was none.
    RecordedCall lastCall(const std::string& operation) const;
    void clear();

    // --- waiting for reports from other threads ---------------------------
    // Waits (a generous bound) until the condition holds for the calls so
    // far; false when it never did.
    bool waitFor(const std::function<bool(const std::vector<RecordedCall>&)>& condition) const;
    // Waits for a call of the operation (and, when `args` is not empty, with
    // those arguments).
    bool waitForCall(const std::string& operation, const std::vector<wxString>& args = {}) const;
    // Runs after each recorded call, on the caller's thread and with no lock
    // held: a test answers a question the way the window would.
    void setOnCall(std::function<void(const RecordedCall&)> onCall);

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
    // Answers as set for "checkProjectTexts": "form" or "counters" name the
    // part the page cannot read; anything else reads.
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

private:
    void record(const char* name, std::vector<wxString> args = {});
    wxString answer(const char* name, std::vector<wxString> args = {});

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::function<void(const RecordedCall&)> m_onCall;
    std::vector<RecordedCall> m_calls;
    std::map<std::string, wxString> m_answers;
    std::map<std::string, std::function<wxString(const std::vector<wxString>&)>> m_madeAnswers;
    int m_idProject = 0;
};
