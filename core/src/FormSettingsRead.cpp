// Reading settings.json into the settings groups, with the upgrades that
// documents of older builds need.
//
// The document comes from a project file, so nothing in it is trusted: every
// value is checked for its kind before it is converted, and a value of the
// wrong kind makes the whole document unreadable (DamagedSettingsError)
// rather than giving a half-read form.

#include "Encrypter2.h"
#include "FormSettingsAdapter.h"
#include "QVUtils.h"

#include <wx/intl.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>

struct FormSettingsAdapter::ReadResult {
    std::unique_ptr<EmailSettings> email;
    std::unique_ptr<DataSettings> data;
    std::unique_ptr<RedirectSettings> redirect;
    std::unique_ptr<ZentraSettings> zentra;
    std::unique_ptr<MailChimpSettings> mailchimp;
    std::unique_ptr<PaymentSettings> payment;
    std::unique_ptr<GeneralSettings> general;
    SettingsReadNotes notes;
    std::map<FormSecret, std::string> keptCiphers;
};

namespace {

// Builds that wrote documents needing an upgrade step: up to this build the
// message tokens had no underscores, ...
constexpr int kLastBuildWithOldTokens = 4410;
// ... the MailChimp key was stored in a form this build cannot use, ...
constexpr int kLastBuildWithOldMailChimpKey = 5465;
// ... and email bodies used the cell class "center", which email clients
// now reserve.
constexpr int kLastBuildWithCenterCells = 5522;

[[noreturn]] void damaged(const char* key)
{
    throw DamagedSettingsError(std::string("The form settings document holds a value of the wrong "
                                           "kind for \"") +
                               key + "\".");
}

// The member `key` of an object, or null when the object lacks it. A parent
// that is neither an object nor null cannot be read by key.
const Json::Value* findMember(const Json::Value& parent, const char* key)
{
    if (parent.isNull())
        return nullptr;
    if (!parent.isObject())
        damaged(key);
    return parent.find(key, key + std::strlen(key));
}

const Json::Value& member(const Json::Value& parent, const char* key)
{
    const Json::Value* found = findMember(parent, key);
    return found ? *found : Json::Value::nullSingleton();
}

// A member that is read by key in turn: an object, or null when missing.
const Json::Value& objectMember(const Json::Value& parent, const char* key)
{
    const Json::Value& value = member(parent, key);
    if (!value.isNull() && !value.isObject())
        damaged(key);
    return value;
}

// A group counts as present when it holds anything.
const Json::Value* group(const Json::Value& root, const char* key)
{
    const Json::Value& value = member(root, key);
    if (value.isNull() || ((value.isObject() || value.isArray()) && value.empty()))
        return nullptr;
    if (!value.isObject())
        damaged(key);
    return &value;
}

// A text: null reads as empty, a number or a flag as its JSON text.
wxString toText(const Json::Value& value, const char* key)
{
    switch (value.type()) {
    case Json::nullValue:
        return wxString();
    case Json::stringValue:
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
    case Json::booleanValue:
        return StrToWxStr(value.asString());
    default:
        damaged(key);
    }
}

// A flag: null is false, a number is true when not zero.
bool toFlag(const Json::Value& value, const char* key)
{
    switch (value.type()) {
    case Json::nullValue:
        return false;
    case Json::booleanValue:
        return value.asBool();
    case Json::intValue:
        return value.asLargestInt() != 0;
    case Json::uintValue:
        return value.asLargestUInt() != 0;
    case Json::realValue:
        return value.asDouble() != 0.0;
    default:
        damaged(key);
    }
}

// A signed 32-bit number: null is 0, a flag 0 or 1, a fraction is cut.
std::int32_t toInt(const Json::Value& value, const char* key)
{
    switch (value.type()) {
    case Json::nullValue:
        return 0;
    case Json::booleanValue:
        return value.asBool() ? 1 : 0;
    case Json::intValue: {
        const Json::LargestInt n = value.asLargestInt();
        if (n < INT32_MIN || n > INT32_MAX)
            damaged(key);
        return static_cast<std::int32_t>(n);
    }
    case Json::uintValue: {
        const Json::LargestUInt n = value.asLargestUInt();
        if (n > static_cast<Json::LargestUInt>(INT32_MAX))
            damaged(key);
        return static_cast<std::int32_t>(n);
    }
    case Json::realValue: {
        const double d = value.asDouble();
        if (!(d >= static_cast<double>(INT32_MIN) && d <= static_cast<double>(INT32_MAX)))
            damaged(key);
        return static_cast<std::int32_t>(d);
    }
    default:
        damaged(key);
    }
}

wxString readText(const Json::Value& parent, const char* key)
{
    return toText(member(parent, key), key);
}

wxString readText(const Json::Value& parent, const char* key, const wxString& whenMissing)
{
    const Json::Value* found = findMember(parent, key);
    return found ? toText(*found, key) : whenMissing;
}

bool readFlag(const Json::Value& parent, const char* key)
{
    return toFlag(member(parent, key), key);
}

std::int32_t readInt(const Json::Value& parent, const char* key, std::int32_t whenMissing)
{
    const Json::Value* found = findMember(parent, key);
    return found ? toInt(*found, key) : whenMissing;
}

// The elements of an array, or the member values of an object in key order;
// anything else has none. Each element is read by key in turn.
std::vector<const Json::Value*> elements(const Json::Value& value, const char* key)
{
    std::vector<const Json::Value*> out;
    if (!value.isArray() && !value.isObject())
        return out;
    for (const Json::Value& element : value) {
        if (!element.isNull() && !element.isObject())
            damaged(key);
        out.push_back(&element);
    }
    return out;
}

// The texts of an array, element by element; nothing unless it is an array.
std::vector<wxString> texts(const Json::Value& value, const char* key)
{
    std::vector<wxString> out;
    if (!value.isArray())
        return out;
    for (const Json::Value& element : value)
        out.push_back(toText(element, key));
    return out;
}

// The number the leading decimal digits of a build text make; 0 without any.
int leadingDigits(const wxString& text)
{
    long long n = 0;
    for (const wxUniChar ch : text) {
        if (ch < '0' || ch > '9' || n > INT32_MAX)
            break;
        n = n * 10 + (ch.GetValue() - '0');
    }
    return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
}

// For the upgrade's write-backs: the member object of a parent object,
// created when missing.
Json::Value& objectForWrite(Json::Value& parent, const char* key)
{
    Json::Value& value = parent[key];
    if (value.isNull())
        value = Json::Value(Json::objectValue);
    if (!value.isObject())
        damaged(key);
    return value;
}

// A text of the document along a path of object keys, read, changed and
// written back (which creates it where the document lacked it).
template <typename Change>
void rewriteText(Json::Value& root, std::initializer_list<const char*> path, Change change)
{
    const Json::Value* node = &root;
    for (const char* key : path)
        node = &member(*node, key);
    const char* last = *(path.end() - 1);
    wxString text = toText(*node, last);
    change(text);

    Json::Value* target = &root;
    for (auto it = path.begin(); it + 1 != path.end(); ++it)
        target = &objectForWrite(*target, *it);
    (*target)[last] = WxStrToStr(text);
}

const std::initializer_list<const char*> kNotificationBody = {
    "email_settings", "notification_message", "custom", "body"};
const std::initializer_list<const char*> kAutoResponseBody = {
    "email_settings", "auto_response_message", "custom", "body"};

// The cipher has no check of its own: a text made under another key
// decrypts to bytes all the same. What this key made comes back to the very
// same cipher text when encrypted again (the padding makes that hold for
// each length), and is a UTF-8 text without control characters, as every
// value typed into a field is; anything else was not made with this key.
bool madeUnderThisKey(const CEncrypter2& cipher, const std::string& cipherText,
                      const std::string& plain)
{
    std::string stored;
    for (const char c : cipherText) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            stored += c;
    }
    if (plain.empty() || cipher.Encrypt(plain) != stored)
        return false;
    if (StrToWxStr(plain).empty())
        return false;
    for (const char c : plain) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return false;
    }
    return true;
}

// Decrypts the secrets of one document and notes those it cannot read.
class Decrypter {
public:
    Decrypter(const wxString& key, std::map<FormSecret, std::string>& kept,
              SettingsReadNotes& notes)
        : m_cipher(WxStrToStr(key)), m_noKey(key.empty()), m_kept(kept), m_notes(notes)
    {
    }

    // An unreadable secret reads as empty; its cipher text is kept for the
    // next save, which must not write over what it could not read.
    wxString operator()(FormSecret secret, const wxString& cipherText) const
    {
        const std::string stored = WxStrToStr(cipherText);
        if (stored.empty())
            return wxString();
        const std::string plain = m_cipher.DeEncrypt(stored);
        if (!m_noKey && madeUnderThisKey(m_cipher, stored, plain))
            return StrToWxStr(plain);
        m_kept[secret] = stored;
        m_notes.unreadable.push_back(secret);
        return wxString();
    }

    bool unreadable(FormSecret secret) const { return m_kept.count(secret) != 0; }

private:
    CEncrypter2 m_cipher;
    bool m_noKey;
    std::map<FormSecret, std::string>& m_kept;
    SettingsReadNotes& m_notes;
};

// A mailing-list rule: "always", "never", or subscribe when a form field
// has a value ("<name>=<value>", "<name>=" for any value).
wxString readRule(const Json::Value& rule, bool emptyMeansAlways)
{
    const wxString condition = readText(rule, "condition");
    if (condition == "always" || (emptyMeansAlways && condition.empty()))
        return wxGetTranslation("Always");
    if (condition == "never" || (!emptyMeansAlways && condition.empty()))
        return wxGetTranslation("Never");
    // A rule that names no element (its element was removed) holds for
    // nobody in the form application; read as no rule at all it would be
    // written back as "always".
    return readText(rule, "qv_name") + "=" + readText(rule, "qv_value");
}

// The parts of composite merge fields, in the order MailChimp lists them.
const char* const kAddressParts[] = {"addr1", "addr2", "city", "state", "zip", "country"};
const char* const kBirthdayParts[] = {"MM", "DD"};

void readMergeTag(const Json::Value& element, const std::vector<wxString>& countries,
                  std::vector<MailChimpFields>& out)
{
    const wxString type = readText(element, "field_type");
    const bool address = type == "address";
    if (address || type == "birthday") {
        const Json::Value& matches = objectMember(element, "qv_name");
        const wxString tag = readText(element, "tag");
        const wxString name = readText(element, "name");
        const bool req = readFlag(element, "req");
        auto addPart = [&](const char* part) {
            MailChimpFields field;
            field.tag = tag + "[" + part + "]";
            field.name = name;
            field.req = req;
            field.field_type = type;
            field.qv_name = readText(matches, part);
            if (std::strcmp(part, "country") == 0) {
                field.field_type = "dropdown";
                field.choices = countries;
            }
            out.push_back(std::move(field));
        };
        if (address) {
            for (const char* part : kAddressParts)
                addPart(part);
        } else {
            for (const char* part : kBirthdayParts)
                addPart(part);
        }
        return;
    }

    MailChimpFields field;
    field.tag = readText(element, "tag");
    field.name = readText(element, "name");
    field.qv_name = readText(element, "qv_name");
    field.dateformat = readText(element, "dateformat");
    field.req = readFlag(element, "req");
    field.isGrouping = readFlag(element, "isGrouping");
    field.field_type = type;
    field.choices = texts(member(element, "choices"), "choices");
    field.groupingIDs = texts(member(element, "groupingIDs"), "groupingIDs");
    out.push_back(std::move(field));
}

} // namespace

void FormSettingsAdapter::initSettings(const wxString& json, const wxString& encryptKey,
                                       const wxString& build)
{
    const std::string text = WxStrToStr(json);
    Json::Value document;
    {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = true; // a later write keeps them
        builder["allowComments"] = true;
        builder["failIfExtra"] = true;
        std::string errors;
        bool parsed = false;
        if (!text.empty()) {
            std::istringstream in(text);
            try {
                parsed = Json::parseFromStream(builder, in, &document, &errors);
            } catch (const Json::Exception&) {
                parsed = false;
            }
        }
        if (!parsed)
            throw DamagedSettingsError("The form settings document is not valid JSON.");
    }
    if (document.isNull())
        document = Json::Value(Json::objectValue);
    if (!document.isObject())
        throw DamagedSettingsError("The form settings document is not a JSON object.");

    ReadResult result;
    result.notes.noKey = encryptKey.empty();
    wxString uid;
    try {
        legacyOldProjects(document, result.notes);
        initEmailSettings(document, result);
        initDataSettings(document, result);
        initRedirectSettings(document, result);
        initZentraSettings(document, result);
        initMailChimpSettings(document, encryptKey, result);
        initPaymentSettings(document, encryptKey, result);
        initGeneralSettings(document, result);
        uid = readText(document, "uid");
        // Reading does not depend on the running build; only the person is
        // told that a newer one wrote what this one may not keep.
        const int running = leadingDigits(build);
        const int writer = readInt(document, "build_version", 0);
        if (running > 0 && writer > running)
            result.notes.newerBuild = writer;
    } catch (const Json::Exception&) {
        throw DamagedSettingsError("The form settings document cannot be read.");
    }

    // Nothing above changed the adapter, so a damaged document leaves the
    // previous form's settings in place.
    m_document = std::move(document);
    m_email = std::move(result.email);
    m_data = std::move(result.data);
    m_redirect = std::move(result.redirect);
    m_zentra = std::move(result.zentra);
    m_mailchimp = std::move(result.mailchimp);
    m_payment = std::move(result.payment);
    m_general = std::move(result.general);
    m_readNotes = std::move(result.notes);
    m_keptCiphers = std::move(result.keptCiphers);
    saveProject();

    std::lock_guard<std::mutex> lock(m_uidMutex);
    m_uid = uid;
}

void FormSettingsAdapter::legacyOldProjects(Json::Value& root, SettingsReadNotes& notes)
{
    if (root.empty())
        return;
    const int build = readInt(root, "build_version", kLastBuildWithOldTokens);

    if (build <= kLastBuildWithOldTokens) {
        auto renameTokens = [](wxString& text) {
            static const char* const renames[][2] = {
                {"[form_results]", "[_form_results_]"},
                {"[form_price]", "[_form_price_]"},
                {"[form_invoicetext]", "[_form_invoicetext_]"},
                {"[cart_summary]", "[_cart_summary_]"},
                {"[cart_total]", "[_cart_total_]"},
            };
            for (const auto& rename : renames)
                replaceStandardString(text, rename[0], rename[1]);
        };
        rewriteText(root, {"email_settings", "notification_message", "custom", "subject"},
                    renameTokens);
        rewriteText(root, kNotificationBody, renameTokens);
        rewriteText(root, {"email_settings", "auto_response_message", "custom", "subject"},
                    renameTokens);
        rewriteText(root, kAutoResponseBody, renameTokens);
        rewriteText(root, {"redirect_settings", "confirmpage"}, renameTokens);
        rewriteText(root, {"redirect_settings", "inline"}, renameTokens);
        rewriteText(root, {"payment_settings", "confirmpayment"}, renameTokens);
    }

    if (build <= kLastBuildWithOldMailChimpKey) {
        Json::Value& mailchimp = objectForWrite(root, "mailchimp");
        notes.mailChimpKeyCleared = !readText(mailchimp, "apiKey").empty();
        mailchimp["apiKey"] = "";
    }

    if (build <= kLastBuildWithCenterCells) {
        auto renameCenterCells = [](wxString& text) {
            replaceStandardString(text, "<td class=\"center\"", "<td class=\"align-center\"");
            replaceStandardString(text, "td.center", "td.align-center");
        };
        rewriteText(root, kNotificationBody, renameCenterCells);
        rewriteText(root, kAutoResponseBody, renameCenterCells);
    }
}

void FormSettingsAdapter::initEmailSettings(const Json::Value& root, ReadResult& out)
{
    out.email = std::make_unique<EmailSettings>();
    const Json::Value* settings = group(root, "email_settings");
    if (!settings)
        return;

    auto readCustom = [](const Json::Value& message, EmailSettings::CustomMessage& custom) {
        const Json::Value& value = objectMember(message, "custom");
        custom.key = readText(value, "key");
        custom.is_present = readFlag(value, "is_present");
        custom.is_from_tlv = readFlag(value, "is_from_tlv");
        custom.subject = readText(value, "subject");
        custom.body = readText(value, "body");
    };

    EmailSettings::NotifMessage& notif = out.email->notification_message;
    const Json::Value& n = objectMember(*settings, "notification_message");
    // Only the literal true switches the notification on.
    const Json::Value& notifOn = member(n, "is_present");
    notif.is_present = notifOn.isBool() && notifOn.asBool();
    notif.to = readText(n, "to");
    notif.cc = readText(n, "cc");
    notif.bcc = readText(n, "bcc");
    notif.from = readText(n, "from");
    notif.replyto = readText(n, "replyto");
    readCustom(n, notif.custom);

    EmailSettings::AutoMessage& autoMsg = out.email->auto_response_message;
    const Json::Value& a = objectMember(*settings, "auto_response_message");
    autoMsg.is_present = readFlag(a, "is_present");
    autoMsg.from = readText(a, "from");
    autoMsg.to = readText(a, "to");
    readCustom(a, autoMsg.custom);
}

void FormSettingsAdapter::initDataSettings(const Json::Value& root, ReadResult& out)
{
    out.data = std::make_unique<DataSettings>();
    const Json::Value* settings = group(root, "data_settings");
    if (!settings)
        return;

    const Json::Value& file = objectMember(*settings, "save_file");
    out.data->save_file.is_present = readFlag(file, "is_present");
    out.data->save_file.filename = readText(file, "filename");

    const Json::Value& db = objectMember(*settings, "save_database");
    DataSettings::SaveDatabase& save = out.data->save_database;
    save.is_present = readFlag(db, "is_present");
    save.server = readText(db, "server");
    save.port = readInt(db, "port", 0);
    save.username = readText(db, "username");
    save.password = readText(db, "password");
    save.database = readText(db, "database");
    save.tablename = readText(db, "tablename");
}

void FormSettingsAdapter::initRedirectSettings(const Json::Value& root, ReadResult& out)
{
    out.redirect = std::make_unique<RedirectSettings>();
    const Json::Value* settings = group(root, "redirect_settings");
    if (!settings)
        return;

    const wxString type = readText(*settings, "type");
    if (type == "gotopage")
        out.redirect->type = RedirectSettings::GOTO_PAGE;
    else if (type == "confirmpage")
        out.redirect->type = RedirectSettings::CONFIRM_PAGE;
    else
        out.redirect->type = RedirectSettings::INLINE_MESSAGE;
    out.redirect->gotopage = readText(*settings, "gotopage");
    out.redirect->confirmpage = readText(*settings, "confirmpage");
    out.redirect->inline_message = readText(*settings, "inline");
}

void FormSettingsAdapter::initZentraSettings(const Json::Value& root, ReadResult& out)
{
    out.zentra = std::make_unique<ZentraSettings>();
    const Json::Value* settings = group(root, "zentra_settings");
    if (!settings)
        return;
    out.zentra->idSlug = readText(*settings, "idSlug");
    out.zentra->userName = readText(*settings, "userName");
    out.zentra->urlSlug = readText(*settings, "urlSlug");
}

void FormSettingsAdapter::initMailChimpSettings(const Json::Value& root, const wxString& encryptKey,
                                                ReadResult& out)
{
    out.mailchimp = std::make_unique<MailChimpSettings>();
    const Json::Value* settings = group(root, "mailchimp");
    if (!settings)
        return;

    const Decrypter decrypt(encryptKey, out.keptCiphers, out.notes);
    out.mailchimp->apiKey = decrypt(FormSecret::MailChimpKey, readText(*settings, "apiKey"));
    // A MailChimp key names its data centre after a "-"; without one the
    // lists cannot be fed, so none is left switched on. A key this
    // installation cannot read is no such key: its lists stay as stored,
    // to be fed again once the key is entered here or the file goes back.
    const wxString& apiKey = out.mailchimp->apiKey;
    const bool usableKey =
        isUsableMailChimpKey(apiKey) || decrypt.unreadable(FormSecret::MailChimpKey);

    std::vector<wxString> countries; // built once, only when an address needs it
    for (const Json::Value* element : elements(member(*settings, "lists"), "lists")) {
        MailChimpList list;
        list.listid = readText(*element, "listid");
        list.name = readText(*element, "name");
        const bool ticked = readFlag(*element, "is_present");
        list.is_present = ticked && usableKey;
        if (ticked && !usableKey && out.notes.mailChimpKeyCleared)
            out.notes.listsTurnedOff.push_back(list.name.empty() ? list.listid : list.name);

        const Json::Value& subscribe = objectMember(*element, "subscribe");
        const Json::Value* optin = findMember(subscribe, "double_optin");
        list.double_optin = optin ? toFlag(*optin, "double_optin") : true;

        const Json::Value& action = objectMember(*element, "action");
        list.subscribe = readRule(objectMember(action, "subscribe"), true);
        list.unsubscribe = readRule(objectMember(action, "unsubscribe"), false);

        for (const Json::Value* tag : elements(member(*element, "merge_tags"), "merge_tags")) {
            if (countries.empty() && readText(*tag, "field_type") == "address")
                countries = initCountryChoices();
            readMergeTag(*tag, countries, list.merge_tags);
        }
        out.mailchimp->lists.push_back(std::move(list));
    }
}

void FormSettingsAdapter::initPaymentSettings(const Json::Value& root, const wxString& encryptKey,
                                              ReadResult& out)
{
    out.payment = std::make_unique<PaymentSettings>();
    PaymentSettings& payment = *out.payment;
    const Json::Value* settings = group(root, "payment_settings");
    if (!settings) {
        payment.confirmpayment = getDefaultMessageText(DM_PAYMENT_CONFIRMATION);
        return;
    }

    const Decrypter decrypt(encryptKey, out.keptCiphers, out.notes);
    payment.is_present = readFlag(*settings, "is_present");
    payment.fixedprice = readText(*settings, "fixedprice");
    payment.invoicelabel = readText(*settings, "invoicelabel");
    payment.shopcurrency = readText(*settings, "shopcurrency");
    payment.currencysymbol = readText(*settings, "currencysymbol");
    payment.usecustomsymbol = readFlag(*settings, "usecustomsymbol");
    payment.paymenttype = readText(*settings, "paymenttype");
    payment.confirmpayment = readText(*settings, "confirmpayment");

    const Json::Value& paypal = objectMember(*settings, "paypalwps");
    payment.paypalwps.enabled = readFlag(paypal, "enabled");
    payment.paypalwps.business = decrypt(FormSecret::PayPalBusiness, readText(paypal, "business"));
    payment.paypalwps.pdt_token = decrypt(FormSecret::PayPalToken, readText(paypal, "pdt_token"));

    const Json::Value& authnet = objectMember(*settings, "authorizenetsim");
    payment.authorizenetsim.enabled = readFlag(authnet, "enabled");
    payment.authorizenetsim.test_mode = readFlag(authnet, "test_mode");
    payment.authorizenetsim.api_login =
        decrypt(FormSecret::AuthorizeNetLogin, readText(authnet, "api_login"));
    payment.authorizenetsim.api_key =
        decrypt(FormSecret::AuthorizeNetKey, readText(authnet, "api_key"));

    const Json::Value& twoco = objectMember(*settings, "2co");
    payment.twocheckout.enabled = readFlag(twoco, "enabled");
    payment.twocheckout.test_mode = readFlag(twoco, "test_mode");
    payment.twocheckout.vendor_number =
        decrypt(FormSecret::TwoCheckoutVendor, readText(twoco, "vendor_number"));
    payment.twocheckout.secret = decrypt(FormSecret::TwoCheckoutSecret, readText(twoco, "secret"));

    // A gateway without credentials cannot take payments, whatever the
    // document says. Credentials this installation cannot read are not
    // missing: the gateway stays as stored, so that the file keeps it.
    auto none = [&decrypt](const wxString& a, FormSecret aId, const wxString& b, FormSecret bId) {
        return a.empty() && b.empty() && !decrypt.unreadable(aId) && !decrypt.unreadable(bId);
    };
    if (none(payment.paypalwps.business, FormSecret::PayPalBusiness, payment.paypalwps.pdt_token,
             FormSecret::PayPalToken))
        payment.paypalwps.enabled = false;
    if (none(payment.authorizenetsim.api_login, FormSecret::AuthorizeNetLogin,
             payment.authorizenetsim.api_key, FormSecret::AuthorizeNetKey))
        payment.authorizenetsim.enabled = false;
    if (none(payment.twocheckout.vendor_number, FormSecret::TwoCheckoutVendor,
             payment.twocheckout.secret, FormSecret::TwoCheckoutSecret))
        payment.twocheckout.enabled = false;
}

void FormSettingsAdapter::initGeneralSettings(const Json::Value& root, ReadResult& out)
{
    out.general = std::make_unique<GeneralSettings>();
    const Json::Value* settings = group(root, "general_settings");
    if (!settings)
        return;
    GeneralSettings& general = *out.general;
    general.formname = readText(*settings, "formname");
    general.timezone = readText(*settings, "timezone", "Other/UTC");
    general.colorboxenabled = readFlag(*settings, "colorboxenabled");
    general.colorboxname = readText(*settings, "colorboxname", "Clean");
    general.colorboxautoenabled = readFlag(*settings, "colorboxautoenabled");
    general.colorboxautotime = readInt(*settings, "colorboxautotime", 3);
}
