// The adapter's groups, their baselines and the change detection.

#include "FormSettingsAdapter.h"

namespace {

// Only the texts count: switching a message on or off, or marking its body as
// made from a template, is not an unsaved change of its own.
bool differs(const EmailSettings& a, const EmailSettings& b)
{
    const auto& an = a.notification_message;
    const auto& bn = b.notification_message;
    const auto& aa = a.auto_response_message;
    const auto& ba = b.auto_response_message;
    return an.to != bn.to || an.cc != bn.cc || an.bcc != bn.bcc || an.from != bn.from ||
           an.replyto != bn.replyto || an.custom.subject != bn.custom.subject ||
           an.custom.body != bn.custom.body || an.custom.key != bn.custom.key ||
           aa.from != ba.from || aa.to != ba.to || aa.custom.subject != ba.custom.subject ||
           aa.custom.body != ba.custom.body || aa.custom.key != ba.custom.key;
}

// The values behind a switched-off option do not count.
bool differs(const DataSettings& a, const DataSettings& b)
{
    // Once this test has passed, both sides hold the same switch, so the next one need only look
    // at a's. With both off, "a.csv" against "b.csv" is no difference.
    if (a.save_file.is_present != b.save_file.is_present)
        return true;
    if (a.save_file.is_present && a.save_file.filename != b.save_file.filename)
        return true;
    const auto& ad = a.save_database;
    const auto& bd = b.save_database;
    if (ad.is_present != bd.is_present)
        return true;
    // The switches are equal here, so ad.is_present speaks for both sides; with the database off,
    // the connection values are not compared at all.
    return ad.is_present && (ad.server != bd.server || ad.port != bd.port ||
                             ad.username != bd.username || ad.password != bd.password ||
                             ad.database != bd.database || ad.tablename != bd.tablename);
}

// Only the text of the chosen kind of redirect counts.
bool differs(const RedirectSettings& a, const RedirectSettings& b)
{
    if (a.type != b.type)
        return true;
    // The types are equal by now, so a.type stands for both. A text edited for one kind goes
    // unnoticed while another kind is chosen.
    switch (a.type) {
    case RedirectSettings::GOTO_PAGE:
        return a.gotopage != b.gotopage;
    case RedirectSettings::CONFIRM_PAGE:
        return a.confirmpage != b.confirmpage;
    case RedirectSettings::INLINE_MESSAGE:
        return a.inline_message != b.inline_message;
    // Any other kind has no text compared here, so an equal type is enough.
    default:
        return false;
    }
}

// The form's folder follows from the account and is not a change of its own.
bool differs(const ZentraSettings& a, const ZentraSettings& b)
{
    return a.idSlug != b.idSlug || a.userName != b.userName;
}

bool differs(const MailChimpFields& a, const MailChimpFields& b)
{
    return a.tag != b.tag || a.field_type != b.field_type || a.qv_name != b.qv_name;
}

bool differs(const MailChimpList& a, const MailChimpList& b)
{
    // The sizes must be compared before the loop below, which indexes b's tags by a's positions
    // and would otherwise run past a shorter b.
    if (a.listid != b.listid || a.merge_tags.size() != b.merge_tags.size() || a.name != b.name ||
        a.subscribe != b.subscribe || a.unsubscribe != b.unsubscribe ||
        a.is_present != b.is_present || a.double_optin != b.double_optin)
        return true;
    // Tags are paired by position, not by name: the same tags in another order count as a change.
    for (std::size_t i = 0; i < a.merge_tags.size(); ++i) {
        if (differs(a.merge_tags[i], b.merge_tags[i]))
            return true;
    }
    return false;
}

bool differs(const MailChimpSettings& a, const MailChimpSettings& b)
{
    // As with the tags, equal sizes are what make the indexing of b.lists below valid, and lists
    // that merely changed places count as a difference.
    if (a.apiKey != b.apiKey || a.lists.size() != b.lists.size())
        return true;
    for (std::size_t i = 0; i < a.lists.size(); ++i) {
        if (differs(a.lists[i], b.lists[i]))
            return true;
    }
    return false;
}

bool differs(const PaymentSettings& a, const PaymentSettings& b)
{
    // Unlike the data settings, every value counts here even while payments or the gateway it
    // belongs to are switched off, so a key typed for a disabled gateway is still an unsaved
    // change.
    return a.is_present != b.is_present || a.fixedprice != b.fixedprice ||
           a.invoicelabel != b.invoicelabel || a.shopcurrency != b.shopcurrency ||
           a.usecustomsymbol != b.usecustomsymbol || a.currencysymbol != b.currencysymbol ||
           a.confirmpayment != b.confirmpayment || a.paymenttype != b.paymenttype ||
           a.paypalwps.business != b.paypalwps.business ||
           a.paypalwps.pdt_token != b.paypalwps.pdt_token ||
           a.paypalwps.enabled != b.paypalwps.enabled ||
           a.authorizenetsim.api_login != b.authorizenetsim.api_login ||
           a.authorizenetsim.api_key != b.authorizenetsim.api_key ||
           a.authorizenetsim.enabled != b.authorizenetsim.enabled ||
           a.authorizenetsim.test_mode != b.authorizenetsim.test_mode ||
           a.twocheckout.vendor_number != b.twocheckout.vendor_number ||
           a.twocheckout.secret != b.twocheckout.secret ||
           a.twocheckout.enabled != b.twocheckout.enabled ||
           a.twocheckout.test_mode != b.twocheckout.test_mode;
}

bool differs(const GeneralSettings& a, const GeneralSettings& b)
{
    // The colorbox name and time are compared even while colorboxenabled is off.
    return a.formname != b.formname || a.timezone != b.timezone ||
           a.colorboxenabled != b.colorboxenabled || a.colorboxname != b.colorboxname ||
           a.colorboxautoenabled != b.colorboxautoenabled ||
           a.colorboxautotime != b.colorboxautotime;
}

// Assigns into the object the group already has instead of replacing it, so pointers to the group
// itself stay valid. A null argument leaves the group as it was; current must already hold an
// object, since it is dereferenced unchecked.
template <typename Group>
void copyInto(std::unique_ptr<Group>& current, const Group* settings)
{
    if (settings)
        *current = *settings;
}

} // namespace

FormSettingsAdapter::FormSettingsAdapter()
{
    // An empty document gives every group its fresh values.
    initSettings("{}", wxString(), wxString());
}

FormSettingsAdapter::~FormSettingsAdapter() = default;

void FormSettingsAdapter::setEmailSettings(const EmailSettings* settings)
{
    copyInto(m_email, settings);
}

void FormSettingsAdapter::setDataSettings(const DataSettings* settings)
{
    copyInto(m_data, settings);
}

void FormSettingsAdapter::setRedirectSettings(const RedirectSettings* settings)
{
    copyInto(m_redirect, settings);
}

void FormSettingsAdapter::setZentraSettings(const ZentraSettings* settings)
{
    copyInto(m_zentra, settings);
}

void FormSettingsAdapter::setMailChimpSettings(const MailChimpSettings* settings)
{
    copyInto(m_mailchimp, settings);
}

void FormSettingsAdapter::setPaymentSettings(const PaymentSettings* settings)
{
    copyInto(m_payment, settings);
}

void FormSettingsAdapter::setGeneralSettings(const GeneralSettings* settings)
{
    copyInto(m_general, settings);
}

// The groups are passed by position, so their order here has to follow the one FormSettingsGroups
// expects.
FormSettingsGroups FormSettingsAdapter::groups() const
{
    return FormSettingsGroups{*m_email,     *m_data,    *m_redirect, *m_zentra,
                              *m_mailchimp, *m_payment, *m_general};
}

// Overwrites all seven current groups but leaves the saved baselines alone, so isThereChanges
// afterwards measures the new values against the last saveProject. It does not tell the follower;
// a caller that needs that has to go through changeFromOutside.
void FormSettingsAdapter::replaceGroups(const FormSettingsGroups& groups)
{
    *m_email = groups.email;
    *m_data = groups.data;
    *m_redirect = groups.redirect;
    *m_zentra = groups.zentra;
    *m_mailchimp = groups.mailchimp;
    *m_payment = groups.payment;
    *m_general = groups.general;
}

// Returns the first list with this id, or null when there is none. The pointer leads into the
// current group's vector, so it must not be kept across a call that replaces the lists, such as
// setMailChimpSettings or replaceGroups.
const MailChimpList* FormSettingsAdapter::getMailChimpList(const wxString& listid) const
{
    for (const MailChimpList& list : m_mailchimp->lists) {
        if (list.listid == listid)
            return &list;
    }
    return nullptr;
}

// Changes the first list with this id and returns false when the id is unknown. The matches carry
// no tag names: matches[i] belongs to merge_tags[i], so the caller must keep the order of the
// tags.
bool FormSettingsAdapter::setMailChimpFields(const wxString& listid, const wxString& subscribe,
                                             const wxString& unsubscribe,
                                             const std::vector<wxString>& matches,
                                             bool double_optin)
{
    for (MailChimpList& list : m_mailchimp->lists) {
        if (list.listid != listid)
            continue;
        // Checked before anything is written, so a refused call leaves the list untouched: two
        // matches for three tags change neither the tags nor the rules.
        if (matches.size() != list.merge_tags.size())
            return false;
        for (std::size_t i = 0; i < matches.size(); ++i)
            list.merge_tags[i].qv_name = matches[i];
        list.subscribe = subscribe;
        list.unsubscribe = unsubscribe;
        list.double_optin = double_optin;
        return true;
    }
    return false;
}

// Makes the current values the baseline that isThereChanges compares with; nothing is written to
// disk here. A group added to that comparison must be copied here too, or it would go on reporting
// a change after a save.
void FormSettingsAdapter::saveProject()
{
    m_savedEmail = *m_email;
    m_savedData = *m_data;
    m_savedRedirect = *m_redirect;
    m_savedZentra = *m_zentra;
    m_savedMailchimp = *m_mailchimp;
    m_savedPayment = *m_payment;
    m_savedGeneral = *m_general;
}

// Each group goes through its own differs overload, so what an overload ignores is no change here
// either: switching only the notification message off leaves the result false, while editing its
// subject makes it true.
bool FormSettingsAdapter::isThereChanges() const
{
    return differs(m_savedData, *m_data) || differs(m_savedEmail, *m_email) ||
           differs(m_savedRedirect, *m_redirect) || differs(m_savedZentra, *m_zentra) ||
           differs(m_savedMailchimp, *m_mailchimp) || differs(m_savedPayment, *m_payment) ||
           differs(m_savedGeneral, *m_general);
}

// Other code that writes m_uid has to hold the same mutex, or this copy could read a string in the
// middle of being changed.
wxString FormSettingsAdapter::getUID() const
{
    // The copy is made before the lock is released.
    std::lock_guard<std::mutex> lock(m_uidMutex);
    return m_uid;
}
