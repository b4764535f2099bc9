#pragma once
// The two e-mail panels of the form settings window: Notification Email, the
// message the form's owner gets on every submission, and Confirm Email, the
// message the person who submitted the form gets. One controller serves both
// panels; it edits the EmailSettings group of FormSettingsAdapter.
//
// Each message has a template menu over TLVTemplatesAdapter, a body (HTML)
// shown in a preview, and commands to create a template from code, edit the
// chosen template's code, remove it, import a template file (".qve") and
// open it in the e-mail design application Talvio. The adapter answers
// through the application (IGui), which hands its calls to this controller:
// clearTLVTemplates, tlvTemplateToSettings, setEmailTemplate and
// openImportFromTlv.
//
// Main thread only. Free of the GUI library: the panels are reached through
// IEmailPanelView (EmailPanelView.h on the screen, a fake in the tests).
// Every sheet is non-blocking: an action returns once its sheet is up and
// the answer comes back through the end handlers below.

#include "CustomizeMessagesControl.h"
#include "FormSettings.h"
#include "SettingsPanel.h"

#include <wx/string.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TLVTemplatesAdapter;

namespace qvsettings {

// The text fields of the two panels.
enum class EmailField {
    NotifTo,
    NotifCc,
    NotifBcc,
    NotifFrom,
    NotifSubject,
    AutoFrom,
    AutoSubject,
};

// One item of a message's edit pull-down.
struct EditMenuItem {
    enum Action { Title, EditCode, OpenInTLV, OpenInTLVWith };
    Action action = Title;
    wxString title;
    wxString toolTip;
    int tag = 0;
    bool enabled = true;
};

// What one message's panel shows besides its text fields.
struct MessageView {
    // The recipient pop-up: "To" of the confirm email, "Reply-To" of the
    // notification. Item 0 is "Please select".
    std::vector<wxString> recipients;
    int recipient = 0;
    // The template menu: item 0 "No email template selected", then one item
    // per template; an item's tag is its index.
    std::vector<wxString> templates;
    int chosenTemplate = 0;
    bool editEnabled = false;
    bool deleteEnabled = false;
    std::vector<EditMenuItem> editMenu;
    // The label and link offering to get Talvio.
    bool getTalvioShown = true;
};

// An alert sheet on the settings window. Empty button texts leave the
// button out.
struct EmailAlert {
    wxString message;
    wxString informative;
    wxString defaultButton;
    wxString alternateButton;
    wxString otherButton;
};

class IEmailPanelView {
public:
    virtual ~IEmailPanelView() = default;
    // The controller is going away: the controls stop reporting to it.
    virtual void detach() {}

    virtual void setText(EmailField field, const wxString& text) = 0;
    virtual wxString text(EmailField field) const = 0;
    // Keyboard focus into the field, its text selected.
    virtual void selectField(EmailField field) = 0;
    // Takes the keyboard focus out of the panels' text fields, so that what
    // is typed there is not half-way in an editor.
    virtual void clearFocus() = 0;

    virtual void showMessage(bool isNotification, const MessageView& message) = 0;
    // The body as it is shown: scripts never run and the preview never
    // navigates by itself.
    virtual void showPreview(bool isNotification, const wxString& html) = 0;

    virtual void beginAlert(const EmailAlert& alert, std::function<void(int)> onEnd) = 0;
    // The open panel for a template file (".qve"); `onEnd` gets whether a
    // file was chosen and its path.
    virtual void showImportPanel(std::function<void(bool ok, const wxString& path)> onEnd) = 0;
};

class EmailControl : public SettingsPanel {
public:
    EmailControl();
    ~EmailControl() override;
    EmailControl(const EmailControl&) = delete;
    EmailControl& operator=(const EmailControl&) = delete;

    // --- the panel protocol -------------------------------------------------
    void loadSettings(ProjectManager* manager, IPanelHost* host) override;
    void apply() override;
    // Stores as `apply` does, but leaves the page's attach-to-mail ticks:
    // a recipient field emptied on the way to another address must not
    // drop them for good.
    void applyWhileEditing() override;
    void reset() override;
    // Without a call to the page, which may be the one renaming the field:
    // the recipient pop-ups follow a renamed or removed field by its token,
    // and becoming key reads the page again (updateData).
    void followStoredSettings(const FormSettingsChange& change) override;
    std::unique_ptr<EmailSettings> dataFromInterface();

    void setView(IEmailPanelView* view);
    IEmailPanelView* view() const { return m_view; }
    // The customize sheet, shared with other panels when the window has one;
    // else the controller's own.
    void setCustomizeControl(CustomizeMessagesControl* control);
    CustomizeMessagesControl& customizeControl() { return *m_customizeControl; }

    // --- asked by the settings window ---------------------------------------
    void setWebView(IEditorForm* page);
    // Reads the form's field names from the page again and shows the stored
    // settings again.
    void updateData();
    // 0 when every address is well formed, else which one is not: 1 To,
    // 2 CC, 3 BCC, 4 From of the notification, 5 From of the confirm email.
    int verifyEmails();
    // The address check of one field.
    bool NSStringIsValidEmail(const wxString& text, bool checkEmail, bool checkFormat,
                              bool checkComma);
    bool isEmailActive();

    // --- called back by the template adapter --------------------------------
    void openImportFromTlv(bool isNotification);
    void setEmailTemplate(const wxString& key, const wxString& html, bool isFromTLV,
                          bool isNotification);
    void clearTLVTemplates(bool isNotification);
    void tlvTemplateToSettings(const wxString& path, const wxString& key, const wxString& name,
                               bool isNotification);
    // What setEmailTemplate stores, for a settings window not loaded in this
    // run, whose panels hold nothing of the form: the message takes an
    // installed key with its body and made-with-Talvio flag (any other key
    // none, with the default body), and goes out when it has a recipient
    // and a template. The page is told when no notification goes out, as
    // the panel's apply tells it.
    static void storeTemplate(ProjectManager& manager, const wxString& key, const wxString& html,
                              bool isFromTLV, bool isNotification);

    // --- the template menus --------------------------------------------------
    void selectTemplateDropdown(int tag, bool isNotification);
    wxString getTLVKeySelected(bool isNotification) const;
    void setTLVKeySelected(const wxString& key, bool isNotification);
    void setNotifFromTLV(bool flag);
    void setAutoFromTLV(bool flag);
    void setNotifFromBundle(bool flag);
    void setAutoFromBundle(bool flag);
    void updateTLVApps();

    // --- the controls' actions ----------------------------------------------
    void notifTemplateSelect(int tag);
    void autoTemplateSelect(int tag);
    // The recipient pop-ups.
    void notifReplyToSelect(int index);
    void autoToSelect(int index);
    void notifNewTemplate();
    void autoNewTemplate();
    void notifImportTemplate();
    void autoImportTemplate();
    void notifRemoveTemplate();
    void autoRemoveTemplate();
    void showCustomNotificationWin();
    void showCustomAutoWin();
    void notifOpenInTLV();
    void autoOpenInTLV();
    void notifOpenInTLVWith(int tag);
    void autoOpenInTLVWith(int tag);
    void launchNotificationHelp();
    void launchAutoresponseHelp();
    // Opens the page for getting Talvio in the browser.
    void getTLVLink();
    void showAlertNoTLVDetected();

    // --- sheet end handlers -------------------------------------------------
    void endCustomizeWin(int returnCode);
    void endNewTemplateCustomizeWin(int returnCode);
    void doNotifRemoveTemplate(int returnCode);
    void doAutoRemoveTemplate(int returnCode);
    void endShowAlertNoTLVDetected(int returnCode);

    // --- state, for the views and the tests ---------------------------------
    const MessageView& message(bool isNotification) const;
    const wxString& body(bool isNotification) const;
    bool isCustomized(bool isNotification) const;
    bool isFromTLV(bool isNotification) const;
    const std::vector<wxString>& templateKeys(bool isNotification) const;
    const wxString& tlvElements() const { return _tlvElements; }
    int customizing() const { return _customize; }
    const std::vector<qvdesktop::ApplicationData>& tlvApps() const { return _tlvApps; }

    // The address of the page for getting Talvio.
    static wxString getTalvioAddress();

private:
    // Hands the values to the model; `editOver` as `apply` (true) or
    // `applyWhileEditing` (false).
    void store(bool editOver);
    // A message goes out once it has a recipient and a template.
    static bool goesOut(const wxString& to, const wxString& key)
    {
        return !to.empty() && !key.empty();
    }
    // Shows the stored settings again over the form's fields as last read.
    void showStored();

    // What each message keeps beside the shown state.
    struct Message {
        MessageView shown;
        std::vector<wxString> keys;
        wxString body;
        bool custom = false;
        bool fromTLV = false;
        // The recipient the user chose since the panel was last applied or
        // loaded, by its title (empty for "Please select").
        std::optional<wxString> chosenRecipient;
        // The template chosen when the menu was cleared for a new list: it
        // stays chosen if the new list still has it.
        wxString keptKey;
    };

    Message& msg(bool isNotification) { return isNotification ? m_notif : m_auto; }
    const Message& msg(bool isNotification) const { return isNotification ? m_notif : m_auto; }
    TLVTemplatesAdapter* templates() const;
    const EmailSettings* storedSettings() const;

    void show(bool isNotification);
    void showBody(bool isNotification);
    void setFromTLV(bool flag, bool isNotification);
    void setFromBundle(bool flag, bool isNotification);
    void chooseRecipient(bool isNotification, const wxString& title);
    void recipientSelect(int index, bool isNotification);
    void rebuildEditMenu(bool isNotification);
    void templateSelect(int tag, bool isNotification);
    void newTemplate(bool isNotification);
    void removeTemplate(bool isNotification);
    void doRemoveTemplate(int returnCode, bool isNotification);
    void showCustomWin(bool isNotification);
    void openInTLV(bool isNotification);
    void openInTLVWith(int tag, bool isNotification);
    void endEditCode(bool isNotification);
    void endNewTemplate(bool isNotification);
    wxString defaultBody(bool isNotification) const;
    // The page's answer as a list of names, "[]" giving none.
    std::vector<wxString> pageNames(const wxString& answer) const;

    IEmailPanelView* m_view = nullptr;
    IEditorForm* m_page = nullptr;
    std::unique_ptr<CustomizeMessagesControl> m_ownCustomize;
    CustomizeMessagesControl* m_customizeControl = nullptr;

    Message m_notif;
    Message m_auto;
    // Which message the open customize sheet edits: 0 notification,
    // 1 confirm email, 2 none.
    int _customize = 2;
    std::vector<qvdesktop::ApplicationData> _tlvApps;
    // The form's element names as the design application reads them.
    wxString _tlvElements;
};

} // namespace qvsettings
