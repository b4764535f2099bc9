// Writing the settings groups into settings.json: the project copy kept in
// the project file, and the copy the server-side form application reads.
//
// The writer changes the document it read member by member, so members this
// build does not know survive a save.

#include "Encrypter2.h"
#include "FormSettingsAdapter.h"
#include "QVUtils.h"
#include "md5wrapper.h"

#include <wx/intl.h>

#include <climits>
#include <ctime>
#include <map>

namespace {

// The member object of an object, made an empty object when it is anything
// else (missing, null, or a value of another kind that an older build left).
Json::Value& obj(Json::Value& parent, const char* key)
{
    Json::Value& value = parent[key];
    if (!value.isObject()) {
        Json::Value empty(Json::objectValue);
        value.swapPayload(empty);
    }
    return value;
}

// Sets a member's value; a comment the document has on it stays.
void put(Json::Value& parent, const char* key, Json::Value value)
{
    parent[key].swapPayload(value);
}

Json::Value str(const wxString& text)
{
    return Json::Value(WxStrToStr(text));
}

// Trims the text in place: what is written is what the form keeps.
wxString& trimmed(wxString& text)
{
    text.Trim(true);
    text.Trim(false);
    return text;
}

wxString trimmedCopy(const wxString& text)
{
    wxString copy = text;
    return trimmed(copy);
}

// The leading decimal digits of the build text; 0 without any.
int leadingNumber(const wxString& text)
{
    long long n = 0;
    for (const wxUniChar ch : text) {
        if (ch < '0' || ch > '9')
            break;
        n = n * 10 + (ch.GetValue() - '0');
        if (n > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(n);
}

// The server's time-zone database knows the panel's regions by other names.
wxString serverTimeZone(const wxString& timezone)
{
    const wxString region = timezone.BeforeFirst('/');
    const wxString city = timezone.AfterFirst('/');
    if (region == "North America" || region == "Central America" || region == "South America")
        return "America/" + city;
    if (region == "India")
        return "Indian/" + city;
    if (region == "Other")
        return "UTC";
    return timezone;
}

// The server reads the price in hundredths (decimals is always 2).
wxString serverPrice(const wxString& price)
{
    wxString digits = price;
    digits.Replace(".", "");
    digits.Replace(",", "");
    return trimmed(digits);
}

Json::Value writeRule(const wxString& rule, bool emptyMeansAlways, bool forServer)
{
    Json::Value out(Json::objectValue);
    if (rule == wxGetTranslation("Always") || (emptyMeansAlways && rule.empty())) {
        out["condition"] = "always";
    } else if (rule == wxGetTranslation("Never") || (!emptyMeansAlways && rule.empty())) {
        out["condition"] = "never";
    } else {
        const wxString name = rule.BeforeFirst('=');
        out["condition"] = "fields";
        out["qv_name"] = str(forServer ? name.Lower() : name);
        out["qv_value"] = str(rule.AfterFirst('='));
    }
    return out;
}

Json::Value textArray(const std::vector<wxString>& texts)
{
    Json::Value out(Json::arrayValue);
    for (const wxString& text : texts)
        out.append(str(text));
    return out;
}

// Address and birthday fields are held one entry per part but stored as one
// field whose matches are keyed by part.
bool isCompositePart(const MailChimpFields& field)
{
    return field.field_type == "address" || field.field_type == "birthday" ||
           (field.field_type == "dropdown" && field.tag.Contains("[country]"));
}

Json::Value writeList(const MailChimpList& list, bool forServer)
{
    Json::Value out(Json::objectValue);
    out["listid"] = str(list.listid);
    out["name"] = str(list.name);
    out["is_present"] = list.is_present;
    out["action"]["subscribe"] = writeRule(list.subscribe, true, forServer);
    out["action"]["unsubscribe"] = writeRule(list.unsubscribe, false, forServer);

    Json::Value tags(Json::arrayValue);
    std::map<wxString, std::vector<const MailChimpFields*>> composites; // by base tag
    wxString emailField;
    for (const MailChimpFields& field : list.merge_tags) {
        if (isCompositePart(field)) {
            composites[field.tag.BeforeFirst('[')].push_back(&field);
            continue;
        }
        // The server needs only what it fills in or what MailChimp insists on.
        if (forServer && field.qv_name.empty() && !field.req)
            continue;
        Json::Value tag(Json::objectValue);
        tag["tag"] = str(field.tag);
        tag["name"] = str(field.name);
        tag["req"] = field.req;
        tag["isGrouping"] = field.isGrouping;
        tag["field_type"] = str(field.field_type);
        tag["qv_name"] = str(forServer ? field.qv_name.Lower() : field.qv_name);
        if (field.field_type == "date")
            tag["dateformat"] = str(field.dateformat);
        if (!field.choices.empty())
            tag["choices"] = textArray(field.choices);
        if (!field.groupingIDs.empty())
            tag["groupingIDs"] = textArray(field.groupingIDs);
        tags.append(tag);
        if (field.tag == "EMAIL")
            emailField = field.qv_name;
    }
    for (const auto& [base, parts] : composites) {
        const MailChimpFields& first = *parts.front();
        Json::Value tag(Json::objectValue);
        tag["tag"] = str(base);
        tag["name"] = str(first.name);
        tag["req"] = first.req;
        tag["field_type"] =
            str(first.field_type == "dropdown" ? wxString("address") : first.field_type);
        Json::Value matches(Json::objectValue);
        for (const MailChimpFields* part : parts) {
            const wxString partName = part->tag.AfterFirst('[').BeforeFirst(']');
            matches[WxStrToStr(partName)] = str(part->qv_name.Lower());
        }
        tag["qv_name"] = matches;
        tags.append(tag);
    }
    out["merge_tags"] = tags;

    Json::Value& subscribe = out["subscribe"];
    subscribe["email_address_field"] = str(emailField);
    subscribe["email_type_field"] = "html";
    subscribe["double_optin"] = list.double_optin;
    subscribe["update_existing"] = true;
    subscribe["replace_interests"] = true;
    subscribe["send_welcome"] = false;

    Json::Value& unsubscribe = out["unsubscribe"];
    unsubscribe["email_address_field"] = str(emailField);
    unsubscribe["delete_member"] = false;
    unsubscribe["send_goodbye"] = true;
    unsubscribe["send_notify"] = true;
    return out;
}

// Texts as UTF-8, not \u escapes, one tab per level, " : " after keys.
std::string printDocument(const Json::Value& root, bool emitUtf8)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "\t";
    builder["commentStyle"] = "All";
    builder["emitUTF8"] = emitUtf8;
    return Json::writeString(builder, root);
}

wxString newUid(const wxString& projectName)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[64] = {};
    asctime_r(&utc, stamp);
    md5wrapper md5;
    return StrToWxStr(md5.getHashFromString(WxStrToStr(projectName) + stamp));
}

} // namespace

wxString FormSettingsAdapter::getSettings(const wxString& projectName, const wxString& encryptKey,
                                          const wxString& build, const bool& forServer, bool* ok)
{
    if (ok)
        *ok = false;

    PaymentSettings& payment = *m_payment;
    if (!forServer && encryptKey.empty()) {
        // Without the installation key a secret could only be stored as an
        // empty text, which would lose it at the next open.
        for (const wxString* secret :
             {&m_mailchimp->apiKey, &payment.paypalwps.business, &payment.paypalwps.pdt_token,
              &payment.authorizenetsim.api_login, &payment.authorizenetsim.api_key,
              &payment.twocheckout.vendor_number, &payment.twocheckout.secret}) {
            if (!trimmedCopy(*secret).empty())
                return wxString();
        }
    }

    const CEncrypter2 cipher(WxStrToStr(encryptKey));
    // A secret that could not be read keeps its stored cipher text until a
    // new value is entered: written over with an empty text, it would be
    // lost also for the installation that can read it.
    auto encrypted = [this, &cipher](FormSecret secret, const wxString& text) {
        const auto kept = m_keptCiphers.find(secret);
        if (kept != m_keptCiphers.end()) {
            if (text.empty())
                return Json::Value(kept->second);
            m_keptCiphers.erase(kept);
        }
        return Json::Value(cipher.Encrypt(WxStrToStr(text)));
    };

    Json::Value& root = m_document;
    if (!root.isObject())
        root = Json::Value(Json::objectValue);

    put(root, "build_version", leadingNumber(build));

    // Email.
    {
        Json::Value& email = obj(root, "email_settings");
        const EmailSettings::NotifMessage& notif = m_email->notification_message;
        Json::Value& n = obj(email, "notification_message");
        put(n, "is_present", notif.is_present);
        put(n, "to", str(notif.to));
        put(n, "cc", str(notif.cc));
        put(n, "bcc", str(notif.bcc));
        // The server sends from the reply-to address when no sender is set.
        put(n, "from", str(forServer && notif.from.empty() ? notif.replyto : notif.from));
        put(n, "replyto", str(notif.replyto));
        Json::Value& nc = obj(n, "custom");
        put(nc, "key", str(notif.custom.key));
        put(nc, "is_present", notif.custom.is_present);
        put(nc, "is_from_tlv", notif.custom.is_from_tlv);
        put(nc, "subject", str(notif.custom.subject));
        put(nc, "body", str(notif.custom.body));

        const EmailSettings::AutoMessage& autoMsg = m_email->auto_response_message;
        Json::Value& a = obj(email, "auto_response_message");
        put(a, "is_present", autoMsg.is_present);
        put(a, "from", str(autoMsg.from));
        put(a, "to", str(autoMsg.to));
        Json::Value& ac = obj(a, "custom");
        put(ac, "key", str(autoMsg.custom.key));
        put(ac, "is_present", autoMsg.custom.is_present);
        put(ac, "is_from_tlv", autoMsg.custom.is_from_tlv);
        put(ac, "subject", str(autoMsg.custom.subject));
        put(ac, "body", str(autoMsg.custom.body));
    }

    // Data saving, with the fixed entry of the local database the server
    // application keeps per form.
    {
        Json::Value& data = obj(root, "data_settings");
        Json::Value& file = obj(data, "save_file");
        put(file, "is_present", m_data->save_file.is_present);
        put(file, "filename",
            str(m_data->save_file.filename.empty() ? wxGetTranslation("form-results.csv")
                                                   : m_data->save_file.filename));
        const DataSettings::SaveDatabase& save = m_data->save_database;
        Json::Value& db = obj(data, "save_database");
        put(db, "is_present", save.is_present);
        put(db, "server", str(save.server));
        put(db, "port", save.port);
        put(db, "username", str(save.username));
        put(db, "password", str(save.password));
        put(db, "database", str(save.database));
        put(db, "tablename", str(save.tablename));
        Json::Value& sqlite = obj(data, "save_sqlite");
        put(sqlite, "database", str(projectName + ".dat"));
        put(sqlite, "is_present", false);
        put(sqlite, "tablename", str(projectName));
    }

    // Redirect. An address left at the bare default counts as none.
    {
        Json::Value& redirect = obj(root, "redirect_settings");
        switch (m_redirect->type) {
        case RedirectSettings::GOTO_PAGE:
            put(redirect, "type", "gotopage");
            break;
        case RedirectSettings::CONFIRM_PAGE:
            put(redirect, "type", "confirmpage");
            break;
        default:
            put(redirect, "type", "inline");
            break;
        }
        if (m_redirect->gotopage == getDefaultMessageText(DM_REDIRECT_ADDRESS))
            put(redirect, "gotopage", "");
        else
            put(redirect, "gotopage", str(trimmed(m_redirect->gotopage)));
        put(redirect, "confirmpage", str(m_redirect->confirmpage));
        put(redirect, "inline", str(m_redirect->inline_message));
    }

    // The hosting binding means nothing to the server application.
    if (forServer) {
        root.removeMember("zentra_settings");
    } else {
        Json::Value& zentra = obj(root, "zentra_settings");
        put(zentra, "idSlug", str(m_zentra->idSlug));
        put(zentra, "userName", str(m_zentra->userName));
        put(zentra, "urlSlug", str(m_zentra->urlSlug));
    }

    // Mailing lists.
    {
        Json::Value& mailchimp = obj(root, "mailchimp");
        const wxString& apiKey = trimmed(m_mailchimp->apiKey);
        put(mailchimp, "apiKey",
            forServer ? str(apiKey) : encrypted(FormSecret::MailChimpKey, apiKey));
        Json::Value lists(Json::arrayValue);
        for (const MailChimpList& list : m_mailchimp->lists) {
            if (forServer && !(list.is_present && !apiKey.empty()))
                continue;
            lists.append(writeList(list, forServer));
        }
        put(mailchimp, "lists", lists);
    }

    // Payment.
    Json::Value& pay = obj(root, "payment_settings");
    put(pay, "is_present", payment.is_present);
    put(pay, "decimals", 2);
    put(pay, "fixedprice", str(trimmed(payment.fixedprice)));
    put(pay, "invoicelabel", str(trimmed(payment.invoicelabel)));
    put(pay, "shopcurrency", str(trimmed(payment.shopcurrency)));
    put(pay, "currencysymbol", str(trimmed(payment.currencysymbol)));
    put(pay, "usecustomsymbol", payment.usecustomsymbol);
    put(pay, "paymenttype", str(payment.paymenttype));
    put(pay, "confirmpayment", str(trimmed(payment.confirmpayment)));

    // General.
    Json::Value& general = obj(root, "general_settings");
    put(general, "formname", str(trimmed(m_general->formname)));
    put(general, "timezone", str(trimmed(m_general->timezone)));
    put(general, "colorboxenabled", m_general->colorboxenabled);
    put(general, "colorboxname", str(trimmed(m_general->colorboxname)));
    put(general, "colorboxautoenabled", m_general->colorboxautoenabled);
    put(general, "colorboxautotime", m_general->colorboxautotime);

    if (!forServer) {
        // The project file keeps every gateway's credentials, under the
        // installation key.
        Json::Value& paypal = obj(pay, "paypalwps");
        put(paypal, "enabled", payment.paypalwps.enabled);
        put(paypal, "business",
            encrypted(FormSecret::PayPalBusiness, trimmed(payment.paypalwps.business)));
        put(paypal, "pdt_token",
            encrypted(FormSecret::PayPalToken, trimmed(payment.paypalwps.pdt_token)));

        Json::Value& authnet = obj(pay, "authorizenetsim");
        put(authnet, "test_mode", payment.authorizenetsim.test_mode);
        put(authnet, "enabled", payment.authorizenetsim.enabled);
        put(authnet, "api_login",
            encrypted(FormSecret::AuthorizeNetLogin, trimmed(payment.authorizenetsim.api_login)));
        put(authnet, "api_key",
            encrypted(FormSecret::AuthorizeNetKey, trimmed(payment.authorizenetsim.api_key)));

        Json::Value& twoco = obj(pay, "2co");
        put(twoco, "test_mode", payment.twocheckout.test_mode);
        put(twoco, "enabled", payment.twocheckout.enabled);
        put(twoco, "vendor_number",
            encrypted(FormSecret::TwoCheckoutVendor, trimmed(payment.twocheckout.vendor_number)));
        put(twoco, "secret",
            encrypted(FormSecret::TwoCheckoutSecret, trimmed(payment.twocheckout.secret)));
    } else {
        put(general, "timezone", str(serverTimeZone(m_general->timezone)));
        put(general, "is_appstore", "0");
        put(pay, "fixedprice", str(serverPrice(payment.fixedprice)));

        // Only gateways the form pays through reach the server; the secrets
        // in the form the server application restores.
        const bool throughGateway = payment.paymenttype == "redirect";
        auto obfuscated = [](wxString& text) {
            return str(ObfuscateString(trimmed(text), QV_OBFUSCATION_SHIFT));
        };
        if (throughGateway && payment.paypalwps.enabled) {
            Json::Value& paypal = obj(pay, "paypalwps");
            put(paypal, "enabled", true);
            put(paypal, "business", str(trimmed(payment.paypalwps.business)));
            put(paypal, "pdt_token", obfuscated(payment.paypalwps.pdt_token));
        } else {
            pay.removeMember("paypalwps");
        }
        if (throughGateway && payment.authorizenetsim.enabled) {
            Json::Value& authnet = obj(pay, "authorizenetsim");
            put(authnet, "test_mode", payment.authorizenetsim.test_mode);
            put(authnet, "enabled", true);
            put(authnet, "api_login", str(trimmed(payment.authorizenetsim.api_login)));
            put(authnet, "api_key", obfuscated(payment.authorizenetsim.api_key));
        } else {
            pay.removeMember("authorizenetsim");
        }
        if (throughGateway && payment.twocheckout.enabled) {
            Json::Value& twoco = obj(pay, "2co");
            put(twoco, "test_mode", payment.twocheckout.test_mode);
            put(twoco, "enabled", true);
            put(twoco, "vendor_number", str(trimmed(payment.twocheckout.vendor_number)));
            put(twoco, "secret", obfuscated(payment.twocheckout.secret));
        } else {
            pay.removeMember("2co");
        }
    }

    // Older builds kept the time zone at the root.
    root.removeMember("timezone");
    put(root, "validation_report", "in_line");

    {
        // Made once per read document; the hosting adapter compares it with
        // the published form's, so later writes must keep it.
        std::lock_guard<std::mutex> lock(m_uidMutex);
        if (m_uid.empty())
            m_uid = newUid(projectName);
        put(root, "uid", str(m_uid));
    }

    std::string printed = printDocument(root, true);
    wxString text = StrToWxStr(printed);
    if (text.empty() && !printed.empty()) {
        // A member we do not read may hold bytes that are no UTF-8 text (a
        // lone surrogate escape in the file); escaped, the text stays whole.
        printed = printDocument(root, false);
        text = StrToWxStr(printed);
    }
    m_lastSettings = text;
    if (ok)
        *ok = true;
    return text;
}
