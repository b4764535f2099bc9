// The settings window's side of the controller: it makes the window's
// controller while the interface is wired and routes to it what the menus,
// the notices, the project core and the editor page ask of the settings.
// Every decision is the settings window's (SettingsController).

#include "AppController.h"
#include "AppControllerParts.h"
#include "EditorPageForm.h"
#include "FormSettingsAdapter.h"
#include "ISettingsUI.h"
#include "MyWebView.h"
#include "ProjectManager.h"
#include "SettingsController.h"

namespace qvapp {

void AppController::setUpSettingsWindow()
{
    m_settingsApp = std::make_unique<SettingsApp>(*this);
    m_editorForm = std::make_unique<qvsettings::EditorPageForm>(view().webView());
    // Its window is made when it is first shown.
    m_settingsController = std::make_unique<qvsettings::SettingsController>(
        *m_manager, m_editorForm.get(), *m_settingsApp,
        [this](qvsettings::SettingsController& control) {
            return view().createSettingsWindowView(control);
        });
    // A field renamed or removed on the form, or settings an undo gives
    // back, reach what the window shows, so that its values never write
    // the names before the change back.
    m_manager->formSettingsAdapter()->setFollower(m_settingsController.get());
}

void AppController::releaseSettingsWindow()
{
    m_settingsUI.reset();
    if (m_manager && m_settingsController)
        m_manager->formSettingsAdapter()->setFollower(nullptr);
    m_settingsController.reset();
    m_editorForm.reset();
    m_settingsApp.reset();
}

bool AppController::takePendingEdits()
{
    // The page's answer comes in a loop of the web view's own, where another
    // command may arrive: that one gives way to the command already asking.
    if (m_takingEdits)
        return false;
    m_takingEdits = true;
    if (m_settingsController)
        m_settingsController->takeShownValues();
    // Typing becomes a step only after a pause: a quit or an open a moment
    // after the last key would not know of it.
    if (qvdesktop::MyWebView* web = view().webView())
        web->commitTyping();
    m_takingEdits = false;
    return m_manager && !m_terminationPending && !m_terminated;
}

bool AppController::unkeptValuesTold(std::function<void()> again)
{
    if (!m_settingsController)
        return true;
    return m_settingsController->toldOfUnkeptValues([this, again = std::move(again)](bool goOn) {
        const CommandScope answer(*this);
        if (goOn && again && !m_terminated)
            again();
        else if (!goOn)
            wentBack();
        openWaitingHandOvers();
    });
}

bool AppController::unkeptValuesShown()
{
    return m_settingsController && m_settingsController->showsUnkeptValues();
}

void AppController::forgetWaitingExport()
{
    if (m_settingsController)
        m_settingsController->resetFlagsAndAction();
}

// ---------------------------------------------------------------------------
// The menus and the notices

void AppController::showSettingsPanel()
{
    if (m_settingsController)
        m_settingsController->showWindow();
}

void AppController::showSettingsPanelFromAlert(int flags, int afterSave)
{
    // A step of the export or publish the notice was shown for, which goes
    // on once the settings window closes: until then it is under way and
    // files handed over wait for it (commandWindowsUp).
    const CommandScope step(*this);
    if (!m_settingsController)
        return;
    m_settingsController->setFlagsAndAction(flags, afterSave);
    m_settingsController->showWindow();
    m_settingsController->updatedSelectedView();
}

// ---------------------------------------------------------------------------
// What the panels and the core ask of the settings

bool AppController::isPaymentActive()
{
    return m_settingsController && m_settingsController->isPaymentActive();
}

bool AppController::isEmailActive()
{
    return m_settingsController && m_settingsController->isEmailActive();
}

void AppController::clearTLVTemplates(bool isNotification)
{
    if (m_settingsController)
        m_settingsController->clearTLVTemplates(isNotification);
}

void AppController::tlvTemplateToSettings(const wxString& path, const wxString& key,
                                          const wxString& name, bool isNotification)
{
    if (m_settingsController)
        m_settingsController->tlvTemplateToSettings(path, key, name, isNotification);
}

void AppController::setEmailTemplate(const wxString& key, const wxString& html, bool isFromTLV,
                                     bool isNotification)
{
    if (m_settingsController)
        m_settingsController->setEmailTemplate(key, html, isFromTLV, isNotification);
}

void AppController::openImportFromTLV(bool isNotification)
{
    if (m_settingsController)
        m_settingsController->openImportFromTlv(isNotification);
}

void AppController::updateNameInNewsTmp(const wxString& oldName, const wxString& newName)
{
    if (m_settingsController)
        m_settingsController->updateNewsLetterTmpElement(oldName, newName);
}

void AppController::showNewsLetterLogginAlert(const wxString& title, const wxString& message,
                                              bool onFields)
{
    if (m_settingsController)
        m_settingsController->showNewsLetterLogginAlert(
            {title, message,
             onFields ? qvsettings::SettingsController::kFieldsContext
                      : qvsettings::SettingsController::kListsContext});
}

// ---------------------------------------------------------------------------
// Hosting account results

void AppController::applyAccountResult(int code, const wxString& sitesList)
{
    AccountRoute route(*this);
    qvwindows::AccountResults::dispatch(code, sitesList, route);
}

void AppController::AccountRoute::applyAccountSuccess(const wxString& accounts)
{
    // The publishing panel lists the accounts; it started the sign-in, so its
    // window is there.
    if (m_controller.m_settingsController)
        m_controller.m_settingsController->applyAccountSuccess(accounts);
}

void AppController::AccountRoute::showZentraNoFormsAvailableMessage(const wxString& address)
{
    if (m_controller.m_settingsController)
        m_controller.m_settingsController->showZentraNoFormsAvailableMessage(address);
}

void AppController::AccountRoute::showZentraWrongAccountInfoMessage(const wxString& address)
{
    if (m_controller.m_settingsController)
        m_controller.m_settingsController->showZentraWrongAccountInfoMessage(address);
}

void AppController::AccountRoute::showZentraConnectionTimeOutMessage(const wxString& address)
{
    if (m_controller.m_settingsController)
        m_controller.m_settingsController->showZentraConnectionTimeOutMessage(address);
}

void AppController::AccountRoute::showZentraServiceErrorMessage(const wxString& words)
{
    if (m_controller.m_settingsController)
        m_controller.m_settingsController->showZentraServiceErrorMessage(words);
}

} // namespace qvapp
