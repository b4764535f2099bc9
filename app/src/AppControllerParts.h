#pragma once
// The controller's private helpers: the stand-in for the settings window
// until it exists, and small text helpers.

#include "AppController.h"

#include <wx/string.h>

namespace qvapp {

// The part of a path after its last "/".
wxString lastPathComponent(const wxString& path);

// The settings window as the core and the bridge see it. Its panels come
// later; refreshing has nothing to reload yet.
class AppController::Settings : public qvdesktop::ISettingsController {
public:
    void refresh() override { ++refreshes; }

    int refreshes = 0;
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
