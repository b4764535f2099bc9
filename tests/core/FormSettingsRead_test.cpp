// Reading settings.json: current documents, documents of older builds with
// their upgrades, and damaged documents.

#include "Encrypter2.h"
#include "FormSettingsAdapter.h"
#include "QVUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Default key for both encrypted() and read(), so ciphertext a test builds decrypts when the
// document is read. The stored build 4410 fixture is read with it too and its payment values are
// expected in plain text, so this key cannot be changed without replacing that fixture.
const wxString kKey = "5f2b9c0e7a1d4e3f8b6c2a9d0e1f3a4b";

// Callers paste the result unescaped between quotes in a JSON literal. All of them keep the
// default key; the test about a foreign key varies the key used for reading instead.
std::string encrypted(const std::string& plain, const wxString& key = kKey)
{
    return CEncrypter2(WxStrToStr(key)).Encrypt(plain);
}

wxString fixture(const char* name)
{
    const std::string bytes = qvtest::readFile(std::string(QUORVEL_TEST_DATA) + "/" + name);
    // A non-fatal check, because the fatal ASSERT macros need a function returning void. After an
    // empty result the test goes on with an empty document, which the reader rejects as damaged,
    // so this message with the file name is the one that explains the failure.
    EXPECT_FALSE(bytes.empty()) << name;
    return wxString::FromUTF8(bytes);
}

// Loads the document into the caller's adapter and returns that same adapter, so the result is
// valid only as long as the argument. Exceptions from initSettings pass through for the tests to
// check. FromUTF8 yields an empty string for invalid UTF-8, so non-ASCII text in a document must
// be valid UTF-8 or a JSON escape.
FormSettingsAdapter& read(FormSettingsAdapter& adapter, const std::string& json,
                          const wxString& key = kKey)
{
    adapter.initSettings(wxString::FromUTF8(json), key, "6000");
    return adapter;
}

// A document without members counts as a new form: it gets the default texts and skips the effects
// of an upgrade, although it has no build_version either. One member is enough to change that, as
// the test with only a uid shows, where the same texts come out empty.
TEST(FormSettingsRead, EmptyDocumentGivesFreshValues)
{
    for (const char* json : {"{}", "{ }", "null", "  {}\n", "// nothing yet\n{}"}) {
        SCOPED_TRACE(json);
        FormSettingsAdapter adapter;
        // Make the previous form differ everywhere the reader must reset.
        read(adapter, R"({"uid":"u1","general_settings":{"formname":"Old"},
                          "redirect_settings":{"type":"gotopage"}})");
        // Second read into the same adapter, so a value left from the first one would show below.
        // There is nothing to decrypt, which is why an empty key will do.
        read(adapter, json, "");
        EXPECT_TRUE(adapter.getUID().empty());
        EXPECT_TRUE(adapter.getGeneralSettings()->formname.empty());
        // Fresh values differ from those used for keys missing in a present group: here the name
        // is "Default" and the port below is 3306, there they are "Clean" and 0.
        EXPECT_EQ(adapter.getGeneralSettings()->colorboxname, "Default");
        EXPECT_EQ(adapter.getRedirectSettings()->type, RedirectSettings::INLINE_MESSAGE);
        EXPECT_EQ(adapter.getRedirectSettings()->confirmpage,
                  adapter.getDefaultCustomizeValue(DM_CONFIRMATION_PAGE));
        EXPECT_EQ(adapter.getEmailSettings()->notification_message.custom.subject,
                  adapter.getDefaultCustomizeValue(DM_NOTIFICATION_SUBJECT));
        EXPECT_EQ(adapter.getPaymentSettings()->confirmpayment,
                  adapter.getDefaultCustomizeValue(DM_PAYMENT_CONFIRMATION));
        EXPECT_EQ(adapter.getDataSettings()->save_database.port, 3306);
        // Loading is not an edit, so the change flag is clear after a successful read.
        EXPECT_FALSE(adapter.isThereChanges());
    }
}

// Each group here is present but nearly empty. Build 6000 lies past the last upgrade threshold, so
// the values checked come from the reader's own defaults and not from texts an upgrade wrote back.
TEST(FormSettingsRead, PresentGroupTakesItsOwnDefaultsForMissingKeys)
{
    FormSettingsAdapter adapter;
    const std::string doc = R"({"build_version":6000,
        "general_settings":{"formname":"Survey"},
        "payment_settings":{"is_present":true},
        "data_settings":{"save_file":{"is_present":true}},
        "email_settings":{"notification_message":{"to":"a@b.c"}},
        "redirect_settings":{"gotopage":"https://x.test/"}})";
    read(adapter, doc);

    const GeneralSettings& g = *adapter.getGeneralSettings();
    EXPECT_EQ(g.formname, "Survey");
    EXPECT_EQ(g.timezone, "Other/UTC");
    EXPECT_EQ(g.colorboxname, "Clean");
    EXPECT_EQ(g.colorboxautotime, 3);

    const PaymentSettings& p = *adapter.getPaymentSettings();
    EXPECT_TRUE(p.is_present);
    EXPECT_TRUE(p.fixedprice.empty());
    EXPECT_TRUE(p.shopcurrency.empty());
    EXPECT_TRUE(p.currencysymbol.empty());
    EXPECT_TRUE(p.paymenttype.empty());
    EXPECT_TRUE(p.confirmpayment.empty());

    const DataSettings& d = *adapter.getDataSettings();
    EXPECT_TRUE(d.save_file.is_present);
    EXPECT_TRUE(d.save_file.filename.empty());
    // save_database is missing altogether, yet its port is 0 and not the fresh 3306: the presence
    // of data_settings decides for its subgroups as well.
    EXPECT_EQ(d.save_database.port, 0);

    // A present email group has no default subjects or bodies.
    const EmailSettings& e = *adapter.getEmailSettings();
    EXPECT_EQ(e.notification_message.to, "a@b.c");
    EXPECT_TRUE(e.notification_message.custom.subject.empty());
    EXPECT_TRUE(e.auto_response_message.custom.body.empty());

    const RedirectSettings& r = *adapter.getRedirectSettings();
    // The type is missing, and a filled gotopage does not select the redirect by itself; the type
    // falls back to the inline message while the address is still kept.
    EXPECT_EQ(r.type, RedirectSettings::INLINE_MESSAGE);
    EXPECT_EQ(r.gotopage, "https://x.test/");
    EXPECT_TRUE(r.confirmpage.empty());
    EXPECT_TRUE(r.inline_message.empty());
}

// Nearly all values differ from the defaults, so a field that is skipped or swapped with its
// neighbour fails. Build 5600 is above the last upgrade threshold of 5523, so the texts must
// arrive unchanged.
TEST(FormSettingsRead, CurrentDocumentFillsEveryGroup)
{
    FormSettingsAdapter adapter;
    const std::string doc = R"({
        "build_version" : 5600,
        "uid" : "00112233445566778899aabbccddeeff",
        "email_settings" : {
            "notification_message" : {"is_present":true, "to":"owner@example.com", "cc":"c@x",
                "bcc":"b@x", "from":"f@x", "replyto":"[email]",
                "custom":{"key":"k1","is_present":true,"is_from_tlv":true,"subject":"S",
                          "body":"<p>B \u00e9</p>"}},
            "auto_response_message" : {"is_present":true, "from":"shop@x", "to":"[email]",
                "custom":{"key":"k2","is_present":false,"is_from_tlv":true,"subject":"T",
                          "body":"Danke sch\u00f6n"}}},
        "data_settings" : {
            "save_file":{"is_present":true,"filename":"out.csv"},
            "save_database":{"is_present":true,"server":"db","port":3307,"username":"u",
                             "password":"p w","database":"d","tablename":"t"},
            "save_sqlite":{"database":"x.dat","is_present":false,"tablename":"x"}},
        "redirect_settings" : {"type":"gotopage","gotopage":"https://example.com/",
                               "confirmpage":"<h1>C</h1>","inline":"<p>I</p>"},
        "zentra_settings" : {"idSlug":"42","userName":"me","urlSlug":"my-forms"},
        "general_settings" : {"formname":"Quote","timezone":"Europe/Berlin",
            "colorboxenabled":true,"colorboxname":"Smooth Grey","colorboxautoenabled":true,
            "colorboxautotime":-7}
    })";
    read(adapter, doc);

    EXPECT_EQ(adapter.getUID(), "00112233445566778899aabbccddeeff");
    const auto& n = adapter.getEmailSettings()->notification_message;
    EXPECT_TRUE(n.is_present);
    EXPECT_EQ(n.to, "owner@example.com");
    EXPECT_EQ(n.cc, "c@x");
    EXPECT_EQ(n.bcc, "b@x");
    EXPECT_EQ(n.from, "f@x");
    EXPECT_EQ(n.replyto, "[email]");
    EXPECT_EQ(n.custom.key, "k1");
    EXPECT_TRUE(n.custom.is_present);
    EXPECT_TRUE(n.custom.is_from_tlv);
    EXPECT_EQ(n.custom.subject, "S");
    // In the raw literal the accent is a JSON escape of six characters. The parser turns it into
    // one character, compared here with its UTF-8 bytes C3 A9.
    EXPECT_EQ(n.custom.body, wxString::FromUTF8("<p>B \xC3\xA9</p>"));
    const auto& a = adapter.getEmailSettings()->auto_response_message;
    EXPECT_TRUE(a.is_present);
    EXPECT_EQ(a.from, "shop@x");
    EXPECT_EQ(a.to, "[email]");
    EXPECT_EQ(a.custom.key, "k2");
    EXPECT_FALSE(a.custom.is_present);
    EXPECT_TRUE(a.custom.is_from_tlv);
    EXPECT_EQ(a.custom.subject, "T");
    EXPECT_EQ(a.custom.body, wxString::FromUTF8("Danke sch\xC3\xB6n"));

    const DataSettings& d = *adapter.getDataSettings();
    EXPECT_TRUE(d.save_file.is_present);
    EXPECT_EQ(d.save_file.filename, "out.csv");
    EXPECT_TRUE(d.save_database.is_present);
    EXPECT_EQ(d.save_database.server, "db");
    // 3307 is neither the fresh default 3306 nor the 0 of a missing key, so it can only come from
    // the document.
    EXPECT_EQ(d.save_database.port, 3307);
    EXPECT_EQ(d.save_database.username, "u");
    EXPECT_EQ(d.save_database.password, "p w");
    EXPECT_EQ(d.save_database.database, "d");
    EXPECT_EQ(d.save_database.tablename, "t");

    const RedirectSettings& r = *adapter.getRedirectSettings();
    EXPECT_EQ(r.type, RedirectSettings::GOTO_PAGE);
    EXPECT_EQ(r.gotopage, "https://example.com/");
    EXPECT_EQ(r.confirmpage, "<h1>C</h1>");
    // The JSON member is called "inline" while the field is inline_message.
    EXPECT_EQ(r.inline_message, "<p>I</p>");

    const ZentraSettings& z = *adapter.getZentraSettings();
    EXPECT_EQ(z.idSlug, "42");
    EXPECT_EQ(z.userName, "me");
    EXPECT_EQ(z.urlSlug, "my-forms");

    const GeneralSettings& g = *adapter.getGeneralSettings();
    EXPECT_EQ(g.formname, "Quote");
    EXPECT_EQ(g.timezone, "Europe/Berlin");
    EXPECT_TRUE(g.colorboxenabled);
    EXPECT_EQ(g.colorboxname, "Smooth Grey");
    EXPECT_TRUE(g.colorboxautoenabled);
    EXPECT_EQ(g.colorboxautotime, -7); // signed
    EXPECT_FALSE(adapter.isThereChanges());
}

// The names are matched exactly, including case. Whatever is not recognised, a number or null
// included, reads as 2, the inline message, without an error; only an object as type is listed
// among the damaged documents.
TEST(FormSettingsRead, RedirectTypeNames)
{
    // The first part is raw JSON pasted after the colon, so strings carry their own quotes. That
    // makes "1" the number 1, which does not select the confirmation page although that type has
    // the value 1.
    const std::pair<const char*, std::int32_t> cases[] = {
        {R"("gotopage")", 0}, {R"("confirmpage")", 1},
        {R"("inline")", 2},   {R"("GotoPage")", 2},
        {R"("")", 2},         {"1", 2},
        {"null", 2},
    };
    for (const auto& [type, expected] : cases) {
        SCOPED_TRACE(type);
        FormSettingsAdapter adapter;
        read(adapter,
             std::string(R"({"build_version":6000,"redirect_settings":{"type":)") + type + "}}");
        EXPECT_EQ(adapter.getRedirectSettings()->type, expected);
    }
}

// Scalars of another kind are converted where a conversion exists: 5 becomes "5", true becomes
// "true", null becomes empty text or false, and a number other than zero becomes true, even 0.5.
TEST(FormSettingsRead, ConversionsOfOtherJsonKinds)
{
    FormSettingsAdapter adapter;
    read(adapter, R"({"build_version":6000,
        "email_settings":{"notification_message":{"is_present":1,"to":5,"cc":true,"bcc":null,
                                                  "custom":{"is_present":1,"is_from_tlv":0.5}}},
        "data_settings":{"save_database":{"port":8080.9,"is_present":null}}})");
    // Only the literal true switches the notification on.
    const auto& n = adapter.getEmailSettings()->notification_message;
    EXPECT_FALSE(n.is_present);
    EXPECT_EQ(n.to, "5");
    EXPECT_EQ(n.cc, "true");
    EXPECT_TRUE(n.bcc.empty());
    EXPECT_TRUE(n.custom.is_present);
    EXPECT_TRUE(n.custom.is_from_tlv);
    // The fraction is cut off, not rounded: 8080.9 gives 8080.
    EXPECT_EQ(adapter.getDataSettings()->save_database.port, 8080);
    EXPECT_FALSE(adapter.getDataSettings()->save_database.is_present);
}

TEST(FormSettingsRead, AutoResponseFlagMustBeAFlag)
{
    // The notification's switch tolerates anything; the other flags do not.
    FormSettingsAdapter adapter;
    // A string has no conversion to a flag, so "yes" is an error here, whereas the number 1 is
    // accepted for other flags such as custom.is_present.
    EXPECT_THROW(read(adapter, R"({"build_version":6000,"email_settings":
        {"auto_response_message":{"is_present":"yes"}}})"),
                 DamagedSettingsError);
    // The same adapter is used again after the failed read, so a failure must leave it able to
    // load the next document.
    EXPECT_NO_THROW(read(adapter, R"({"build_version":6000,"email_settings":
        {"notification_message":{"is_present":"yes"}}})"));
    EXPECT_FALSE(adapter.getEmailSettings()->notification_message.is_present);
}

// Each case must end in the one exception type callers handle, whether the text does not parse,
// the root is no object, or a single value deep inside has a kind that cannot be converted.
TEST(FormSettingsRead, DamagedDocumentsRaiseTheDamagedProjectError)
{
    // Several cases sit next to accepted forms: a root of null is an empty document but [] is
    // damaged, "lists" may be a plain number but not an array holding one, and qv_name may be a
    // string except for an address, which needs an object. Port 99999999999 is a number but
    // exceeds a 32-bit integer. Cases without build_version also run through the upgrade, which
    // has to report bad kinds the same way.
    const char* const cases[] = {
        "",
        "   ",
        "not json",
        "{",
        "{} trailing",
        "[]",
        "5",
        R"("text")",
        R"({"email_settings":5})",
        R"({"email_settings":"x"})",
        R"({"email_settings":[1]})",
        R"({"build_version":6000,"email_settings":{"notification_message":"x"}})",
        R"({"build_version":6000,"email_settings":{"notification_message":{"custom":5}}})",
        R"({"build_version":6000,"email_settings":{"notification_message":{"to":{}}}})",
        R"({"build_version":6000,"email_settings":{"auto_response_message":{"from":[]}}})",
        R"({"build_version":6000,"data_settings":{"save_database":{"port":"3306"}}})",
        R"({"build_version":6000,"data_settings":{"save_database":{"port":99999999999}}})",
        R"({"build_version":6000,"data_settings":{"save_file":{"is_present":"true"}}})",
        R"({"build_version":6000,"redirect_settings":{"type":{}}})",
        R"({"build_version":6000,"zentra_settings":{"idSlug":[1]}})",
        R"({"build_version":6000,"general_settings":{"colorboxautotime":"3"}})",
        R"({"build_version":6000,"general_settings":{"colorboxenabled":[]}})",
        R"({"build_version":6000,"payment_settings":{"paypalwps":[]}})",
        R"({"build_version":6000,"payment_settings":{"2co":{"secret":{}}}})",
        R"({"build_version":6000,"mailchimp":{"apiKey":{}}})",
        R"({"build_version":6000,"mailchimp":{"lists":[5]}})",
        R"({"build_version":6000,"mailchimp":{"lists":[{"action":"x"}]}})",
        R"({"build_version":6000,"mailchimp":{"lists":[{"action":{"subscribe":1}}]}})",
        R"({"build_version":6000,"mailchimp":{"lists":[{"subscribe":true}]}})",
        R"({"build_version":6000,"mailchimp":{"lists":[{"merge_tags":["x"]}]}})",
        R"({"build_version":6000,"mailchimp":{"lists":[{"merge_tags":[{"choices":[{}]}]}]}})",
        R"({"build_version":6000,"mailchimp":{"lists":[{"merge_tags":
            [{"field_type":"address","qv_name":"street"}]}]}})",
        R"({"build_version":6000,"uid":{}})",
        R"({"build_version":"5000"})",
        // The upgrade of an old document reads the texts it rewrites.
        R"({"redirect_settings":{"inline":{}}})",
        R"({"mailchimp":7})",
    };
    for (const char* json : cases) {
        SCOPED_TRACE(json);
        FormSettingsAdapter adapter;
        // Written out instead of using EXPECT_THROW so that the exception itself can be examined.
        // ADD_FAILURE does not stop the test, so the remaining cases still run.
        try {
            read(adapter, json);
            ADD_FAILURE() << "read without complaint";
        } catch (const DamagedSettingsError& e) {
            // The project core catches it as the standard logic error.
            const std::logic_error& asLogicError = e;
            // The binding above compiles only while DamagedSettingsError derives from
            // std::logic_error, so changing its base class breaks the build here. The message must
            // not be empty either.
            EXPECT_NE(std::string(asLogicError.what()), "");
        } catch (...) {
            // Reached when an exception of another type, for instance one thrown by the JSON
            // library, gets out of the reader untranslated.
            ADD_FAILURE() << "another exception escaped";
        }
    }
}

// The brackets balance, so the document is well-formed and only its depth of 5000 arrays is at
// fault. JsonCpp reports nesting beyond its stack limit by throwing its own exception instead of
// returning false, so a reader built on it has to translate that case separately from ordinary
// parse errors.
TEST(FormSettingsRead, DeeplyNestedDocumentIsDamagedNotACrash)
{
    const std::string deep =
        R"({"future":)" + std::string(5000, '[') + std::string(5000, ']') + "}";
    FormSettingsAdapter adapter;
    EXPECT_THROW(read(adapter, deep), DamagedSettingsError);
}

// A read either replaces the whole form or changes nothing, including unsaved edits and the change
// flag.
TEST(FormSettingsRead, FailedReadKeepsThePreviousForm)
{
    FormSettingsAdapter adapter;
    read(adapter, R"({"build_version":6000,"uid":"keep","general_settings":{"formname":"Kept"}})");
    // The getter's settings are copied, edited and handed back through the setter, which is what
    // raises the change flag checked after the failed read.
    GeneralSettings edited = *adapter.getGeneralSettings();
    edited.formname = "Edited";
    adapter.setGeneralSettings(&edited);

    // general_settings is valid and only the list element 5 is not. A reader that assigned groups
    // to the form as it went could leave "New" behind before it reached the error.
    EXPECT_THROW(read(adapter, R"({"build_version":6000,"general_settings":{"formname":"New"},
                                   "mailchimp":{"lists":[5]}})"),
                 DamagedSettingsError);
    EXPECT_EQ(adapter.getGeneralSettings()->formname, "Edited");
    EXPECT_EQ(adapter.getUID(), "keep");
    EXPECT_TRUE(adapter.isThereChanges());
    // The document the next write starts from is still the old one.
    const wxString text = adapter.getSettings("p", kKey, "6000", false);
    // Looks for the exact text, so it also depends on the writer putting a space on both sides of
    // the colon.
    EXPECT_NE(text.Find("\"uid\" : \"keep\""), wxNOT_FOUND);
}

// Three upgrade steps with separate thresholds: tokens are renamed below build 4411, the MailChimp
// key is cleared below 5466, and centred cells are renamed below 5523. The table holds the last
// old and the first new build for each, so an off-by-one comparison fails. A missing build_version
// counts as older than all of them.
TEST(FormSettingsRead, UpgradeStepsFollowTheBuildThatWroteTheDocument)
{
    struct Case {
        // Brings its own trailing comma, so the empty string leaves a valid document with no
        // build_version.
        const char* buildMember; // inserted into the document
        bool tokensRenamed;
        bool keyCleared;
        bool cellsRenamed;
    };
    const Case cases[] = {
        {"", true, true, true},
        {R"("build_version":3000,)", true, true, true},
        {R"("build_version":4410,)", true, true, true},
        {R"("build_version":4411,)", false, true, true},
        {R"("build_version":5465,)", false, true, true},
        {R"("build_version":5466,)", false, false, true},
        {R"("build_version":5522,)", false, false, true},
        {R"("build_version":5523,)", false, false, false},
    };
    // The plain key has the form that counts as usable, so an empty key or a list that is off
    // afterwards can only result from the clearing step.
    const std::string key = encrypted("0123abcd-us7");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buildMember);
        const std::string doc = std::string("{") + c.buildMember +
                                R"("email_settings":{"notification_message":{"custom":{
                   "subject":"[form_results] [form_price]",
                   "body":"<td class=\"center\">[form_invoicetext]</td> td.center"}},
               "auto_response_message":{"custom":{"subject":"[cart_total]",
                   "body":"<td class=\"center\" x> td.center [cart_summary]"}}},
               "redirect_settings":{"type":"confirmpage","confirmpage":"[form_results]",
                   "inline":"[form_results][form_results]"},
               "payment_settings":{"confirmpayment":"[cart_summary] [cart_total] [form_price]"},
               "mailchimp":{"apiKey":")" +
                                key + R"(","lists":[{"listid":"L","is_present":true}]}})";
        FormSettingsAdapter adapter;
        read(adapter, doc);

        const auto& n = adapter.getEmailSettings()->notification_message.custom;
        const auto& a = adapter.getEmailSettings()->auto_response_message.custom;
        const RedirectSettings& r = *adapter.getRedirectSettings();
        const PaymentSettings& p = *adapter.getPaymentSettings();
        if (c.tokensRenamed) {
            EXPECT_EQ(n.subject, "[_form_results_] [_form_price_]");
            EXPECT_EQ(a.subject, "[_cart_total_]");
            EXPECT_EQ(r.confirmpage, "[_form_results_]");
            // Two equal tokens side by side, so replacing only the first occurrence would fail.
            EXPECT_EQ(r.inline_message, "[_form_results_][_form_results_]");
            EXPECT_EQ(p.confirmpayment, "[_cart_summary_] [_cart_total_] [_form_price_]");
        } else {
            EXPECT_EQ(n.subject, "[form_results] [form_price]");
            EXPECT_EQ(r.confirmpage, "[form_results]");
            EXPECT_EQ(p.confirmpayment, "[cart_summary] [cart_total] [form_price]");
        }
        // Tokens and cells change at different builds, so the expected bodies are put together
        // from both. Build 4411 for example keeps [form_invoicetext] but already gets the
        // align-center class.
        const wxString token = c.tokensRenamed ? "[_form_invoicetext_]" : "[form_invoicetext]";
        const wxString summary = c.tokensRenamed ? "[_cart_summary_]" : "[cart_summary]";
        if (c.cellsRenamed) {
            // Both spellings must change, the class attribute in the markup and the td.center
            // selector of a style rule; otherwise the style would no longer match its cells.
            EXPECT_EQ(n.body, "<td class=\"align-center\">" + token + "</td> td.align-center");
            EXPECT_EQ(a.body, "<td class=\"align-center\" x> td.align-center " + summary);
        } else {
            EXPECT_EQ(n.body, "<td class=\"center\">" + token + "</td> td.center");
        }
        const MailChimpSettings& m = *adapter.getMailChimpSettings();
        // Fatal on purpose, since the lines below index the first list.
        ASSERT_EQ(m.lists.size(), 1u);
        if (c.keyCleared) {
            EXPECT_TRUE(m.apiKey.empty());
            EXPECT_FALSE(m.lists[0].is_present); // no usable key
        } else {
            EXPECT_EQ(m.apiKey, "0123abcd-us7");
            EXPECT_TRUE(m.lists[0].is_present);
        }
        // What the upgrade rewrites does not count as a change by the user.
        EXPECT_FALSE(adapter.isThereChanges());
    }
}

// With only a uid the document is not empty, so it is treated as one of the oldest builds and
// upgraded. The confirmation and mail texts therefore end up empty, where a document of {} would
// receive the default texts.
TEST(FormSettingsRead, UpgradeOfADocumentWithoutGroupsCreatesThemEmpty)
{
    // The upgrade writes its texts back, so their groups count as present.
    FormSettingsAdapter adapter;
    read(adapter, R"({"uid":"x"})");
    const RedirectSettings& r = *adapter.getRedirectSettings();
    EXPECT_EQ(r.type, RedirectSettings::INLINE_MESSAGE);
    EXPECT_TRUE(r.confirmpage.empty());
    EXPECT_TRUE(r.inline_message.empty());
    EXPECT_TRUE(adapter.getEmailSettings()->notification_message.custom.subject.empty());
    EXPECT_TRUE(adapter.getEmailSettings()->auto_response_message.custom.body.empty());
    EXPECT_EQ(adapter.getUID(), "x");
}

// Runs all upgrade steps on one complete stored document, then saves it and checks what the writer
// makes of the upgraded form.
TEST(FormSettingsRead, DocumentOfBuild4410IsUpgradedAndRead)
{
    FormSettingsAdapter adapter;
    adapter.initSettings(fixture("settings-build4410.json"), kKey, "6000");

    const auto& n = adapter.getEmailSettings()->notification_message;
    EXPECT_TRUE(n.is_present);
    EXPECT_EQ(n.to, "owner@example.com");
    EXPECT_EQ(n.cc, "boss@example.com");
    EXPECT_EQ(n.replyto, "[email]");
    EXPECT_EQ(n.custom.key, "tpl-notif");
    EXPECT_EQ(n.custom.subject, "New entry: [_form_results_]");
    EXPECT_EQ(n.custom.body, "<style>td.align-center { color: #333; }</style>[_form_results_] "
                             "[_form_price_] [_form_invoicetext_]");
    const auto& a = adapter.getEmailSettings()->auto_response_message;
    EXPECT_EQ(a.custom.subject, "Your order of [_cart_total_]");
    EXPECT_EQ(a.custom.body, "<p>Thanks!</p><table><tr><td class=\"align-center\">"
                             "[_form_results_]</td></tr></table>");
    EXPECT_EQ(a.from, "shop@example.com");

    const DataSettings& d = *adapter.getDataSettings();
    EXPECT_TRUE(d.save_database.is_present);
    EXPECT_EQ(d.save_database.password, "s3cret pass"); // stored as entered
    EXPECT_EQ(d.save_file.filename, "results.csv");

    EXPECT_EQ(adapter.getRedirectSettings()->type, RedirectSettings::CONFIRM_PAGE);
    EXPECT_EQ(adapter.getRedirectSettings()->confirmpage, "<h1>Done</h1>[_form_results_]");
    EXPECT_EQ(adapter.getRedirectSettings()->inline_message, "<p>[_form_results_]</p>");

    // Keys of that time are not usable: cleared, and every list is off.
    const MailChimpSettings& m = *adapter.getMailChimpSettings();
    EXPECT_TRUE(m.apiKey.empty());
    ASSERT_EQ(m.lists.size(), 1u);
    EXPECT_FALSE(m.lists[0].is_present);
    // A rule tied to a form element is held as one string, name=value; the fixed rules are the
    // words "Always" and "Never".
    EXPECT_EQ(m.lists[0].subscribe, "newsletter=yes");
    EXPECT_EQ(m.lists[0].unsubscribe, "Never");
    EXPECT_FALSE(m.lists[0].double_optin);
    ASSERT_EQ(m.lists[0].merge_tags.size(), 1u);
    EXPECT_EQ(m.lists[0].merge_tags[0].qv_name, "email");
    EXPECT_TRUE(m.lists[0].merge_tags[0].req);

    const PaymentSettings& p = *adapter.getPaymentSettings();
    EXPECT_TRUE(p.is_present);
    EXPECT_EQ(p.confirmpayment, "[_cart_summary_] Total: [_cart_total_]");
    EXPECT_EQ(p.currencysymbol, wxString::FromUTF8("\xE2\x82\xAC"));
    EXPECT_EQ(p.shopcurrency, "EUR");
    EXPECT_TRUE(p.paypalwps.enabled);
    EXPECT_EQ(p.paypalwps.business, "shop@example.com");
    EXPECT_EQ(p.paypalwps.pdt_token, "PDT-TOKEN-77");
    EXPECT_FALSE(p.authorizenetsim.enabled); // on, but without credentials
    // This gateway has both its vendor number and its secret, so unlike the one above it is not
    // off for lack of credentials; the document itself has it off.
    EXPECT_FALSE(p.twocheckout.enabled);
    EXPECT_TRUE(p.twocheckout.test_mode);
    EXPECT_EQ(p.twocheckout.vendor_number, "7731");
    EXPECT_EQ(p.twocheckout.secret, "tango secret");

    const GeneralSettings& g = *adapter.getGeneralSettings();
    EXPECT_EQ(g.timezone, "North America/Chicago");
    EXPECT_EQ(g.colorboxname, "Smooth Grey");
    EXPECT_EQ(g.colorboxautotime, 5);
    EXPECT_EQ(adapter.getUID(), "0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    EXPECT_FALSE(adapter.isThereChanges());

    // Saved again, the document loses the old root time zone and keeps its id.
    const wxString saved = adapter.getSettings("Order", kKey, "6000", false);
    Json::Value root;
    std::string errors;
    std::istringstream in(WxStrToStr(saved));
    // The saved text is parsed again so that the checks do not depend on its layout. A parse
    // failure ends the test, because the lookups below would only mislead.
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &root, &errors));
    EXPECT_FALSE(root.isMember("timezone"));
    // The build passed to getSettings replaces the old one. This matters for the next read, which
    // would otherwise apply the upgrade steps to texts that are already upgraded.
    EXPECT_EQ(root["build_version"].asInt(), 6000);
    EXPECT_EQ(root["uid"].asString(), "0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    EXPECT_EQ(root["general_settings"]["timezone"].asString(), "North America/Chicago");
}

// Builds a document with the given API key in encrypted form. listBody goes between the array
// brackets as it is, so it may hold several elements separated by commas. Build 6000 keeps the
// upgrade from clearing the key.
std::string listDoc(const std::string& apiKeyPlain, const std::string& listBody)
{
    return R"({"build_version":6000,"mailchimp":{"apiKey":")" + encrypted(apiKeyPlain) +
           R"(","lists":[)" + listBody + "]}}";
}

// A key is usable when it has a dash with something before it: "a-" passes, "-" and "abcdef" do
// not. An unusable key is still kept as read; only the lists are switched off.
TEST(FormSettingsRead, ListsAreOnOnlyWithAUsableKey)
{
    const std::pair<const char*, bool> cases[] = {
        {"abc-us1", true}, {"a-", true}, {"-", false}, {"abcdef", false}, {"", false},
    };
    for (const auto& [key, usable] : cases) {
        SCOPED_TRACE(key);
        FormSettingsAdapter adapter;
        read(adapter, listDoc(key, R"({"listid":"1","is_present":true},
                                      {"listid":"2","is_present":false})"));
        const MailChimpSettings& m = *adapter.getMailChimpSettings();
        EXPECT_EQ(m.apiKey, key);
        ASSERT_EQ(m.lists.size(), 2u);
        // The key can only switch a list off. The first list asks to be on and follows the key,
        // while the second is off in the document and stays off even under a good key.
        EXPECT_EQ(m.lists[0].is_present, usable);
        EXPECT_FALSE(m.lists[1].is_present);
    }
}

// Each rule is reduced to one string. A missing or empty condition gives the defaults, "Always"
// for subscribe and "Never" for unsubscribe. Any condition other than always and never, known or
// not, becomes qv_name=qv_value, so "fields" with news and Yes reads as "news=Yes".
TEST(FormSettingsRead, ListRules)
{
    struct Case {
        const char* action;
        const char* subscribe;
        const char* unsubscribe;
    };
    const Case cases[] = {
        {"{}", "Always", "Never"},
        {R"({"subscribe":{"condition":"always"},"unsubscribe":{"condition":"always"}})", "Always",
         "Always"},
        {R"({"subscribe":{"condition":"never"},"unsubscribe":{"condition":"never"}})", "Never",
         "Never"},
        {R"({"subscribe":{"condition":""},"unsubscribe":{"condition":""}})", "Always", "Never"},
        {R"({"subscribe":{"condition":"fields","qv_name":"news","qv_value":"Yes"},
             "unsubscribe":{"condition":"fields","qv_name":"stop","qv_value":""}})",
         "news=Yes", "stop="},
        // A rule naming no element holds for nobody in the form
        // application: read as no rule, the subscribe rule would be written
        // back as "always".
        {R"({"subscribe":{"condition":"fields"},"unsubscribe":{"condition":"other",
             "qv_value":"v"}})",
         "=", "=v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        FormSettingsAdapter adapter;
        // The brace added at the end closes the list element, not the action. The usable key plays
        // no part in the rules.
        read(adapter, listDoc("k-us1", std::string(R"({"listid":"1","action":)") + c.action + "}"));
        const MailChimpList& list = adapter.getMailChimpSettings()->lists.at(0);
        EXPECT_EQ(list.subscribe, c.subscribe);
        EXPECT_EQ(list.unsubscribe, c.unsubscribe);
    }
}

// Double opt-in is on unless the document says false: it stays on when the subscribe object lacks
// the member, and also when the whole element is null.
TEST(FormSettingsRead, ListElementsAndDoubleOptIn)
{
    FormSettingsAdapter adapter;
    // An object of lists is read in key order; a null element is an empty list.
    read(adapter, R"({"build_version":6000,"mailchimp":{"lists":{
        "b":{"listid":"second","subscribe":{"double_optin":false}},
        "a":{"listid":"first","name":"N","subscribe":{}},
        "c":null}}})");
    // Refers into the adapter's current settings. The loop at the end reads new documents into
    // that adapter, so it calls the getter again and leaves this reference alone.
    const auto& lists = adapter.getMailChimpSettings()->lists;
    ASSERT_EQ(lists.size(), 3u);
    // JsonCpp keeps object members sorted by name, so "a" comes before "b" although the document
    // has them the other way round.
    EXPECT_EQ(lists[0].listid, "first");
    EXPECT_EQ(lists[0].name, "N");
    EXPECT_TRUE(lists[0].double_optin);
    EXPECT_EQ(lists[1].listid, "second");
    EXPECT_FALSE(lists[1].double_optin);
    EXPECT_TRUE(lists[2].listid.empty());
    EXPECT_TRUE(lists[2].double_optin);

    for (const char* notAList : {R"("lists")", "5", "true"}) {
        // A scalar in place of the lists means no lists and no error, whereas an array with a
        // scalar inside is damaged.
        read(adapter, std::string(R"({"build_version":6000,"mailchimp":{"apiKey":"","lists":)") +
                          notAList + "}}");
        EXPECT_TRUE(adapter.getMailChimpSettings()->lists.empty()) << notAList;
    }
}

// One tag in the document may become several fields: an address is split into six parts and a
// birthday into two, each with its own match from the qv_name object. Parts the object does not
// name are kept with an empty match.
TEST(FormSettingsRead, MergeTags)
{
    FormSettingsAdapter adapter;
    read(adapter, listDoc("k-us1", R"({"listid":"1","merge_tags":[
        {"tag":"EMAIL","name":"Email","field_type":"email","req":true,"qv_name":"mail"},
        {"tag":"ADDR","name":"Address","field_type":"address","req":true,
         "qv_name":{"addr1":"street","city":"town","country":"land"}},
        {"tag":"BDAY","name":"Birthday","field_type":"birthday","qv_name":{"DD":"day"}},
        {"tag":"WHEN","name":"When","field_type":"date","dateformat":"MM/DD/YYYY"},
        {"tag":"GROUP","name":"Interests","field_type":"checkboxes","isGrouping":true,
         "choices":["Red","Green"],"groupingIDs":["11","12"]},
        {"tag":"ODD","field_type":"dropdown","choices":"not an array","groupingIDs":{"a":"1"}}
    ]})"));
    const std::vector<MailChimpFields>& tags =
        adapter.getMailChimpSettings()->lists.at(0).merge_tags;
    // The sum follows the document: email 1, address 6, birthday 2, date 1, checkboxes 1, dropdown
    // 1, twelve in all. The fixed indexes below rest on this order: address takes 1 to 6, birthday
    // 7 and 8, then 9, 10 and 11.
    ASSERT_EQ(tags.size(), 1u + 6u + 2u + 1u + 1u + 1u);

    EXPECT_EQ(tags[0].tag, "EMAIL");
    EXPECT_EQ(tags[0].qv_name, "mail");
    EXPECT_TRUE(tags[0].req);

    // The order of the parts is fixed by the reader, not by the document, which names only addr1,
    // city and country. The two arrays run in parallel, so addr2, state and zip expect an empty
    // match.
    const char* const addressParts[] = {"addr1", "addr2", "city", "state", "zip", "country"};
    const char* const addressMatches[] = {"street", "", "town", "", "", "land"};
    for (std::size_t i = 0; i < 6; ++i) {
        const MailChimpFields& f = tags[1 + i];
        SCOPED_TRACE(addressParts[i]);
        EXPECT_EQ(f.tag, wxString("ADDR[") + addressParts[i] + "]");
        EXPECT_EQ(f.name, "Address");
        EXPECT_TRUE(f.req);
        EXPECT_EQ(f.qv_name, addressMatches[i]);
        // Only the last part, the country, changes its type: it becomes a dropdown filled from the
        // shared country list, while the other five stay plain address fields.
        if (i < 5) {
            EXPECT_EQ(f.field_type, "address");
            EXPECT_TRUE(f.choices.empty());
        } else {
            EXPECT_EQ(f.field_type, "dropdown");
            EXPECT_EQ(f.choices, initCountryChoices());
            EXPECT_FALSE(f.choices.empty());
        }
    }
    // The month comes first even though the document matches only DD, so the month has an empty
    // match and the day has "day".
    EXPECT_EQ(tags[7].tag, "BDAY[MM]");
    EXPECT_EQ(tags[7].field_type, "birthday");
    EXPECT_TRUE(tags[7].qv_name.empty());
    EXPECT_EQ(tags[8].tag, "BDAY[DD]");
    EXPECT_EQ(tags[8].qv_name, "day");
    EXPECT_FALSE(tags[8].req);

    EXPECT_EQ(tags[9].dateformat, "MM/DD/YYYY");
    EXPECT_EQ(tags[9].field_type, "date");
    EXPECT_TRUE(tags[10].isGrouping);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(tags[10].choices, (std::vector<wxString>{"Red", "Green"}));
    EXPECT_EQ(tags[10].groupingIDs, (std::vector<wxString>{"11", "12"}));
    // Choices and grouping ids that are not arrays read as empty lists. This is milder than an
    // array holding an object, which makes the document damaged.
    EXPECT_TRUE(tags[11].choices.empty());
    EXPECT_TRUE(tags[11].groupingIDs.empty());
}

// The document enables the gateway in each case, and it stays on if at least one of its two
// credentials is not empty after decryption. The test has to decrypt first, since the stored text
// of an empty credential need not be empty itself.
TEST(FormSettingsRead, GatewaysWithoutCredentialsAreOff)
{
    struct Case {
        const char* gateway;
        std::string first; // plain values, encrypted into the document
        std::string second;
        bool on;
    };
    const Case cases[] = {
        {"paypalwps", "", "", false},
        {"paypalwps", "biz", "", true},
        {"paypalwps", "", "tok", true},
        {"authorizenetsim", "", "", false},
        {"authorizenetsim", "l", "", true},
        {"2co", "", "", false},
        {"2co", "", "s", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.gateway) + " " + c.first + "/" + c.second);
        const std::string gw = c.gateway;
        // The two credentials have different member names in each gateway; the last branch stands
        // for authorizenetsim.
        const char* firstKey = gw == "paypalwps" ? "business"
                               : gw == "2co"     ? "vendor_number"
                                                 : "api_login";
        const char* secondKey = gw == "paypalwps" ? "pdt_token"
                                : gw == "2co"     ? "secret"
                                                  : "api_key";
        const std::string doc = R"({"build_version":6000,"payment_settings":{")" + gw +
                                R"(":{"enabled":true,")" + firstKey + R"(":")" +
                                encrypted(c.first) + R"(",")" + secondKey + R"(":")" +
                                encrypted(c.second) + R"("}}})";
        FormSettingsAdapter adapter;
        read(adapter, doc);
        const PaymentSettings& p = *adapter.getPaymentSettings();
        const bool on = gw == "paypalwps"         ? p.paypalwps.enabled
                        : gw == "authorizenetsim" ? p.authorizenetsim.enabled
                                                  : p.twocheckout.enabled;
        EXPECT_EQ(on, c.on);
    }
}

// A wrong key is not damage: the read must finish without an exception, and the secrets simply do
// not come out. Only inequality is checked, because what decryption yields under a foreign key is
// not laid down here.
TEST(FormSettingsRead, SecretsUnderAnotherKeyDoNotDecrypt)
{
    const std::string doc = R"({"build_version":6000,
        "mailchimp":{"apiKey":")" +
                            encrypted("0123abcd-us7") + R"("},
        "payment_settings":{"paypalwps":{"enabled":true,"business":")" +
                            encrypted("shop@example.com") + R"(","pdt_token":")" +
                            encrypted("PDT-TOKEN-77") + R"("}}})";
    // Covers a different key of the same length and no key at all.
    for (const wxString& otherKey : {wxString("ffffffffffffffffffffffffffffffff"), wxString()}) {
        SCOPED_TRACE(otherKey);
        FormSettingsAdapter adapter;
        read(adapter, doc, otherKey);
        EXPECT_NE(adapter.getMailChimpSettings()->apiKey, "0123abcd-us7");
        EXPECT_NE(adapter.getPaymentSettings()->paypalwps.business, "shop@example.com");
        EXPECT_NE(adapter.getPaymentSettings()->paypalwps.pdt_token, "PDT-TOKEN-77");
    }
}

} // namespace
