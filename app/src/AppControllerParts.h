#pragma once
// The controller's private helpers: what the settings window holds of the
// controller, the routes of the alerts and account results, and small text
// helpers.

#include "AccountResults.h"
#include "AppController.h"
#include "EditorPageForm.h"
#include "SettingsController.h"

#include <wx/string.h>

namespace qvapp {

// The part of a path after its last "/".
wxString lastPathComponent(const wxString& path);

// What the settings window asks of the application.
class AppController::SettingsApp : public qvsettings::ISettingsApplication {
public:
    explicit SettingsApp(AppController& controller) : m_controller(controller) {}
    void setFocusFromSettings(bool focus) override { m_controller.setFocusFromSettings(focus); }
    void settingsEdited() override { m_controller.updateEditedMark(); }
    void displayAlert(const wxString& text) override { m_controller.displayAlert(text); }
    std::vector<qvdesktop::ApplicationData> getTLVApps() override
    {
        return m_controller.getTLVApps();
    }
    void commandStep(const std::function<void()>& step) override
    {
        const CommandScope scope(m_controller);
        step();
    }

private:
    AppController& m_controller;
};

// Where each hosting account result goes: the sign-in failures to the
// settings window's sheets, a success to the sheet that lists the accounts
// until the publishing panel does.
class AppController::AccountRoute : public qvwindows::IAccountResultsTarget {
public:
    explicit AccountRoute(AppController& controller) : m_controller(controller) {}
    void applyAccountSuccess(const wxString& accounts) override;
    void showZentraNoFormsAvailableMessage(const wxString& address) override;
    void showZentraWrongAccountInfoMessage(const wxString& address) override;
    void showZentraConnectionTimeOutMessage(const wxString& address) override;
    void showZentraServiceErrorMessage(const wxString& words) override;

private:
    AppController& m_controller;
};

// The alerts' sheets, on the view the controller has now.
class AppController::AlertsView : public qvwindows::IAlertsView {
public:
    explicit AlertsView(AppController& controller) : m_controller(controller) {}
    void showAlert(const qvwindows::AlertContent& alert, qvwindows::AlertPlace place,
                   EndHandler onEnd) override;

private:
    AppController& m_controller;
};

} // namespace qvapp
