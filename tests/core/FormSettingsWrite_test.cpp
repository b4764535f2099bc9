// Writing settings.json: the project copy with its encrypted secrets, the
// server copy, the layout of the text and the form's uid.

#include "Encrypter2.h"
#include "FormSettingsAdapter.h"
#include "QVUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>

namespace {

// Fills adapters with known settings, saves them as project or server copy, and checks the text as
// parsed JSON, as raw bytes or by reading it into a second adapter. fillForm supplies the shared
// sample form, and its blanks, unmatched tags and switched-off parts are what many later
// expectations turn on. projectCopy and serverCopy are not plain reads: a save makes a missing
// uid, trims held texts and, for the server copy, removes members from the document the adapter
// keeps, so the order of the calls matters within a test.
const wxString kWriteKey = "5f2b9c0e7a1d4e3f8b6c2a9d0e1f3a4b";
const wxString kOtherKey = "00000000000000000000000000000001";

// Uses EXPECT rather than ASSERT because ASSERT needs a function that returns void. Malformed text
// is therefore reported here, and the caller goes on with whatever was parsed.
Json::Value parse(const wxString& text)
{
    Json::Value root;
    std::string errors;
    std::istringstream in(WxStrToStr(text));
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &root, &errors)) << errors;
    return root;
}

// Asks for the project copy, in which secrets are encrypted with the key. The fourth argument of
// getSettings makes the choice between the two copies.
wxString projectCopy(FormSettingsAdapter& adapter, const wxString& key = kWriteKey)
{
    bool ok = false;
    const wxString text = adapter.getSettings("My Form", key, "6012", false, &ok);
    EXPECT_TRUE(ok);
    return text;
}

wxString serverCopy(FormSettingsAdapter& adapter)
{
    bool ok = false;
    const wxString text = adapter.getSettings("My Form", kWriteKey, "6012", true, &ok);
    EXPECT_TRUE(ok);
    return text;
}

std::string text(const Json::Value& v)
{
    return v.asString();
}

// A form with something in every group, secrets included.
void fillForm(FormSettingsAdapter& adapter)
{
    // A group that has defaults is taken as a copy, changed and set again, so the fields not named
    // here keep them. No sender is set for the notification, which lets the server copy show its
    // fallback to the reply-to address.
    EmailSettings email = *adapter.getEmailSettings();
    auto& n = email.notification_message;
    n.is_present = true;
    n.to = "owner@example.com";
    n.cc = "cc@example.com";
    n.replyto = "[email]";
    n.custom.key = "tpl";
    n.custom.is_present = true;
    n.custom.subject = "New entry";
    n.custom.body = "<p>[_form_results_]</p>";
    auto& a = email.auto_response_message;
    a.is_present = true;
    a.from = "shop@example.com";
    a.to = "[email]";
    a.custom.key = "tpl2";
    a.custom.is_from_tlv = true;
    a.custom.subject = "Thanks";
    a.custom.body = "<p>Thank you</p>";
    adapter.setEmailSettings(&email);

    DataSettings data = *adapter.getDataSettings();
    data.save_file.is_present = true;
    data.save_file.filename = "results.csv";
    data.save_database.server = "db.example.com";
    data.save_database.password = "db pass";
    adapter.setDataSettings(&data);

    RedirectSettings redirect = *adapter.getRedirectSettings();
    redirect.type = RedirectSettings::GOTO_PAGE;
    // The blanks at both ends matter, here and in some of the secrets below: the writer has to
    // drop them.
    redirect.gotopage = " https://example.com/thanks ";
    redirect.confirmpage = "<h1>C</h1>";
    redirect.inline_message = "<p>I</p>";
    adapter.setRedirectSettings(&redirect);

    ZentraSettings zentra;
    zentra.idSlug = "42";
    zentra.userName = "me@example.com";
    zentra.urlSlug = "my-forms";
    adapter.setZentraSettings(&zentra);

    MailChimpSettings mc;
    mc.apiKey = " abc123-us1 ";
    MailChimpList on;
    on.listid = "L1";
    on.name = "Customers";
    on.is_present = true;
    on.subscribe = "News=Yes";
    on.unsubscribe = "Never";
    on.double_optin = false;
    // Returns a pointer to the element just added. The next push_back to the same vector may move
    // the elements, so the pointer has to be used before another tag is added.
    auto addTag = [](MailChimpList& list, const wxString& tag, const char* type, const char* match,
                     bool req) {
        MailChimpFields f;
        f.tag = tag;
        f.name = "Label " + tag;
        f.field_type = type;
        f.qv_name = match;
        f.req = req;
        list.merge_tags.push_back(f);
        return &list.merge_tags.back();
    };
    // The parts of one address are added apart from each other, the first ahead of EMAIL and the
    // others after INTERESTS, so the server copy must gather them by base tag.
    addTag(on, "ZIPADDR[addr1]", "address", "Street", false);
    addTag(on, "EMAIL", "email", "Email_Field", true);
    // Neither matched nor required, so the server copy leaves it out; LNAME below is unmatched as
    // well but stays because it is required.
    addTag(on, "FNAME", "text", "", false);
    addTag(on, "LNAME", "text", "", true);
    addTag(on, "WHEN", "date", "Day", false)->dateformat = "MM/DD";
    MailChimpFields* group = addTag(on, "INTERESTS", "checkboxes", "Colours", false);
    group->isGrouping = true;
    group->choices = {"Red", "Green"};
    group->groupingIDs = {"11", "12"};
    for (const char* part : {"addr2", "city", "state", "zip"})
        addTag(on, wxString("ZIPADDR[") + part + "]", "address", "", false);
    addTag(on, "ZIPADDR[country]", "dropdown", "Land", false)->choices = {"France"};
    // The month is matched and the day is not, yet the server copy keeps both parts of the field.
    addTag(on, "BDAY[MM]", "birthday", "Month", false);
    addTag(on, "BDAY[DD]", "birthday", "", false);
    mc.lists.push_back(on);
    // Not switched on, so the server copy drops it in spite of its required tag, while the project
    // copy keeps it.
    MailChimpList off;
    off.listid = "L2";
    off.name = "Old list";
    off.subscribe = "Always";
    addTag(off, "EMAIL", "email", "", true);
    mc.lists.push_back(off);
    adapter.setMailChimpSettings(&mc);

    PaymentSettings payment = *adapter.getPaymentSettings();
    payment.is_present = true;
    // Becomes 1,234.50 in the project copy and 123450 in the server copy.
    payment.fixedprice = " 1,234.50 ";
    payment.invoicelabel = "Order";
    payment.shopcurrency = "EUR";
    payment.currencysymbol = wxString::FromUTF8("\xE2\x82\xAC");
    payment.confirmpayment = "<p>[_cart_summary_]</p>";
    payment.paymenttype = "redirect";
    payment.paypalwps.enabled = true;
    payment.paypalwps.business = " merchant@example.com ";
    payment.paypalwps.pdt_token = " tok-77 ";
    // This gateway has values but is not enabled: the project copy still stores them, and the
    // server copy omits the gateway.
    payment.authorizenetsim.api_login = "login1";
    payment.authorizenetsim.api_key = "key1";
    payment.twocheckout.enabled = true;
    payment.twocheckout.test_mode = true;
    payment.twocheckout.vendor_number = "7731";
    payment.twocheckout.secret = "tango";
    adapter.setPaymentSettings(&payment);

    GeneralSettings general = *adapter.getGeneralSettings();
    general.formname = wxString::FromUTF8("Caf\xC3\xA9 order \xE2\x9C\x93");
    general.timezone = "Central America/Costa_Rica";
    general.colorboxenabled = true;
    general.colorboxname = "Clean";
    general.colorboxautoenabled = true;
    general.colorboxautotime = 5;
    adapter.setGeneralSettings(&general);
}

// Shows that defaults survive being written and read, and that saving is repeatable: once the
// first save has made the uid, neither the writer nor the reader changes a character.
TEST(FormSettingsWrite, FreshAdapterRoundTrip)
{
    FormSettingsAdapter writer;
    const wxString first = projectCopy(writer);
    const wxString uid = writer.getUID();
    EXPECT_EQ(uid.length(), 32u);
    EXPECT_TRUE(uid.find_first_not_of("0123456789abcdef") == wxString::npos) << uid;
    EXPECT_FALSE(writer.isThereChanges());

    FormSettingsAdapter reader;
    reader.initSettings(first, kWriteKey, "6012");
    EXPECT_EQ(reader.getUID(), uid);
    EXPECT_EQ(reader.getEmailSettings()->notification_message.custom.body,
              reader.getDefaultCustomizeValue(DM_NOTIFICATION_BODY));
    EXPECT_EQ(reader.getRedirectSettings()->inline_message,
              reader.getDefaultCustomizeValue(DM_INLINE_MESSAGE));
    EXPECT_EQ(reader.getPaymentSettings()->confirmpayment,
              reader.getDefaultCustomizeValue(DM_PAYMENT_CONFIRMATION));
    EXPECT_EQ(reader.getGeneralSettings()->colorboxname, "Default");
    EXPECT_EQ(reader.getDataSettings()->save_database.port, 3306);
    // The same groups write the same text; the uid stays.
    EXPECT_EQ(projectCopy(reader), first);
    EXPECT_EQ(projectCopy(writer), first);
}

TEST(FormSettingsWrite, ProjectCopyRoundTripWithEncryptedSecrets)
{
    FormSettingsAdapter writer;
    fillForm(writer);
    const wxString saved = projectCopy(writer);
    EXPECT_EQ(writer.getLastSettingsText(), saved);

    // The raw document holds cipher text, never the secrets themselves.
    const Json::Value root = parse(saved);
    // Encrypting the trimmed value again and comparing texts works because the same key and input
    // give the same cipher text.
    const CEncrypter2 cipher(WxStrToStr(kWriteKey));
    const Json::Value& pay = root["payment_settings"];
    EXPECT_EQ(text(root["mailchimp"]["apiKey"]), cipher.Encrypt("abc123-us1"));
    EXPECT_EQ(text(pay["paypalwps"]["business"]), cipher.Encrypt("merchant@example.com"));
    EXPECT_EQ(text(pay["paypalwps"]["pdt_token"]), cipher.Encrypt("tok-77"));
    EXPECT_EQ(text(pay["authorizenetsim"]["api_login"]), cipher.Encrypt("login1"));
    EXPECT_EQ(text(pay["authorizenetsim"]["api_key"]), cipher.Encrypt("key1"));
    EXPECT_EQ(text(pay["2co"]["vendor_number"]), cipher.Encrypt("7731"));
    EXPECT_EQ(text(pay["2co"]["secret"]), cipher.Encrypt("tango"));
    for (const char* secret :
         {"abc123-us1", "merchant@example.com", "tok-77", "login1", "key1", "tango"})
        EXPECT_EQ(saved.Find(secret), wxNOT_FOUND) << secret;
    // Kept as entered: the database password is part of the file format.
    EXPECT_EQ(text(root["data_settings"]["save_database"]["password"]), "db pass");
    EXPECT_EQ(text(root["zentra_settings"]["idSlug"]), "42");
    // Both names come from the project name given to getSettings, "My Form", with ".dat" added for
    // the file.
    EXPECT_EQ(text(root["data_settings"]["save_sqlite"]["database"]), "My Form.dat");
    EXPECT_EQ(text(root["data_settings"]["save_sqlite"]["tablename"]), "My Form");
    EXPECT_FALSE(root["data_settings"]["save_sqlite"]["is_present"].asBool());
    EXPECT_EQ(root["build_version"].asInt(), 6012);
    EXPECT_EQ(text(root["validation_report"]), "in_line");
    EXPECT_EQ(root["payment_settings"]["decimals"].asInt(), 2);
    // The project copy keeps every list, every tag and the rules as held.
    ASSERT_EQ(root["mailchimp"]["lists"].size(), 2u);
    const Json::Value& list = root["mailchimp"]["lists"][0];
    // The held rule "News=Yes" is split at the equals sign; reading joins the two halves again, as
    // checked further down.
    EXPECT_EQ(text(list["action"]["subscribe"]["qv_name"]), "News");
    EXPECT_EQ(text(list["action"]["subscribe"]["qv_value"]), "Yes");
    EXPECT_EQ(text(list["subscribe"]["email_address_field"]), "Email_Field");

    // Read back under the same key: the groups as they were, trimmed.
    FormSettingsAdapter reader;
    reader.initSettings(saved, kWriteKey, "6012");
    const PaymentSettings& p = *reader.getPaymentSettings();
    EXPECT_EQ(reader.getMailChimpSettings()->apiKey, "abc123-us1");
    EXPECT_EQ(p.paypalwps.business, "merchant@example.com");
    EXPECT_EQ(p.paypalwps.pdt_token, "tok-77");
    EXPECT_EQ(p.authorizenetsim.api_login, "login1");
    EXPECT_EQ(p.authorizenetsim.api_key, "key1");
    // Values alone do not switch a gateway on, although its login and key came back.
    EXPECT_FALSE(p.authorizenetsim.enabled);
    EXPECT_EQ(p.twocheckout.vendor_number, "7731");
    EXPECT_EQ(p.twocheckout.secret, "tango");
    EXPECT_TRUE(p.twocheckout.enabled);
    EXPECT_TRUE(p.twocheckout.test_mode);
    EXPECT_EQ(p.fixedprice, "1,234.50");
    EXPECT_EQ(p.currencysymbol, wxString::FromUTF8("\xE2\x82\xAC"));
    EXPECT_EQ(reader.getGeneralSettings()->formname,
              wxString::FromUTF8("Caf\xC3\xA9 order \xE2\x9C\x93"));
    EXPECT_EQ(reader.getRedirectSettings()->gotopage, "https://example.com/thanks");
    EXPECT_EQ(reader.getZentraSettings()->urlSlug, "my-forms");
    EXPECT_EQ(reader.getEmailSettings()->auto_response_message.custom.is_from_tlv, true);
    const MailChimpList& list0 = reader.getMailChimpSettings()->lists.at(0);
    EXPECT_TRUE(list0.is_present);
    EXPECT_FALSE(list0.double_optin);
    EXPECT_EQ(list0.subscribe, "News=Yes");
    EXPECT_EQ(list0.unsubscribe, "Never");
    EXPECT_EQ(reader.getMailChimpSettings()->lists.at(1).subscribe, "Always");
    EXPECT_EQ(reader.getUID(), writer.getUID());

    // Writing it again gives the very same text.
    EXPECT_EQ(projectCopy(reader), saved);
    EXPECT_FALSE(reader.isThereChanges());
}

// The minimum asked of a wrong key: initSettings does not throw, and the plain values of the
// secrets do not come out.
TEST(FormSettingsWrite, SecretsReadUnderAnotherKeyAreUnusableNotFatal)
{
    FormSettingsAdapter writer;
    fillForm(writer);
    const wxString saved = projectCopy(writer);

    FormSettingsAdapter reader;
    ASSERT_NO_THROW(reader.initSettings(saved, kOtherKey, "6012"));
    const PaymentSettings& p = *reader.getPaymentSettings();
    EXPECT_NE(reader.getMailChimpSettings()->apiKey, "abc123-us1");
    EXPECT_NE(p.paypalwps.business, "merchant@example.com");
    EXPECT_NE(p.paypalwps.pdt_token, "tok-77");
    EXPECT_NE(p.twocheckout.secret, "tango");
    // Non-secret settings are unaffected.
    EXPECT_EQ(reader.getDataSettings()->save_database.password, "db pass");
    EXPECT_EQ(p.fixedprice, "1,234.50");
}

// With a secret held in plain text and no key to encrypt it, the save has to fail as a whole
// instead of writing a document without the secret.
TEST(FormSettingsWrite, EmptyKeyNeverDropsASecret)
{
    using Setter = std::function<void(FormSettingsAdapter&)>;
    // Each setter adds a single secret to a fresh adapter, so a failure shows which one was let
    // through.
    const std::pair<const char*, Setter> secrets[] = {
        {"api key",
         [](FormSettingsAdapter& a) {
             MailChimpSettings m;
             m.apiKey = "k-us1";
             a.setMailChimpSettings(&m);
         }},
        {"paypal business",
         [](FormSettingsAdapter& a) {
             PaymentSettings p = *a.getPaymentSettings();
             p.paypalwps.business = "b";
             a.setPaymentSettings(&p);
         }},
        {"authorize.net key",
         [](FormSettingsAdapter& a) {
             PaymentSettings p = *a.getPaymentSettings();
             p.authorizenetsim.api_key = "k";
             a.setPaymentSettings(&p);
         }},
        {"2checkout secret of a gateway that is off",
         [](FormSettingsAdapter& a) {
             PaymentSettings p = *a.getPaymentSettings();
             p.twocheckout.secret = "s";
             a.setPaymentSettings(&p);
         }},
    };
    for (const auto& [name, set] : secrets) {
        SCOPED_TRACE(name);
        FormSettingsAdapter adapter;
        // Saved before the secret is set and with a valid key, as the text that a refused save
        // must leave in place.
        const wxString before = projectCopy(adapter);
        set(adapter);
        // Starts out true so that the check proves getSettings lowers it.
        bool ok = true;
        EXPECT_TRUE(adapter.getSettings("My Form", "", "6012", false, &ok).empty());
        EXPECT_FALSE(ok);
        EXPECT_EQ(adapter.getLastSettingsText(), before);
        // Callers that pass no flag get the empty text too.
        EXPECT_TRUE(adapter.getSettings("My Form", "", "6012", false).empty());
        // The server copy needs no key, and with the key the save works.
        EXPECT_FALSE(adapter.getSettings("My Form", "", "6012", true, &ok).empty());
        EXPECT_TRUE(ok);
        // The refusal leaves the adapter usable: the same secret is saved once a key is given.
        EXPECT_FALSE(projectCopy(adapter).empty());
    }

    // Blanks are no secret.
    FormSettingsAdapter blank;
    PaymentSettings p = *blank.getPaymentSettings();
    // Trims to nothing, so there is nothing to encrypt and no key is needed.
    p.paypalwps.business = "  ";
    blank.setPaymentSettings(&p);
    bool ok = false;
    EXPECT_FALSE(blank.getSettings("My Form", "", "6012", false, &ok).empty());
    EXPECT_TRUE(ok);
}

TEST(FormSettingsWrite, ServerCopyHasExactlyTheExpectedLayout)
{
    FormSettingsAdapter adapter;
    // A fixed uid is read in first; otherwise the save would make a new one and the text would not
    // match the stored sample.
    adapter.initSettings(R"({"build_version":6000,"uid":"0123456789abcdef0123456789abcdef"})",
                         kWriteKey, "6012");
    fillForm(adapter);
    const wxString expected = wxString::FromUTF8(
        qvtest::readFile(std::string(QUORVEL_TEST_DATA) + "/settings-server-copy.json"));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(serverCopy(adapter), expected);
}

TEST(FormSettingsWrite, ServerCopyDiffersFromTheProjectCopy)
{
    FormSettingsAdapter adapter;
    fillForm(adapter);
    const Json::Value root = parse(serverCopy(adapter));

    EXPECT_FALSE(root.isMember("zentra_settings"));
    // The sender falls back to the reply-to address.
    EXPECT_EQ(text(root["email_settings"]["notification_message"]["from"]), "[email]");
    EXPECT_EQ(text(root["mailchimp"]["apiKey"]), "abc123-us1");
    EXPECT_EQ(text(root["general_settings"]["timezone"]), "America/Costa_Rica");
    EXPECT_EQ(text(root["general_settings"]["is_appstore"]), "0");

    const Json::Value& pay = root["payment_settings"];
    EXPECT_EQ(text(pay["fixedprice"]), "123450");
    EXPECT_TRUE(pay.isMember("paypalwps"));
    EXPECT_FALSE(pay.isMember("authorizenetsim")); // off
    EXPECT_TRUE(pay.isMember("2co"));
    EXPECT_EQ(text(pay["paypalwps"]["business"]), "merchant@example.com");
    EXPECT_EQ(text(pay["paypalwps"]["pdt_token"]),
              WxStrToStr(ObfuscateString("tok-77", QV_OBFUSCATION_SHIFT)));
    // The check above would also pass if the shift changed nothing; this one would not.
    EXPECT_NE(text(pay["paypalwps"]["pdt_token"]), "tok-77");
    EXPECT_EQ(text(pay["2co"]["vendor_number"]), "7731");
    EXPECT_EQ(text(pay["2co"]["secret"]),
              WxStrToStr(ObfuscateString("tango", QV_OBFUSCATION_SHIFT)));
    EXPECT_TRUE(pay["2co"]["test_mode"].asBool());

    // Only the list that is on, with matched or required tags, names in
    // lower case; composite fields after the plain ones, by base tag.
    const Json::Value& lists = root["mailchimp"]["lists"];
    ASSERT_EQ(lists.size(), 1u);
    const Json::Value& list = lists[0];
    EXPECT_EQ(text(list["listid"]), "L1");
    EXPECT_EQ(text(list["action"]["subscribe"]["condition"]), "fields");
    // The field name is lowered, the value keeps its case: "News=Yes" gives news and Yes.
    EXPECT_EQ(text(list["action"]["subscribe"]["qv_name"]), "news");
    EXPECT_EQ(text(list["action"]["subscribe"]["qv_value"]), "Yes");
    EXPECT_EQ(text(list["action"]["unsubscribe"]["condition"]), "never");
    const Json::Value& tags = list["merge_tags"];
    std::vector<std::string> order;
    for (const Json::Value& tag : tags)
        order.push_back(text(tag["tag"]));
    // EMAIL, LNAME, WHEN and INTERESTS keep the order they were added in, with FNAME dropped. BDAY
    // and ZIPADDR follow, sorted by base tag, although an address part was added first of all.
    EXPECT_EQ(order,
              (std::vector<std::string>{"EMAIL", "LNAME", "WHEN", "INTERESTS", "BDAY", "ZIPADDR"}));
    EXPECT_EQ(text(tags[0]["qv_name"]), "email_field");
    EXPECT_EQ(text(list["subscribe"]["email_address_field"]), "Email_Field"); // as held
    EXPECT_EQ(text(tags[2]["dateformat"]), "MM/DD");
    EXPECT_FALSE(tags[0].isMember("dateformat"));
    EXPECT_EQ(tags[3]["choices"].size(), 2u);
    EXPECT_EQ(tags[3]["groupingIDs"].size(), 2u);
    EXPECT_FALSE(tags[0].isMember("choices"));
    const Json::Value& address = tags[5];
    EXPECT_EQ(text(address["field_type"]), "address");
    // The label of the first part added stands for the whole field.
    EXPECT_EQ(text(address["name"]), "Label ZIPADDR[addr1]");
    // addr1, addr2, city, state, zip and country each have an entry; parts without a match hold an
    // empty text.
    ASSERT_EQ(address["qv_name"].size(), 6u);
    EXPECT_EQ(text(address["qv_name"]["addr1"]), "street");
    EXPECT_EQ(text(address["qv_name"]["country"]), "land");
    EXPECT_EQ(text(address["qv_name"]["zip"]), "");
    EXPECT_EQ(text(tags[4]["field_type"]), "birthday");
    EXPECT_EQ(tags[4]["qv_name"].size(), 2u);
}

// The panel's region prefix is replaced and the rest of the name is kept, so North
// America/Indiana/Knox becomes America/Indiana/Knox. Other loses its prefix entirely, India
// becomes Indian, and the names here with none of these prefixes pass unchanged. Blanks at the
// ends do not hinder the match, as the second Other/UTC case shows.
TEST(FormSettingsWrite, ServerCopyTimeZones)
{
    const std::pair<const char*, const char*> cases[] = {
        {"North America/New_York", "America/New_York"},
        {"Central America/Costa_Rica", "America/Costa_Rica"},
        {"South America/Lima", "America/Lima"},
        {"India/Kolkata", "Indian/Kolkata"},
        {"Other/UTC", "UTC"},
        {" Other/UTC ", "UTC"},
        {"Europe/Paris", "Europe/Paris"},
        {"America/Chicago", "America/Chicago"},
        {"Australia/Sydney/Extra", "Australia/Sydney/Extra"},
        {"North America/Indiana/Knox", "America/Indiana/Knox"},
        {"Nowhere", "Nowhere"},
    };
    for (const auto& [zone, mapped] : cases) {
        FormSettingsAdapter adapter;
        GeneralSettings g = *adapter.getGeneralSettings();
        g.timezone = zone;
        adapter.setGeneralSettings(&g);
        // Because the server copy comes first, a mapped name stored in the group would show up in
        // the project copy below.
        EXPECT_EQ(text(parse(serverCopy(adapter))["general_settings"]["timezone"]), mapped) << zone;
        // The project copy keeps the panel's name.
        EXPECT_EQ(wxString(text(parse(projectCopy(adapter))["general_settings"]["timezone"])),
                  wxString(zone).Trim().Trim(false));
    }
}

// Blanks, commas and points are dropped and the digits are kept, so both 1,234.56 and 1.234,56
// become 123456, and 0.00 keeps its three zeros.
TEST(FormSettingsWrite, ServerCopyPriceInHundredths)
{
    const std::pair<const char*, const char*> cases[] = {
        {"0.00", "000"}, {"1,234.56", "123456"}, {" 12.50 ", "1250"}, {"7", "7"},
        {"", ""},        {"1.234,56", "123456"},
    };
    for (const auto& [price, written] : cases) {
        FormSettingsAdapter adapter;
        PaymentSettings p = *adapter.getPaymentSettings();
        p.fixedprice = price;
        adapter.setPaymentSettings(&p);
        EXPECT_EQ(text(parse(serverCopy(adapter))["payment_settings"]["fixedprice"]), written)
            << price;
    }
}

// The payment type alone decides here, since the three gateways are all enabled; with invoice or
// an empty type none of them is written.
TEST(FormSettingsWrite, ServerCopyGatewaysOnlyForRedirectPayments)
{
    for (const char* type : {"redirect", "invoice", ""}) {
        SCOPED_TRACE(type);
        FormSettingsAdapter adapter;
        fillForm(adapter);
        PaymentSettings p = *adapter.getPaymentSettings();
        p.paymenttype = type;
        p.authorizenetsim.enabled = true;
        adapter.setPaymentSettings(&p);
        const Json::Value pay = parse(serverCopy(adapter))["payment_settings"];
        const bool expected = std::string(type) == "redirect";
        EXPECT_EQ(pay.isMember("paypalwps"), expected);
        EXPECT_EQ(pay.isMember("authorizenetsim"), expected);
        EXPECT_EQ(pay.isMember("2co"), expected);
        // The next project copy writes them all again.
        const Json::Value project = parse(projectCopy(adapter))["payment_settings"];
        EXPECT_TRUE(project.isMember("paypalwps") && project.isMember("authorizenetsim") &&
                    project.isMember("2co"));
    }
}

// A key of blanks trims to nothing, and then even the list that is switched on is left out of the
// server copy.
TEST(FormSettingsWrite, ServerCopyOmitsListsWithoutAKey)
{
    FormSettingsAdapter adapter;
    fillForm(adapter);
    MailChimpSettings m = *adapter.getMailChimpSettings();
    m.apiKey = "  ";
    adapter.setMailChimpSettings(&m);
    EXPECT_EQ(parse(serverCopy(adapter))["mailchimp"]["lists"].size(), 0u);
    EXPECT_EQ(parse(projectCopy(adapter))["mailchimp"]["lists"].size(), 2u);
}

// An empty rule falls back to always for subscribing and never for unsubscribing. Texts that are
// neither empty nor one of the two words count as field rules, even without an equals sign or
// without a name before it.
TEST(FormSettingsWrite, ListRulesAreWrittenAsConditions)
{
    struct Case {
        const char* subscribe;
        const char* unsubscribe;
        const char* subCondition;
        const char* unsubCondition;
    };
    const Case cases[] = {
        {"Always", "Never", "always", "never"}, {"", "", "always", "never"},
        {"Never", "Always", "never", "always"}, {"a=b", "c=", "fields", "fields"},
        {"noequals", "=x", "fields", "fields"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subscribe);
        FormSettingsAdapter adapter;
        MailChimpSettings m;
        MailChimpList list;
        list.listid = "1";
        list.subscribe = c.subscribe;
        list.unsubscribe = c.unsubscribe;
        m.lists.push_back(list);
        adapter.setMailChimpSettings(&m);
        const Json::Value action = parse(projectCopy(adapter))["mailchimp"]["lists"][0]["action"];
        EXPECT_EQ(text(action["subscribe"]["condition"]), c.subCondition);
        EXPECT_EQ(text(action["unsubscribe"]["condition"]), c.unsubCondition);
    }
    FormSettingsAdapter adapter;
    MailChimpSettings m;
    MailChimpList list;
    // Splitting happens at the first equals sign: a=b=c gives the name a and the value b=c, and a
    // text without one is all name with an empty value.
    list.subscribe = "noequals";
    list.unsubscribe = "a=b=c";
    m.lists.push_back(list);
    adapter.setMailChimpSettings(&m);
    const Json::Value action = parse(projectCopy(adapter))["mailchimp"]["lists"][0]["action"];
    EXPECT_EQ(text(action["subscribe"]["qv_name"]), "noequals");
    EXPECT_EQ(text(action["subscribe"]["qv_value"]), "");
    EXPECT_EQ(text(action["unsubscribe"]["qv_name"]), "a");
    EXPECT_EQ(text(action["unsubscribe"]["qv_value"]), "b=c");
}

TEST(FormSettingsWrite, PageAddressAndTrimming)
{
    const std::pair<const char*, const char*> cases[] = {
        {"http://", ""},
        {"  https://example.com/ok  ", "https://example.com/ok"},
        {"", ""},
        {" http://", "http://"},
    };
    for (const auto& [held, written] : cases) {
        SCOPED_TRACE(held);
        FormSettingsAdapter adapter;
        RedirectSettings r = *adapter.getRedirectSettings();
        r.gotopage = held;
        adapter.setRedirectSettings(&r);
        EXPECT_EQ(text(parse(projectCopy(adapter))["redirect_settings"]["gotopage"]), written);
    }

    // The current copy holds the trimmed texts afterwards: after an export
    // the form counts as changed, after a save (saveProject follows) not.
    FormSettingsAdapter adapter;
    GeneralSettings g = *adapter.getGeneralSettings();
    g.formname = " Name ";
    adapter.setGeneralSettings(&g);
    // Sets the state that isThereChanges compares with, while the name still has its blanks. The
    // server copy then trims the held name to "Name", which differs from that state.
    adapter.saveProject();
    serverCopy(adapter);
    EXPECT_EQ(adapter.getGeneralSettings()->formname, "Name");
    EXPECT_TRUE(adapter.isThereChanges());
}

// The default goes into the document alone; the group keeps the empty name, so what was entered is
// not overwritten.
TEST(FormSettingsWrite, EmptyFileNameIsWrittenAsTheDefault)
{
    FormSettingsAdapter adapter;
    DataSettings d = *adapter.getDataSettings();
    d.save_file.filename = "";
    adapter.setDataSettings(&d);
    EXPECT_EQ(text(parse(projectCopy(adapter))["data_settings"]["save_file"]["filename"]),
              "form-results.csv");
    EXPECT_TRUE(adapter.getDataSettings()->save_file.filename.empty());
}

// Reading stops at the first character that is no digit, so 5600b gives 5600, while beta, an empty
// text and a leading blank give 0. A number too large for 32 bits is held at INT32_MAX.
TEST(FormSettingsWrite, BuildVersionFromLeadingDigits)
{
    const std::pair<const char*, int> cases[] = {
        {"6012", 6012}, {"5600b", 5600}, {"beta", 0},
        {"", 0},        {" 12", 0},      {"99999999999999", INT32_MAX},
    };
    for (const auto& [build, number] : cases) {
        FormSettingsAdapter adapter;
        const Json::Value root = parse(adapter.getSettings("p", kWriteKey, build, false));
        EXPECT_TRUE(root["build_version"].isInt()) << build;
        EXPECT_EQ(root["build_version"].asInt(), number) << build;
    }
}

TEST(FormSettingsWrite, LayoutIsTabsSpacedColonsSortedKeysAndUtf8)
{
    FormSettingsAdapter adapter;
    fillForm(adapter);
    const wxString out = projectCopy(adapter);
    const std::string bytes = WxStrToStr(out);
    // rfind with position 0 can match at the very start alone, so this is a test for the prefix.
    EXPECT_EQ(bytes.rfind("{\n\t\"build_version\" : 6012,\n\t\"data_settings\" : \n\t{\n", 0), 0u)
        << bytes.substr(0, 80);
    EXPECT_NE(bytes.find("\"formname\" : \"Caf\xC3\xA9 order \xE2\x9C\x93\""), std::string::npos);
    EXPECT_EQ(bytes.find("\\u"), std::string::npos);
    EXPECT_EQ(bytes.find("    "), std::string::npos); // no space indentation

    // Root members come in byte-wise order.
    const Json::Value root = parse(out);
    std::vector<std::size_t> positions;
    for (const std::string& name : root.getMemberNames()) {
        // The line break and single tab before the name restrict the match to root members,
        // because nested ones are indented further.
        positions.push_back(bytes.find("\n\t\"" + name + "\" : "));
        EXPECT_NE(positions.back(), std::string::npos) << name;
    }
    // getMemberNames gives the names in sorted order, so rising positions mean that the text has
    // the same order.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
}

// The adapter keeps the document it read and writes its groups into it, which is how members it
// does not know come out again.
TEST(FormSettingsWrite, UnknownMembersAndCommentsSurvive)
{
    FormSettingsAdapter adapter;
    adapter.initSettings(R"({
        // written by a newer build
        "build_version" : 9000,
        "future_group" : {"x" : [1, 2]},
        "timezone" : "Other/UTC",
        "general_settings" : {"formname" : "F", "future_flag" : true},
        "payment_settings" : {"paypalwps" : {"future" : "y"}}
    })",
                         kWriteKey, "6012");
    const wxString out = projectCopy(adapter);
    const Json::Value root = parse(out);
    EXPECT_EQ(root["future_group"]["x"].size(), 2u);
    EXPECT_TRUE(root["general_settings"]["future_flag"].asBool());
    EXPECT_EQ(text(root["payment_settings"]["paypalwps"]["future"]), "y");
    // Unlike the unknown members, a time zone at the root is removed; the writer puts the zone
    // inside general_settings.
    EXPECT_FALSE(root.isMember("timezone"));
    EXPECT_NE(out.Find("// written by a newer build"), wxNOT_FOUND);

    // A server copy removes the hosting binding and the gateways that are
    // off; is_appstore stays until the next read.
    serverCopy(adapter);
    const Json::Value after = parse(projectCopy(adapter));
    EXPECT_TRUE(after.isMember("zentra_settings"));
    EXPECT_TRUE(after["payment_settings"].isMember("paypalwps"));
    // The gateway object was removed with its unknown member and then made anew from the group, so
    // that member does not return.
    EXPECT_FALSE(after["payment_settings"]["paypalwps"].isMember("future"));
    EXPECT_EQ(text(after["general_settings"]["is_appstore"]), "0");
}

// jsoncpp raises an error when a text or an array is indexed by member name, so the writer has to
// put an object in place of values such as "old" or [] before filling it in.
TEST(FormSettingsWrite, MembersOfAnotherKindAreReplacedNotFatal)
{
    // Members this build only writes may hold anything in a document.
    FormSettingsAdapter adapter;
    adapter.initSettings(R"({"build_version":6000,
        "data_settings":{"save_sqlite":"old", "save_file":{"is_present":true}},
        "payment_settings":{"decimals":"two","is_present":true},
        "email_settings":[]})",
                         kWriteKey, "6012");
    const Json::Value root = parse(projectCopy(adapter));
    EXPECT_EQ(text(root["data_settings"]["save_sqlite"]["tablename"]), "My Form");
    EXPECT_EQ(root["payment_settings"]["decimals"].asInt(), 2);
    EXPECT_TRUE(root["email_settings"].isObject());
}

// The uid comes into being with the first save, and later saves of either kind reuse it until
// another document is read.
TEST(FormSettingsWrite, UidIsMadeOncePerDocument)
{
    FormSettingsAdapter adapter;
    EXPECT_TRUE(adapter.getUID().empty());
    projectCopy(adapter);
    const wxString uid = adapter.getUID();
    ASSERT_EQ(uid.length(), 32u);
    serverCopy(adapter);
    EXPECT_EQ(adapter.getUID(), uid);
    EXPECT_EQ(text(parse(serverCopy(adapter))["uid"]), WxStrToStr(uid));

    // A document with a uid keeps it; one without gets a new one.
    adapter.initSettings(R"({"build_version":6000,"uid":"kept"})", kWriteKey, "6012");
    // A uid that was read is taken as it stands, even though it is shorter than the 32 digits of a
    // generated one.
    EXPECT_EQ(text(parse(projectCopy(adapter))["uid"]), "kept");
    adapter.initSettings("{}", kWriteKey, "6012");
    // Reading a document without a uid clears the previous one, so two documents do not share it.
    EXPECT_TRUE(adapter.getUID().empty());
    projectCopy(adapter);
    EXPECT_EQ(adapter.getUID().length(), 32u);
}

TEST(FormSettingsWrite, TextThatIsNoUtf8StaysWhole)
{
    // A lone surrogate escape in a member we never read decodes to bytes
    // that are no UTF-8; the document must not come out empty.
    FormSettingsAdapter adapter;
    // In a raw string the backslash reaches the JSON reader, which decodes the escape; an ordinary
    // literal would need it doubled.
    adapter.initSettings(R"({"build_version":6000,"extra":"a\udc00b"})", kWriteKey, "6012");
    const wxString out = projectCopy(adapter);
    ASSERT_FALSE(out.empty());
    const Json::Value root = parse(out);
    EXPECT_TRUE(root.isMember("extra"));
    EXPECT_TRUE(root.isMember("uid"));
}

} // namespace
