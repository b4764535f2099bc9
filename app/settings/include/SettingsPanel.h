#pragma once
// What every panel of the form settings window has in common: the protocol
// the window drives them by, what they may ask of the window and the
// application around them, and what they may ask of the editor page.
//
// Main thread only. Free of the GUI library: each panel's controller talks to
// its controls through a view interface of its own, which a wx panel
// implements and a test fakes.

#include "IFormSettingsFollower.h"
#include "InstalledApplications.h"

#include <wx/string.h>

#include <vector>

class ProjectManager;
enum class FormSecret;

namespace qvsettings {

// The panels, as the window's toolbar and its host area know them. The
// form publishing and mailing-list panels each have a log-in view and a
// logged-in view.
enum class PanelId {
    General,
    NotificationEmail,
    ConfirmEmail,
    SavingData,
    ConfirmOptions,
    FormPublishing,
    FormPublishingLoggedIn,
    MailingLists,
    MailingListsLoggedIn,
    Payment,
};

// The form being edited, as the editor page describes it. Each answer is the
// page's own text (see MyWebView); the panels parse it.
class IEditorForm {
public:
    virtual ~IEditorForm() = default;
    virtual wxString getElementsForm(bool withPayments) = 0;
    virtual wxString getEmailsForm() = 0;
    virtual wxString getContactListForm() = 0;
};

// The field names in the page's answer about the form's elements, in order.
std::vector<wxString> formFieldNames(const wxString& pageAnswer);

// What an empty field shows in grey where the project keeps a secret this
// installation cannot read (another installation's key, or none while the
// settings store is closed): the value is there and stays as it is until
// something is typed in its place. Empty when the secret is not such a one.
wxString keptSecretHint(ProjectManager& manager, FormSecret secret);

// What a panel may ask of the window and the application around it.
class IPanelHost {
public:
    virtual ~IPanelHost() = default;
    // Whether payments are switched on (the payment panel's answer).
    virtual bool isPaymentActive() = 0;
    // Whether any e-mail goes out (the e-mail panels' answer).
    virtual bool isEmailActive() = 0;
    // The application's general alert: a message, optionally followed by
    // "|#|" and a help address.
    virtual void displayAlert(const wxString& text) = 0;
    // Switch the window to a panel and select its toolbar item.
    virtual void showEmailNoticesPanel() = 0;
    virtual void showAutoresponsePanel() = 0;
    virtual void showPaymentsPanel() = 0;
    // The installed editions of the e-mail design application.
    virtual std::vector<qvdesktop::ApplicationData> getTLVApps() = 0;
};

// What a panel shows that no hand-back keeps, as the person is told of it:
// empty texts when there is nothing.
struct UnkeptValues {
    wxString message;
    wxString informative;
    bool empty() const { return message.empty(); }
};

// The panel protocol. A panel remembers the manager and host it was loaded
// with, reads its settings group from the form settings model and shows it;
// `apply` takes the values from its controls (its own `dataFromInterface`,
// which hands back a record the caller owns) and gives them to the model;
// `restore` clears the panel's working flags and loads again.
class SettingsPanel {
public:
    virtual ~SettingsPanel() = default;
    virtual void loadSettings(ProjectManager* manager, IPanelHost* host) = 0;
    virtual void apply() = 0;
    // Hands the values over as `apply` does while the window stays open (a
    // moment after an edit, or the keyboard gone to another window): the
    // person may still be on the way to another value. Nothing they are
    // typing into is rewritten, and what only the end of the edit may decide
    // (the window put away, the project saved, ended or replaced: `apply`)
    // is not decided here. Most panels take the same either way.
    virtual void applyWhileEditing() { apply(); }
    // Clears the panel's own working flags; most panels have none.
    virtual void reset() {}
    void restore();
    // The window was put away, its values handed back first: what the
    // panel shows but did not hand back goes.
    virtual void windowClosed() {}
    // What the panel shows that the next hand-back leaves out and that the
    // person may not know is left out (a key or a user name typed and never
    // tried): the project must not be saved, ended or replaced without a
    // word about it. Most panels hand back all they show.
    virtual UnkeptValues unkeptValues() { return {}; }
    // The stored settings changed outside the window (a field renamed or
    // removed on the form, the settings given back whole), after what the
    // panel showed was handed back: what it shows follows them, so that
    // the next hand-back carries the change. Panels that show nothing a
    // field's name reaches keep what they show.
    virtual void followStoredSettings(const FormSettingsChange& /*change*/) {}

protected:
    ProjectManager* m_manager = nullptr;
    IPanelHost* m_host = nullptr;
};

} // namespace qvsettings
