#pragma once
// The Form Publishing panel of the form settings window: signs the user in to
// the hosting service, lists the forms addresses of the user's accounts and
// lets the user pick the one this form is published under.
//
// Main thread only. The panel only starts a sign-in: the hosting adapter
// answers later, on the main thread, through the application controller and
// the settings window (applyAccountSuccess, or one of the window's sign-in
// sheets). The hosting adapter, not the panel, stores the account and its
// password in the settings store; the panel reads them back when it loads.
// The form's binding reaches the form settings only through `apply`, and
// only from the logged-in view: a name typed in the log-in view changes the
// binding once a sign-in with it has worked, never before, and never when
// the service refused it.

#include "FormSettings.h"
#include "SettingsPanel.h"

#include <wx/string.h>

#include <memory>
#include <optional>
#include <vector>

namespace qvsettings {

class SettingsController;

// The controls of both views: the log-in view (user name, masked password,
// the load-last-credentials box, the sign-in button, the dashboard link) and
// the logged-in view (the signed-in user, the addresses table, the
// change-account button). What the controller sets is never reported back to
// it as if the user had done it.
class IFormPublishingPanelView {
public:
    virtual ~IFormPublishingPanelView() = default;
    // The controller is going away: the controls stop reporting to it.
    virtual void detach() {}

    virtual wxString userName() const = 0;
    virtual void setUserName(const wxString& text) = 0;
    virtual wxString password() const = 0;
    virtual void setPassword(const wxString& text) = 0;
    virtual void setLoadLastCredentials(bool on) = 0;
    virtual void setSignInEnabled(bool enabled) = 0;

    virtual void setLoggedUser(const wxString& text) = 0;
    // The table shows these addresses, one a row, with no row selected.
    virtual void setAddresses(const std::vector<wxString>& addresses) = 0;
    // Selects the row (replacing the selection); none clears the selection.
    virtual void selectRow(std::optional<std::size_t> row) = 0;
};

class FormPublishingControl : public SettingsPanel {
public:
    // Where the hosting service's home page is below its address.
    static constexpr const char* kHomePagePath = "/zentra/";

    FormPublishingControl() = default;
    ~FormPublishingControl() override;
    FormPublishingControl(const FormPublishingControl&) = delete;
    FormPublishingControl& operator=(const FormPublishingControl&) = delete;

    // The view is not owned; null detaches it (an empty panel then).
    void setView(IFormPublishingPanelView* view);
    IFormPublishingPanelView* view() const { return m_view; }
    // The settings window, which shows one of the two views; not owned.
    void setSettingsController(SettingsController* controller);

    // --- the panel protocol -------------------------------------------------
    void loadSettings(ProjectManager* manager, IPanelHost* host) override;
    void apply() override;
    void windowClosed() override;
    // A user name typed in the log-in view that no sign-in went out with, or
    // another password for the bound name that none went out with.
    UnkeptValues unkeptValues() override;
    // In the logged-in view: the chosen account id, the signed-in user and
    // the address of the selected row ("" when none is selected). In the
    // log-in view: the binding the form keeps.
    std::unique_ptr<ZentraSettings> dataFromInterface();

    // A sign-in worked: the logged-in view with the account list's
    // addresses, for the user the sign-in went out with. The list has one line per
    // account: the forms address, a tab and the account id; a line without a
    // tab is no account and is skipped.
    void applyAccountSuccess(const wxString& accounts);

    // --- actions of the controls ----------------------------------------------
    // The sign-in button: starts the look-up with the texts typed.
    void formPublishingSettingsLoggedIn();
    // Return in the password field: the same, while the button is enabled.
    void sendGoActionOnPassWordEnter();
    // The change-account button: back to the log-in view, nothing chosen.
    void formPublishingSettingsChange();
    // The load-last-credentials box was switched.
    void setLoadLastZentraValidCredentials(bool on);
    // The dashboard link: the hosting service's home page in the browser.
    void launchZentraDashBoard();
    // Empties the user name and password fields.
    void resetLogginValues();
    // The user name or the password was edited.
    void controlTextDidChange();
    // The user changed the table's selection (none: nothing selected).
    void tableViewSelectionDidChange(std::optional<std::size_t> row);
    // A double click (or Return) on a row of the table.
    void tableDoubleClick(std::optional<std::size_t> row);

    // --- state, for the view and the tests ------------------------------------
    const std::vector<wxString>& publishArray() const { return m_publishArray; }
    const std::vector<wxString>& publishIds() const { return m_publishIds; }
    const wxString& currentIdSlug() const { return m_currentIdSlug; }
    std::optional<std::size_t> selectedRow() const { return m_selectedRow; }
    bool signInEnabled() const { return m_signInEnabled; }
    // The address the dashboard link opens.
    wxString homePageAddress() const;

private:
    // The logged-in view with the accounts of a user (a sign-in that worked,
    // now or when the account was stored).
    void showAccounts(const wxString& user, const wxString& accounts);
    void updateSignInButton();
    void signIn();
    void showLoggInPanel();
    void select(std::optional<std::size_t> row);

    SettingsController* m_settingsController = nullptr;
    IFormPublishingPanelView* m_view = nullptr;
    std::vector<wxString> m_publishArray;
    std::vector<wxString> m_publishIds;
    wxString m_currentIdSlug;
    std::optional<std::size_t> m_selectedRow;
    bool m_signInEnabled = false;
    // Whether the logged-in view is the panel's, and for whom.
    bool m_showsAccounts = false;
    wxString m_accountsUser;
    // The user name of the last sign-in sent, until its list comes.
    wxString m_triedUser;
    // What the last sign-in went out with; kept in memory only, as the
    // field holds it.
    wxString m_triedPassword;
    // The log-in view's fields or view were changed since the panel loaded.
    bool m_enteredSinceLoad = false;
};

} // namespace qvsettings
