// The checks before exports and publishing, the lightbox queries, the
// default texts and the renaming of form elements in the settings.

#include "FormSettingsAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

using Prepare = std::function<void(FormSettingsAdapter&)>;

// The adapter is changed by copying its stored e-mail settings, editing the copy and handing it
// back. Whatever fn leaves alone keeps its stored value, so successive calls add up. The pointer
// passed to the setter is to a local that ends with this call, so the adapter must have taken the
// values by the time the setter returns.
void withEmail(FormSettingsAdapter& adapter, const std::function<void(EmailSettings&)>& fn)
{
    EmailSettings e = *adapter.getEmailSettings();
    fn(e);
    adapter.setEmailSettings(&e);
}

// Works as withEmail does, for the data settings. Switching the file on after filling in the
// database keeps the database, because each call starts from what is stored and not from defaults.
void withData(FormSettingsAdapter& adapter, const std::function<void(DataSettings&)>& fn)
{
    DataSettings d = *adapter.getDataSettings();
    fn(d);
    adapter.setDataSettings(&d);
}

// The baseline for the database cases: switched on with every field filled in. A case then spoils
// one field, so a failure points at that field alone. A field newly required by the check has to
// be filled in here too, or the "complete" case stops being complete.
void completeDatabase(DataSettings& d)
{
    d.save_database.is_present = true;
    d.save_database.server = "db";
    d.save_database.username = "u";
    d.save_database.password = "p";
    d.save_database.database = "forms";
    d.save_database.tablename = "entries";
    d.save_database.port = 3306;
}

// A notification counts as incomplete when something is filled in but the address or the template
// is missing. With nothing filled in it is not incomplete, even when switched on. The cases after
// the first do not touch is_present, so the finding rests on the fields and not on the switch.
TEST(FormSettingsChecks, NotificationIncomplete)
{
    const std::pair<const char*, std::function<void(EmailSettings::NotifMessage&)>> cases[] = {
        {"empty and switched on", [](auto& n) { n.is_present = true; }},
        {"to and template",
         [](auto& n) {
             n.to = "a@b.c";
             n.custom.key = "t";
         }},
        {"only to", [](auto& n) { n.to = "a@b.c"; }},
        {"only cc", [](auto& n) { n.cc = "c@b.c"; }},
        {"only bcc", [](auto& n) { n.bcc = "c@b.c"; }},
        {"only from", [](auto& n) { n.from = "c@b.c"; }},
        {"only reply-to", [](auto& n) { n.replyto = "[email]"; }},
        {"only template", [](auto& n) { n.custom.key = "t"; }},
        {"everything but the template",
         [](auto& n) { n.to = n.cc = n.bcc = n.from = n.replyto = "a@b.c"; }},
    };
    // Matched to cases by index, so a case added or moved above needs its value at the same place
    // here. The last one is true because five addresses do not make up for a missing template.
    const bool incomplete[] = {false, false, true, true, true, true, true, true, true};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].first);
        FormSettingsAdapter adapter;
        withEmail(adapter, [&](EmailSettings& e) { cases[i].second(e.notification_message); });
        EXPECT_EQ(adapter.hasNotificationIncomplete(), incomplete[i]);
    }
}

// The rule is the one for notifications: "to" and template together are enough, none of the fields
// is acceptable, and a lone template, sender or recipient is incomplete.
TEST(FormSettingsChecks, AutoResponseIncomplete)
{
    const std::pair<const char*, std::function<void(EmailSettings::AutoMessage&)>> cases[] = {
        {"empty and switched on", [](auto& a) { a.is_present = true; }},
        {"to and template",
         [](auto& a) {
             a.to = "[email]";
             a.custom.key = "t";
         }},
        {"only template", [](auto& a) { a.custom.key = "t"; }},
        {"only from", [](auto& a) { a.from = "shop@b.c"; }},
        {"only to", [](auto& a) { a.to = "[email]"; }},
    };
    const bool incomplete[] = {false, false, true, true, true};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].first);
        FormSettingsAdapter adapter;
        withEmail(adapter, [&](EmailSettings& e) { cases[i].second(e.auto_response_message); });
        EXPECT_EQ(adapter.hasAutoResponseIncomplete(), incomplete[i]);
    }
}

// Each case runs on top of completeDatabase, so "complete" has nothing to do, while "off with
// nothing filled" replaces the whole struct to get back to its defaults. A port has to be above
// zero: both 0 and -1 count as missing.
TEST(FormSettingsChecks, DatabaseIncomplete)
{
    const std::pair<const char*, std::function<void(DataSettings::SaveDatabase&)>> cases[] = {
        {"complete", [](auto&) {}},
        {"off with nothing filled", [](auto& db) { db = DataSettings::SaveDatabase(); }},
        {"port 0", [](auto& db) { db.port = 0; }},
        {"negative port", [](auto& db) { db.port = -1; }},
        {"no server", [](auto& db) { db.server.clear(); }},
        {"no user", [](auto& db) { db.username.clear(); }},
        {"no password", [](auto& db) { db.password.clear(); }},
        {"no database", [](auto& db) { db.database.clear(); }},
        {"no table", [](auto& db) { db.tablename.clear(); }},
    };
    // Read by index beside cases. Only the first two are false: everything filled in, and nothing
    // filled in with the database off.
    const bool incomplete[] = {false, false, true, true, true, true, true, true, true};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].first);
        FormSettingsAdapter adapter;
        withData(adapter, [&](DataSettings& d) {
            completeDatabase(d);
            cases[i].second(d.save_database);
        });
        EXPECT_EQ(adapter.hasMySQLIncomplete(), incomplete[i]);
    }
}

// Runs every setup against the AfterSave values 0 to 11 and compares the whole flag word, so a
// finding that turns up under the wrong action fails just as a missing one does.
TEST(FormSettingsChecks, ErrorAndWarningFlagsPerAction)
{
    // Leaves the adapter as constructed, which is not free of findings: its row expects 0x40 for
    // actions 7 and 10 and 0x1 for 8 and 9.
    const Prepare fresh = [](FormSettingsAdapter&) {};
    // Every finding at once: account chosen, database complete, file on,
    // both messages half filled in.
    const Prepare busy = [](FormSettingsAdapter& a) {
        ZentraSettings z;
        z.idSlug = "7";
        a.setZentraSettings(&z);
        withData(a, [](DataSettings& d) {
            completeDatabase(d);
            d.save_file.is_present = true;
        });
        withEmail(a, [](EmailSettings& e) {
            e.notification_message.cc = "c@b.c";
            e.auto_response_message.custom.key = "t";
        });
    };
    // Differs from the fresh setup in one setting, the file being on. That takes away the 0x40 of
    // actions 7 and 10 and turns the 0x1 of actions 8 and 9 into 0x21.
    const Prepare fileNoAccount = [](FormSettingsAdapter& a) {
        withData(a, [](DataSettings& d) { d.save_file.is_present = true; });
    };
    // The database is switched on but none of its fields is filled in. An account is chosen so
    // that the 0x1 seen in the rows without one stays out of this row.
    const Prepare brokenDatabase = [](FormSettingsAdapter& a) {
        ZentraSettings z;
        z.idSlug = "7";
        a.setZentraSettings(&z);
        withData(a, [](DataSettings& d) { d.save_database.is_present = true; });
    };
    // The message has both address and template, so it adds no finding of its own. Being switched
    // on, it also removes the 0x40 that the fresh setup gets for actions 7 and 10. No account is
    // chosen, so 0x1 stays for 8 and 9.
    const Prepare notificationOnly = [](FormSettingsAdapter& a) {
        withEmail(a, [](EmailSettings& e) {
            e.notification_message.is_present = true;
            e.notification_message.to = "o@b.c";
            e.notification_message.custom.key = "t";
        });
    };

    struct Case {
        const char* name;
        Prepare setup;
        int uploadFields;
        std::uint32_t flags[12]; // by AfterSave value 0..11
    };
    // Flags add up bit by bit. In the busy row, 0x6 stands for all twelve actions, and 8 and 9 add
    // 0x10 and 0x20 to make 0x36. With 21 upload fields, 0x80 joins actions 7 to 10 only, so 0x36
    // becomes 0xB6 and 0x6 becomes 0x86, while actions 0 to 6 and 11 stay at 0x6.
    const Case cases[] = {
        {"fresh", fresh, 0, {0, 0, 0, 0, 0, 0, 0, 0x40, 0x1, 0x1, 0x40, 0}},
        {"busy", busy, 0, {0x6, 0x6, 0x6, 0x6, 0x6, 0x6, 0x6, 0x6, 0x36, 0x36, 0x6, 0x6}},
        {"file on, no account", fileNoAccount, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0x21, 0x21, 0, 0}},
        {"database on but empty",
         brokenDatabase,
         0,
         {0, 0, 0, 0, 0, 0, 0, 0x8, 0x10, 0x10, 0x8, 0}},
        {"notification only", notificationOnly, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0x1, 0x1, 0, 0}},
        // As many upload fields as PHP takes files, and one more: every
        // export runs under PHP.
        {"20 upload fields", notificationOnly, 20, {0, 0, 0, 0, 0, 0, 0, 0, 0x1, 0x1, 0, 0}},
        {"21 upload fields",
         notificationOnly,
         21,
         {0, 0, 0, 0, 0, 0, 0, 0x80, 0x81, 0x81, 0x80, 0}},
        {"21 upload fields, busy",
         busy,
         21,
         {0x6, 0x6, 0x6, 0x6, 0x6, 0x6, 0x6, 0x86, 0xB6, 0xB6, 0x86, 0x6}},
    };
    for (const Case& c : cases) {
        FormSettingsAdapter adapter;
        c.setup(adapter);
        for (int action = 0; action <= 11; ++action) {
            SCOPED_TRACE(std::string(c.name) + ", AfterSave " + std::to_string(action));
            // Starts with every bit set, so the call has to write the whole word. If it only added
            // its findings to what was there, the rows expecting 0 would fail.
            std::uint32_t flags = 0xFFFFFFFF;
            const AfterSave value = static_cast<AfterSave>(action);
            // The return value must agree with the flags: true exactly when at least one bit is
            // expected.
            EXPECT_EQ(adapter.checkErrorAndWarning(flags, value, c.uploadFields),
                      c.flags[action] != 0);
            EXPECT_EQ(flags, c.flags[action]);
        }
    }
}

// A form that asks for what it cannot take is asked about before every
// export and publish, and only then: the settings window's own payment
// checks, and a ticked list without a key that can feed it.
TEST(FormSettingsChecks, PaymentsAndListsAskedAboutBeforeEveryExportAndPublish)
{
    // Builds a setup with the file on, an account chosen and payments switched on as "redirect",
    // so that only payment findings vary. fn runs last and can therefore undo the baseline, as
    // "payments off" and the invoice case do. It is captured by value because the setup runs
    // later, when the argument it was made from is gone.
    auto withPayment = [](const std::function<void(PaymentSettings&)>& fn) {
        return Prepare([fn](FormSettingsAdapter& a) {
            withData(a, [](DataSettings& d) { d.save_file.is_present = true; });
            ZentraSettings z;
            z.idSlug = "7";
            a.setZentraSettings(&z);
            PaymentSettings p = *a.getPaymentSettings();
            p.is_present = true;
            p.paymenttype = "redirect";
            fn(p);
            a.setPaymentSettings(&p);
        });
    };
    // The same baseline with one ticked list in place of the payments, so the key is the only
    // thing that differs between the list cases. The key is captured by value, as the setup runs
    // only in the loop below.
    auto withList = [](const wxString& apiKey) {
        return Prepare([apiKey](FormSettingsAdapter& a) {
            withData(a, [](DataSettings& d) { d.save_file.is_present = true; });
            ZentraSettings z;
            z.idSlug = "7";
            a.setZentraSettings(&z);
            MailChimpSettings m;
            m.apiKey = apiKey;
            MailChimpList list;
            list.listid = "l1";
            list.is_present = true;
            m.lists.push_back(list);
            a.setMailChimpSettings(&m);
        });
    };
    struct Case {
        const char* name;
        Prepare setup;
        std::uint32_t flags; // for 7, 8, 9 and 10, beside the file saving warnings
    };
    // One gateway's finding must not hide another's: with Authorize.Net holding only a login and
    // 2Checkout only a secret, both flags are expected together. A key that is there but cannot be
    // used, such as "nodash", is reported just as an empty one is.
    const Case cases[] = {
        {"gateway type, no gateway on", withPayment([](PaymentSettings&) {}), FSCHECK_NO_GATEWAY},
        {"PayPal on without its values",
         withPayment([](PaymentSettings& p) { p.paypalwps.enabled = true; }),
         FSCHECK_PAYPAL_INCOMPLETE},
        {"PayPal complete", withPayment([](PaymentSettings& p) {
             p.paypalwps.enabled = true;
             p.paypalwps.business = "shop@example.com";
             p.paypalwps.pdt_token = "t";
         }),
         0},
        {"Authorize.Net and 2Checkout half filled", withPayment([](PaymentSettings& p) {
             p.authorizenetsim.enabled = true;
             p.authorizenetsim.api_login = "login";
             p.twocheckout.enabled = true;
             p.twocheckout.secret = "s";
         }),
         FSCHECK_AUTHORIZENET_INCOMPLETE | FSCHECK_TWOCHECKOUT_INCOMPLETE},
        {"payments off", withPayment([](PaymentSettings& p) { p.is_present = false; }), 0},
        {"e-mail invoice without e-mail",
         withPayment([](PaymentSettings& p) { p.paymenttype = "invoice"; }),
         FSCHECK_INVOICE_WITHOUT_EMAIL},
        {"ticked list, no key", withList(""), FSCHECK_LIST_WITHOUT_KEY},
        {"ticked list, unusable key", withList("nodash"), FSCHECK_LIST_WITHOUT_KEY},
        {"ticked list, usable key", withList("abc-us1"), 0},
    };
    for (const Case& c : cases) {
        FormSettingsAdapter adapter;
        c.setup(adapter);
        for (int action = 0; action <= 11; ++action) {
            SCOPED_TRACE(std::string(c.name) + ", AfterSave " + std::to_string(action));
            const AfterSave value = static_cast<AfterSave>(action);
            // The four actions in which the form leaves the program. For the other values the
            // expected word is 0, however incomplete the settings are.
            const bool leaves = value == AfterSaveManualExport || value == AfterSavePublish ||
                                value == AfterSaveAutomatedExport ||
                                value == AfterSaveManualIFrameExport;
            // Both setups switch the file on, so publishing and automated export add the hosting
            // warning to whatever the case expects. "PayPal complete" thus still gives that one
            // flag for these two actions, and 0 for the two manual exports.
            const bool hosting = value == AfterSavePublish || value == AfterSaveAutomatedExport;
            std::uint32_t flags = 0;
            adapter.checkErrorAndWarning(flags, value);
            EXPECT_EQ(flags,
                      (leaves ? c.flags : 0u) | (hosting ? FSCHECK_HOSTING_IGNORES_FILE : 0u));
        }
    }

    // An e-mail that goes out to someone carries the invoice.
    FormSettingsAdapter adapter;
    // The setup is built and applied at once. withEmail then adds a recipient to the same adapter,
    // so the invoice finding seen in the table above has to disappear.
    withPayment([](PaymentSettings& p) { p.paymenttype = "invoice"; })(adapter);
    withEmail(adapter, [](EmailSettings& e) { e.auto_response_message.to = "[email]"; });
    std::uint32_t flags = 0;
    adapter.checkErrorAndWarning(flags, AfterSaveManualExport);
    // Only the invoice bit is looked at, because an auto-response with a recipient and no template
    // is itself incomplete and raises a flag of its own.
    EXPECT_EQ(flags & FSCHECK_INVOICE_WITHOUT_EMAIL, 0u);
}

// A ticked list's rule that names an element the form does not have, or an
// option its element does not offer, holds for nobody: the notice before an
// export or publish names it. Elements are looked up as the form
// application does, by name regardless of case.
TEST(FormSettingsChecks, ListRulesNamingWhatTheFormLacksAreNamedBeforeTheFormLeaves)
{
    // What the form offers, by element name: a type and the options to choose from. One option
    // contains "=" to show that a rule is split at its first "=" only. The e-mail element has no
    // options, so a rule may ask it for any value.
    FormElementsFacts form;
    form["optin"] = FormElementFacts{"checkbox", {"Yes please", "Dogs=yes"}};
    form["plan"] = FormElementFacts{"radiogroup", {"Monthly"}};
    form["email"] = FormElementFacts{"email", {}};
    struct Case {
        const char* rule;
        bool holds;
    };
    // Names match regardless of case but options do not: "Optin=Yes please" holds and "optin=yes
    // please" does not. A rule without an option needs only the element to exist, so "optin="
    // holds and "gone=" does not. An option counts for its own element alone, which is why
    // "plan=Yes please" fails although optin offers it.
    const Case cases[] = {
        {"Always", true},
        {"Never", true},
        {"", true},
        {"optin=Yes please", true},
        {"Optin=Yes please", true},
        {"optin=", true},
        {"optin", true},
        {"optin=Dogs=yes", true},
        {"email=someone@example.com", true},
        {"=Yes please", false},
        {"=", false},
        {"gone=Yes please", false},
        {"gone=", false},
        {"optin=Sign me up", false},
        {"optin=yes please", false},
        {"plan=Yes please", false},
    };
    for (const Case& c : cases) {
        // The rule goes into one of the two places in turn while the other keeps its default, so a
        // rule that does not hold is found once, and the finding must say which place it came
        // from.
        for (const bool unsubscribe : {false, true}) {
            SCOPED_TRACE(std::string(c.rule) + (unsubscribe ? " to unsubscribe" : ""));
            FormSettingsAdapter adapter;
            MailChimpSettings m;
            m.apiKey = "abc-us1";
            MailChimpList list;
            list.listid = "l1";
            list.name = "Customers";
            list.is_present = true;
            (unsubscribe ? list.unsubscribe : list.subscribe) = c.rule;
            m.lists.push_back(list);
            // An unticked list is not acted on, whatever its rules.
            MailChimpList unticked = list;
            // The copy was taken after the rule was set, so it carries the same rule. If unticked
            // lists were looked at, a rule that does not hold would be found twice.
            unticked.listid = "l2";
            unticked.is_present = false;
            m.lists.push_back(unticked);
            adapter.setMailChimpSettings(&m);

            const std::vector<ListRuleNotHolding> found = adapter.listRulesNotHolding(form);
            // Has to stop the test on a wrong count, because found[0] is read below and does not
            // exist in an empty result.
            ASSERT_EQ(found.size(), c.holds ? 0u : 1u);
            if (!c.holds) {
                EXPECT_EQ(found[0].list, "Customers");
                EXPECT_EQ(found[0].unsubscribe, unsubscribe);
                EXPECT_EQ(found[0].rule, c.rule);
            }
            for (int action = 0; action <= 11; ++action) {
                const AfterSave value = static_cast<AfterSave>(action);
                const bool leaves = value == AfterSaveManualExport || value == AfterSavePublish ||
                                    value == AfterSaveAutomatedExport ||
                                    value == AfterSaveManualIFrameExport;
                std::uint32_t flags = 0;
                adapter.checkErrorAndWarning(flags, value, 0, &form);
                // Compares a single bit, since this adapter has no account and nowhere to send its
                // data, and so gets other flags for some of the actions.
                EXPECT_EQ((flags & FSCHECK_LIST_RULE_NOT_HOLDING) != 0, leaves && !c.holds)
                    << action;
                // Without the form's elements nothing is checked.
                adapter.checkErrorAndWarning(flags, value);
                // The word is reused from the call before, so this also shows that a flag set
                // earlier does not survive the next check.
                EXPECT_EQ(flags & FSCHECK_LIST_RULE_NOT_HOLDING, 0u) << action;
            }
        }
    }
}

// Each query follows its own switch or value. All five must start out false, since one true value
// fails the first check, and all five must be true at the end. The database is only switched on,
// with no server or user, so canStoreInDataBase says nothing about its being complete.
TEST(FormSettingsChecks, SimpleQueries)
{
    FormSettingsAdapter adapter;
    EXPECT_FALSE(adapter.canEnablePayments() || adapter.canStoreInDataBase() ||
                 adapter.canAttachToMail() || adapter.canSaveToFile() ||
                 adapter.hasIdSlugSelected());
    PaymentSettings p = *adapter.getPaymentSettings();
    p.is_present = true;
    adapter.setPaymentSettings(&p);
    withData(adapter, [](DataSettings& d) {
        d.save_database.is_present = true;
        d.save_file.is_present = true;
    });
    withEmail(adapter, [](EmailSettings& e) { e.notification_message.is_present = true; });
    ZentraSettings z;
    z.idSlug = "3";
    adapter.setZentraSettings(&z);
    EXPECT_TRUE(adapter.canEnablePayments() && adapter.canStoreInDataBase() &&
                adapter.canAttachToMail() && adapter.canSaveToFile() &&
                adapter.hasIdSlugSelected());
}

TEST(FormSettingsChecks, Lightbox)
{
    struct Case {
        bool on;
        bool automatic;
        std::int32_t delay;
        const char* name;
        std::int32_t autotime;
    };
    // The stored name and delay are filled in for every case, but the name is given out only while
    // the lightbox is on, and the delay only while it is on and opens by itself. Otherwise the
    // delay reads -1, which keeps "not automatic" apart from the real delay of 0 in the last case.
    const Case cases[] = {
        {false, false, 3, "", -1},   {false, true, 3, "", -1},    {true, false, 3, "Clean", -1},
        {true, true, 7, "Clean", 7}, {true, true, 0, "Clean", 0},
    };
    for (const Case& c : cases) {
        FormSettingsAdapter adapter;
        GeneralSettings g = *adapter.getGeneralSettings();
        g.colorboxenabled = c.on;
        g.colorboxautoenabled = c.automatic;
        g.colorboxautotime = c.delay;
        g.colorboxname = "Clean";
        adapter.setGeneralSettings(&g);
        EXPECT_EQ(adapter.useColorbox(), c.on);
        EXPECT_EQ(adapter.getColorBoxName(), c.name);
        EXPECT_EQ(adapter.getColorboxAutotime(), c.autotime);
    }
}

// Start and end tags must nest; void elements, comments and the doctype
// stand alone.
bool tagsNest(const std::string& html, std::string& problem)
{
    // Group 1 is the slash of an end tag and group 2 the name. A name has to start with a letter,
    // so the doctype and the opening of a comment never match. A tag is taken to end at the first
    // ">", so an attribute value containing one would cut it short. Names are compared with their
    // case, so a text must write both tags alike.
    static const std::regex tag(R"(<(/?)([a-zA-Z][a-zA-Z0-9]*)[^>]*>)");
    // These are skipped before the stack is touched, as no end tag follows them. A default text
    // that starts using another void element needs it added here: with "wbr" missing,
    // "<p><wbr></p>" would be reported as an unexpected </p>.
    static const std::vector<std::string> voids = {"meta", "br", "img", "input", "link", "hr"};
    // The tags still open, innermost last. An end tag must match the last one: for
    // "<div><b></div>" the stack holds div and b when </div> arrives, so the nesting is reported
    // as broken.
    std::vector<std::string> open;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), tag);
         it != std::sregex_iterator(); ++it) {
        const bool closing = !(*it)[1].str().empty();
        const std::string name = (*it)[2].str();
        if (std::find(voids.begin(), voids.end(), name) != voids.end())
            continue;
        if (!closing) {
            open.push_back(name);
        } else if (open.empty() || open.back() != name) {
            problem = "unexpected </" + name + ">";
            return false;
        } else {
            open.pop_back();
        }
    }
    // Tags left over at the end were never closed. The innermost is named, though there may be
    // more.
    if (!open.empty()) {
        problem = "unclosed <" + open.back() + ">";
        return false;
    }
    return true;
}

TEST(FormSettingsChecks, DefaultTexts)
{
    FormSettingsAdapter adapter;
    EXPECT_EQ(adapter.getDefaultCustomizeValue(DM_NOTIFICATION_SUBJECT),
              "Somebody filled out your form!");
    EXPECT_EQ(adapter.getDefaultCustomizeValue(DM_AUTORESPONSE_SUBJECT),
              "Thank you for your submission");
    EXPECT_EQ(adapter.getDefaultCustomizeValue(DM_REDIRECT_ADDRESS), "http://");
    // The two messages share one body, which is why the table below checks the notification body
    // only.
    EXPECT_EQ(adapter.getDefaultCustomizeValue(DM_NOTIFICATION_BODY),
              adapter.getDefaultCustomizeValue(DM_AUTORESPONSE_BODY));
    // Values with no text behind them, above and below the known ones, give an empty string.
    EXPECT_TRUE(adapter.getDefaultCustomizeValue(static_cast<EDefaultMessages>(8)).empty());
    EXPECT_TRUE(adapter.getDefaultCustomizeValue(static_cast<EDefaultMessages>(-1)).empty());

    struct Page {
        EDefaultMessages message;
        bool document; // a whole page rather than a fragment
        std::vector<const char*> pieces;
    };
    // Each text is checked by the pieces it must contain and not as a whole, so its layout may
    // change while wording, sizes, colours and the selectors named here may not. Placeholders such
    // as [_form_results_] and [_cart_summary_] are among the pieces and have to stay as written.
    const Page pages[] = {
        {DM_NOTIFICATION_BODY,
         true,
         {"<html dir=\"ltr\" lang=\"en\">", "<title>You got mail!</title>", "195px", "#f9f9f9",
          "Helvetica", "15px", "#cccccc", "Please select an email template"}},
        {DM_INLINE_MESSAGE,
         false,
         {"[_form_results_]", "Thank you!",
          "Your form was successfully submitted. We received the information shown above.", "80%",
          "30px", "#666666", "#e9e9e9", "13px", "bold", "#333"}},
        {DM_PAYMENT_CONFIRMATION,
         false,
         {"[_cart_summary_]", "Almost done! ",
          "Your order will not be processed until you click the payment button below.",
          "id=\"qv_goback\" href=\"?action=back\">Back to form</a>", "#qv_paypalwps",
          "width: 145px; height: 42px", "#qv_authnet", "width: 135px; height: 38px",
          "#qv_2checkout", "width: 210px; height: 44px", "#qv_invoice",
          "width: 102px; height: 31px", "#qv_invoice:hover", "#qv_confirm_inline", "margin: 5px",
          "color: inherit"}},
        {DM_CONFIRMATION_PAGE,
         true,
         {"<title>Success!</title>", "charset=\"utf-8\"", "#f9f9f9", "11%", "7%", "700px",
          "#00A2FF", "dotted", "Thanks! ", "The form is on its way.",
          "Here&rsquo;s what was sent:", "<div>[_form_results_]</div>", "Let&rsquo;s go ",
          ">Back Home</a>", "target=\"_blank\"", "href=\"https://"}},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(static_cast<int>(page.message));
        const std::string html = adapter.getDefaultCustomizeValue(page.message).utf8_string();
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the text begins with the doctype. Whole pages must, and fragments must not.
        EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0) == 0, page.document);
        for (const char* piece : page.pieces)
            EXPECT_NE(html.find(piece), std::string::npos) << piece;
        std::string problem;
        EXPECT_TRUE(tagsNest(html, problem)) << problem;
    }
}

// A form whose texts all mention the element "name" in every way.
FormSettingsAdapter& formMentioning(FormSettingsAdapter& adapter)
{
    // Four tokens that a rename must tell apart: the element's own, two derived from its name, and
    // "[lastname]", which merely ends in the same letters and would be spoilt by a plain text
    // replacement.
    const wxString all = "[name] [name_price] [name_invoicetext] [lastname]";
    withEmail(adapter, [&](EmailSettings& e) {
        auto& n = e.notification_message;
        auto& a = e.auto_response_message;
        n.to = n.cc = n.bcc = n.from = n.replyto = all;
        n.custom.subject = n.custom.body = all;
        a.to = a.from = all;
        a.custom.subject = a.custom.body = all;
    });
    RedirectSettings r = *adapter.getRedirectSettings();
    r.confirmpage = r.inline_message = r.gotopage = all;
    adapter.setRedirectSettings(&r);
    PaymentSettings p = *adapter.getPaymentSettings();
    p.confirmpayment = p.invoicelabel = all;
    adapter.setPaymentSettings(&p);

    MailChimpSettings m;
    MailChimpList list;
    list.subscribe = "name=yes";
    list.unsubscribe = "lastname=no";
    // Only the first of these is the element. The others contain the name, differ from it in case,
    // or are empty, and a rename must leave them alone.
    for (const char* match : {"name", "lastname", "Name", ""}) {
        MailChimpFields f;
        f.qv_name = match;
        list.merge_tags.push_back(f);
    }
    m.lists.push_back(list);
    // The list object is reused after being stored, so the second list has the same merge tags and
    // other rules: one with "name" as the value asked for, and one that names no element.
    list.subscribe = "x=name";
    list.unsubscribe = "Never";
    m.lists.push_back(list);
    adapter.setMailChimpSettings(&m);
    // Has to come after all the setters: it leaves the project without unsaved changes, so that
    // isThereChanges afterwards tells only of the rename under test.
    adapter.saveProject();
    return adapter;
}

TEST(FormSettingsChecks, RenamingAnElement)
{
    FormSettingsAdapter adapter;
    formMentioning(adapter).updateNameInSettings("[name]", "[fullname]");

    // The three possible outcomes for the same starting text. Messages have the derived tokens
    // renamed as well, addresses only the element's own token, and the remaining fields nothing.
    // "[lastname]" survives in all three.
    const wxString inMessages = "[fullname] [fullname_price] [fullname_invoicetext] [lastname]";
    const wxString tokenOnly = "[fullname] [name_price] [name_invoicetext] [lastname]";
    const wxString untouched = "[name] [name_price] [name_invoicetext] [lastname]";
    const auto& n = adapter.getEmailSettings()->notification_message;
    const auto& a = adapter.getEmailSettings()->auto_response_message;
    for (const wxString* text : {&n.custom.subject, &n.custom.body, &a.custom.subject,
                                 &a.custom.body, &adapter.getRedirectSettings()->confirmpage,
                                 &adapter.getRedirectSettings()->inline_message,
                                 &adapter.getPaymentSettings()->confirmpayment})
        EXPECT_EQ(*text, inMessages);
    // Addresses follow the element's token only.
    for (const wxString* text : {&n.to, &n.cc, &n.bcc, &n.from, &n.replyto, &a.to, &a.from})
        EXPECT_EQ(*text, tokenOnly);
    // The redirect address and the invoice label mention the element too, but a rename does not
    // reach them.
    EXPECT_EQ(adapter.getRedirectSettings()->gotopage, untouched);
    EXPECT_EQ(adapter.getPaymentSettings()->invoicelabel, untouched);

    const auto& lists = adapter.getMailChimpSettings()->lists;
    EXPECT_EQ(lists[0].subscribe, "fullname=yes");
    EXPECT_EQ(lists[0].unsubscribe, "lastname=no"); // not "lastfullname=no"
    EXPECT_EQ(lists[1].subscribe, "x=name");        // a value is no element name
    EXPECT_EQ(lists[1].unsubscribe, "Never");
    const auto& tags = lists[0].merge_tags;
    EXPECT_EQ(tags[0].qv_name, "fullname");
    EXPECT_EQ(tags[1].qv_name, "lastname");
    // Renaming respects case, unlike the lookup of a rule's element before an export, which
    // ignores it.
    EXPECT_EQ(tags[2].qv_name, "Name");
    EXPECT_EQ(tags[3].qv_name, "");
    EXPECT_TRUE(adapter.isThereChanges());
}

TEST(FormSettingsChecks, RemovingAnElement)
{
    FormSettingsAdapter adapter;
    // An empty new token means that the element was removed.
    formMentioning(adapter).updateNameInSettings("[name]", "");

    // Three tokens go and the space after each stays, hence the three spaces before "[lastname]".
    // In the address only the first token goes, which leaves one space at its start.
    EXPECT_EQ(adapter.getEmailSettings()->notification_message.custom.body, "   [lastname]");
    EXPECT_EQ(adapter.getPaymentSettings()->confirmpayment, "   [lastname]");
    EXPECT_EQ(adapter.getEmailSettings()->notification_message.to,
              " [name_price] [name_invoicetext] [lastname]");
    const auto& lists = adapter.getMailChimpSettings()->lists;
    EXPECT_EQ(lists[0].subscribe, "Never");
    EXPECT_EQ(lists[0].unsubscribe, "lastname=no");
    EXPECT_EQ(lists[0].merge_tags[0].qv_name, "");
    EXPECT_EQ(lists[0].merge_tags[1].qv_name, "lastname");
}

// A rule of an element follows its rename, and once the element is gone it
// can hold no more, whatever it asked of the element: it becomes "Never".
// Left as "=" it would read back as no rule, which subscribes every
// visitor; left as "=<option>" the Match Fields sheet showed it as
// "Always" and Apply stored that.
TEST(FormSettingsChecks, ARuleOfAnElementFollowsItsRenameAndItsRemoval)
{
    struct Case {
        const char* rule;
        const char* oldName;
        const char* renamed;
        const char* removed;
    };
    // The element's name is everything before the first "=", compared whole and with its case:
    // "names=" does not follow "name", "name=" does not follow "Name", and "name=a=b" keeps "a=b"
    // as its option. A rule written without "=" gains one when renamed, so "name" becomes
    // "fullname=".
    const Case cases[] = {
        {"name=", "name", "fullname=", "Never"},
        {"name", "name", "fullname=", "Never"},
        {"names=", "name", "names=", "names="},
        {"name=Subscribe me", "name", "fullname=Subscribe me", "Never"},
        {"name=", "Name", "name=", "name="},
        {"name=a=b", "name", "fullname=a=b", "Never"},
        // A rule whose element went before names nothing to follow.
        {"=Subscribe me", "name", "=Subscribe me", "=Subscribe me"},
        // An element may be called as the built-in texts are.
        {"Always", "Always", "Always", "Always"},
        {"Never", "Never", "Never", "Never"},
    };
    for (const Case& c : cases) {
        for (const bool removal : {false, true}) {
            SCOPED_TRACE(std::string(c.rule) + (removal ? " removed" : " renamed"));
            FormSettingsAdapter adapter;
            MailChimpSettings m;
            MailChimpList list;
            list.subscribe = c.rule;
            list.unsubscribe = c.rule;
            m.lists.push_back(list);
            adapter.setMailChimpSettings(&m);
            const wxString oldToken = wxString("[") + c.oldName + "]";
            // The same call does both jobs: an empty second argument removes the element, a
            // bracketed name renames it.
            adapter.updateNameInSettings(oldToken, removal ? wxString() : wxString("[fullname]"));
            const wxString expected = removal ? c.removed : c.renamed;
            EXPECT_EQ(expected, adapter.getMailChimpSettings()->lists[0].subscribe);
            EXPECT_EQ(expected, adapter.getMailChimpSettings()->lists[0].unsubscribe);
        }
    }
}

TEST(FormSettingsChecks, RenamingWithoutAnOldNameChangesNothing)
{
    // All three tokens leave an empty name once the brackets are taken off. The merge tag with an
    // empty qv_name would match such a name and turn into "other", which is why that tag is
    // checked below.
    for (const char* oldToken : {"", "[", "[]"}) {
        SCOPED_TRACE(oldToken);
        FormSettingsAdapter adapter;
        formMentioning(adapter).updateNameInSettings(oldToken, "[other]");
        EXPECT_FALSE(adapter.isThereChanges());
        EXPECT_EQ(adapter.getMailChimpSettings()->lists[0].merge_tags[3].qv_name, "");
    }
}

// What the settings window is told of changes made elsewhere, with the
// value the stored settings held when it was told.
class RecordingFollower : public IFormSettingsFollower {
public:
    // Keeps a reference to the adapter, so the adapter has to outlive the follower.
    explicit RecordingFollower(FormSettingsAdapter& adapter) : m_adapter(adapter) {}
    // Called before the stored settings change. It writes through the ordinary setter, which must
    // not tell the follower again, or this would call itself without end.
    void formSettingsWillChange() override
    {
        // Noted before the typed text is added, so the entry shows what was stored when the notice
        // came.
        told.push_back("will: " + subject());
        // What the window shows goes in first; the change reaches it.
        EmailSettings email = *m_adapter.getEmailSettings();
        email.notification_message.custom.subject += " typed [name]";
        m_adapter.setEmailSettings(&email);
    }
    // Called once the change is in the settings, so the subject noted here already includes both
    // the typed text and the change made to it.
    void formSettingsChanged(const FormSettingsChange& change) override
    {
        told.push_back("changed " + change.oldToken + ">" + change.newToken + ": " + subject());
    }
    std::vector<wxString> told;

private:
    // Read from the adapter at each notice and not remembered, as the order of the stored values
    // is what the test is about.
    wxString subject() { return m_adapter.getEmailSettings()->notification_message.custom.subject; }
    FormSettingsAdapter& m_adapter;
};

TEST(FormSettingsChecks, ChangesMadeOutsideTheWindowAreToldBeforeAndAfter)
{
    FormSettingsAdapter adapter;
    withEmail(adapter, [](EmailSettings& e) { e.notification_message.custom.subject = "[name]"; });
    RecordingFollower follower(adapter);
    // Registered after the first subject is stored. From here on the two renames and
    // changeFromOutside each produce a pair of notices, while withEmail produces none.
    adapter.setFollower(&follower);

    adapter.updateNameInSettings("[name]", "[fullname]");
    adapter.updateNameInSettings("[fullname]", "");
    // Nothing to follow: nothing told.
    adapter.updateNameInSettings("[]", "[other]");
    // The window's own values are not told back to it.
    withEmail(adapter, [](EmailSettings& e) { e.notification_message.custom.subject = "own"; });
    // The edit runs between the two notices. It replaces the whole subject, so the text the
    // follower typed just before is gone and "back" remains. An empty change carries no tokens,
    // which gives "changed >: back".
    adapter.changeFromOutside(FormSettingsChange{}, [&] {
        withEmail(adapter,
                  [](EmailSettings& e) { e.notification_message.custom.subject = "back"; });
    });
    // With the follower taken out, the rename after it must leave no entry, though its old token
    // is a proper one.
    adapter.setFollower(nullptr);
    adapter.updateNameInSettings("[back]", "[gone]");

    // The subject "[name]" gets " typed [name]" added before the first rename, so both tokens
    // become "[fullname]". Before the removal another " typed [name]" is added; both "[fullname]"
    // tokens then go, and the last "[name]" stays because it is no longer the name being removed.
    // That leaves " typed  typed [name]", with the spaces that stood around the tokens.
    const std::vector<wxString> expected = {
        "will: [name]",
        "changed [name]>[fullname]: [fullname] typed [fullname]",
        "will: [fullname] typed [fullname]",
        "changed [fullname]>:  typed  typed [name]",
        "will: own",
        "changed >: back",
    };
    EXPECT_EQ(expected, follower.told);
}

} // namespace
