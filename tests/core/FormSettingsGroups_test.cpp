// The settings groups held by FormSettingsAdapter: fresh values, setters and
// getters, the field matching of mailing lists and the change detection.

#include "FormSettingsAdapter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks the settings groups of FormSettingsAdapter by reading them through the getters, handing
// edited copies back through the setters and asking isThereChanges for the verdict. The plain
// tests pin the starting values, the copying and null handling of the setters, the mailing list
// lookup and matching, and the numbers returned by getFieldType. The larger part is table driven:
// small factory functions build edits as std::function objects, changeCases pairs them with an
// expected answer, and one loop runs each row as prepare, save, change, compare, save again. The
// table is built during static initialisation, so the helpers it uses must be defined above it.
TEST(FormSettingsGroups, FreshAdapterHoldsTheDefaults)
{
    FormSettingsAdapter adapter;

    // The getters hand out pointers into the adapter, so these references stay usable as long as
    // the adapter lives and no copy is made.
    const EmailSettings& email = *adapter.getEmailSettings();
    const auto& n = email.notification_message;
    const auto& a = email.auto_response_message;
    // All conditions are joined into one expectation, so a failure says that some field is not
    // empty but not which one.
    EXPECT_TRUE(n.to.empty() && n.cc.empty() && n.bcc.empty() && n.from.empty() &&
                n.replyto.empty() && n.custom.key.empty());
    EXPECT_EQ(n.custom.subject, "Somebody filled out your form!");
    // The body is compared with the adapter's own default text instead of a literal, so rewording
    // that default does not break this test, while the subject above is pinned word for word.
    EXPECT_EQ(n.custom.body, adapter.getDefaultCustomizeValue(DM_NOTIFICATION_BODY));
    // The flags are joined with "or" inside EXPECT_FALSE, so a single true flag is enough to fail
    // the line.
    EXPECT_FALSE(n.is_present || n.custom.is_present || n.custom.is_from_tlv);
    EXPECT_TRUE(a.to.empty() && a.from.empty() && a.custom.key.empty());
    EXPECT_EQ(a.custom.subject, "Thank you for your submission");
    EXPECT_EQ(a.custom.body, adapter.getDefaultCustomizeValue(DM_AUTORESPONSE_BODY));
    EXPECT_FALSE(a.is_present || a.custom.is_present || a.custom.is_from_tlv);

    const DataSettings& data = *adapter.getDataSettings();
    EXPECT_FALSE(data.save_file.is_present);
    EXPECT_EQ(data.save_file.filename, "form-results.csv");
    EXPECT_FALSE(data.save_database.is_present);
    // The port has a value even while saving to a database is off. The change table relies on this
    // start value: its port row moves to 3307, which has to differ from the default to count.
    EXPECT_EQ(data.save_database.port, 3306);
    EXPECT_TRUE(data.save_database.server.empty() && data.save_database.username.empty() &&
                data.save_database.password.empty() && data.save_database.database.empty() &&
                data.save_database.tablename.empty());

    const RedirectSettings& redirect = *adapter.getRedirectSettings();
    // The rows of the change table that prepare nothing start from this type, so a different
    // default would alter what the inline message rows test.
    EXPECT_EQ(redirect.type, RedirectSettings::INLINE_MESSAGE);
    EXPECT_TRUE(redirect.gotopage.empty());
    // Both texts are filled from the start although just one kind of redirect is selected; the
    // page address is the one left empty.
    EXPECT_EQ(redirect.confirmpage, adapter.getDefaultCustomizeValue(DM_CONFIRMATION_PAGE));
    EXPECT_EQ(redirect.inline_message, adapter.getDefaultCustomizeValue(DM_INLINE_MESSAGE));

    const ZentraSettings& zentra = *adapter.getZentraSettings();
    EXPECT_TRUE(zentra.idSlug.empty() && zentra.userName.empty() && zentra.urlSlug.empty());

    EXPECT_TRUE(adapter.getMailChimpSettings()->apiKey.empty());
    EXPECT_TRUE(adapter.getMailChimpSettings()->lists.empty());

    const PaymentSettings& payment = *adapter.getPaymentSettings();
    EXPECT_FALSE(payment.is_present || payment.usecustomsymbol);
    // The price is held as text, so "0.00" is matched character by character and "0" would fail.
    EXPECT_EQ(payment.fixedprice, "0.00");
    EXPECT_TRUE(payment.invoicelabel.empty());
    EXPECT_EQ(payment.shopcurrency, "USD");
    EXPECT_EQ(payment.currencysymbol, "$");
    EXPECT_EQ(payment.paymenttype, "redirect");
    EXPECT_EQ(payment.confirmpayment, adapter.getDefaultCustomizeValue(DM_PAYMENT_CONFIRMATION));
    EXPECT_FALSE(payment.paypalwps.enabled || payment.authorizenetsim.enabled ||
                 payment.authorizenetsim.test_mode || payment.twocheckout.enabled ||
                 payment.twocheckout.test_mode);
    EXPECT_TRUE(payment.paypalwps.business.empty() && payment.paypalwps.pdt_token.empty() &&
                payment.authorizenetsim.api_login.empty() &&
                payment.authorizenetsim.api_key.empty() &&
                payment.twocheckout.vendor_number.empty() && payment.twocheckout.secret.empty());

    const GeneralSettings& general = *adapter.getGeneralSettings();
    EXPECT_TRUE(general.formname.empty());
    EXPECT_EQ(general.timezone, "Other/UTC");
    EXPECT_FALSE(general.colorboxenabled || general.colorboxautoenabled);
    EXPECT_EQ(general.colorboxname, "Default");
    EXPECT_EQ(general.colorboxautotime, 3);

    EXPECT_TRUE(adapter.getUID().empty());
    // No saveProject call has been made here, so a new adapter must already have a baseline that
    // equals its defaults.
    EXPECT_FALSE(adapter.isThereChanges());
}

TEST(FormSettingsGroups, PaymentRecordLeavesTheConfirmationToTheReader)
{
    // A record built on its own has an empty confirmation, whereas the one inside a fresh adapter
    // holds the DM_PAYMENT_CONFIRMATION text. The default is therefore filled in outside the
    // record's constructor, and code that creates a PaymentSettings directly must supply the text
    // itself.
    EXPECT_TRUE(PaymentSettings().confirmpayment.empty());
}

TEST(FormSettingsGroups, SettersCopyAndIgnoreNull)
{
    FormSettingsAdapter adapter;
    // Dereferencing the getter's result makes a separate copy, so the edits below do not reach the
    // adapter until the setter is called.
    GeneralSettings general = *adapter.getGeneralSettings();
    general.formname = "Contact";
    adapter.setGeneralSettings(&general);
    // Had the setter kept the pointer instead of copying the record, the getter would now return
    // this later text rather than "Contact".
    general.formname = "changed after handing it over";
    EXPECT_EQ(adapter.getGeneralSettings()->formname, "Contact");

    // Null is passed to the setter of each group, and each call has to return normally. The stored
    // value is checked afterwards for the general group, which is the one holding a non-default
    // value here.
    adapter.setGeneralSettings(nullptr);
    adapter.setEmailSettings(nullptr);
    adapter.setDataSettings(nullptr);
    adapter.setRedirectSettings(nullptr);
    adapter.setZentraSettings(nullptr);
    adapter.setMailChimpSettings(nullptr);
    adapter.setPaymentSettings(nullptr);
    EXPECT_EQ(adapter.getGeneralSettings()->formname, "Contact");
}

// Builds the fixture shared by the mailing list tests and the change table: an api key and the
// lists "list1" and "list2", each with the merge tags EMAIL, FNAME and LNAME in that order. Tests
// address them by index, so merge_tags[2] is LNAME and lists[1] is "list2"; reordering the entries
// would shift those checks. Members not set here keep their defaults, such as an empty qv_name and
// a double_optin of true.
MailChimpSettings twoLists()
{
    MailChimpSettings settings;
    settings.apiKey = "abc-us1";
    for (const char* id : {"list1", "list2"}) {
        MailChimpList list;
        list.listid = id;
        // The wxString on the left is needed because two C strings cannot be joined with "+". For
        // "list2" the result is "Name of list2".
        list.name = wxString("Name of ") + id;
        for (const char* tag : {"EMAIL", "FNAME", "LNAME"}) {
            MailChimpFields field;
            field.tag = tag;
            field.field_type = "text";
            list.merge_tags.push_back(field);
        }
        // push_back stores a copy, so the list has to be added after its merge tags are filled in.
        settings.lists.push_back(list);
    }
    return settings;
}

TEST(FormSettingsGroups, MailChimpListIsFoundByExactId)
{
    FormSettingsAdapter adapter;
    const MailChimpSettings settings = twoLists();
    adapter.setMailChimpSettings(&settings);

    // ASSERT ends the test when the list is not found, which keeps the next line from
    // dereferencing null.
    ASSERT_NE(adapter.getMailChimpList("list2"), nullptr);
    EXPECT_EQ(adapter.getMailChimpList("list2")->name, "Name of list2");
    // The lookup is case sensitive and answers null for an id it does not find.
    EXPECT_EQ(adapter.getMailChimpList("LIST2"), nullptr);
    EXPECT_EQ(adapter.getMailChimpList(""), nullptr);
}

TEST(FormSettingsGroups, SetMailChimpFieldsStoresMatchesOrRefuses)
{
    FormSettingsAdapter adapter;
    const MailChimpSettings settings = twoLists();
    adapter.setMailChimpSettings(&settings);

    // One match fewer than merge tags: refused, nothing changed.
    EXPECT_FALSE(
        adapter.setMailChimpFields("list2", "email=yes", "Never", {"email", "first"}, false));
    // The list has three merge tags and the refused call gave two matches. The checks below cover
    // a match, the subscribe rule and the opt-in flag, so a partial write before the refusal would
    // show up.
    const MailChimpList* list = adapter.getMailChimpList("list2");
    EXPECT_TRUE(list->merge_tags[0].qv_name.empty());
    EXPECT_TRUE(list->subscribe.empty());
    EXPECT_TRUE(list->double_optin);

    // Three matches fit the three merge tags, so the refusal can come only from the id, whose
    // capital letter matches no list.
    EXPECT_FALSE(adapter.setMailChimpFields("List2", "Always", "Never", {"a", "b", "c"}, false));

    // An empty match counts towards the required number: "email", "first" and "" make three, and
    // the call is accepted with the last tag left unmatched.
    EXPECT_TRUE(
        adapter.setMailChimpFields("list2", "email=yes", "Never", {"email", "first", ""}, false));
    // The pointer is fetched again after the update, so the checks do not depend on the earlier
    // one still pointing at the stored list.
    list = adapter.getMailChimpList("list2");
    // Matches are assigned by position, not by tag name: the first goes to EMAIL, the second to
    // FNAME and the empty third to LNAME.
    EXPECT_EQ(list->merge_tags[0].qv_name, "email");
    EXPECT_EQ(list->merge_tags[1].qv_name, "first");
    EXPECT_TRUE(list->merge_tags[2].qv_name.empty());
    EXPECT_EQ(list->subscribe, "email=yes");
    EXPECT_EQ(list->unsubscribe, "Never");
    EXPECT_FALSE(list->double_optin);
    // The other list is untouched.
    EXPECT_TRUE(adapter.getMailChimpList("list1")->merge_tags[0].qv_name.empty());
    // Nothing has been saved in this test, so the comparison is with the fresh adapter, which has
    // no lists; adding the lists already counts as a change by itself.
    EXPECT_TRUE(adapter.isThereChanges());
}

// One change-detection case: `prepare` sets the baseline (then saved),
// `change` edits the current copy; `changed` is what isThereChanges must say.
struct ChangeCase {
    // Shown in the failure output through SCOPED_TRACE, so it should tell the row apart from the
    // others.
    const char* name;
    std::function<void(FormSettingsAdapter&)> prepare;
    std::function<void(FormSettingsAdapter&)> change;
    bool changed;
};

// Turns an edit of one settings group into an edit of the whole adapter. The returned function
// reads the current group through the getter, lets fn alter a copy and passes that copy to the
// setter. Because it starts from the current values, a change applied after a preparation keeps
// what the preparation set: switching the database on and then editing its port leaves is_present
// true.
template <typename Group, typename Getter, typename Setter>
std::function<void(FormSettingsAdapter&)> edit(Getter get, Setter set,
                                               std::function<void(Group&)> fn)
{
    // Everything is captured by value because the function is stored in the table and runs long
    // after edit has returned; captured references to the parameters would dangle.
    return [get, set, fn](FormSettingsAdapter& adapter) {
        // The copy makes the edit pass through the setter, the same route that other callers of
        // the adapter use.
        Group copy = *(adapter.*get)();
        fn(copy);
        (adapter.*set)(&copy);
    };
}

// Binds the group to its getter and setter, so a row needs to supply just a lambda, which converts
// to the std::function parameter. The email rows also show that texts are compared by letter case:
// MakeLower turns "Somebody filled out your form!" into "somebody filled out your form!", and that
// counts as a change.
auto editEmail(std::function<void(EmailSettings&)> fn)
{
    return edit<EmailSettings>(&FormSettingsAdapter::getEmailSettings,
                               &FormSettingsAdapter::setEmailSettings, fn);
}
// The same edit can have either result depending on the preparation. Setting the file name to
// "x.csv" is no change while save_file.is_present is false, but it is one when the row first
// switches the option on and saves.
auto editData(std::function<void(DataSettings&)> fn)
{
    return edit<DataSettings>(&FormSettingsAdapter::getDataSettings,
                              &FormSettingsAdapter::setDataSettings, fn);
}
// The type decides which text is compared: 0 goes with gotopage, 1 with confirmpage, and the
// default INLINE_MESSAGE with inline_message. With type 0 saved as the baseline, editing
// confirmpage to "x" is expected to give no change, while editing gotopage gives one.
auto editRedirect(std::function<void(RedirectSettings&)> fn)
{
    return edit<RedirectSettings>(&FormSettingsAdapter::getRedirectSettings,
                                  &FormSettingsAdapter::setRedirectSettings, fn);
}
auto editZentra(std::function<void(ZentraSettings&)> fn)
{
    return edit<ZentraSettings>(&FormSettingsAdapter::getZentraSettings,
                                &FormSettingsAdapter::setZentraSettings, fn);
}
// Rows that index into the lists need withLists as their preparation, since a fresh adapter has
// none and lists[0] would be out of range. Lists are compared in order, so swapping the two counts
// as a change even though their contents stay the same.
auto editMailChimp(std::function<void(MailChimpSettings&)> fn)
{
    return edit<MailChimpSettings>(&FormSettingsAdapter::getMailChimpSettings,
                                   &FormSettingsAdapter::setMailChimpSettings, fn);
}
// Each payment row edits one field away from its default, so a field left out of the comparison
// fails its own row. An edit must differ from the default to prove anything: setting the currency
// to "USD" would be no change.
auto editPayment(std::function<void(PaymentSettings&)> fn)
{
    return edit<PaymentSettings>(&FormSettingsAdapter::getPaymentSettings,
                                 &FormSettingsAdapter::setPaymentSettings, fn);
}
// As with payments, the edited values have to differ from the defaults checked in the first test,
// for example a delay of 4 against the default 3.
auto editGeneral(std::function<void(GeneralSettings&)> fn)
{
    return edit<GeneralSettings>(&FormSettingsAdapter::getGeneralSettings,
                                 &FormSettingsAdapter::setGeneralSettings, fn);
}

// Used as the preparation by rows whose baseline is the plain defaults. It must be defined above
// the table, which copies it during initialisation; globals in one source file are initialised
// from top to bottom.
const std::function<void(FormSettingsAdapter&)> nothing = [](FormSettingsAdapter&) {};

// Serves both as a preparation, where the lists become part of the saved baseline, and as the
// change in the row that adds a list. It replaces the whole group, so the api key changes along
// with the lists.
const auto withLists = editMailChimp([](MailChimpSettings& m) { m = twoLists(); });

// Each row gives the name, the preparation, the change and the expected answer. Rows do not affect
// each other because the loop gives each one a new adapter, so they can be added or reordered
// freely. When a field is added to a group, a row here records whether editing it counts as a
// change.
const ChangeCase changeCases[] = {
    // Email: texts count, switches do not.
    {"notification switched on", nothing,
     editEmail([](EmailSettings& e) { e.notification_message.is_present = true; }), false},
    {"auto-response switched on", nothing,
     editEmail([](EmailSettings& e) { e.auto_response_message.is_present = true; }), false},
    {"custom flags", nothing, editEmail([](EmailSettings& e) {
         // The four flags are set together because none of them may count; one that did would turn
         // the answer to true and fail the row.
         e.notification_message.custom.is_present = true;
         e.notification_message.custom.is_from_tlv = true;
         e.auto_response_message.custom.is_present = true;
         e.auto_response_message.custom.is_from_tlv = true;
     }),
     false},
    {"notification to", nothing,
     editEmail([](EmailSettings& e) { e.notification_message.to = "a@b.c"; }), true},
    {"notification cc", nothing,
     editEmail([](EmailSettings& e) { e.notification_message.cc = "a@b.c"; }), true},
    {"notification bcc", nothing,
     editEmail([](EmailSettings& e) { e.notification_message.bcc = "a@b.c"; }), true},
    {"notification from", nothing,
     editEmail([](EmailSettings& e) { e.notification_message.from = "a@b.c"; }), true},
    {"notification reply-to", nothing,
     editEmail([](EmailSettings& e) { e.notification_message.replyto = "a@b.c"; }), true},
    {"notification subject letter case", nothing,
     editEmail([](EmailSettings& e) { e.notification_message.custom.subject.MakeLower(); }), true},
    {"notification body", nothing,
     editEmail([](EmailSettings& e) { e.notification_message.custom.body = "<p>x</p>"; }), true},
    {"notification template", nothing,
     editEmail([](EmailSettings& e) { e.notification_message.custom.key = "t1"; }), true},
    {"auto-response from", nothing,
     editEmail([](EmailSettings& e) { e.auto_response_message.from = "a@b.c"; }), true},
    {"auto-response to", nothing,
     editEmail([](EmailSettings& e) { e.auto_response_message.to = "[email]"; }), true},
    {"auto-response subject", nothing,
     editEmail([](EmailSettings& e) { e.auto_response_message.custom.subject = "Hi"; }), true},
    {"auto-response body", nothing,
     editEmail([](EmailSettings& e) { e.auto_response_message.custom.body = "Hi"; }), true},
    {"auto-response template", nothing,
     editEmail([](EmailSettings& e) { e.auto_response_message.custom.key = "t2"; }), true},

    // Data: values behind a switched-off option do not count.
    {"file name while saving to file is off", nothing,
     editData([](DataSettings& d) { d.save_file.filename = "x.csv"; }), false},
    {"file name while saving to file is on",
     editData([](DataSettings& d) { d.save_file.is_present = true; }),
     editData([](DataSettings& d) { d.save_file.filename = "x.csv"; }), true},
    {"saving to file switched on", nothing,
     editData([](DataSettings& d) { d.save_file.is_present = true; }), true},
    {"database values while saving to a database is off", nothing, editData([](DataSettings& d) {
         // All six values move away from their defaults, the port from 3306 to 1, while is_present
         // stays false. The rows further down repeat these edits one at a time with the option on
         // and expect a change for each.
         d.save_database.server = "db";
         d.save_database.password = "pw";
         d.save_database.port = 1;
         d.save_database.username = "u";
         d.save_database.database = "d";
         d.save_database.tablename = "t";
     }),
     false},
    {"saving to a database switched on", nothing,
     editData([](DataSettings& d) { d.save_database.is_present = true; }), true},
    {"database server while on",
     editData([](DataSettings& d) { d.save_database.is_present = true; }),
     editData([](DataSettings& d) { d.save_database.server = "db"; }), true},
    {"database password while on",
     editData([](DataSettings& d) { d.save_database.is_present = true; }),
     editData([](DataSettings& d) { d.save_database.password = "pw"; }), true},
    {"database port while on", editData([](DataSettings& d) { d.save_database.is_present = true; }),
     editData([](DataSettings& d) { d.save_database.port = 3307; }), true},
    {"database user while on", editData([](DataSettings& d) { d.save_database.is_present = true; }),
     editData([](DataSettings& d) { d.save_database.username = "u"; }), true},
    {"database name while on", editData([](DataSettings& d) { d.save_database.is_present = true; }),
     editData([](DataSettings& d) { d.save_database.database = "d"; }), true},
    {"database table while on",
     editData([](DataSettings& d) { d.save_database.is_present = true; }),
     editData([](DataSettings& d) { d.save_database.tablename = "t"; }), true},

    // Redirect: only the text of the chosen kind counts.
    {"type", nothing, editRedirect([](RedirectSettings& r) { r.type = 0; }), true},
    {"inline message while going to a page", editRedirect([](RedirectSettings& r) { r.type = 0; }),
     editRedirect([](RedirectSettings& r) { r.inline_message = "x"; }), false},
    {"confirmation page while going to a page",
     editRedirect([](RedirectSettings& r) { r.type = 0; }),
     editRedirect([](RedirectSettings& r) { r.confirmpage = "x"; }), false},
    {"page address while going to a page", editRedirect([](RedirectSettings& r) { r.type = 0; }),
     editRedirect([](RedirectSettings& r) { r.gotopage = "https://x"; }), true},
    {"confirmation page while showing it", editRedirect([](RedirectSettings& r) { r.type = 1; }),
     editRedirect([](RedirectSettings& r) { r.confirmpage = "x"; }), true},
    {"page address while showing the confirmation page",
     editRedirect([](RedirectSettings& r) { r.type = 1; }),
     editRedirect([](RedirectSettings& r) { r.gotopage = "https://x"; }), false},
    {"inline message while showing it", nothing,
     editRedirect([](RedirectSettings& r) { r.inline_message = "x"; }), true},
    {"page address while showing the inline message", nothing,
     editRedirect([](RedirectSettings& r) { r.gotopage = "https://x"; }), false},

    // Hosting service: the folder alone is no change.
    {"url slug", nothing, editZentra([](ZentraSettings& z) { z.urlSlug = "forms"; }), false},
    {"id slug", nothing, editZentra([](ZentraSettings& z) { z.idSlug = "12"; }), true},
    {"user name", nothing, editZentra([](ZentraSettings& z) { z.userName = "me"; }), true},

    // Mailing lists.
    {"api key", nothing, editMailChimp([](MailChimpSettings& m) { m.apiKey = "k-us1"; }), true},
    {"a list added", nothing, withLists, true},
    {"lists in another order", withLists,
     editMailChimp([](MailChimpSettings& m) { std::swap(m.lists[0], m.lists[1]); }), true},
    {"list name", withLists, editMailChimp([](MailChimpSettings& m) { m.lists[1].name = "N"; }),
     true},
    {"subscribe rule", withLists,
     editMailChimp([](MailChimpSettings& m) { m.lists[0].subscribe = "a=b"; }), true},
    {"unsubscribe rule", withLists,
     editMailChimp([](MailChimpSettings& m) { m.lists[0].unsubscribe = "a=b"; }), true},
    {"list switched on", withLists,
     editMailChimp([](MailChimpSettings& m) { m.lists[0].is_present = true; }), true},
    {"double opt-in", withLists,
     editMailChimp([](MailChimpSettings& m) { m.lists[0].double_optin = false; }), true},
    {"merge tag dropped", withLists,
     editMailChimp([](MailChimpSettings& m) { m.lists[0].merge_tags.pop_back(); }), true},
    {"merge tag match", withLists,
     editMailChimp([](MailChimpSettings& m) { m.lists[1].merge_tags[2].qv_name = "last"; }), true},
    {"merge tag type", withLists,
     editMailChimp([](MailChimpSettings& m) { m.lists[1].merge_tags[2].field_type = "date"; }),
     true},
    {"merge tag label, choices and candidates", withLists, editMailChimp([](MailChimpSettings& m) {
         // This is the LNAME tag of "list2", taken by reference so that the assignments land in
         // the copy given to the setter. The rows above show that qv_name and field_type of this
         // same tag do count.
         MailChimpFields& f = m.lists[1].merge_tags[2];
         f.name = "Last name";
         f.choices = {"a"};
         f.groupingIDs = {"1"};
         f.dateformat = "DD/MM";
         f.req = true;
         f.matchingElements = {"x"};
         // This member belongs to the list rather than to the tag, and it is left out of the
         // comparison as well.
         m.lists[1].subscribeElements = {"y"};
     }),
     false},

    // Payment and general: every field.
    {"payments on", nothing, editPayment([](PaymentSettings& p) { p.is_present = true; }), true},
    {"price", nothing, editPayment([](PaymentSettings& p) { p.fixedprice = "1.00"; }), true},
    {"invoice label", nothing, editPayment([](PaymentSettings& p) { p.invoicelabel = "I"; }), true},
    {"currency", nothing, editPayment([](PaymentSettings& p) { p.shopcurrency = "EUR"; }), true},
    {"custom symbol", nothing, editPayment([](PaymentSettings& p) { p.usecustomsymbol = true; }),
     true},
    {"symbol", nothing, editPayment([](PaymentSettings& p) { p.currencysymbol = "E"; }), true},
    {"confirmation", nothing, editPayment([](PaymentSettings& p) { p.confirmpayment = "x"; }),
     true},
    {"payment type", nothing, editPayment([](PaymentSettings& p) { p.paymenttype = "invoice"; }),
     true},
    {"paypal business", nothing,
     editPayment([](PaymentSettings& p) { p.paypalwps.business = "b"; }), true},
    {"paypal token", nothing, editPayment([](PaymentSettings& p) { p.paypalwps.pdt_token = "t"; }),
     true},
    {"paypal on", nothing, editPayment([](PaymentSettings& p) { p.paypalwps.enabled = true; }),
     true},
    {"authorize.net login", nothing,
     editPayment([](PaymentSettings& p) { p.authorizenetsim.api_login = "l"; }), true},
    {"authorize.net key", nothing,
     editPayment([](PaymentSettings& p) { p.authorizenetsim.api_key = "k"; }), true},
    {"authorize.net on", nothing,
     editPayment([](PaymentSettings& p) { p.authorizenetsim.enabled = true; }), true},
    {"authorize.net test mode", nothing,
     editPayment([](PaymentSettings& p) { p.authorizenetsim.test_mode = true; }), true},
    {"2checkout vendor", nothing,
     editPayment([](PaymentSettings& p) { p.twocheckout.vendor_number = "1"; }), true},
    {"2checkout secret", nothing,
     editPayment([](PaymentSettings& p) { p.twocheckout.secret = "s"; }), true},
    {"2checkout on", nothing, editPayment([](PaymentSettings& p) { p.twocheckout.enabled = true; }),
     true},
    {"2checkout test mode", nothing,
     editPayment([](PaymentSettings& p) { p.twocheckout.test_mode = true; }), true},
    {"form name", nothing, editGeneral([](GeneralSettings& g) { g.formname = "F"; }), true},
    {"time zone", nothing, editGeneral([](GeneralSettings& g) { g.timezone = "Europe/Paris"; }),
     true},
    {"lightbox on", nothing, editGeneral([](GeneralSettings& g) { g.colorboxenabled = true; }),
     true},
    {"lightbox theme", nothing, editGeneral([](GeneralSettings& g) { g.colorboxname = "Clean"; }),
     true},
    {"lightbox opens by itself", nothing,
     editGeneral([](GeneralSettings& g) { g.colorboxautoenabled = true; }), true},
    {"lightbox delay", nothing, editGeneral([](GeneralSettings& g) { g.colorboxautotime = 4; }),
     true},
};

TEST(FormSettingsGroups, ChangeDetectionFollowsEachGroupsRules)
{
    for (const ChangeCase& c : changeCases) {
        // Adds the row's name to failures inside the loop; without it they would all point at the
        // same source lines.
        SCOPED_TRACE(c.name);
        // A new adapter for each row keeps edits from one case out of the next.
        FormSettingsAdapter adapter;
        c.prepare(adapter);
        // Saving makes the prepared state the baseline, so only the edit that follows can be
        // reported as a change.
        adapter.saveProject();
        // A row whose baseline is not clean would give a meaningless answer, so the test stops
        // here. ASSERT leaves the whole function, which means later rows are not run either,
        // whereas the EXPECT checks below let the loop go on.
        ASSERT_FALSE(adapter.isThereChanges());
        c.change(adapter);
        EXPECT_EQ(adapter.isThereChanges(), c.changed);
        // Saving again must clear the report in every row, including those where the edit changed
        // data that does not count.
        adapter.saveProject();
        EXPECT_FALSE(adapter.isThereChanges());
    }
}

TEST(FormSettingsGroups, FieldTypeNumbers)
{
    // The listed names map to 0 through 12. Anything else gives 0, the same number as "text", so a
    // caller cannot tell an unknown type from a text field. The last entries show that matching is
    // exact: "TEL" in capitals and "tel " with a trailing space both give 0 instead of 12.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"text", 0},       {"textarea", 1}, {"password", 2},   {"number", 3}, {"dropdown", 4},
        {"radiogroup", 5}, {"checkbox", 6}, {"fileupload", 7}, {"email", 8},  {"url", 9},
        {"date", 10},      {"listbox", 11}, {"tel", 12},       {"TEL", 0},    {"Email", 0},
        {"", 0},           {"select", 0},   {"tel ", 0},
    };
    // The name is appended to the failure message because the loop reports each mismatch from the
    // same line.
    for (const auto& [name, number] : cases)
        EXPECT_EQ(getFieldType(name), number) << name;
}

} // namespace
