#pragma once
// The alerts the application controller shows when the project core, the
// editor page or another window asks for one: the general alert with its
// optional Help button, the notice that a never-saved form needs saving
// before an export or a publish, the missing theme and the missing project,
// the hosting service's maximum-forms sheet and the payment alert.
//
// Main thread only. Every alert is a sheet that never waits for the user:
// showing one returns at once and the answer arrives later through its end
// handler, so a transfer worker that handed a request over to the main
// thread is released as soon as the sheet is up. No lock is held here.
//
// Free of the GUI library: the sheets are reached through IAlertsView, and
// what an answer hands on to another window (the themes browser, the publish
// progress, the settings window) goes through Routes.

#include "ProjectTypes.h"

#include <wx/string.h>

#include <functional>

class ProjectManager;

namespace qvwindows {

// The answers of an alert: 1 for the default button, 0 for the alternate
// button, -1 for the other button.
enum AlertAnswer {
    AnswerDefault = 1,
    AnswerAlternate = 0,
    AnswerOther = -1,
};

// The texts of one alert; an empty button text leaves the button out.
struct AlertContent {
    wxString message;
    wxString informative;
    wxString defaultButton;
    wxString alternateButton;
    wxString otherButton;
    // Pixels added to the width the alert's layout gives it.
    int extraWidth = 0;
};

// Where an alert goes: on the main window, or on whichever of the
// application's windows is key (the main window when none is).
enum class AlertPlace {
    MainWindow,
    KeyWindow,
};

class IAlertsView {
public:
    using EndHandler = std::function<void(int answer)>;
    virtual ~IAlertsView() = default;
    // Shows the alert as a sheet and returns at once; `onEnd`, when set, gets
    // the answer once.
    virtual void showAlert(const AlertContent& alert, AlertPlace place, EndHandler onEnd) = 0;
};

class Alerts {
public:
    // What the answers hand on to other windows. An empty function does
    // nothing.
    struct Routes {
        // The themes browser, with the loaded theme selected.
        std::function<void()> showThemesBrowser;
        // Ends the publish progress with success: its window closes.
        std::function<void()> closePublishProgress;
        // The settings window on its payment panel.
        std::function<void()> showPaymentsPanel;
    };

    // The separator between an alert's message and its help address.
    static constexpr const char* kHelpSeparator = "|#|";
    // The hosting service's forms dashboard, under the maker's site.
    static constexpr const char* kFormsDashboardPath = "/zentra/dashboard/forms/";
    // The theme a missing theme is replaced with.
    static constexpr const char* kDefaultResponsiveTheme = "Quorvel_Default_Responsive.qvt";
    // How much wider the general alert is when it offers Help.
    static constexpr int kHelpAlertExtraWidth = 50;

    Alerts(IAlertsView& view, Routes routes);

    // The project core the answers act on and the texts come from; null
    // (before start-up, after termination) leaves the texts empty and makes
    // the answers that need it do nothing.
    void setManager(ProjectManager* manager) { m_manager = manager; }

    // "message|#|address": true, with both parts, when the text holds the
    // separator exactly once and something follows it. Otherwise false, the
    // whole text is the message and the address is empty.
    static bool splitHelpAddress(const wxString& text, wxString& message, wxString& address);

    // The general alert, on the key window: the message with OK and Help
    // (Help opens the address; only http and https addresses open), or the
    // whole text with OK alone.
    void displayAlert(const wxString& text);

    // A form never saved must be saved before the export or publish
    // `afterSave` (7, 8, 9 or 10): "Save..." saves with that action, after
    // which the core carries it out; "Cancel" does nothing.
    void showNeedsSaving(AfterSave afterSave);
    // The explanation of the notice for an action: the publish one for 8,
    // the export one otherwise.
    static int savingExplanation(AfterSave afterSave);

    // The project's theme file is gone: "Cancel" starts a new project,
    // "Choose" applies the default responsive theme and shows the themes
    // browser.
    void openThemeNotFound(const wxString& themeName);

    // The project file is no longer where it was.
    void displaysNotExistsProject();

    // The hosting account holds as many forms as its plan allows. Every
    // button closes the publish progress; Upgrade and Remove then open the
    // forms dashboard with "?upgrade" or "?remove".
    void showMaximumFormsReached();
    static wxString formsDashboardAddress(const wxString& query);

    // The page asked for payments that are not set up: OK shows the
    // settings window's payment panel, Cancel does nothing.
    void showPaymentsAlert();
    // At start, when the settings store did not open: what that means and
    // what to do; a store another program held offers to try it again,
    // which asks again as long as it stays shut.
    void showSettingsStoreProblem();

private:
    wxString text(int code) const;

    IAlertsView& m_view;
    Routes m_routes;
    ProjectManager* m_manager = nullptr;
};

} // namespace qvwindows
