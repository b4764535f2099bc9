// The e-mail panels' fields: loading, storing, reading the form's fields
// from the editor page and checking the addresses. The template menus and
// the sheets are in EmailControlTemplates.cpp.

#include "EmailControl.h"

#include "EmailAddresses.h"
#include "FormSettingsAdapter.h"
#include "LocalizationManager.h"
#include "ProjectManager.h"

#include <wx/intl.h>

#include <algorithm>

namespace qvsettings {

namespace {

const char* const kPleaseSelect = "Please select";

// The recipient pop-up's items: "Please select", then the fields.
std::vector<wxString> recipientItems(const std::vector<wxString>& fields)
{
    std::vector<wxString> items{wxGetTranslation(kPleaseSelect)};
    items.insert(items.end(), fields.begin(), fields.end());
    return items;
}

} // namespace

EmailControl::EmailControl()
    : m_ownCustomize(std::make_unique<CustomizeMessagesControl>()),
      m_customizeControl(m_ownCustomize.get())
{
    for (Message* message : {&m_notif, &m_auto}) {
        message->shown.recipients = recipientItems({});
        message->shown.templates = {_("No email template selected")};
    }
    rebuildEditMenu(true);
    rebuildEditMenu(false);
}

EmailControl::~EmailControl()
{
    // The panels may outlive this controller.
    if (m_view)
        m_view->detach();
}

void EmailControl::setView(IEmailPanelView* view)
{
    m_view = view;
    if (m_view == nullptr)
        return;
    for (bool isNotification : {true, false}) {
        show(isNotification);
        showBody(isNotification);
    }
}

void EmailControl::setCustomizeControl(CustomizeMessagesControl* control)
{
    m_customizeControl = control ? control : m_ownCustomize.get();
}

void EmailControl::setWebView(IEditorForm* page)
{
    // The previews are the view's: it keeps them from running scripts and
    // from navigating.
    m_page = page;
}

TLVTemplatesAdapter* EmailControl::templates() const
{
    return m_manager ? m_manager->tlvTemplatesAdapter() : nullptr;
}

const EmailSettings* EmailControl::storedSettings() const
{
    return m_manager ? m_manager->formSettingsAdapter()->getEmailSettings() : nullptr;
}

// ---------------------------------------------------------------------------
// The panel protocol

void EmailControl::loadSettings(ProjectManager* manager, IPanelHost* host)
{
    m_manager = manager;
    m_host = host;
    m_notif.chosenRecipient.reset();
    m_auto.chosenRecipient.reset();
    selectTemplateDropdown(-1, true);
    selectTemplateDropdown(-1, false);
    const EmailSettings* stored = storedSettings();
    if (stored == nullptr)
        return;
    // A copy: the template operations below store the settings anew.
    const EmailSettings settings = *stored;
    const EmailSettings::NotifMessage& notif = settings.notification_message;
    const EmailSettings::AutoMessage& autoMessage = settings.auto_response_message;

    if (m_view) {
        m_view->setText(EmailField::NotifTo, notif.to);
        m_view->setText(EmailField::NotifCc, notif.cc);
        m_view->setText(EmailField::NotifBcc, notif.bcc);
        m_view->setText(EmailField::NotifFrom, notif.from);
    }
    chooseRecipient(true, notif.replyto);
    if (m_view)
        m_view->setText(EmailField::NotifSubject, notif.custom.subject);
    m_notif.body = notif.custom.body;
    showBody(true);
    setNotifFromTLV(notif.custom.is_from_tlv);

    if (m_view)
        m_view->setText(EmailField::AutoFrom, autoMessage.from);
    chooseRecipient(false, autoMessage.to);
    if (m_view)
        m_view->setText(EmailField::AutoSubject, autoMessage.custom.subject);
    m_auto.body = autoMessage.custom.body;
    showBody(false);
    setAutoFromTLV(autoMessage.custom.is_from_tlv);

    if (m_view)
        m_view->clearFocus();
    if (m_customizeControl->isSheetUp()) {
        m_customizeControl->orderOut();
        _customize = 2;
    }

    clearTLVTemplates(true);
    if (TLVTemplatesAdapter* adapter = templates())
        adapter->loadTLVNotifTemplates();
    setTLVKeySelected(notif.custom.key, true);
    setNotifFromBundle(templates() && templates()->isNotifFromBundle(notif.custom.key));

    clearTLVTemplates(false);
    if (TLVTemplatesAdapter* adapter = templates())
        adapter->loadTLVAutoTemplates();
    setTLVKeySelected(autoMessage.custom.key, false);
    setAutoFromBundle(templates() && templates()->isAutoFromBundle(autoMessage.custom.key));

    updateTLVApps();
}

void EmailControl::apply()
{
    store(true);
}

void EmailControl::applyWhileEditing()
{
    store(false);
}

void EmailControl::store(bool editOver)
{
    // Without its controls the panel has nothing of the user's to hand
    // back, and while the core loads a project the fields still show the
    // project before it: either would overwrite the form's settings (and
    // switch off the page's attach-to-mail ticks) with what nobody chose.
    if (m_manager == nullptr || m_view == nullptr || m_manager->isLoadingProject())
        return;
    std::unique_ptr<EmailSettings> settings = dataFromInterface();
    m_manager->formSettingsAdapter()->setEmailSettings(settings.get());
    m_notif.chosenRecipient.reset();
    m_auto.chosenRecipient.reset();
    // The page offers to attach the submission to the notification only
    // while one goes out. Told once the settings are stored: the page's
    // answer comes inside a loop of the web view's own, where the panel can
    // be brought up to date from the stored settings, and before they were
    // stored that took back the template the person had just chosen. Told
    // only when the edit is over: the page drops the ticks for good, and a
    // notification without a recipient for a moment is most often one
    // whose recipient is being typed anew.
    if (editOver && !settings->notification_message.is_present)
        m_manager->disabledMailNotif();
}

void EmailControl::reset()
{
    m_notif.custom = false;
    m_notif.fromTLV = false;
    m_auto.custom = false;
    m_auto.fromTLV = false;
}

std::unique_ptr<EmailSettings> EmailControl::dataFromInterface()
{
    auto settings = std::make_unique<EmailSettings>();
    const auto typed = [this](EmailField field) {
        return m_view ? trimmedBlanks(m_view->text(field)) : wxString();
    };
    const auto chosenTitle = [this](bool isNotification) {
        const MessageView& shown = msg(isNotification).shown;
        if (shown.recipient <= 0 || static_cast<size_t>(shown.recipient) >= shown.recipients.size())
            return wxString();
        return shown.recipients[static_cast<size_t>(shown.recipient)];
    };

    EmailSettings::NotifMessage& notif = settings->notification_message;
    notif.to = typed(EmailField::NotifTo);
    notif.cc = typed(EmailField::NotifCc);
    notif.bcc = typed(EmailField::NotifBcc);
    notif.from = typed(EmailField::NotifFrom);
    notif.replyto = chosenTitle(true);
    notif.custom.key = getTLVKeySelected(true);
    notif.is_present = goesOut(notif.to, notif.custom.key);
    notif.custom.is_present = m_notif.custom;
    notif.custom.subject = typed(EmailField::NotifSubject);
    notif.custom.body = m_notif.body;
    notif.custom.is_from_tlv = m_notif.fromTLV;

    EmailSettings::AutoMessage& autoMessage = settings->auto_response_message;
    autoMessage.to = trimmedBlanks(chosenTitle(false));
    autoMessage.from = typed(EmailField::AutoFrom);
    autoMessage.custom.subject = typed(EmailField::AutoSubject);
    autoMessage.custom.key = getTLVKeySelected(false);
    autoMessage.is_present = goesOut(autoMessage.to, autoMessage.custom.key);
    autoMessage.custom.is_present = m_auto.custom;
    autoMessage.custom.body = m_auto.body;
    autoMessage.custom.is_from_tlv = m_auto.fromTLV;
    return settings;
}

// ---------------------------------------------------------------------------
// The form's fields

std::vector<wxString> EmailControl::pageNames(const wxString& answer) const
{
    if (answer == "[]")
        return {};
    wxString names = answer;
    ProjectManager::stringByBrackes(names);
    return splitAtBlanks(names);
}

void EmailControl::updateData()
{
    if (m_page == nullptr)
        return;
    const bool withPayments = m_host && m_host->isPaymentActive();
    const std::vector<wxString> elements = pageNames(m_page->getElementsForm(withPayments));

    _tlvElements = "[";
    for (size_t i = 0; i < elements.size(); ++i)
        _tlvElements += (i ? ",\"[" : "\"[") + elements[i] + "]\"";
    _tlvElements += "]";
    m_customizeControl->fillCombo(elements);

    std::vector<wxString> emailFields;
    for (const wxString& name : pageNames(m_page->getEmailsForm()))
        emailFields.push_back("[" + name + "]");
    for (bool isNotification : {true, false}) {
        MessageView& shown = msg(isNotification).shown;
        shown.recipients = recipientItems(emailFields);
        shown.recipient = 0;
    }

    const EmailSettings* stored = storedSettings();
    if (stored == nullptr) {
        show(true);
        show(false);
        updateTLVApps();
        return;
    }
    showStored();
}

void EmailControl::followStoredSettings(const FormSettingsChange& change)
{
    const EmailSettings* stored = storedSettings();
    if (stored == nullptr)
        return;
    const wxString storedTitles[] = {stored->notification_message.replyto,
                                     stored->auto_response_message.to};
    for (bool isNotification : {true, false}) {
        std::vector<wxString>& items = msg(isNotification).shown.recipients;
        // Item 0 is "Please select".
        for (size_t i = items.size(); change.isRename() && i-- > 1;) {
            if (items[i] != change.oldToken)
                continue;
            if (change.newToken.empty())
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            else
                items[i] = change.newToken;
        }
        // Settings given back whole may name a field the pop-up was read
        // without (one removed, then brought back): it stays chosen.
        const wxString& title = storedTitles[isNotification ? 0 : 1];
        if (!title.empty() && std::find(items.begin() + 1, items.end(), title) == items.end())
            items.push_back(title);
    }
    showStored();
}

void EmailControl::showStored()
{
    const EmailSettings* stored = storedSettings();
    if (stored == nullptr)
        return;
    const EmailSettings settings = *stored;
    const EmailSettings::NotifMessage& notif = settings.notification_message;
    const EmailSettings::AutoMessage& autoMessage = settings.auto_response_message;

    // A recipient chosen with the pointer may arrive after the window lost
    // key status for the pop-up (which applied the panel) and before it
    // regains it: that choice is not stored yet and stays.
    chooseRecipient(false, m_auto.chosenRecipient.value_or(autoMessage.to));
    if (m_view) {
        m_view->setText(EmailField::AutoFrom, autoMessage.from);
        m_view->setText(EmailField::AutoSubject, autoMessage.custom.subject);
    }
    m_auto.body = autoMessage.custom.body;
    showBody(false);
    setAutoFromTLV(autoMessage.custom.is_from_tlv);
    setTLVKeySelected(autoMessage.custom.key, false);
    setAutoFromBundle(templates() && templates()->isAutoFromBundle(autoMessage.custom.key));

    if (m_view) {
        m_view->setText(EmailField::NotifTo, notif.to);
        m_view->setText(EmailField::NotifCc, notif.cc);
        m_view->setText(EmailField::NotifBcc, notif.bcc);
        m_view->setText(EmailField::NotifFrom, notif.from);
    }
    chooseRecipient(true, m_notif.chosenRecipient.value_or(notif.replyto));
    setTLVKeySelected(notif.custom.key, true);
    m_notif.body = notif.custom.body;
    if (m_view)
        m_view->setText(EmailField::NotifSubject, notif.custom.subject);
    showBody(true);
    setNotifFromTLV(notif.custom.is_from_tlv);
    setNotifFromBundle(templates() && templates()->isNotifFromBundle(notif.custom.key));

    updateTLVApps();
}

void EmailControl::chooseRecipient(bool isNotification, const wxString& title)
{
    MessageView& shown = msg(isNotification).shown;
    shown.recipient = 0;
    if (!title.empty()) {
        for (size_t i = 1; i < shown.recipients.size(); ++i) {
            if (shown.recipients[i] == title) {
                shown.recipient = static_cast<int>(i);
                break;
            }
        }
    }
    show(isNotification);
}

void EmailControl::notifReplyToSelect(int index)
{
    recipientSelect(index, true);
}

void EmailControl::autoToSelect(int index)
{
    recipientSelect(index, false);
}

void EmailControl::recipientSelect(int index, bool isNotification)
{
    Message& message = msg(isNotification);
    const int count = static_cast<int>(message.shown.recipients.size());
    message.shown.recipient = index > 0 && index < count ? index : 0;
    // Item 0 is kept as the empty title, as the settings store it.
    message.chosenRecipient =
        message.shown.recipient > 0
            ? message.shown.recipients[static_cast<size_t>(message.shown.recipient)]
            : wxString();
}

// ---------------------------------------------------------------------------
// Checks

bool EmailControl::isEmailActive()
{
    if (m_view && !m_view->text(EmailField::NotifTo).empty())
        return true;
    return m_auto.shown.recipient > 0;
}

bool EmailControl::NSStringIsValidEmail(const wxString& text, bool checkEmail, bool checkFormat,
                                        bool checkComma)
{
    if (text.empty())
        return true;
    std::vector<wxString> contactList;
    std::vector<wxString> emailFields;
    if (m_page) {
        contactList = pageNames(m_page->getContactListForm());
        emailFields = pageNames(m_page->getEmailsForm());
    }
    return isValidEmailText(text, contactList, emailFields, checkEmail, checkFormat, checkComma);
}

int EmailControl::verifyEmails()
{
    if (m_view == nullptr)
        return 0;
    struct Check {
        EmailField field;
        bool checkEmail, checkFormat, checkComma;
        int failure;
    };
    const auto failing = [this](const Check& check) {
        if (NSStringIsValidEmail(m_view->text(check.field), check.checkEmail, check.checkFormat,
                                 check.checkComma))
            return false;
        m_view->selectField(check.field);
        return true;
    };
    if (!m_view->text(EmailField::NotifTo).empty()) {
        const Check notification[] = {
            {EmailField::NotifTo, false, false, true, 1},
            {EmailField::NotifCc, false, false, true, 2},
            // One address only: the server sends the blind copy as one.
            {EmailField::NotifBcc, false, false, false, 3},
            {EmailField::NotifFrom, true, true, true, 4},
        };
        for (const Check& check : notification)
            if (failing(check))
                return check.failure;
    }
    if (m_auto.shown.recipient > 0 && failing({EmailField::AutoFrom, false, true, true, 5}))
        return 5;
    return 0;
}

// ---------------------------------------------------------------------------
// Help

void EmailControl::launchNotificationHelp()
{
    if (m_host && m_manager)
        m_host->displayAlert(m_manager->getLocalizedString(LS_HELP_NOTIFICATION_EMAIL));
}

void EmailControl::launchAutoresponseHelp()
{
    if (m_host && m_manager)
        m_host->displayAlert(m_manager->getLocalizedString(LS_HELP_CONFIRM_EMAIL));
}

// ---------------------------------------------------------------------------
// State

const MessageView& EmailControl::message(bool isNotification) const
{
    return msg(isNotification).shown;
}

const wxString& EmailControl::body(bool isNotification) const
{
    return msg(isNotification).body;
}

bool EmailControl::isCustomized(bool isNotification) const
{
    return msg(isNotification).custom;
}

bool EmailControl::isFromTLV(bool isNotification) const
{
    return msg(isNotification).fromTLV;
}

const std::vector<wxString>& EmailControl::templateKeys(bool isNotification) const
{
    return msg(isNotification).keys;
}

void EmailControl::show(bool isNotification)
{
    if (m_view)
        m_view->showMessage(isNotification, msg(isNotification).shown);
}

void EmailControl::showBody(bool isNotification)
{
    if (m_view)
        m_view->showPreview(isNotification, msg(isNotification).body);
}

} // namespace qvsettings
