/*
 * Builds the application's alerts and acts on their answers. Each method fills an AlertContent,
 * mostly from the project core's text table, and passes it to the view with a place and, where an
 * answer matters, a handler. The handler then calls the project manager, one of the routes or the
 * address opener. Handlers read m_manager when the answer arrives, not when the alert is shown,
 * and those that capture this need the object to outlive the alert.
 */
#include "Alerts.h"

#include "Desktop.h"
#include "LocalizationManager.h"
#include "ProjectManager.h"
#include "QVWebAddresses.h"

#include <wx/intl.h>

#include <utility>

namespace qvwindows {

// A route may be left empty: each is tested before it is called, since calling an empty
// std::function throws.
Alerts::Alerts(IAlertsView& view, Routes routes) : m_view(view), m_routes(std::move(routes)) {}

// Without a manager every text is empty, so an alert shown then has blank labels wherever it
// relies on the table.
wxString Alerts::text(int code) const
{
    if (!m_manager)
        return wxString();
    return m_manager->getLocalizedString(static_cast<LocalizationStringsCodes>(code));
}

// ---------------------------------------------------------------------------
// The general alert

bool Alerts::splitHelpAddress(const wxString& text, wxString& message, wxString& address)
{
    const wxString separator = kHelpSeparator;
    const size_t at = text.find(separator);
    if (at != wxString::npos) {
        const wxString rest = text.substr(at + separator.length());
        // A Help button that opened nothing would only puzzle the user.
        if (!rest.empty() && rest.find(separator) == wxString::npos) {
            message = text.substr(0, at);
            address = rest;
            return true;
        }
    }
    // The text stays whole when the separator is missing, ends the text or occurs twice. Writing |
    // for the separator, "A|B" gives message "A" and address "B", while "A|" and "A|B|C" are shown
    // as they are, with the address cleared.
    message = text;
    address.clear();
    return false;
}

void Alerts::displayAlert(const wxString& text)
{
    AlertContent alert;
    wxString address;
    // The parameter hides the method of the same name, hence this->.
    alert.defaultButton = this->text(LS_OK);
    if (!splitHelpAddress(text, alert.message, address)) {
        m_view.showAlert(alert, AlertPlace::KeyWindow, IAlertsView::EndHandler());
        return;
    }
    alert.otherButton = this->text(LS_HELP);
    // Room for the third button beside a short message.
    alert.extraWidth = kHelpAlertExtraWidth;
    // The address is captured by value because the local one ends with this call.
    m_view.showAlert(alert, AlertPlace::KeyWindow, [address](int answer) {
        // openAddress refuses anything but http and https.
        if (answer == AnswerOther)
            qvdesktop::openAddress(address);
    });
}

// ---------------------------------------------------------------------------
// Save before an export or a publish

int Alerts::savingExplanation(AfterSave afterSave)
{
    // Any value other than AfterSavePublish gets the export wording.
    return afterSave == AfterSavePublish ? LS_SAVE_BEFORE_PUBLISH : LS_SAVE_BEFORE_EXPORT;
}

void Alerts::showNeedsSaving(AfterSave afterSave)
{
    AlertContent alert;
    alert.message = text(LS_NEEDS_SAVING);
    alert.informative = text(savingExplanation(afterSave));
    alert.defaultButton = text(LS_SAVE_ELLIPSIS);
    alert.alternateButton = text(LS_CANCEL);
    // Cancel does nothing. On Save, afterSave travels with the request, so the core knows what the
    // save was for.
    m_view.showAlert(alert, AlertPlace::MainWindow, [this, afterSave](int answer) {
        if (answer == AnswerDefault && m_manager)
            m_manager->saveProject(afterSave);
    });
}

// ---------------------------------------------------------------------------
// Missing theme and project

void Alerts::openThemeNotFound(const wxString& themeName)
{
    AlertContent alert;
    alert.message = text(LS_THEME_MISSING);
    // Puts the name in place of every "%@"; a text without the marker is left as it is.
    alert.message.Replace("%@", themeName);
    alert.informative = text(LS_THEME_MISSING_CHOICE);
    alert.defaultButton = text(LS_CANCEL);
    alert.alternateButton = text(LS_CHOOSE);
    m_view.showAlert(alert, AlertPlace::MainWindow, [this](int answer) {
        if (!m_manager)
            return;
        // Cancel is the default button here, so AnswerDefault is the refusal: it starts a new
        // project instead of opening a theme.
        if (answer == AnswerDefault) {
            m_manager->newProject();
        } else if (answer == AnswerAlternate) {
            m_manager->openThemeOK(m_manager->getOpenThemePath(kDefaultResponsiveTheme), true);
            // The user may prefer another theme to the default one.
            if (m_routes.showThemesBrowser)
                m_routes.showThemesBrowser();
        }
    });
}

void Alerts::displaysNotExistsProject()
{
    AlertContent alert;
    alert.message = text(LS_FORM_NOT_FOUND);
    alert.defaultButton = text(LS_OK);
    m_view.showAlert(alert, AlertPlace::MainWindow, IAlertsView::EndHandler());
}

// ---------------------------------------------------------------------------
// The hosting service's maximum-forms sheet

wxString Alerts::formsDashboardAddress(const wxString& query)
{
    // The parts are joined with nothing between them, so the query must bring its own "?".
    return wxString(QVWeb::SiteAddress) + kFormsDashboardPath + query;
}

void Alerts::showMaximumFormsReached()
{
    AlertContent alert;
    alert.message = text(LS_PLAN_LIMIT_TITLE);
    alert.informative = text(LS_PLAN_LIMIT_MESSAGE);
    alert.defaultButton = text(LS_CANCEL);
    alert.alternateButton = _("Upgrade");
    alert.otherButton = _("Remove");
    m_view.showAlert(alert, AlertPlace::MainWindow, [this](int answer) {
        // The publish cannot go on whatever the user picks: its progress
        // window goes with the sheet.
        if (m_routes.closePublishProgress)
            m_routes.closePublishProgress();
        // The default button, Cancel, opens no page.
        if (answer == AnswerAlternate)
            qvdesktop::openAddress(formsDashboardAddress("?upgrade"));
        else if (answer == AnswerOther)
            qvdesktop::openAddress(formsDashboardAddress("?remove"));
    });
}

// ---------------------------------------------------------------------------
// The payment alert

void Alerts::showPaymentsAlert()
{
    AlertContent alert;
    alert.message = text(LS_CHECK_PAYMENT_SETTINGS);
    alert.informative = _("Payments are not set up for this form yet. Choose OK to open the "
                          "payment settings.");
    alert.defaultButton = text(LS_OK);
    alert.alternateButton = text(LS_CANCEL);
    m_view.showAlert(alert, AlertPlace::MainWindow, [this](int answer) {
        // Only OK leads to the panel; Cancel just ends the alert.
        if (answer == AnswerDefault && m_routes.showPaymentsPanel)
            m_routes.showPaymentsPanel();
    });
}

// ---------------------------------------------------------------------------
// The settings store that did not open

void Alerts::showSettingsStoreProblem()
{
    if (!m_manager || m_manager->settingsStoreOpen())
        return;
    bool locked = false;
    AlertContent alert;
    alert.message = _("The settings could not be opened");
    // This call also sets locked, so it must come before the buttons are chosen: only a locked
    // store offers a retry.
    alert.informative = m_manager->settingsStoreNotice(locked);
    if (locked) {
        alert.defaultButton = _("Try Again");
        alert.alternateButton = text(LS_GO_ON_WITHOUT_IT);
    } else {
        alert.defaultButton = text(LS_OK);
    }
    m_view.showAlert(alert, AlertPlace::MainWindow, [this, locked](int answer) {
        if (!locked || answer != AnswerDefault || !m_manager)
            return;
        // A failed retry builds the alert anew, reading the notice and locked again, so its
        // wording and buttons may differ. The round ends when the store opens, the user goes on
        // without it, or the store is no longer reported as locked.
        if (!m_manager->retrySettingsStore())
            showSettingsStoreProblem();
    });
}

} // namespace qvwindows
