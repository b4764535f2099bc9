#pragma once
// The form settings window: a toolbar that switches between the panels of the
// open form's settings, one panel shown at a time with the window's height
// fitted to it. The controller loads every panel when the window is first
// shown and again when the project core asks for a refresh, hands every
// panel's values back to the form settings model whenever the window stops
// being the key window, checks the e-mail and payment panels before the window
// may close, and resumes, when it closes, an export or a publish that was
// waiting for the user to fix its settings. It shows the hosting sign-in sheets and the mailing-list
// error sheet, and passes the application controller's requests on to the
// panels.
//
// Main thread only; no locks. Free of the GUI library: the window is reached
// through ISettingsWindowView (the wx one is SettingsWindow), made on first
// use. Sheets never wait for the user: their answers come back later through
// end handlers. The application controller creates this object once the
// interface is wired and keeps it for the whole run.

#include "AppShell.h"
#include "InstalledApplications.h"
#include "SettingsPanel.h"
#include "SettingsPanels.h"

#include <wx/string.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ProjectManager;

namespace qvsettings {

// The toolbar's items, left to right; the keys that switch panels go round
// them in this order.
inline constexpr PanelId kToolbarOrder[] = {
    PanelId::General,    PanelId::NotificationEmail, PanelId::ConfirmEmail,
    PanelId::SavingData, PanelId::ConfirmOptions,    PanelId::MailingLists,
    PanelId::Payment,    PanelId::FormPublishing,
};

// An alert of the settings window. An empty button text leaves the button out.
struct SettingsAlert {
    wxString message;
    wxString informative;
    wxString defaultButton;
    wxString alternateButton;
    wxString otherButton;
    // An image among the resources, shown beside the texts.
    wxString icon;
    // Pixels added to the width the alert's layout gives it.
    int extraWidth = 0;
};

// What an alert sheet is attached to.
enum class SheetParent {
    Window,
    // The mailing-list panel's field-matching sheet, while it is up.
    FieldMatchingSheet,
};

// The settings window as the controller sees it.
class ISettingsWindowView {
public:
    // 1 for the default button, 0 for the alternate one, -1 for the other one.
    using EndHandler = std::function<void(int returnCode)>;
    virtual ~ISettingsWindowView() = default;

    virtual wxString title() = 0;
    virtual void setTitle(const wxString& title) = 0;
    // Shows a panel's view in the host area in place of the one shown; none,
    // or a panel the window has no view for, leaves the area empty with no
    // height. The window's height changes by as much as the host area's, its
    // top edge staying where it is.
    virtual void attachPanel(std::optional<PanelId> panel) = 0;
    // Highlights the toolbar item of a panel (the log-in view's id stands for
    // both views of the form publishing and mailing-list panels).
    virtual void selectToolbarItem(PanelId item) = 0;
    // Brings the window up, in front, as the key window.
    virtual void showWindow() = 0;
    virtual void orderOut() = 0;
    // Lets the window carry out the layout and drawing it has pending.
    virtual void update() = 0;
    // Whether the sheet up on the window is the field-matching sheet.
    virtual bool isFieldMatchingSheetUp() = 0;
    // Shows the alert as a sheet and returns at once.
    virtual void showAlert(const SettingsAlert& alert, SheetParent parent, EndHandler onEnd) = 0;
    // The controller is going: the view calls it no more.
    virtual void controlDestroyed() = 0;
};

// What the settings window asks of the application around it.
class ISettingsApplication {
public:
    virtual ~ISettingsApplication() = default;
    // The main window refreshes the editor when it next becomes key.
    virtual void setFocusFromSettings(bool focus) = 0;
    // The form's settings took values the person edited in the window: the
    // main window's edited mark follows them.
    virtual void settingsEdited() = 0;
    // The application's general alert ("message|#|address" offers Help).
    virtual void displayAlert(const wxString& text) = 0;
    virtual std::vector<qvdesktop::ApplicationData> getTLVApps() = 0;
    // Runs a step of a command the person started (the export or publish
    // resumed as the window closes): files handed over meanwhile wait for it.
    virtual void commandStep(const std::function<void()>& step) { step(); }
};

class SettingsController : public IPanelHost,
                           public qvdesktop::ISettingsController,
                           public IFormSettingsFollower {
public:
    // Makes the window's view over the controller; null when there is no
    // display (the controller then works on without a window). The view is
    // not owned: it tells the controller when it goes (viewDestroyed).
    using ViewFactory = std::function<ISettingsWindowView*(SettingsController& controller)>;

    // The icon of the window's alerts.
    static constexpr const char* kAlertIcon = "alert_64.png";
    // Help pages under the maker's site, offered by the mailing-list sheet.
    static constexpr const char* kFieldMatchingHelpPath = "/help/articles/933/";
    static constexpr const char* kMailingListsHelpPath = "/help/articles/930/";
    // The contexts of the mailing-list sheet.
    static constexpr const char* kFieldsContext = "fields";
    static constexpr const char* kListsContext = "lists";
    // How much wider the mailing-list sheet is than its layout.
    static constexpr int kNewsLetterAlertExtraWidth = 125;

    // None is owned but the panels. `page` (the editor page) may be null;
    // `panels` null means the real panel controllers.
    SettingsController(ProjectManager& manager, IEditorForm* page, ISettingsApplication& app,
                       ViewFactory makeView, std::unique_ptr<ISettingsPanels> panels = nullptr);
    ~SettingsController() override;
    SettingsController(const SettingsController&) = delete;
    SettingsController& operator=(const SettingsController&) = delete;

    // --- from the application controller ------------------------------------

    // Brings the window up; the first time it loads it (windowDidLoad).
    void showWindow();
    bool isWindowLoaded() const { return m_loaded; }
    // The export or publish `action` waits for the window to close, for the
    // project open now.
    void setFlagsAndAction(int flags, int action);
    void resetFlagsAndAction();
    // The window is up with an export or publish waiting for it to close:
    // the command the person started is under way until then.
    bool holdsWaitingAction() const { return m_windowUp && m_closeAction != 0; }
    // Opens the panel for the problem flags (first match wins): 0x1 form
    // publishing, 0x2 or 0x40 notification e-mail, 0x4 confirm e-mail, 0x8,
    // 0x10 or 0x20 saving data; otherwise the panel shown stays.
    void updatedSelectedView();
    // Closes the window: every panel applied, the window ordered out, then
    // the export or publish that waited for the user (setFlagsAndAction)
    // saved and requested again, once, which judges the settings afresh.
    void hideSettingsWindow();
    // Hands back what the open window shows, as closing it does (nothing
    // is checked and the window stays): every way that ends or replaces the
    // open project takes it first. Nothing while the window is put away.
    void takeShownValues();
    // Before the project is saved, ended, replaced or exported: what the
    // open window shows that no hand-back keeps (a key or a user name typed
    // and never tried) is told first, on the panel that shows it, and the
    // person may go back to it. True when there is nothing to tell: go on
    // now. Otherwise false, and `answered` gets true once the person chose
    // to go on without it (the panel then shows what the project keeps),
    // false when they went back to it. Asked again while the question is
    // up, false and nothing more.
    bool toldOfUnkeptValues(std::function<void(bool goOn)> answered);
    // Whether the open window shows such values now.
    bool showsUnkeptValues();
    // That question is up: whatever would end the project waits for it.
    bool isAskingAboutUnkeptValues() const { return m_askingAboutUnkept; }
    // The window's view; null before it is loaded and after it has gone.
    ISettingsWindowView* getWindow() const { return m_view; }

    // The hosting sign-in sheets, each with the address its button opens.
    void showZentraWrongAccountInfoMessage(const wxString& address);
    void showZentraNoFormsAvailableMessage(const wxString& address);
    void showZentraConnectionTimeOutMessage(const wxString& address);
    // The service's own error: its words under the heading the publish
    // window gives such an answer.
    void showZentraServiceErrorMessage(const wxString& words);
    void applyAccountSuccess(const wxString& accounts);
    // The mailing-list error sheet for the title, the message and the context
    // ("fields" or "lists"); anything but three texts is ignored.
    void showNewsLetterLogginAlert(const std::vector<wxString>& texts);
    void updateNewsLetterTmpElement(const wxString& oldName, const wxString& newName);
    void openImportFromTlv(bool isNotification);
    void setEmailTemplate(const wxString& key, const wxString& html, bool isFromTLV,
                          bool isNotification);
    void clearTLVTemplates(bool isNotification);
    void tlvTemplateToSettings(const wxString& path, const wxString& key, const wxString& name,
                               bool isNotification);

    // --- from the platform bridge ------------------------------------------

    // The project's settings were replaced: every panel loads again, the
    // panel shown stays shown, and an export waiting for the window is
    // dropped, the person told which and why.
    void refresh() override;

    // --- from the form settings model ----------------------------------------

    // A change of the stored settings made elsewhere (a field renamed or
    // removed on the form, an undo) is coming: what the open window shows
    // goes in first, so that the change reaches what the person typed.
    void formSettingsWillChange() override;
    // It came: every panel shows the stored settings again, whether the
    // window is up or put away, so that no hand-back writes back what the
    // change replaced.
    void formSettingsChanged(const FormSettingsChange& change) override;

    // --- from the panels --------------------------------------------------

    void showLoggInPanel();
    void showLoggedInPanel();
    void showNewsLetterLoggInPanel();
    void showNewsLetterLoggedInPanel();
    void savePaymentGatewayOption();
    void applyNewsLetterAccountSuccess();

    // --- IPanelHost ------------------------------------------------------------

    bool isPaymentActive() override;
    bool isEmailActive() override;
    void displayAlert(const wxString& text) override;
    void showEmailNoticesPanel() override;
    void showAutoresponsePanel() override;
    void showPaymentsPanel() override;
    std::vector<qvdesktop::ApplicationData> getTLVApps() override;

    // --- the window's delegate (the view calls these from its events) -------

    void windowDidBecomeKey();
    // Hands every panel's values back as while editing (the window stays
    // open); it resumes nothing.
    void windowDidResignKey();
    // A moment after the person changed a value in the window: the values
    // are handed back and the edited mark follows; nothing typed is
    // rewritten.
    void valuesEdited();
    // True when the window may close (every panel applied, the window
    // ordered out); false with an alert sheet on the panel to fix.
    bool windowShouldClose();
    // The view has gone: nothing is shown any more.
    void viewDestroyed();

    // --- the toolbar's actions and the Apply button -----------------------

    void generalSettings();
    void emailSettings();
    void autoresponseSettings();
    void dataSettings();
    void redirectSettings();
    void formPublishingSettings();
    void newsletterSettings();
    void paymentSettings();
    // The action of a toolbar item.
    void toolbarAction(PanelId item);
    // The panel beside the one shown, in the toolbar's order and round its
    // ends (1 the next, -1 the one before), shown with its item selected:
    // the keys that switch panels (Ctrl+Tab, Ctrl+PageDown and back).
    void showNeighbourPanel(int step);
    // The title of a panel, which is also its toolbar item's label.
    wxString panelTitle(PanelId panel);
    // Every panel applied, then the window closed (hideSettingsWindow).
    void apply();

    // --- state ---------------------------------------------------------------

    int closeAction() const { return m_closeAction; }
    int iflags() const { return m_iflags; }
    std::optional<PanelId> activeView() const { return m_activeView; }
    std::optional<PanelId> lastFormPublishingView() const { return m_lastformPublishingView; }
    std::optional<PanelId> lastNewsLetterView() const { return m_lastNewsLetterView; }
    ISettingsPanels& panels() { return *m_panels; }
    // The real panel controllers, for the window's views; null when a test
    // stands in for them.
    SettingsPanelSet* panelSet() { return m_panelSet; }

    // The problem e-mail and payment checks report, as the close alert shows
    // it: the message, the informative text and the panel to show.
    struct CloseProblem {
        wxString message;
        wxString informative;
        PanelId panel = PanelId::NotificationEmail;
    };
    CloseProblem closeProblem(int emailResult, int paymentResult);

private:
    void windowDidLoad();
    void setGeneralToolBarItem();
    void attachView(std::optional<PanelId> view);
    void showPanel(int title, PanelId view);
    void reloadFormPublishingView();
    void reloadNewsLetterView();
    void applyAll();
    void applyAllWhileEditing();
    void applyPanels(void (SettingsPanel::*how)());
    void restoreAll();
    // Shows again the panel whose title the window had (after loads that
    // may have switched it).
    void showPanelTitled(const wxString& title);
    void resumeWaitingAction();
    // Tells the person that the waiting action was dropped with the project
    // it was for.
    void tellWaitingActionDropped(int action);
    void setTitle(int code);
    wxString text(int code);
    // Brings the window up as key, then shows the alert on it.
    void showWarning(const SettingsAlert& alert, SheetParent parent,
                     ISettingsWindowView::EndHandler onEnd);
    void showSignInSheet(int message, int informative, int defaultButton, int alternateButton,
                         const wxString& address, bool opensAddress);

    ProjectManager& m_manager;
    IEditorForm* m_page;
    ISettingsApplication& m_app;
    ViewFactory m_makeView;
    std::unique_ptr<ISettingsPanels> m_panels;
    SettingsPanelSet* m_panelSet = nullptr;
    ISettingsWindowView* m_view = nullptr;
    bool m_loaded = false;

    std::optional<PanelId> m_activeView;
    std::optional<PanelId> m_lastformPublishingView;
    std::optional<PanelId> m_lastNewsLetterView;
    int m_closeAction = 0;
    int m_iflags = 0;
    // The file name of the project the waiting action was asked for.
    wxString m_waitingProject;
    // Shown and not closed since.
    bool m_windowUp = false;
    bool m_askingAboutUnkept = false;
    // Applies under way (their page calls run the event loop).
    int m_applying = 0;
    struct ApplyingScope {
        explicit ApplyingScope(int& depth) : m_depth(depth) { ++m_depth; }
        ~ApplyingScope() { --m_depth; }
        ApplyingScope(const ApplyingScope&) = delete;
        ApplyingScope& operator=(const ApplyingScope&) = delete;
        int& m_depth;
    };
};

} // namespace qvsettings
