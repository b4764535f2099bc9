// What the editor page and the exports ask of the settings, and how the
// settings follow the renaming of a form element.

#include "FormSettingsAdapter.h"
#include "NamedTextMerge.h"
#include "QVUtils.h"

#include <wx/intl.h>

#include <algorithm>
#include <iterator>
#include <type_traits>

bool FormSettingsAdapter::canEnablePayments() const
{
    return m_payment->is_present;
}

bool FormSettingsAdapter::canStoreInDataBase() const
{
    return m_data->save_database.is_present;
}

bool FormSettingsAdapter::canAttachToMail() const
{
    return m_email->notification_message.is_present;
}

bool FormSettingsAdapter::canSaveToFile() const
{
    return m_data->save_file.is_present;
}

bool FormSettingsAdapter::hasIdSlugSelected() const
{
    return !m_zentra->idSlug.empty();
}

// A notification the user started filling in needs an address and a
// template, whether or not it is switched on.
bool FormSettingsAdapter::hasNotificationIncomplete() const
{
    const EmailSettings::NotifMessage& n = m_email->notification_message;
    const bool started = !n.to.empty() || !n.cc.empty() || !n.bcc.empty() || !n.from.empty() ||
                         !n.replyto.empty() || !n.custom.key.empty();
    return started && (n.to.empty() || n.custom.key.empty());
}

bool FormSettingsAdapter::hasAutoResponseIncomplete() const
{
    const EmailSettings::AutoMessage& a = m_email->auto_response_message;
    const bool started = !a.to.empty() || !a.from.empty() || !a.custom.key.empty();
    return started && (a.to.empty() || a.custom.key.empty());
}

bool FormSettingsAdapter::hasMySQLIncomplete() const
{
    const DataSettings::SaveDatabase& db = m_data->save_database;
    if (!db.is_present)
        return false;
    return db.database.empty() || db.password.empty() || db.server.empty() || db.username.empty() ||
           db.tablename.empty() || db.port <= 0;
}

int FormSettingsAdapter::paymentProblems(const PaymentSettings& payment, bool emailActive)
{
    int problems = 0;
    if (!payment.is_present)
        return problems;
    if (payment.paymenttype == "redirect") {
        const auto& paypal = payment.paypalwps;
        const auto& authnet = payment.authorizenetsim;
        const auto& twoco = payment.twocheckout;
        if (paypal.enabled && (paypal.business.empty() || paypal.pdt_token.empty()))
            problems |= PAYCHECK_PAYPAL_INCOMPLETE;
        if (authnet.enabled && (authnet.api_key.empty() || authnet.api_login.empty()))
            problems |= PAYCHECK_AUTHORIZENET_INCOMPLETE;
        if (twoco.enabled && (twoco.secret.empty() || twoco.vendor_number.empty()))
            problems |= PAYCHECK_TWOCHECKOUT_INCOMPLETE;
        if (!paypal.enabled && !authnet.enabled && !twoco.enabled)
            problems |= PAYCHECK_NO_GATEWAY;
    }
    if (payment.paymenttype == "invoice" && !emailActive)
        problems |= PAYCHECK_INVOICE_WITHOUT_EMAIL;
    return problems;
}

bool FormSettingsAdapter::hasEmailRecipient() const
{
    return !m_email->notification_message.to.empty() || !m_email->auto_response_message.to.empty();
}

bool FormSettingsAdapter::isUsableMailChimpKey(const wxString& apiKey)
{
    return apiKey.length() >= 2 && apiKey.Contains("-");
}

namespace {

// Whether a list's rule can hold for some visitor of the form: "Always",
// "Never" and no rule at all are no element's; an element alone holds when
// it is answered, an option when it is picked. Elements without options
// take any value typed.
bool ruleCanHold(const wxString& rule, const FormElementsFacts& form)
{
    if (rule.empty() || rule == wxGetTranslation("Always") || rule == wxGetTranslation("Never"))
        return true;
    const wxString name = rule.BeforeFirst('=');
    const wxString value = rule.AfterFirst('=');
    const auto element = form.find(name.Lower());
    if (name.empty() || element == form.end())
        return false;
    static const wxString kChoiceTypes[] = {"dropdown", "radiogroup", "checkbox", "listbox"};
    const bool choices = std::find(std::begin(kChoiceTypes), std::end(kChoiceTypes),
                                   element->second.type) != std::end(kChoiceTypes);
    const std::vector<wxString>& options = element->second.options;
    return !choices || value.empty() ||
           std::find(options.begin(), options.end(), value) != options.end();
}

} // namespace

std::vector<ListRuleNotHolding>
FormSettingsAdapter::listRulesNotHolding(const FormElementsFacts& form) const
{
    std::vector<ListRuleNotHolding> out;
    for (const MailChimpList& list : m_mailchimp->lists) {
        // The form application acts on ticked lists only.
        if (!list.is_present)
            continue;
        const wxString name = list.name.Strip(wxString::both).empty() ? list.listid : list.name;
        if (!ruleCanHold(list.subscribe, form))
            out.push_back(ListRuleNotHolding{name, false, list.subscribe});
        if (!ruleCanHold(list.unsubscribe, form))
            out.push_back(ListRuleNotHolding{name, true, list.unsubscribe});
    }
    return out;
}

bool FormSettingsAdapter::checkErrorAndWarning(std::uint32_t& flags, const AfterSave& action,
                                               int uploadFields,
                                               const FormElementsFacts* form) const
{
    // Publishing and the automated export go to the hosting service, which
    // collects the results itself; the manual exports go to the user's own
    // server. Both run the form application under PHP.
    const bool hosting = action == AfterSavePublish || action == AfterSaveAutomatedExport;
    const bool manual = action == AfterSaveManualExport || action == AfterSaveManualIFrameExport;
    bool listWithoutKey = false;
    for (const MailChimpList& list : m_mailchimp->lists)
        listWithoutKey =
            listWithoutKey || (list.is_present && !isUsableMailChimpKey(m_mailchimp->apiKey));
    struct Check {
        std::uint32_t flag;
        bool applies;
        bool found;
    };
    const Check checks[] = {
        {FSCHECK_NO_HOSTING_ACCOUNT, hosting, !hasIdSlugSelected()},
        {FSCHECK_HOSTING_IGNORES_DATABASE, hosting, canStoreInDataBase()},
        {FSCHECK_HOSTING_IGNORES_FILE, hosting, canSaveToFile()},
        {FSCHECK_DATABASE_INCOMPLETE, manual, hasMySQLIncomplete()},
        {FSCHECK_NO_RESULTS, manual,
         !canAttachToMail() && !canSaveToFile() && !canStoreInDataBase()},
        // Beyond PHP's limit the files of a request are dropped without a
        // word, and the form application refuses such a submission.
        {FSCHECK_TOO_MANY_UPLOADS, hosting || manual, uploadFields > kPhpMaxFileUploads},
        {FSCHECK_LIST_WITHOUT_KEY, hosting || manual, listWithoutKey},
        // A rule of a removed element once read as no rule, which subscribes
        // every visitor; it holds for nobody now, which the person should
        // know before the form leaves.
        {FSCHECK_LIST_RULE_NOT_HOLDING, hosting || manual,
         form != nullptr && !listRulesNotHolding(*form).empty()},
        {FSCHECK_NOTIFICATION_INCOMPLETE, true, hasNotificationIncomplete()},
        {FSCHECK_AUTORESPONSE_INCOMPLETE, true, hasAutoResponseIncomplete()},
    };
    flags = 0;
    for (const Check& check : checks) {
        if (check.applies && check.found)
            flags |= check.flag;
    }
    // What the settings window refuses to close with, a form leaving the
    // application must not carry unasked: it would take orders it cannot
    // be paid for.
    if (hosting || manual)
        flags |= static_cast<std::uint32_t>(paymentProblems(*m_payment, hasEmailRecipient()))
                 << kPaymentCheckShift;
    return flags != 0;
}

bool FormSettingsAdapter::useColorbox() const
{
    return m_general->colorboxenabled;
}

wxString FormSettingsAdapter::getColorBoxName() const
{
    return m_general->colorboxenabled ? m_general->colorboxname : wxString();
}

std::int32_t FormSettingsAdapter::getColorboxAutotime() const
{
    if (m_general->colorboxenabled && m_general->colorboxautoenabled)
        return m_general->colorboxautotime;
    return -1;
}

wxString FormSettingsAdapter::getDefaultCustomizeValue(EDefaultMessages message) const
{
    return getDefaultMessageText(message);
}

namespace {

// Replaces the element name in a rule "<name>=<value>" only when it is the
// whole name part: renaming "name" must not touch "lastname=x". Once the
// element is gone nothing can answer it, whatever the rule asked of it: the
// rule becomes "Never". Left as "=<value>" it named nothing a person could
// tell, and a window offering no such condition turned it into another.
void renameInRule(wxString& rule, const wxString& oldName, const wxString& newName)
{
    const int eq = rule.Find('=');
    const wxString name = eq == wxNOT_FOUND ? rule : rule.Left(static_cast<size_t>(eq));
    if (name != oldName || rule == wxGetTranslation("Always") || rule == wxGetTranslation("Never"))
        return;
    const wxString value = eq == wxNOT_FOUND ? wxString() : rule.Mid(static_cast<size_t>(eq) + 1);
    if (newName.empty())
        rule = wxGetTranslation("Never");
    else
        rule = newName + "=" + value;
}

// The texts in which a field's token may stand, in one order for every copy
// of the groups, so that copies can be compared text by text; const groups
// give const texts. Each with the name the person knows it by in the
// settings window.
template <typename Text>
struct NamedText {
    const char* label;
    Text* text;
};

template <typename Email, typename Redirect, typename Payment>
auto tokenTexts(Email& email, Redirect& redirect, Payment& payment)
{
    auto& n = email.notification_message;
    auto& a = email.auto_response_message;
    using Text = std::remove_reference_t<decltype((a.to))>;
    return std::vector<NamedText<Text>>{
        {"Confirm Email, To", &a.to},
        {"Confirm Email, From", &a.from},
        {"Confirm Email, Subject", &a.custom.subject},
        {"Confirm Email, message", &a.custom.body},
        {"Notification Email, To", &n.to},
        {"Notification Email, CC", &n.cc},
        {"Notification Email, BCC", &n.bcc},
        {"Notification Email, From", &n.from},
        {"Notification Email, Reply-To", &n.replyto},
        {"Notification Email, Subject", &n.custom.subject},
        {"Notification Email, message", &n.custom.body},
        {"Confirm Options, confirmation page", &redirect.confirmpage},
        {"Confirm Options, inline message", &redirect.inline_message},
        {"Payment, confirmation page", &payment.confirmpayment}};
}

// Mailing-list rules and field matches name one field as the whole value.
void followText(wxString& current, const wxString& from, const wxString& to)
{
    // The settings window hands a line back without the blanks around it.
    if (current == from || current == wxString(from).Strip(wxString::both))
        current = to;
}

const MailChimpList* listById(const MailChimpSettings& settings, const wxString& listid)
{
    for (const MailChimpList& list : settings.lists) {
        if (list.listid == listid)
            return &list;
    }
    return nullptr;
}

const MailChimpFields* tagNamed(const MailChimpList& list, const wxString& tag)
{
    for (const MailChimpFields& field : list.merge_tags) {
        if (field.tag == tag)
            return &field;
    }
    return nullptr;
}

} // namespace

FormSettingsGroups followNamedTexts(const FormSettingsGroups& current,
                                    const FormSettingsGroups& from, const FormSettingsGroups& to,
                                    std::vector<NamesNotBack>* notBack)
{
    FormSettingsGroups out = current;
    const auto outTexts = tokenTexts(out.email, out.redirect, out.payment);
    const auto fromTexts = tokenTexts(from.email, from.redirect, from.payment);
    const auto toTexts = tokenTexts(to.email, to.redirect, to.payment);
    for (std::size_t i = 0; i < outTexts.size(); ++i) {
        NamedTextMerge merged =
            mergeNamedText(*outTexts[i].text, *fromTexts[i].text, *toTexts[i].text);
        *outTexts[i].text = merged.text;
        if (notBack != nullptr && !merged.tokensNotBack.empty())
            notBack->push_back(NamesNotBack{outTexts[i].label, std::move(merged.tokensNotBack)});
    }

    for (MailChimpList& list : out.mailchimp.lists) {
        const MailChimpList* fromList = listById(from.mailchimp, list.listid);
        const MailChimpList* toList = listById(to.mailchimp, list.listid);
        if (!fromList || !toList)
            continue;
        followText(list.subscribe, fromList->subscribe, toList->subscribe);
        followText(list.unsubscribe, fromList->unsubscribe, toList->unsubscribe);
        for (MailChimpFields& field : list.merge_tags) {
            const MailChimpFields* fromField = tagNamed(*fromList, field.tag);
            const MailChimpFields* toField = tagNamed(*toList, field.tag);
            if (fromField && toField)
                followText(field.qv_name, fromField->qv_name, toField->qv_name);
        }
    }
    return out;
}

std::vector<NamesNotBack> namesStillNotBack(const FormSettingsGroups& current,
                                            const std::vector<NamesNotBack>& notBack)
{
    std::vector<NamesNotBack> out;
    const auto texts = tokenTexts(current.email, current.redirect, current.payment);
    for (const NamesNotBack& named : notBack) {
        const wxString* text = nullptr;
        for (const auto& t : texts) {
            if (named.text == t.label)
                text = t.text;
        }
        // A text the step merged twice is named once, as the later merge
        // left it.
        NamesNotBack* still = nullptr;
        for (NamesNotBack& o : out) {
            if (o.text == named.text)
                still = &o;
        }
        if (still == nullptr)
            still = &out.emplace_back(NamesNotBack{named.text, {}});
        for (TokenNotBack token : named.tokens) {
            token.held = text == nullptr ? token.held : tokenCount(*text, token.token);
            std::erase_if(still->tokens,
                          [&](const TokenNotBack& t) { return t.token == token.token; });
            if (token.held < token.wanted)
                still->tokens.push_back(token);
        }
    }
    std::erase_if(out, [](const NamesNotBack& o) { return o.tokens.empty(); });
    return out;
}

bool namedTextsDiffer(const FormSettingsGroups& a, const FormSettingsGroups& b)
{
    const auto aTexts = tokenTexts(a.email, a.redirect, a.payment);
    const auto bTexts = tokenTexts(b.email, b.redirect, b.payment);
    for (std::size_t i = 0; i < aTexts.size(); ++i) {
        if (*aTexts[i].text != *bTexts[i].text)
            return true;
    }
    if (a.mailchimp.lists.size() != b.mailchimp.lists.size())
        return true;
    for (std::size_t i = 0; i < a.mailchimp.lists.size(); ++i) {
        const MailChimpList& al = a.mailchimp.lists[i];
        const MailChimpList& bl = b.mailchimp.lists[i];
        if (al.subscribe != bl.subscribe || al.unsubscribe != bl.unsubscribe ||
            al.merge_tags.size() != bl.merge_tags.size())
            return true;
        for (std::size_t t = 0; t < al.merge_tags.size(); ++t) {
            if (al.merge_tags[t].qv_name != bl.merge_tags[t].qv_name)
                return true;
        }
    }
    return false;
}

void FormSettingsAdapter::updateNameInSettings(const wxString& oldToken, const wxString& newToken)
{
    // Tokens carry one bracket on each side; without a name there is
    // nothing to follow.
    if (oldToken.length() < 3)
        return;
    changeFromOutside(FormSettingsChange{oldToken, newToken},
                      [&] { renameTokens(oldToken, newToken); });
}

bool FormSettingsAdapter::rulesTestOption(const wxString& element, const wxString& option) const
{
    if (element.empty() || option.empty())
        return false;
    const wxString rule = element + "=" + option;
    for (const MailChimpList& list : m_mailchimp->lists) {
        if (list.subscribe == rule || list.unsubscribe == rule)
            return true;
    }
    return false;
}

void FormSettingsAdapter::updateOptionInSettings(const wxString& element, const wxString& oldOption,
                                                 const wxString& newOption)
{
    if (!rulesTestOption(element, oldOption))
        return;
    const wxString was = element + "=" + oldOption;
    // A blank option is nothing a visitor picks.
    const wxString now = wxString(newOption).Strip(wxString::both).empty()
                             ? wxGetTranslation("Never")
                             : element + "=" + newOption;
    changeFromOutside(FormSettingsChange{}, [&] {
        for (MailChimpList& list : m_mailchimp->lists) {
            for (wxString* rule : {&list.subscribe, &list.unsubscribe}) {
                if (*rule == was)
                    *rule = now;
            }
        }
    });
}

void FormSettingsAdapter::changeFromOutside(const FormSettingsChange& what,
                                            const std::function<void()>& change)
{
    // A change made within another (a removal kept for its undo step) is
    // told with the outer one, once.
    if (m_follower == nullptr || m_changingFromOutside) {
        change();
        return;
    }
    m_follower->formSettingsWillChange();
    m_changingFromOutside = true;
    try {
        change();
    } catch (...) {
        m_changingFromOutside = false;
        throw;
    }
    m_changingFromOutside = false;
    m_follower->formSettingsChanged(what);
}

void FormSettingsAdapter::renameInMessage(wxString& text, const wxString& oldToken,
                                          const wxString& newToken)
{
    if (oldToken.length() < 3)
        return;
    replaceStandardString(text, oldToken, newToken);
    // Price and invoice tokens of a removed element go with it.
    const wxString oldName = oldToken.Mid(1, oldToken.length() - 2);
    const wxString newName =
        newToken.length() >= 2 ? newToken.Mid(1, newToken.length() - 2) : wxString();
    for (const char* suffix : {"_price]", "_invoicetext]"}) {
        replaceStandardString(text, "[" + oldName + suffix,
                              newToken.empty() ? wxString() : "[" + newName + suffix);
    }
}

void FormSettingsAdapter::renameTokens(const wxString& oldToken, const wxString& newToken)
{
    EmailSettings::NotifMessage& n = m_email->notification_message;
    EmailSettings::AutoMessage& a = m_email->auto_response_message;
    // Addresses follow the element's token only.
    for (wxString* text : {&a.to, &a.from, &n.to, &n.cc, &n.bcc, &n.from, &n.replyto})
        replaceStandardString(*text, oldToken, newToken);
    for (wxString* text :
         {&a.custom.subject, &a.custom.body, &n.custom.subject, &n.custom.body,
          &m_redirect->confirmpage, &m_redirect->inline_message, &m_payment->confirmpayment})
        renameInMessage(*text, oldToken, newToken);

    const wxString oldName = oldToken.Mid(1, oldToken.length() - 2);
    const wxString newName =
        newToken.length() >= 2 ? newToken.Mid(1, newToken.length() - 2) : wxString();
    for (MailChimpList& list : m_mailchimp->lists) {
        renameInRule(list.subscribe, oldName, newName);
        renameInRule(list.unsubscribe, oldName, newName);
        for (MailChimpFields& field : list.merge_tags) {
            if (field.qv_name == oldName)
                field.qv_name = newName;
        }
    }
}
