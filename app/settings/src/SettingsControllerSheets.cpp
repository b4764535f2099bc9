// The settings window's sheets (the hosting sign-in results and the
// mailing-list errors), what it answers its panels, and the requests the
// application controller passes on to the panels.

#include "Desktop.h"
#include "EmailControl.h"
#include "LocalizationManager.h"
#include "ProjectManager.h"
#include "QVWebAddresses.h"
#include "SettingsController.h"
#include "ZentraReportText.h"

namespace qvsettings {

// ---------------------------------------------------------------------------
// What the panels ask of the window and the application

bool SettingsController::isPaymentActive()
{
    // Before the window has loaded, no panel holds the form's settings.
    return m_loaded && m_panels->isPaymentActive();
}

bool SettingsController::isEmailActive()
{
    return m_loaded && m_panels->isEmailActive();
}

void SettingsController::displayAlert(const wxString& text)
{
    m_app.displayAlert(text);
}

std::vector<qvdesktop::ApplicationData> SettingsController::getTLVApps()
{
    return m_app.getTLVApps();
}

void SettingsController::savePaymentGatewayOption()
{
    m_panels->saveCurrentPaymentOptions();
}

void SettingsController::applyNewsLetterAccountSuccess()
{
    m_panels->applyNewsLetterAccountSuccess();
}

// ---------------------------------------------------------------------------
// Requests passed on to the panels: nothing reaches a panel before the window
// has loaded it

void SettingsController::applyAccountSuccess(const wxString& accounts)
{
    if (m_loaded)
        m_panels->applyAccountSuccess(accounts);
}

void SettingsController::updateNewsLetterTmpElement(const wxString& oldName,
                                                    const wxString& newName)
{
    if (m_loaded)
        m_panels->updateNewsLetterTmpElement(oldName, newName);
}

void SettingsController::openImportFromTlv(bool isNotification)
{
    if (m_loaded)
        m_panels->openImportFromTlv(isNotification);
}

void SettingsController::setEmailTemplate(const wxString& key, const wxString& html, bool isFromTLV,
                                          bool isNotification)
{
    if (m_loaded) {
        m_panels->setEmailTemplate(key, html, isFromTLV, isNotification);
        return;
    }
    // A template imported while the window was never opened (handed over
    // by another start) is the form's email all the same, as the panel
    // would store it. A project being opened takes the templates its
    // opening applies itself.
    if (m_manager.isLoadingProject())
        return;
    EmailControl::storeTemplate(m_manager, key, html, isFromTLV, isNotification);
    m_app.settingsEdited();
}

void SettingsController::clearTLVTemplates(bool isNotification)
{
    if (m_loaded)
        m_panels->clearTLVTemplates(isNotification);
}

void SettingsController::tlvTemplateToSettings(const wxString& path, const wxString& key,
                                               const wxString& name, bool isNotification)
{
    if (m_loaded)
        m_panels->tlvTemplateToSettings(path, key, name, isNotification);
}

// ---------------------------------------------------------------------------
// Sheets

void SettingsController::showWarning(const SettingsAlert& alert, SheetParent parent,
                                     ISettingsWindowView::EndHandler onEnd)
{
    showWindow();
    if (m_view)
        m_view->showAlert(alert, parent, std::move(onEnd));
}

void SettingsController::showSignInSheet(int message, int informative, int defaultButton,
                                         int alternateButton, const wxString& address,
                                         bool opensAddress)
{
    SettingsAlert alert;
    alert.message = text(message);
    alert.informative = text(informative);
    alert.defaultButton = text(defaultButton);
    if (alternateButton != 0)
        alert.alternateButton = text(alternateButton);
    alert.icon = kAlertIcon;
    const wxString context = address;
    showWarning(alert, SheetParent::Window, [context, opensAddress](int code) {
        // openAddress opens http and https addresses only.
        if (opensAddress && code == 1 && !context.empty())
            qvdesktop::openAddress(context);
    });
}

void SettingsController::showZentraWrongAccountInfoMessage(const wxString& address)
{
    showSignInSheet(LS_UNKNOWN_USER, LS_CHECK_LOGIN, LS_GO_TO_WEBSITE, LS_OK, address, true);
}

void SettingsController::showZentraNoFormsAvailableMessage(const wxString& address)
{
    showSignInSheet(LS_NO_ADDRESS_YET, LS_CLAIM_ADDRESS_INFO, LS_CLAIM_ADDRESS, LS_CANCEL, address,
                    true);
}

void SettingsController::showZentraConnectionTimeOutMessage(const wxString& address)
{
    showSignInSheet(LS_CANNOT_CONNECT, LS_CHECK_INTERNET, LS_OK, 0, address, false);
}

void SettingsController::showZentraServiceErrorMessage(const wxString& words)
{
    SettingsAlert alert;
    alert.message = ZentraFailureHeading(ZentraFailure::ServiceError);
    alert.informative = words;
    alert.defaultButton = text(LS_OK);
    alert.icon = kAlertIcon;
    showWarning(alert, SheetParent::Window, [](int) {});
}

void SettingsController::showNewsLetterLogginAlert(const std::vector<wxString>& texts)
{
    if (texts.size() != 3)
        return;
    SettingsAlert alert;
    alert.message = texts[0];
    alert.informative = texts[1];
    alert.defaultButton = text(LS_OK);
    alert.otherButton = text(LS_HELP);
    alert.icon = kAlertIcon;
    alert.extraWidth = kNewsLetterAlertExtraWidth;
    showWindow();
    // On the field-matching sheet when that is up, so that the two sheets do
    // not compete for the window.
    const SheetParent parent = m_view && m_view->isFieldMatchingSheetUp()
                                   ? SheetParent::FieldMatchingSheet
                                   : SheetParent::Window;
    const bool onFields = texts[2] == kFieldsContext;
    if (m_view)
        m_view->showAlert(alert, parent, [onFields](int code) {
            if (code != -1)
                return;
            qvdesktop::openAddress(wxString::FromUTF8(
                QVWeb::helpAddress(onFields ? kFieldMatchingHelpPath : kMailingListsHelpPath)));
        });
}

} // namespace qvsettings
