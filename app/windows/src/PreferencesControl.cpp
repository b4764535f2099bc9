/*
 * Drives the preferences window and four notices (preview, errors and warnings, save before
 * export, responsive theme), standing between a view that draws them and a ProjectManager that
 * does the work. Each notice follows the same path: a show method sets an "up" flag and has the
 * view begin the notice, and a button method checks and clears that flag, so a second press does
 * nothing. Changed boxes are written through the SettingsAdapter, and stored() puts the boxes back
 * to the stored values when a write fails. setManager has to come first: without a manager the
 * localized texts are empty and nothing is stored, saved or exported.
 */
#include "PreferencesControl.h"

#include "Desktop.h"
#include "FormSettingsAdapter.h"
#include "ProjectManager.h"
#include "QVWebAddresses.h"
#include "SettingsAdapter.h"
#include "TWSplashWindow.h"

#include <wx/intl.h>

#include <filesystem>
#include <system_error>

namespace qvwindows {

namespace {

const char* const kLogFileName = "qvlog.txt";

// The problem flags of the errors-and-warnings notice.
enum ProblemFlag : int {
    NoHostingAddress = 0x1,
    NotificationIncomplete = 0x2,
    ConfirmationIncomplete = 0x4,
    MySqlIncomplete = 0x8,
    HostingWithMySql = 0x10,
    HostingWithTextFile = 0x20,
    NoResultsReceived = 0x40,
    TooManyUploads = 0x80,
    // Five adjacent bits holding the payment check result, moved up by kPaymentCheckShift.
    // setMessageForCode shifts them down again before paymentProblemText tests them against the
    // PAYCHECK values.
    PaymentProblems = 0x1f << kPaymentCheckShift,
    ListWithoutKey = 0x2000,
    ListRuleHoldsForNobody = 0x4000,
};

// A view that shows nothing, for a controller built without one.
class NullPreferencesView : public IPreferencesView {
public:
    void setController(PreferencesControl*) override {}
    void setBoxes(const PreferencesBoxes&) override {}
    void setOpenLogEnabled(bool) override {}
    void showPreferencesWindow() override {}
    void showPreferencesAlert(const PreferencesAlert&) override {}
    void beginPreviewNotice(wxWindow*) override {}
    void endPreviewNotice() override {}
    void beginErrorsNotice(wxWindow*, const ErrorsNotice&, bool) override {}
    void endErrorsNotice() override {}
    void beginSaveNotice(wxWindow*, const SaveNotice&) override {}
    void endSaveNotice() override {}
    void beginResponsiveNotice() override {}
    void endResponsiveNotice() override {}
};

} // namespace

// Height in pixels that the errors notice asks for; the sheet uses it as a lower bound. With label
// 20, heading 24 and message 200 it gives 344, or 360 on the first layout.
int errorsNoticeHeight(int fixedLabelHeight, int headingHeight, int messageHeight, bool firstLayout)
{
    return fixedLabelHeight + headingHeight + messageHeight + 100 + (firstLayout ? 16 : 0);
}

// Takes ownership of the view. A null view is replaced by NullPreferencesView, so the other
// methods can call m_view without a check.
PreferencesControl::PreferencesControl(std::unique_ptr<IPreferencesView> view)
    : m_view(view ? std::move(view) : std::make_unique<NullPreferencesView>())
{
    m_view->setController(this);
}

PreferencesControl::~PreferencesControl()
{
    // Detaches the view while it is still alive, so that it does not keep a pointer to a destroyed
    // controller.
    m_view->setController(nullptr);
}

// Takes a plain int so that callers can pass either of two codes from one conditional expression;
// the cast to the enum happens here. Gives an empty string while there is no manager.
wxString PreferencesControl::text(int code) const
{
    return m_manager ? m_manager->getLocalizedString(static_cast<LocalizationStringsCodes>(code))
                     : wxString();
}

wxString PreferencesControl::responsiveArticleAddress()
{
    return wxString::FromUTF8(QVWeb::helpAddress(QVWeb::HelpResponsiveThemesPath).c_str());
}

// ---------------------------------------------------------------------------
// The preferences window

PreferencesBoxes PreferencesControl::storedBoxes() const
{
    // These defaults are what the caller gets when there is no manager or no settings adapter.
    PreferencesBoxes boxes;
    SettingsAdapter* settings = m_manager ? m_manager->settingsAdapter() : nullptr;
    if (!settings)
        return boxes;
    boxes.showPreview = settings->showAlertPreview();
    boxes.showSaveAlert = settings->showAlreadySavedMessage();
    boxes.showResponsiveThemeAlert = settings->showResponsiveTheme();
    boxes.generateLogFile = settings->getLoggingActivated();
    return boxes;
}

// Takes ownership of the splash window and the callback, but only borrows the manager, which must
// outlive its use here. A null manager is accepted: the boxes fall back to their defaults and the
// log button is disabled.
void PreferencesControl::setManager(ProjectManager* manager, std::unique_ptr<TWSplashWindow> splash,
                                    SettingsFromAlert showSettingsFromAlert)
{
    m_manager = manager;
    m_splash = std::move(splash);
    m_showSettingsFromAlert = std::move(showSettingsFromAlert);
    m_boxes = storedBoxes();
    m_view->setBoxes(m_boxes);

    // Decided once: a log file written from now on only exists after the
    // next start, when the logging preference takes effect.
    m_openLogEnabled = false;
    if (m_manager) {
        const wxString folder = m_manager->getLogDir();
        std::error_code error;
        // The overload with an error code returns false instead of throwing, so an unreadable
        // folder only leaves the button disabled. The empty check keeps a missing folder from
        // turning into a lookup in the current directory.
        m_openLogEnabled =
            !folder.empty() &&
            std::filesystem::exists(
                std::filesystem::path(qvdesktop::toNative(folder)) / kLogFileName, error);
    }
    m_view->setOpenLogEnabled(m_openLogEnabled);
}

void PreferencesControl::showWindow()
{
    // The notices change these too; the log box changes only here.
    const PreferencesBoxes stored = storedBoxes();
    m_boxes.showPreview = stored.showPreview;
    m_boxes.showSaveAlert = stored.showSaveAlert;
    m_boxes.showResponsiveThemeAlert = stored.showResponsiveThemeAlert;
    m_view->setBoxes(m_boxes);
    m_view->showPreferencesWindow();
}

// Takes the outcome of a write that the caller has already tried. Callers set their box first, so
// on success there is nothing left to do; on failure all four boxes are read back, and a box just
// ticked shows as unticked again if the store still says off.
void PreferencesControl::stored(bool ok, const char* what)
{
    if (ok)
        return;
    // The box must not claim what the store did not take.
    qvdesktop::systemLog(wxString("The preference could not be stored: ") + what);
    const PreferencesBoxes stored = storedBoxes();
    m_boxes = stored;
    m_view->setBoxes(m_boxes);
}

void PreferencesControl::enableShowPreview(bool on)
{
    SettingsAdapter* settings = m_manager ? m_manager->settingsAdapter() : nullptr;
    m_boxes.showPreview = on;
    // A missing settings adapter counts as a failed write, so the box falls back in that case too.
    stored(settings && settings->setShowAlertPreview(on), "SHOW_PREVIEW");
}

void PreferencesControl::enableShowSave(bool on)
{
    SettingsAdapter* settings = m_manager ? m_manager->settingsAdapter() : nullptr;
    m_boxes.showSaveAlert = on;
    stored(settings && settings->setShowAlreadySavedMessage(on), "SHOW_ALREADY_SAVED");
}

void PreferencesControl::enableShowResponsive(bool on)
{
    SettingsAdapter* settings = m_manager ? m_manager->settingsAdapter() : nullptr;
    m_boxes.showResponsiveThemeAlert = on;
    stored(settings && settings->setShowResponsiveTheme(on), "SHOW_RESPONSIVE_THEME");
}

// Stores the choice first and mentions the restart only if that worked. The alert appears for
// switching logging off as well as on, since either change waits for the next start.
void PreferencesControl::enableGenerateLogFile(bool on)
{
    SettingsAdapter* settings = m_manager ? m_manager->settingsAdapter() : nullptr;
    m_boxes.generateLogFile = on;
    const bool ok = settings && settings->setLoggingActivated(on);
    stored(ok, "LOGGING_ACTIVATED");
    if (!ok || !bShowLogAlert)
        return;
    // Cleared before the alert is shown, so that further changes of the box stay silent.
    bShowLogAlert = false;
    PreferencesAlert alert;
    alert.message = text(LS_WARNING);
    alert.informative = text(LS_REOPEN_APP);
    alert.button = text(LS_OK);
    m_view->showPreferencesAlert(alert);
}

void PreferencesControl::openLogFile()
{
    if (!m_manager)
        return;
    const wxString folder = m_manager->getLogDir();
    if (folder.empty())
        return;
    // The folder itself: the file manager shows the log file in it.
    qvdesktop::openFile(qvdesktop::toNative(folder));
}

void PreferencesControl::showSplash()
{
    if (m_splash)
        m_splash->showSplash(0);
}

// ---------------------------------------------------------------------------
// The preview notice

void PreferencesControl::showAlertPreview(wxWindow* window, const wxString& browserPath)
{
    // Kept until doPreview, because the notice returns control before the person has chosen a
    // button.
    _lastBrowserPath = browserPath;
    m_previewUp = true;
    m_view->beginPreviewNotice(window);
}

void PreferencesControl::doPreview()
{
    if (!m_previewUp)
        return;
    // Answered before the preview starts: the preview waits on the page in
    // a loop of its own, where a second press of Preview, or a held Enter,
    // would otherwise start a second preview.
    m_previewUp = false;
    // The notice is ended after previewOK returns. It therefore stays up while the preview starts,
    // and a press of Cancel in that time finds the flag cleared and does nothing.
    if (m_manager)
        m_manager->previewOK(_lastBrowserPath);
    m_view->endPreviewNotice();
}

void PreferencesControl::cancelPreview()
{
    if (!m_previewUp)
        return;
    m_previewUp = false;
    m_view->endPreviewNotice();
}

// The box in the notice is worded the other way round from the preference: ticked means "do not
// show", so true is stored as false. m_boxes is left alone on success; showWindow reads the new
// value when the window next opens.
void PreferencesControl::enableAlertPreview(bool doNotShow)
{
    SettingsAdapter* settings = m_manager ? m_manager->settingsAdapter() : nullptr;
    stored(settings && settings->setShowAlertPreview(!doNotShow), "SHOW_PREVIEW");
}

// ---------------------------------------------------------------------------
// The errors-and-warnings notice

wxString PreferencesControl::incompleteEmailText(bool notification)
{
    // An e-mail begun but not finished: the notice names only what is
    // missing, and says all of it when both are.
    const EmailSettings* email =
        m_manager ? m_manager->formSettingsAdapter()->getEmailSettings() : nullptr;
    // Both start as true, so without e-mail settings the text for "nothing filled in" is chosen.
    bool noAddress = true;
    bool noTemplate = true;
    if (email && notification) {
        noAddress = email->notification_message.to.empty();
        noTemplate = email->notification_message.custom.key.empty();
    } else if (email) {
        noAddress = email->auto_response_message.to.empty();
        noTemplate = email->auto_response_message.custom.key.empty();
    }
    wxString said;
    // Equal values mean that both parts are missing or neither is, and the general text serves for
    // both cases. With an empty address and a chosen template the values are true and false, and
    // only the address is asked for.
    if (noAddress == noTemplate)
        said = text(notification ? LS_PREFS_NO_NOTIFICATION : LS_PREFS_NO_CONFIRM);
    else if (notification && noAddress)
        said = _(" [*] You've chosen to send a notification message, but didn't specify where to "
                 "send it to.\n   Please enter an email address that will receive the emails in "
                 "the \"Notification\" section\n   of the Settings menu.\n\n");
    else if (notification)
        said = _(" [*] You've chosen to send a notification message, but didn't specify which "
                 "template to use.\n   Please choose a template in the \"Notification\" section "
                 "of the Settings menu.\n\n");
    else if (noAddress)
        said = _(" [*] You've chosen to send a confirmation email to the submitter, but didn't "
                 "specify where\n   to send it. Please select an email field from your form to "
                 "use as the recipient in the\n   \"Confirm Email\" section of the Settings "
                 "menu.\n\n");
    else
        said = _(" [*] You've chosen to send a confirmation email to the submitter, but didn't "
                 "specify which\n   template to use. Please select a template in the \"Confirm "
                 "Email\" section of the Settings menu.\n\n");
    // Done after the branches so that one replacement puts the bullet into whichever text was
    // chosen.
    said.Replace("[*]", wxString::FromUTF8("\xE2\x80\xA2"));
    return said;
}

// Builds the message by appending one text per flag, so the order of the tests is the order the
// person reads. Flags of 0 give an empty message.
wxString PreferencesControl::setMessageForCode(unsigned flags)
{
    wxString message;
    if (flags & NotificationIncomplete)
        message += incompleteEmailText(true);
    if (flags & ConfirmationIncomplete)
        message += incompleteEmailText(false);
    if (flags & MySqlIncomplete)
        message += text(LS_PREFS_MYSQL_INCOMPLETE);
    // The introduction is shared by both storage flags and must appear once. Flags of 0x30 give
    // the introduction, then the text-file part, then the MySQL part.
    if (flags & (HostingWithMySql | HostingWithTextFile)) {
        message += text(LS_PREFS_ZENTRA_SAVING);
        if (flags & HostingWithTextFile)
            message += text(LS_PREFS_TEXT_FILE);
        if (flags & HostingWithMySql)
            message += text(LS_PREFS_MYSQL);
    }
    if (flags & NoHostingAddress)
        message += text(LS_PREFS_USING_ZENTRA);
    if (flags & NoResultsReceived)
        message += text(LS_PREFS_NO_RESULTS);
    if (flags & TooManyUploads)
        message += text(LS_PREFS_TOO_MANY_UPLOADS);
    if (flags & PaymentProblems)
        message += paymentProblemText(flags >> kPaymentCheckShift);
    if (flags & ListWithoutKey)
        message += text(LS_PREFS_LIST_WITHOUT_KEY);
    if (flags & ListRuleHoldsForNobody)
        message += listRulesText();
    return message;
}

wxString PreferencesControl::listRulesText()
{
    // The rules as the Match Fields sheet shows them, where the person
    // chooses them again.
    wxString lines;
    if (m_manager) {
        for (const ListRuleNotHolding& rule : m_manager->listRulesNotHolding()) {
            const wxString label = m_manager->listRuleLabel(rule.rule);
            lines += "        " + wxString::FromUTF8("\xE2\x80\xA2") + " " +
                     wxString::Format(rule.unsubscribe ? _("%s, unsubscribe: %s")
                                                       : _("%s, subscribe: %s"),
                                      rule.list, label) +
                     "\n";
        }
    }
    wxString said = text(LS_PREFS_LIST_RULE_NOT_HOLDING);
    // Replaces the first {0} only. If no rules are listed, the placeholder is still removed.
    said.Replace("{0}", lines, false);
    return said;
}

wxString PreferencesControl::paymentProblemText(unsigned problems)
{
    // The texts the settings window shows for the same problems.
    wxString said;
    // Wraps one problem in the common heading and ends it with a blank line, so that items can
    // follow each other in any combination.
    auto item = [&](const wxString& what) {
        said += " [*] " + text(LS_CHECK_PAYMENT_SETTINGS) + ": " + what + "\n\n";
    };
    if (problems & PAYCHECK_INVOICE_WITHOUT_EMAIL)
        item(text(LS_MISSING_INVOICE_EMAIL));
    if (problems & PAYCHECK_NO_GATEWAY)
        item(text(LS_NO_GATEWAY_CONFIGURED));
    // The position in this array is also the index passed to getPaymentGatewayData, so the two
    // orders must stay the same or the wrong gateway is named.
    const unsigned gatewayBits[] = {PAYCHECK_PAYPAL_INCOMPLETE, PAYCHECK_AUTHORIZENET_INCOMPLETE,
                                    PAYCHECK_TWOCHECKOUT_INCOMPLETE};
    wxString names;
    for (int gateway = 0; gateway < 3; ++gateway) {
        if ((problems & gatewayBits[gateway]) != 0 && m_manager)
            names += "\n        [*] " + m_manager->getPaymentGatewayData(gateway).name;
    }
    // All incomplete gateways share one item. With the first and third bits set, the text has one
    // heading, two indented names and one closing request to fill in the details.
    if (!names.empty()) {
        wxString missing = text(LS_MISSING_GATEWAY_INFO);
        // Trims the end of the first text and the start of the second, so that the line breaks
        // added here are the only ones around the names.
        missing.Trim();
        wxString enter = text(LS_ENTER_REQUIRED_INFO);
        enter.Trim(false);
        item(missing + names + "\n    " + enter);
    }
    said.Replace("[*]", wxString::FromUTF8("\xE2\x80\xA2"));
    return said;
}

// Decides which flags block, depending on where the form is going; the rest only warn.
// NoHostingAddress stops publishing but not a manual export, while MySqlIncomplete stops a manual
// export but not publishing. Actions not listed are not blocked.
bool PreferencesControl::continueEnabled(int flags, int afterSave)
{
    switch (afterSave) {
    case AfterSavePublish:
    case AfterSaveAutomatedExport:
        return (flags & (NoHostingAddress | NotificationIncomplete | ConfirmationIncomplete)) == 0;
    case AfterSaveManualExport:
    case AfterSaveManualIFrameExport:
        return (flags & (NotificationIncomplete | ConfirmationIncomplete | MySqlIncomplete)) == 0;
    default:
        return true;
    }
}

void PreferencesControl::showAlerErrorsAndWarnings(wxWindow* window, int flags, int afterSave)
{
    // Both values are kept for the buttons: doContinueAction tests them again, and
    // showSettingsWhenExport hands them on.
    alertAction = afterSave;
    iflags = flags;
    ErrorsNotice notice;
    notice.heading = text(LS_HOLD_ON);
    notice.message = setMessageForCode(static_cast<unsigned>(flags));
    notice.continueEnabled = continueEnabled(flags, afterSave);
    // Despite its name, bAlertFirstTime is true once the notice has been shown. The first showing
    // therefore gets firstLayout, which adds 16 pixels to the height.
    const bool firstLayout = !bAlertFirstTime;
    bAlertFirstTime = true;
    m_errorsUp = true;
    m_view->beginErrorsNotice(window, notice, firstLayout);
}

void PreferencesControl::doContinueAction()
{
    // The button is disabled when the flags block; a stray press must not go
    // on all the same.
    if (!m_errorsUp || !continueEnabled(iflags, alertAction))
        return;
    // The notice is taken down before the export or publishing begins, so it is not left standing
    // behind a folder chooser.
    m_errorsUp = false;
    m_view->endErrorsNotice();
    if (!m_manager)
        return;
    switch (alertAction) {
    case AfterSaveManualExport:
    case AfterSaveManualIFrameExport:
    case AfterSaveAutomatedExport:
        m_manager->exportChooseDir(static_cast<AfterSave>(alertAction));
        break;
    case AfterSavePublish:
        m_manager->zentrapublishOK();
        break;
    default:
        break;
    }
}

void PreferencesControl::cancelExport()
{
    if (!m_errorsUp)
        return;
    m_errorsUp = false;
    m_view->endErrorsNotice();
}

void PreferencesControl::showSettingsWhenExport()
{
    if (!m_errorsUp)
        return;
    m_errorsUp = false;
    m_view->endErrorsNotice();
    // Passes on the flags and the action the notice was shown for, so the receiver can tell which
    // settings need attention and what was about to happen. The callback may be empty.
    if (m_showSettingsFromAlert)
        m_showSettingsFromAlert(iflags, alertAction);
}

// ---------------------------------------------------------------------------
// The save-before-export notice

void PreferencesControl::showAlertSave(wxWindow* window, int afterSave)
{
    // Remembered so that continueSave can tell saveProject what to go on with after saving.
    m_saveAction = afterSave;
    // Anything other than publishing counts as an export and gets the export wording.
    bIsExport = afterSave != AfterSavePublish;
    bIsAutomatedExport = afterSave == AfterSaveAutomatedExport;
    SaveNotice notice;
    notice.heading = text(LS_FORM_CHANGED);
    notice.explanation = text(bIsExport ? LS_SAVE_BEFORE_EXPORT : LS_SAVE_BEFORE_PUBLISH);
    m_saveUp = true;
    m_view->beginSaveNotice(window, notice);
}

void PreferencesControl::continueSave()
{
    if (!m_saveUp)
        return;
    m_saveUp = false;
    m_view->endSaveNotice();
    if (m_manager)
        m_manager->saveProject(static_cast<AfterSave>(m_saveAction));
}

void PreferencesControl::cancelSave()
{
    if (!m_saveUp)
        return;
    m_saveUp = false;
    m_view->endSaveNotice();
}

void PreferencesControl::enableAlertSave(bool doNotShow)
{
    SettingsAdapter* settings = m_manager ? m_manager->settingsAdapter() : nullptr;
    stored(settings && settings->setShowAlreadySavedMessage(!doNotShow), "SHOW_ALREADY_SAVED");
}

// ---------------------------------------------------------------------------
// The responsive-theme notice

void PreferencesControl::showAlertResponsive()
{
    m_responsiveUp = true;
    m_view->beginResponsiveNotice();
}

void PreferencesControl::enableAlertResponsive(bool doNotShow)
{
    SettingsAdapter* settings = m_manager ? m_manager->settingsAdapter() : nullptr;
    stored(settings && settings->setShowResponsiveTheme(!doNotShow), "SHOW_RESPONSIVE_THEME");
}

// Closing changes no preference; the box has already stored its value through
// enableAlertResponsive when it was ticked.
void PreferencesControl::closeAlertResponsive()
{
    if (!m_responsiveUp)
        return;
    m_responsiveUp = false;
    m_view->endResponsiveNotice();
}

// Leaves the notice up, so the person can return to it after reading.
void PreferencesControl::openResponsiveArticle()
{
    qvdesktop::openAddress(responsiveArticleAddress());
}

} // namespace qvwindows
