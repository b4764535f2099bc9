/*
 * Keeps a log of the operations sent to the controller, so that a test can check afterwards which
 * came, in what order, with what arguments and on which thread. A recorded operation turns its
 * arguments into text with the small helpers below and hands them to record, which appends to the
 * log under m_mutex and then runs onCall. The log readers take the same mutex and return copies.
 * The query answers and onCall are plain public fields read without the mutex, so set them before
 * other threads start calling.
 */
#include "RecordingAppController.h"

#include <wx/thread.h>

namespace {

wxString flag(bool value)
{
    return value ? "true" : "false";
}

// Takes a long so that int arguments widen without loss: 3 becomes "3" and -1 becomes "-1".
wxString number(long value)
{
    return wxString::Format("%ld", value);
}

// Keeps only whether there was a window; a pointer value would differ from run to run and could
// not be compared with an expected text.
wxString window(const wxWindow* w)
{
    return w ? "window" : "no window";
}

} // namespace

// Runs wholly on the caller's thread, the hook included, so an operation does not return before
// onCall has.
void RecordingAppController::record(const char* name, std::vector<wxString> args)
{
    // The thread is asked for here because the answer concerns the thread that is running; a
    // reader of the log could not find it out later.
    ControllerCall call{name, std::move(args), wxThread::IsMain()};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Pushed as a copy, since call is still handed to the hook after the lock is gone.
        m_calls.push_back(call);
    }
    // The lock is released first: std::mutex is not recursive, so a hook that calls count() or
    // another operation here would otherwise lock it twice. The call is already in the log when
    // the hook looks. An unset onCall is skipped, because calling an empty std::function throws.
    if (onCall)
        onCall(call);
}

// The copy is made while the lock is held, so the caller can walk it while other threads go on
// recording.
std::vector<ControllerCall> RecordingAppController::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

// Repeats are kept: openDoc, openDoc, exit come back as three names in that order, which lets a
// test compare a whole sequence at once.
std::vector<std::string> RecordingAppController::callNames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> names;
    for (const ControllerCall& call : m_calls)
        names.push_back(call.name);
    return names;
}

size_t RecordingAppController::count(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t n = 0;
    for (const ControllerCall& call : m_calls)
        if (call.name == name)
            ++n;
    return n;
}

// Searches from the newest record back. After saveDoc(1, "a") and saveDoc(2, "b") the result for
// "saveDoc" holds the arguments "2" and "b".
ControllerCall RecordingAppController::lastCall(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_calls.rbegin(); it != m_calls.rend(); ++it)
        if (it->name == name)
            return *it;
    // The empty record has no arguments and onMainThread false, so check its name before indexing
    // args or reading the thread flag.
    return ControllerCall();
}

// Empties the log alone; the query answers and onCall stay as the test set them.
void RecordingAppController::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

void RecordingAppController::openDoc()
{
    record("openDoc");
}
void RecordingAppController::saveDoc(int afterSave, const wxString& proposedName)
{
    record("saveDoc", {number(afterSave), proposedName});
}
void RecordingAppController::openTheme()
{
    record("openTheme");
}
void RecordingAppController::openThemeNotFound(const wxString& themeName)
{
    record("openThemeNotFound", {themeName});
}
void RecordingAppController::showDirExport(int afterSave)
{
    record("showDirExport", {number(afterSave)});
}
void RecordingAppController::setExporType(int exportType)
{
    record("setExporType", {number(exportType)});
}
// The field is read after record returns, so an onCall hook on the caller's thread can still
// change the answer to this very call. The other recorded queries work the same way.
wxString RecordingAppController::getFolderNameExported()
{
    record("getFolderNameExported");
    return folderNameExported;
}
void RecordingAppController::showColorboxExportWin(const wxString& headCode,
                                                   const wxString& bodyCode, const wxString& folder)
{
    record("showColorboxExportWin", {headCode, bodyCode, folder});
}
void RecordingAppController::showAutomatedExportSuccessWin(const wxString& headCode,
                                                           const wxString& bodyCode,
                                                           const wxString& folder)
{
    record("showAutomatedExportSuccessWin", {headCode, bodyCode, folder});
}
void RecordingAppController::showZentraPublishWin(const wxString& embedCode,
                                                  const wxString& address)
{
    record("showZentraPublishWin", {embedCode, address});
}
void RecordingAppController::showManualIFrameExportWin(const wxString& code, const wxString& folder)
{
    record("showManualIFrameExportWin", {code, folder});
}
void RecordingAppController::showSaveBeforeManualExport(bool saved)
{
    record("showSaveBeforeManualExport", {flag(saved)});
}
void RecordingAppController::showSaveBeforeManualIFrameExport(bool saved)
{
    record("showSaveBeforeManualIFrameExport", {flag(saved)});
}
void RecordingAppController::showSaveBeforeAutomatedExport(bool saved)
{
    record("showSaveBeforeAutomatedExport", {flag(saved)});
}
void RecordingAppController::showSaveBeforeZentraPublish(bool saved)
{
    record("showSaveBeforeZentraPublish", {flag(saved)});
}
// One override serves both interfaces that declare it, so the log cannot tell which of them the
// caller used.
void RecordingAppController::displayAlert(const wxString& text)
{
    record("displayAlert", {text});
}
void RecordingAppController::displaysNotExistsProject()
{
    record("displaysNotExistsProject");
}
void RecordingAppController::showProjectChanged(const wxString& path, const wxString& fileName,
                                                int afterSave, bool gone)
{
    record("showProjectChanged", {path, fileName, number(afterSave), flag(gone)});
}
void RecordingAppController::showNewsLetterLogginAlert(const wxString& title,
                                                       const wxString& message, bool onFields)
{
    record("showNewsLetterLogginAlert", {title, message, flag(onFields)});
}
void RecordingAppController::displayResponsiveAlert()
{
    record("displayResponsiveAlert");
}
// Not recorded, unlike the other queries. The object answers with itself, so calls made through
// the returned pointer land in the same log; with hasPreferences false the caller gets null and
// has to cope without preferences.
qvdesktop::IPreferencesControl* RecordingAppController::preferencesControl()
{
    return hasPreferences ? this : nullptr;
}
void RecordingAppController::exit()
{
    record("exit");
}
void RecordingAppController::sendToDock()
{
    record("sendToDock");
}
void RecordingAppController::projectToRecentsMenu(const wxString& path, int id)
{
    record("projectToRecentsMenu", {path, number(id)});
}
void RecordingAppController::cleanRecentsMenu()
{
    record("cleanRecentsMenu");
}
void RecordingAppController::setWinTitle(const wxString& title, const wxString& filePath)
{
    record("setWinTitle", {title, filePath});
}
void RecordingAppController::showRevertUndoBeforeSave()
{
    record("showRevertUndoBeforeSave");
}
void RecordingAppController::thereisChanges(bool changed)
{
    record("thereisChanges", {flag(changed)});
}
wxString RecordingAppController::pathFromDrag()
{
    record("pathFromDrag");
    return dragPath;
}
int RecordingAppController::getIdProject()
{
    record("getIdProject");
    return idProject;
}
void RecordingAppController::templateToTemplatesMenu(const wxString& path, const wxString& toolTip,
                                                     bool isPaymentTemplate)
{
    record("templateToTemplatesMenu", {path, toolTip, flag(isPaymentTemplate)});
}
void RecordingAppController::openLastTemplate()
{
    record("openLastTemplate");
}
void RecordingAppController::updateThemeBrowserSelectedTheme()
{
    record("updateThemeBrowserSelectedTheme");
}
void RecordingAppController::clearTLVTemplates(bool isNotification)
{
    record("clearTLVTemplates", {flag(isNotification)});
}
// The path is recorded before the key; RecordingGui's operation of the same name puts the key
// first, so expected arguments cannot be copied from one to the other.
void RecordingAppController::tlvTemplateToSettings(const wxString& path, const wxString& key,
                                                   const wxString& name, bool isNotification)
{
    record("tlvTemplateToSettings", {path, key, name, flag(isNotification)});
}
void RecordingAppController::setEmailTemplate(const wxString& key, const wxString& html,
                                              bool isFromTLV, bool isNotification)
{
    record("setEmailTemplate", {key, html, flag(isFromTLV), flag(isNotification)});
}
void RecordingAppController::openImportFromTLV(bool isNotification)
{
    record("openImportFromTLV", {flag(isNotification)});
}
void RecordingAppController::applyAccountResult(int code, const wxString& sitesList)
{
    record("applyAccountResult", {number(code), sitesList});
}
void RecordingAppController::startTransfer()
{
    record("startTransfer");
}
void RecordingAppController::setMessageProgress(const wxString& text)
{
    record("setMessageProgress", {text});
}
void RecordingAppController::setNotification(const wxString& text)
{
    record("setNotification", {text});
}
void RecordingAppController::finishedProgress(bool success)
{
    record("finishedProgress", {flag(success)});
}
void RecordingAppController::confirmReplaceForm()
{
    record("confirmReplaceForm");
}
void RecordingAppController::showMaximunFormsForSlugReached()
{
    record("showMaximunFormsForSlugReached");
}

// The parameter is w here and window in the header: under that name it would hide the helper
// window() called in the body.
void RecordingAppController::showAlertPreview(wxWindow* w, const wxString& browserPath)
{
    record("showAlertPreview", {window(w), browserPath});
}
void RecordingAppController::showAlerErrorsAndWarnings(wxWindow* w, int flags, int afterSave)
{
    record("showAlerErrorsAndWarnings", {window(w), number(flags), number(afterSave)});
}

// Null until a test sets mainWindow, and the call is recorded either way.
wxWindow* RecordingAppController::getMainWindow()
{
    record("getMainWindow");
    return mainWindow;
}
qvdesktop::MyWebView* RecordingAppController::getWebView()
{
    record("getWebView");
    return webView;
}
void RecordingAppController::getPredefinedList(const wxString& elementId)
{
    record("getPredefinedList", {elementId});
}
void RecordingAppController::getBackGroundImage(const wxString& elementId)
{
    record("getBackGroundImage", {elementId});
}
void RecordingAppController::showPaymentsAlert()
{
    record("showPaymentsAlert");
}
void RecordingAppController::updateNameInNewsTmp(const wxString& oldName, const wxString& newName)
{
    record("updateNameInNewsTmp", {oldName, newName});
}
void RecordingAppController::openDocFromDrag(const wxString& path)
{
    record("openDocFromDrag", {path});
}

void RecordingAppController::refresh()
{
    record("refresh");
}
