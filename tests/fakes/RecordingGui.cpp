/*
 * Stands in for the GUI: it logs the operations it receives and answers its queries with values a
 * test has prepared. Operations without a result go through record, which logs, wakes waiting
 * threads and runs the setOnCall hook. Text queries go through answer, which logs too but takes
 * its result from a function given to setAnswerFor, else from setAnswer, else "". A test thread
 * can block in waitFor or waitForCall until another thread has made the calls it expects. One
 * mutex guards the log, the answers and the hook, and test functions other than a waitFor
 * condition run outside it.
 */
#include "RecordingGui.h"

#include <chrono>

namespace {

wxString flag(bool value)
{
    return value ? "true" : "false";
}

// The enum arguments AfterSave and ExportType also come through here, converted to long, so the
// log shows their numeric value and not a name.
wxString number(long value)
{
    return wxString::Format("%ld", value);
}

} // namespace

// Stays in force for every later call until replaced. The operation is the method's name as text;
// a misspelt name is stored without complaint and simply never matched.
void RecordingGui::setAnswer(const std::string& operation, const wxString& answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[operation] = answer;
}

void RecordingGui::setIdProject(int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_idProject = id;
}

// Returns a snapshot: calls recorded later do not show up in it, so take a new one after waiting.
std::vector<RecordedCall> RecordingGui::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::vector<std::string> RecordingGui::callNames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> names;
    for (const RecordedCall& call : m_calls)
        names.push_back(call.name);
    return names;
}

size_t RecordingGui::count(const std::string& operation) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t n = 0;
    for (const RecordedCall& call : m_calls)
        if (call.name == operation)
            ++n;
    return n;
}

// Looks from the end of the log, so of several calls with the same name the latest wins.
RecordedCall RecordingGui::lastCall(const std::string& operation) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_calls.rbegin(); it != m_calls.rend(); ++it)
        if (it->name == operation)
            return *it;
    // A record with an empty name and no arguments stands for "not called"; test the name before
    // indexing args.
    return RecordedCall();
}

// Drops the log but keeps answers, project id and hook. Useful before waiting for a repeat, since
// waitFor also accepts calls that were logged before it began.
void RecordingGui::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

void RecordingGui::record(const char* name, std::vector<wxString> args)
{
    RecordedCall call{name, std::move(args)};
    // The hook is copied under the lock and run from the copy, so setOnCall may replace it on
    // another thread meanwhile; this call still uses the hook that was set when it was logged.
    std::function<void(const RecordedCall&)> onCall;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
        onCall = m_onCall;
    }
    // Notified once the lock is free, so a woken waiter can take it at once. This comes before the
    // hook, so a waiting test may go on while the hook is still running.
    m_changed.notify_all();
    if (onCall)
        onCall(call);
}

// Takes precedence over a setAnswer value whichever was set first. Giving an empty function brings
// the setAnswer value back, because answer tests the function before using it.
void RecordingGui::setAnswerFor(const std::string& operation,
                                std::function<wxString(const std::vector<wxString>&)> answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_madeAnswers[operation] = std::move(answer);
}

// Both possible sources are read and the call is logged under one lock. The hook of setOnCall is
// not run for queries; a test that must act during one does so in its setAnswerFor function.
wxString RecordingGui::answer(const char* name, std::vector<wxString> args)
{
    wxString result;
    std::function<wxString(const std::vector<wxString>&)> made;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto maker = m_madeAnswers.find(name);
        if (maker != m_madeAnswers.end())
            made = maker->second;
        auto it = m_answers.find(name);
        result = it == m_answers.end() ? wxString() : it->second;
        // args is copied into the log, not moved, because the answer function below still needs
        // it.
        m_calls.push_back(RecordedCall{name, args});
    }
    // Runs without the lock, so the function may call back into this object, for instance count(),
    // and will find the present call already logged. Its result replaces the stored answer.
    if (made)
        result = made(args);
    m_changed.notify_all();
    return result;
}

// The condition is tested at once, then after each wake-up, and a last time when 60 seconds have
// passed; that last result is returned, so false means it did not hold by then. It runs with the
// mutex held and must look only at the list it is given: calling calls() or count() from it would
// lock the same mutex again.
bool RecordingGui::waitFor(
    const std::function<bool(const std::vector<RecordedCall>&)>& condition) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return condition(m_calls); });
}

// Empty args match a call with any arguments: waitForCall("displayAlert", {}) accepts any text,
// while {"x"} accepts only a call whose single argument is "x". Otherwise the number, order and
// text of the arguments must all agree.
bool RecordingGui::waitForCall(const std::string& operation,
                               const std::vector<wxString>& args) const
{
    return waitFor([&](const std::vector<RecordedCall>& calls) {
        for (const RecordedCall& call : calls)
            if (call.name == operation && (args.empty() || call.args == args))
                return true;
        return false;
    });
}

// An empty function switches the hook off, as record checks it before calling.
void RecordingGui::setOnCall(std::function<void(const RecordedCall&)> onCall)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onCall = std::move(onCall);
}

void RecordingGui::displayOpenProject()
{
    record("displayOpenProject");
}
// The name comes first and the number second, the reverse of saveDoc in RecordingAppController.
void RecordingGui::displaySaveProject(const wxString& proposedName, AfterSave afterSave)
{
    record("displaySaveProject", {proposedName, number(afterSave)});
}
void RecordingGui::displayOpenTheme()
{
    record("displayOpenTheme");
}
void RecordingGui::displayDirForExport(AfterSave afterSave)
{
    record("displayDirForExport", {number(afterSave)});
}
// The body html is recorded before the head, while RecordingAppController's export windows record
// the head first; keep this in mind when writing expected arguments.
void RecordingGui::displayColorboxExportWin(const wxString& html, const wxString& head,
                                            const wxString& path, const ExportType& type)
{
    record("displayColorboxExportWin", {html, head, path, number(type)});
}
void RecordingGui::displayManualIFrameExportWin(const wxString& code, const wxString& folder,
                                                const wxString& projectFileName)
{
    record("displayManualIFrameExportWin", {code, folder, projectFileName});
}
void RecordingGui::displayAutomatedExportWin(const wxString& html, const wxString& head,
                                             const wxString& path)
{
    record("displayAutomatedExportWin", {html, head, path});
}
void RecordingGui::displayZentraPublishWin(const wxString& code, const wxString& address)
{
    record("displayZentraPublishWin", {code, address});
}
void RecordingGui::displaySaveBeforeManualExport(bool saved)
{
    record("displaySaveBeforeManualExport", {flag(saved)});
}
void RecordingGui::displaySaveBeforeManualIFrameExport(bool saved)
{
    record("displaySaveBeforeManualIFrameExport", {flag(saved)});
}
void RecordingGui::displaySaveBeforeAutomatedExport(bool saved)
{
    record("displaySaveBeforeAutomatedExport", {flag(saved)});
}
void RecordingGui::displaySaveBeforeZentraPublish(bool saved)
{
    record("displaySaveBeforeZentraPublish", {flag(saved)});
}
void RecordingGui::displayAlertPreview(const wxString& browser)
{
    record("displayAlertPreview", {browser});
}
void RecordingGui::displayNotExistsProject()
{
    record("displayNotExistsProject");
}
// The four arguments are logged as path, file name, number and flag, so whether the project was
// gone is args[3], as "true" or "false".
void RecordingGui::displayProjectChanged(const wxString& path, const wxString& fileName,
                                         AfterSave afterSave, bool gone)
{
    record("displayProjectChanged", {path, fileName, number(afterSave), flag(gone)});
}
void RecordingGui::displayAlert(const wxString& text)
{
    record("displayAlert", {text});
}
void RecordingGui::disabledDatabase()
{
    record("disabledDatabase");
}
void RecordingGui::disabledMailNotif()
{
    record("disabledMailNotif");
}
void RecordingGui::refreshEditor()
{
    record("refreshEditor");
}
void RecordingGui::displayErrorsAndWarningAlert(int flags, const AfterSave& afterSave)
{
    record("displayErrorsAndWarningAlert", {number(flags), number(afterSave)});
}
void RecordingGui::displayOpenThemeNotFound(const wxString& themePath)
{
    record("displayOpenThemeNotFound", {themePath});
}
void RecordingGui::displayNewsLetterMessage(const wxString& title, const wxString& text,
                                            const bool& onFields)
{
    record("displayNewsLetterMessage", {title, text, flag(onFields)});
}
// The prepared text answer picks the enum value: setAnswer("checkProjectTexts", "counters") makes
// it Counters. The comparison is exact, and anything else, including the default "", means None,
// so a test that prepares nothing sees readable texts.
UnreadablePart RecordingGui::checkProjectTexts(const wxString& html, const wxString& counters)
{
    const wxString part = answer("checkProjectTexts", {html, counters});
    if (part == "form")
        return UnreadablePart::Form;
    if (part == "counters")
        return UnreadablePart::Counters;
    return UnreadablePart::None;
}
void RecordingGui::setHtml(const wxString& html)
{
    record("setHtml", {html});
}
void RecordingGui::setCounters(const wxString& counters)
{
    record("setCounters", {counters});
}
void RecordingGui::setValidation(const wxString& validation)
{
    record("setValidation", {validation});
}
void RecordingGui::setPaymentsRules(const wxString& rules)
{
    record("setPaymentsRules", {rules});
}
void RecordingGui::exit()
{
    record("exit");
}
void RecordingGui::sendToDock()
{
    record("sendToDock");
}
void RecordingGui::setUrlToTempDir(const wxString& pagePath)
{
    record("setUrlToTempDir", {pagePath});
}
void RecordingGui::applyTheme(const wxString& css, const wxString& pluginScripts,
                              const wxString& pluginStyles)
{
    record("applyTheme", {css, pluginScripts, pluginStyles});
}
void RecordingGui::projectToRecentsMenu(const wxString& path, int id)
{
    record("projectToRecentsMenu", {path, number(id)});
}
void RecordingGui::setWinTitle(const wxString& title, const wxString& path)
{
    record("setWinTitle", {title, path});
}
void RecordingGui::cleanRecentsMenu()
{
    record("cleanRecentsMenu");
}
void RecordingGui::revertUndoBeforeSave()
{
    record("revertUndoBeforeSave");
}
void RecordingGui::doUndo(const wxString& html)
{
    record("doUndo", {html});
}
void RecordingGui::thereisChanges(bool changed)
{
    record("thereisChanges", {flag(changed)});
}
wxString RecordingGui::getHtml()
{
    return answer("getHtml");
}
wxString RecordingGui::getCounters()
{
    return answer("getCounters");
}
wxString RecordingGui::getValidationForClient()
{
    return answer("getValidationForClient");
}
wxString RecordingGui::getValidationForServer()
{
    return answer("getValidationForServer");
}
wxString RecordingGui::getPaymentsRules()
{
    return answer("getPaymentsRules");
}
wxString RecordingGui::getPaymentsRulesForServer()
{
    return answer("getPaymentsRulesForServer");
}
wxString RecordingGui::getConditionalRulesForServer()
{
    return answer("getConditionalRulesForServer");
}
wxString RecordingGui::getHtmlForPreview()
{
    return answer("getHtmlForPreview");
}
// The arguments reach a setAnswerFor function as args[0], the base, and args[1], the mode, so one
// function can give a different page for each mode.
wxString RecordingGui::getHtmlForPublish(const wxString& base, const wxString& mode)
{
    return answer("getHtmlForPublish", {base, mode});
}
wxString RecordingGui::getHeadForPublish(const wxString& base)
{
    return answer("getHeadForPublish", {base});
}
wxString RecordingGui::getExampleForPublish(const wxString& base, const wxString& mode)
{
    return answer("getExampleForPublish", {base, mode});
}
wxString RecordingGui::getEmbeddedCode(const wxString& address)
{
    return answer("getEmbeddedCode", {address});
}
wxString RecordingGui::getManualIFrameCode()
{
    return answer("getManualIFrameCode");
}
wxString RecordingGui::getPathFromDrag()
{
    return answer("getPathFromDrag");
}
wxString RecordingGui::getFilenameFromDrag()
{
    return answer("getFilenameFromDrag");
}
// Has its own path because the result is an int from setIdProject, not a text: setAnswer and
// setAnswerFor have no effect on it, and the setOnCall hook is not run. Logging and reading the id
// share one lock.
int RecordingGui::getIdProject()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(RecordedCall{"getIdProject", {}});
    return m_idProject;
}
wxString RecordingGui::getValidation()
{
    return answer("getValidation");
}
wxString RecordingGui::getImagesApplied()
{
    return answer("getImagesApplied");
}
wxString RecordingGui::getFieldsType(const wxString& fieldType)
{
    return answer("getFieldsType", {fieldType});
}
wxString RecordingGui::getSubscribeElements()
{
    return answer("getSubscribeElements");
}
wxString RecordingGui::getColorboxHeader(const wxString& address)
{
    return answer("getColorboxHeader", {address});
}
wxString RecordingGui::getColorboxBody(const wxString& address)
{
    return answer("getColorboxBody", {address});
}
wxString RecordingGui::createMailchimpFields(const wxString& json)
{
    return answer("createMailchimpFields", {json});
}
wxString RecordingGui::getBuildVersion()
{
    return answer("getBuildVersion");
}
// The code is logged as decimal text, so an expected argument is written "0" and not 0.
void RecordingGui::applyAccountResult(int code, const wxString& accounts)
{
    record("applyAccountResult", {number(code), accounts});
}
void RecordingGui::startTransfer()
{
    record("startTransfer");
}
void RecordingGui::finishedProgress(bool success)
{
    record("finishedProgress", {flag(success)});
}
void RecordingGui::setMessageProgress(const wxString& text)
{
    record("setMessageProgress", {text});
}
void RecordingGui::setNotification(const wxString& text)
{
    record("setNotification", {text});
}
void RecordingGui::updateThemeBrowserSelectedTheme()
{
    record("updateThemeBrowserSelectedTheme");
}
void RecordingGui::confirmReplaceForm()
{
    record("confirmReplaceForm");
}
// The log uses the method's own spelling, and count or waitForCall must be given exactly that.
void RecordingGui::diplayMaximunFormsForSlugReached()
{
    record("diplayMaximunFormsForSlugReached");
}
void RecordingGui::templateToTemplatesMenu(const wxString& path, const wxString& toolTip,
                                           bool isPaymentTemplate)
{
    record("templateToTemplatesMenu", {path, toolTip, flag(isPaymentTemplate)});
}
void RecordingGui::openLastTemplate()
{
    record("openLastTemplate");
}
void RecordingGui::clearTLVTemplates(bool isNotification)
{
    record("clearTLVTemplates", {flag(isNotification)});
}
// Key first, then path; both are plain texts, so a swap by the caller compiles and shows only in
// the order of the logged arguments.
void RecordingGui::tlvTemplateToSettings(const wxString& key, const wxString& path,
                                         const wxString& displayName, bool isNotification)
{
    record("tlvTemplateToSettings", {key, path, displayName, flag(isNotification)});
}
void RecordingGui::displayResponsiveAlert()
{
    record("displayResponsiveAlert");
}
void RecordingGui::displayImportEmail(bool isNotification)
{
    record("displayImportEmail", {flag(isNotification)});
}
// The two flags are logged side by side, args[2] for isFromTLV and args[3] for isNotification, so
// check them by position.
void RecordingGui::setEmailTemplate(const wxString& key, const wxString& html, bool isFromTLV,
                                    bool isNotification)
{
    record("setEmailTemplate", {key, html, flag(isFromTLV), flag(isNotification)});
}
