// The e-mail panels' template side: the template menus with their key
// lists, the edit pull-downs, the customize sheet's ends, removing and
// importing templates, and Talvio.

#include "Desktop.h"
#include "EmailControl.h"
#include "FormSettingsAdapter.h"
#include "LocalizationManager.h"
#include "ProjectManager.h"
#include "QVWebAddresses.h"
#include "TLVTemplatesAdapter.h"

#include <wx/intl.h>

namespace qvsettings {

namespace {

// The page for getting Talvio, on our web site.
const char* const kTalvioPath = "/Talvio";
const char* const kTalvioAnchor = "#buy_tlv";

} // namespace

wxString EmailControl::getTalvioAddress()
{
    return wxString::FromUTF8(QVWeb::helpAddress(kTalvioPath, kTalvioAnchor));
}

// With a project open the default text comes from its form settings adapter; with none it falls
// back to getDefaultMessageText, so callers can ask for a body at any time.
wxString EmailControl::defaultBody(bool isNotification) const
{
    const EDefaultMessages which = isNotification ? DM_NOTIFICATION_BODY : DM_AUTORESPONSE_BODY;
    if (m_manager)
        return m_manager->formSettingsAdapter()->getDefaultCustomizeValue(which);
    return getDefaultMessageText(which);
}

// ---------------------------------------------------------------------------
// The menus

void EmailControl::clearTLVTemplates(bool isNotification)
{
    // Reloading runs in two steps: this call empties the list, then tlvTemplateToSettings adds the
    // templates one at a time. Between them, keys and shown.templates stay in step, with
    // shown.templates one entry longer because of the line for no template.
    Message& message = msg(isNotification);
    // A list reloaded around a template that could not be applied (an
    // import whose unpacking failed, say) leaves the email in use as it
    // was: the menu keeps naming it.
    message.keptKey = getTLVKeySelected(isNotification);
    // The kept key has to be read before this, since getTLVKeySelected looks it up in keys and
    // would return an empty string once the list is cleared.
    message.keys.clear();
    message.shown.templates = {_("No email template selected")};
    message.shown.chosenTemplate = 0;
    show(isNotification);
}

// Appends one template to the menu and chooses it again if it is the one that was chosen before
// clearTLVTemplates. The first argument is not used.
void EmailControl::tlvTemplateToSettings(const wxString&, const wxString& key, const wxString& name,
                                         bool isNotification)
{
    Message& message = msg(isNotification);
    message.keys.push_back(key);
    message.shown.templates.push_back(name);
    // The size is taken after the push, so it is the entry's place in the menu, where 0 means no
    // template. For the third key added, keys.size() is 3 and shown.templates[3] holds its name.
    // An empty kept key means nothing was chosen, so it is never matched.
    if (!key.empty() && key == message.keptKey)
        message.shown.chosenTemplate = static_cast<int>(message.keys.size());
    show(isNotification);
}

// The tag is a menu position: 1 and up for templates, -1 for no choice, which also turns off
// editing and deleting. Deleting is turned on here for bundled templates too, so a caller that may
// have one must call setFromBundle afterwards.
void EmailControl::selectTemplateDropdown(int tag, bool isNotification)
{
    MessageView& shown = msg(isNotification).shown;
    shown.editEnabled = tag != -1;
    shown.deleteEnabled = tag != -1;
    const int count = static_cast<int>(shown.templates.size());
    // With three templates count is 4, so tags 1 to 3 are accepted and anything else falls back to
    // entry 0, the line for no template.
    shown.chosenTemplate = tag > 0 && tag < count ? tag : 0;
    show(isNotification);
}

// Turns the menu position back into a key. Position 3 gives keys[2]; position 0 gives index -1,
// and so an empty string, which callers treat as no template chosen.
wxString EmailControl::getTLVKeySelected(bool isNotification) const
{
    const Message& message = msg(isNotification);
    const int index = message.shown.chosenTemplate - 1;
    if (index < 0 || static_cast<size_t>(index) >= message.keys.size())
        return wxString();
    return message.keys[static_cast<size_t>(index)];
}

// Chooses the first entry with this key; a match at keys[1] becomes tag 2. A key that is not in
// the list clears the choice, so a newly made template must already be listed when this is called.
void EmailControl::setTLVKeySelected(const wxString& key, bool isNotification)
{
    const std::vector<wxString>& keys = msg(isNotification).keys;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) {
            selectTemplateDropdown(static_cast<int>(i) + 1, isNotification);
            return;
        }
    }
    selectTemplateDropdown(-1, isNotification);
}

void EmailControl::setNotifFromTLV(bool flag)
{
    setFromTLV(flag, true);
}

void EmailControl::setAutoFromTLV(bool flag)
{
    setFromTLV(flag, false);
}

// Records whether the chosen template was made with Talvio. The flag is kept in the message as
// well as in the menu items, because rebuildEditMenu creates the items anew and reads it from
// there.
void EmailControl::setFromTLV(bool flag, bool isNotification)
{
    Message& message = msg(isNotification);
    message.fromTLV = flag;
    // Items 0 and 1 are the title and Edit Code, which do not depend on Talvio. Changing the order
    // in rebuildEditMenu means changing this start index too.
    for (size_t i = 2; i < message.shown.editMenu.size(); ++i)
        message.shown.editMenu[i].enabled = flag;
    message.shown.getTalvioShown = !flag;
    show(isNotification);
}

void EmailControl::setNotifFromBundle(bool flag)
{
    setFromBundle(flag, true);
}

void EmailControl::setAutoFromBundle(bool flag)
{
    setFromBundle(flag, false);
}

// Reads the current choice, so it must follow selectTemplateDropdown or setTLVKeySelected. Called
// before them, its result would be overwritten, and a bundled template would look deletable.
void EmailControl::setFromBundle(bool flag, bool isNotification)
{
    MessageView& shown = msg(isNotification).shown;
    // The templates that come with the application stay.
    shown.deleteEnabled = !flag && shown.chosenTemplate != 0;
    show(isNotification);
}

void EmailControl::updateTLVApps()
{
    // Without a host the list is empty. Both edit menus must be rebuilt whenever this list
    // changes, because their tags are indexes into it.
    _tlvApps = m_host ? m_host->getTLVApps() : std::vector<qvdesktop::ApplicationData>();
    rebuildEditMenu(true);
    rebuildEditMenu(false);
    show(true);
    show(false);
}

// Builds the pull-down from scratch: the title, Edit Code, then the Talvio entries. With no
// application or just one there is a single general entry; with two or more, each gets an entry
// with its name and version.
void EmailControl::rebuildEditMenu(bool isNotification)
{
    Message& message = msg(isNotification);
    std::vector<EditMenuItem>& items = message.shown.editMenu;
    items.clear();
    // The pull-down's own title item: the button stands for it.
    items.push_back({EditMenuItem::Title, "Dummy", wxString(), 0, true});
    items.push_back({EditMenuItem::EditCode, _("Edit Code"), wxString(), 0, true});
    // The Talvio items follow whether the chosen template was made with
    // Talvio, as setFromTLV sets them.
    if (_tlvApps.size() < 2) {
        items.push_back(
            {EditMenuItem::OpenInTLV, _("Edit in Talvio"), wxString(), 0, message.fromTLV});
        return;
    }
    // Goes from the last application to the first. The test comes before the decrement because i
    // is unsigned: with three applications the body sees 2, 1, 0 and then stops without wrapping
    // round.
    for (size_t i = _tlvApps.size(); i-- > 0;) {
        const qvdesktop::ApplicationData& app = _tlvApps[i];
        // The tag is the index in _tlvApps, not the place in the menu, so openInTLVWith finds the
        // right application despite the reversed order.
        items.push_back({EditMenuItem::OpenInTLVWith,
                         wxString::Format(_("Edit in %s"), app.displayName()), app.versionNumber(),
                         static_cast<int>(i), message.fromTLV});
    }
}

// ---------------------------------------------------------------------------
// Choosing a template

void EmailControl::notifTemplateSelect(int tag)
{
    templateSelect(tag, true);
}

void EmailControl::autoTemplateSelect(int tag)
{
    templateSelect(tag, false);
}

// Handles a pick from the template menu. For a real template the adapter does the work and the
// choice is not changed here directly; the line for no template, tag 0, gives index -1 and drops
// through to the default body.
void EmailControl::templateSelect(int tag, bool isNotification)
{
    Message& message = msg(isNotification);
    const int index = tag - 1;
    TLVTemplatesAdapter* adapter = templates();
    if (index >= 0 && static_cast<size_t>(index) < message.keys.size() && adapter) {
        // A copy, not a reference into keys, so it stays valid if the list is rebuilt while the
        // adapter is applying the template.
        const wxString key = message.keys[static_cast<size_t>(index)];
        if (isNotification)
            adapter->applyNotifTLVTemplate(key);
        else
            adapter->applyAutoTLVTemplate(key);
        // A template that could not be applied leaves the choice as it was;
        // the menu shows that again.
        show(isNotification);
        return;
    }
    selectTemplateDropdown(-1, isNotification);
    message.body = defaultBody(isNotification);
    showBody(isNotification);
}

// Shows a template as the one in use. The html is taken only if the key is not empty and is in the
// menu; otherwise the choice is cleared and the default body is used, whatever html was passed.
void EmailControl::setEmailTemplate(const wxString& key, const wxString& html, bool isFromTLV,
                                    bool isNotification)
{
    Message& message = msg(isNotification);
    const std::vector<wxString>& keys = message.keys;
    int found = -1;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) {
            found = static_cast<int>(i);
            break;
        }
    }
    wxString body;
    if (found >= 0 && !key.empty()) {
        setFromTLV(isFromTLV, isNotification);
        selectTemplateDropdown(found + 1, isNotification);
        TLVTemplatesAdapter* adapter = templates();
        const bool fromBundle = adapter && (isNotification ? adapter->isNotifFromBundle(key)
                                                           : adapter->isAutoFromBundle(key));
        // Comes after selectTemplateDropdown, which turns deleting on for any template; this turns
        // it off again for one that came with the application.
        setFromBundle(fromBundle, isNotification);
        body = html;
    } else {
        setFromTLV(false, isNotification);
        selectTemplateDropdown(-1, isNotification);
        body = defaultBody(isNotification);
    }
    // The body must be in place before apply and showBody run, as neither is passed the text.
    message.body = body;
    apply();
    showBody(isNotification);
}

// Writes a template straight into the settings of the given project, using the manager passed in
// and not the panel's own. It edits a copy of the stored settings and hands it back whole; with no
// stored settings it does nothing.
void EmailControl::storeTemplate(ProjectManager& manager, const wxString& key, const wxString& html,
                                 bool isFromTLV, bool isNotification)
{
    FormSettingsAdapter& form = *manager.formSettingsAdapter();
    const EmailSettings* stored = form.getEmailSettings();
    if (stored == nullptr)
        return;
    EmailSettings email = *stored;
    TLVTemplatesAdapter* adapter = manager.tlvTemplatesAdapter();
    // The panel's menu lists exactly the installed templates.
    const bool installed =
        !key.empty() && adapter != nullptr &&
        !(isNotification ? adapter->getNotifNameForKey(key) : adapter->getAutoNameForKey(key))
             .empty();
    EmailSettings::CustomMessage& custom =
        isNotification ? email.notification_message.custom : email.auto_response_message.custom;
    // For a template that is not installed, key, Talvio flag and body all fall back together, so
    // the settings never pair a missing key with that template's html.
    custom.key = installed ? key : wxString();
    custom.is_from_tlv = installed && isFromTLV;
    custom.body = installed ? html
                            : form.getDefaultCustomizeValue(isNotification ? DM_NOTIFICATION_BODY
                                                                           : DM_AUTORESPONSE_BODY);
    // Worked out again after the key has been changed, since whether a message goes out depends on
    // its recipient and its template key. Both messages are recomputed, whichever one was given
    // the template.
    email.notification_message.is_present =
        goesOut(email.notification_message.to, email.notification_message.custom.key);
    email.auto_response_message.is_present =
        goesOut(email.auto_response_message.to, email.auto_response_message.custom.key);
    form.setEmailSettings(&email);
    if (!email.notification_message.is_present)
        manager.disabledMailNotif();
}

// ---------------------------------------------------------------------------
// The customize sheet: editing the chosen template's code

void EmailControl::showCustomNotificationWin()
{
    showCustomWin(true);
}

void EmailControl::showCustomAutoWin()
{
    showCustomWin(false);
}

// Opens the sheet on the template in use. _customize remembers which message the sheet is for: 0
// for the notification, 1 for the auto-response, 2 for neither. The sheet is shared by both, so
// nothing happens while it is already up.
void EmailControl::showCustomWin(bool isNotification)
{
    if (m_customizeControl->isSheetUp())
        return;
    if (m_view)
        m_view->clearFocus();
    _customize = isNotification ? 0 : 1;
    CustomizeMessagesControl& sheet = *m_customizeControl;
    sheet.showAsEmail(true, true);

    Message& message = msg(isNotification);
    wxString key;
    if (const EmailSettings* stored = storedSettings()) {
        const EmailSettings::CustomMessage& custom = isNotification
                                                         ? stored->notification_message.custom
                                                         : stored->auto_response_message.custom;
        // Refreshed from the stored settings because endEditCode compares the sheet's text with
        // message.body to tell whether the code was edited. Without stored settings the body
        // already held is shown.
        message.body = custom.body;
        message.fromTLV = custom.is_from_tlv;
        key = custom.key;
    }
    TLVTemplatesAdapter* adapter = templates();
    wxString name;
    if (adapter)
        name = isNotification ? adapter->getNotifNameForKey(key) : adapter->getAutoNameForKey(key);
    sheet.setName(name);
    sheet.setBody(message.body);
    sheet.beginSheet([this](int returnCode) { endCustomizeWin(returnCode); });
}

void EmailControl::endCustomizeWin(int returnCode)
{
    // Cancel leaves the template as it was, name and body: only OK changes
    // anything.
    if (returnCode == SheetReturnDefault) {
        if (_customize == 0)
            endEditCode(true);
        else if (_customize == 1)
            endEditCode(false);
    }
    // Reset only after the branches above have read it. The apply that follows runs after Cancel
    // as well.
    _customize = 2;
    apply();
}

// Saves what the sheet holds. Changed code goes through the adapter's save, which returns the key
// to use from then on; unchanged code leads only to a rename.
void EmailControl::endEditCode(bool isNotification)
{
    Message& message = msg(isNotification);
    TLVTemplatesAdapter* adapter = templates();
    const CustomizeMessagesControl& sheet = *m_customizeControl;
    const wxString name = sheet.getName();
    const wxString edited = sheet.getBody();
    wxString key = getTLVKeySelected(isNotification);
    if (adapter == nullptr)
        return;

    if (message.body != edited) {
        // The edit replaces a template of the user's; one that came with the
        // application stays beside it.
        const wxString made = isNotification ? adapter->saveEditedNotifTemplate(key, name, edited)
                                             : adapter->saveEditedAutoTemplate(key, name, edited);
        // An empty key means the save failed; the message keeps its old body and the menu its old
        // choice.
        if (made.empty())
            return;
        key = made;
        message.body = edited;
    } else if (isNotification) {
        adapter->renameNotifTemplate(key, name);
    } else {
        adapter->renameAutoTemplate(key, name);
    }
    message.custom = true;
    setTLVKeySelected(key, isNotification);
    // Asked again for the final key, which may differ from the one chosen before: an edited
    // bundled template gives a separate one. It comes after setTLVKeySelected because that call
    // turns deleting on.
    setFromBundle(isNotification ? adapter->isNotifFromBundle(key) : adapter->isAutoFromBundle(key),
                  isNotification);
}

// ---------------------------------------------------------------------------
// The customize sheet: a new template from code

void EmailControl::notifNewTemplate()
{
    newTemplate(true);
}

void EmailControl::autoNewTemplate()
{
    newTemplate(false);
}

// Uses the same sheet and the same _customize marker as showCustomWin, but starts with an empty
// name and body and ends in a different handler, which makes a template instead of changing one.
void EmailControl::newTemplate(bool isNotification)
{
    if (m_customizeControl->isSheetUp())
        return;
    if (m_view)
        m_view->clearFocus();
    _customize = isNotification ? 0 : 1;
    CustomizeMessagesControl& sheet = *m_customizeControl;
    sheet.showAsEmail(true, false);
    sheet.setName(wxString());
    sheet.setBody(wxString());
    sheet.beginSheet([this](int returnCode) { endNewTemplateCustomizeWin(returnCode); });
}

void EmailControl::endNewTemplateCustomizeWin(int)
{
    // Cancel keeps the empty body given: nothing is made.
    if (m_customizeControl->getBody().empty())
        return;
    if (_customize == 0)
        endNewTemplate(true);
    else if (_customize == 1)
        endNewTemplate(false);
    _customize = 2;
    apply();
}

// Makes the template through the adapter, then chooses it by the key returned. An empty key means
// none was made, and body and choice stay as they were.
void EmailControl::endNewTemplate(bool isNotification)
{
    TLVTemplatesAdapter* adapter = templates();
    if (adapter == nullptr)
        return;
    const wxString name = m_customizeControl->getName();
    const wxString code = m_customizeControl->getBody();
    const wxString key = isNotification ? adapter->newNotifTemplate(name, code, wxString())
                                        : adapter->newAutoTemplate(name, code, wxString());
    if (key.empty())
        return;
    Message& message = msg(isNotification);
    message.custom = true;
    message.body = code;
    setTLVKeySelected(key, isNotification);
}

// ---------------------------------------------------------------------------
// Removing and importing

void EmailControl::notifRemoveTemplate()
{
    removeTemplate(true);
}

void EmailControl::autoRemoveTemplate()
{
    removeTemplate(false);
}

void EmailControl::removeTemplate(bool isNotification)
{
    const MessageView& shown = msg(isNotification).shown;
    // Nothing is asked when no template is chosen or deleting is turned off, as setFromBundle does
    // for templates that came with the application.
    if (shown.chosenTemplate == 0 || !shown.deleteEnabled || m_view == nullptr)
        return;
    EmailAlert alert;
    alert.message = _("Are you sure you want to remove the selected template?");
    alert.defaultButton = _("Yes");
    alert.alternateButton = _("No");
    // The message kind is captured by value, since the answer can arrive after this function has
    // returned.
    m_view->beginAlert(alert, [this, isNotification](int returnCode) {
        if (isNotification)
            doNotifRemoveTemplate(returnCode);
        else
            doAutoRemoveTemplate(returnCode);
    });
}

void EmailControl::doNotifRemoveTemplate(int returnCode)
{
    doRemoveTemplate(returnCode, true);
}

void EmailControl::doAutoRemoveTemplate(int returnCode)
{
    doRemoveTemplate(returnCode, false);
}

// Yes is the default button, so only SheetReturnDefault goes ahead. The key is looked up and
// tested afresh here, not carried over from when the question was asked.
void EmailControl::doRemoveTemplate(int returnCode, bool isNotification)
{
    TLVTemplatesAdapter* adapter = templates();
    if (returnCode != SheetReturnDefault || adapter == nullptr)
        return;
    const wxString key = getTLVKeySelected(isNotification);
    // The menu may have changed while the question was up.
    if (key.empty() ||
        (isNotification ? adapter->isNotifFromBundle(key) : adapter->isAutoFromBundle(key)))
        return;
    if (isNotification)
        adapter->removeNotifTemplate(key);
    else
        adapter->removeAutoTemplate(key);
}

void EmailControl::notifImportTemplate()
{
    if (TLVTemplatesAdapter* adapter = templates())
        adapter->importEmailNotification();
}

void EmailControl::autoImportTemplate()
{
    if (TLVTemplatesAdapter* adapter = templates())
        adapter->importEmailAutoResponse();
}

void EmailControl::openImportFromTlv(bool isNotification)
{
    if (m_view == nullptr)
        return;
    // The adapter is fetched when the panel closes, not when it opens, so the import goes to the
    // one current at that moment. A cancelled panel or an empty path imports nothing.
    m_view->showImportPanel([this, isNotification](bool ok, const wxString& path) {
        TLVTemplatesAdapter* adapter = templates();
        if (!ok || path.empty() || adapter == nullptr)
            return;
        if (isNotification)
            adapter->importEmailNotificationOK(path);
        else
            adapter->importEmailAutoResponseOK(path);
    });
}

// ---------------------------------------------------------------------------
// Talvio

void EmailControl::notifOpenInTLV()
{
    openInTLV(true);
}

void EmailControl::autoOpenInTLV()
{
    openInTLV(false);
}

// Serves the single general entry. It opens the first application in the list, the same one that
// tag 0 stands for in openInTLVWith, and offers the way to get Talvio if there is none.
void EmailControl::openInTLV(bool isNotification)
{
    if (_tlvApps.empty()) {
        showAlertNoTLVDetected();
        return;
    }
    if (TLVTemplatesAdapter* adapter = templates())
        adapter->openInTlvOK(_tlvApps.front().path(), _tlvElements, isNotification);
}

void EmailControl::notifOpenInTLVWith(int tag)
{
    openInTLVWith(tag, true);
}

void EmailControl::autoOpenInTLVWith(int tag)
{
    openInTLVWith(tag, false);
}

void EmailControl::openInTLVWith(int tag, bool isNotification)
{
    // The tag must be an index that rebuildEditMenu gave out; one outside the current list is
    // ignored.
    if (tag < 0 || static_cast<size_t>(tag) >= _tlvApps.size())
        return;
    if (TLVTemplatesAdapter* adapter = templates())
        adapter->openInTlvOK(_tlvApps[static_cast<size_t>(tag)].path(), _tlvElements,
                             isNotification);
}

void EmailControl::showAlertNoTLVDetected()
{
    if (m_view == nullptr)
        return;
    EmailAlert alert;
    alert.message =
        _("Bummers! It seems this crazy good email design app is not installed on this system.");
    alert.informative = _("Not to worry, you can click below to buy or try Talvio (aka TLV).");
    // The localized label needs a project manager; without one the plain text is used, so the
    // alert can still be shown.
    alert.defaultButton = m_manager ? m_manager->getLocalizedString(LS_OK) : wxString("OK");
    alert.otherButton = _("Get Talvio");
    m_view->beginAlert(alert, [this](int returnCode) { endShowAlertNoTLVDetected(returnCode); });
}

void EmailControl::endShowAlertNoTLVDetected(int returnCode)
{
    // Only the Get Talvio button opens the web page; OK just closes the alert.
    if (returnCode == SheetReturnOther)
        getTLVLink();
}

void EmailControl::getTLVLink()
{
    qvdesktop::openAddress(getTalvioAddress());
}

} // namespace qvsettings
