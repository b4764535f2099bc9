// The e-mail panels' fields over the real core: what loading shows, what
// apply stores (and what a saved project carries), the address checks and
// the form's fields read from the editor page.

#include "EmailAddresses.h"
#include "EmailTestSupport.h"

#include <gtest/gtest.h>

using namespace emailtest;
using pmplatform::member;
using pmplatform::parseJson;
using qvsettings::EmailControl;
using qvsettings::isValidEmailText;
using qvsettings::matchesAddressPattern;

namespace {

using EmailFieldTest = EmailControlTest;

// Gives each address, subject and body a value of its own, so a mix-up between two fields shows in
// a test. The two recipients name different form fields, [email] and [work_email], which puts them
// at different menu positions.
EmailSettings everyEmailField()
{
    EmailSettings settings;
    EmailSettings::NotifMessage& n = settings.notification_message;
    n.to = "owner@example.com";
    n.cc = "copy@example.com; other@example.org";
    n.bcc = "hidden@example.net";
    n.from = "Shop <shop@example.com>";
    n.replyto = "[email]";
    n.custom.subject = "New order";
    n.custom.body = "<p>Order from [name]</p>";
    n.custom.key = "plain";
    n.custom.is_from_tlv = true;
    EmailSettings::AutoMessage& a = settings.auto_response_message;
    a.to = "[work_email]";
    a.from = "shop@example.com";
    a.custom.subject = "Thank you";
    a.custom.body = "<p>Thanks, [name]</p>";
    a.custom.key = "receipt";
    return settings;
}

TEST_F(EmailFieldTest, LoadingShowsEveryStoredField)
{
    // The recipient menus are built from the page's list, so it is read before the settings are
    // loaded. "[email,work_email]" becomes item 1 "[email]" and item 2 "[work_email]" after
    // "Please select" at 0. The stored reply-to [email] is therefore shown as 1 and the confirm
    // recipient [work_email] as 2.
    page.emails = "[email,work_email]";
    control.updateData();
    store(everyEmailField());
    control.loadSettings(pm.get(), &host);

    EXPECT_EQ(wxString("owner@example.com"), view.text(EmailField::NotifTo));
    EXPECT_EQ(wxString("copy@example.com; other@example.org"), view.text(EmailField::NotifCc));
    EXPECT_EQ(wxString("hidden@example.net"), view.text(EmailField::NotifBcc));
    EXPECT_EQ(wxString("Shop <shop@example.com>"), view.text(EmailField::NotifFrom));
    EXPECT_EQ(wxString("New order"), view.text(EmailField::NotifSubject));
    EXPECT_EQ(wxString("shop@example.com"), view.text(EmailField::AutoFrom));
    EXPECT_EQ(wxString("Thank you"), view.text(EmailField::AutoSubject));
    EXPECT_EQ((std::vector<wxString>{"Please select", "[email]", "[work_email]"}),
              view.notif.recipients);
    EXPECT_EQ(1, view.notif.recipient);
    EXPECT_EQ(2, view.confirm.recipient);
    EXPECT_EQ(wxString("<p>Order from [name]</p>"), view.notifPreview);
    EXPECT_EQ(wxString("<p>Thanks, [name]</p>"), view.autoPreview);
    EXPECT_TRUE(control.isFromTLV(true));
    EXPECT_FALSE(control.isFromTLV(false));
    EXPECT_EQ(wxString("plain"), control.getTLVKeySelected(true));
    EXPECT_EQ(wxString("receipt"), control.getTLVKeySelected(false));
    // Loading never reads the customized flags back.
    EXPECT_FALSE(control.isCustomized(true));
}

TEST_F(EmailFieldTest, ApplyStoresTrimmedFieldsThroughTheFormSettings)
{
    page.emails = "[email,work_email]";
    control.updateData();
    store(everyEmailField());
    control.loadSettings(pm.get(), &host);

    view.texts[EmailField::NotifTo] = "  boss@example.com\t";
    view.texts[EmailField::NotifCc] = " a@example.com ";
    view.texts[EmailField::NotifBcc] = "\tb@example.com";
    view.texts[EmailField::NotifFrom] = " Me <me@example.com> ";
    view.texts[EmailField::NotifSubject] = "  Hello there  ";
    view.texts[EmailField::AutoFrom] = " desk@example.com  ";
    view.texts[EmailField::AutoSubject] = "\tWelcome ";
    // The choices are the reverse of what is stored: the reply-to goes from [email] to item 2,
    // [work_email], and the confirm recipient from [work_email] to item 1, [email]. Old values
    // left in place would fail the checks below.
    control.notifReplyToSelect(2);
    control.autoToSelect(1);
    control.apply();

    const EmailSettings s = stored();
    const EmailSettings::NotifMessage& n = s.notification_message;
    EXPECT_EQ(wxString("boss@example.com"), n.to);
    EXPECT_EQ(wxString("a@example.com"), n.cc);
    EXPECT_EQ(wxString("b@example.com"), n.bcc);
    EXPECT_EQ(wxString("Me <me@example.com>"), n.from);
    EXPECT_EQ(wxString("[work_email]"), n.replyto);
    EXPECT_EQ(wxString("Hello there"), n.custom.subject);
    // The key, the body and the Talvio flag have no text field in the panel. The control holds
    // them since loading, and apply must write them back rather than blank them.
    EXPECT_EQ(wxString("plain"), n.custom.key);
    EXPECT_EQ(wxString("<p>Order from [name]</p>"), n.custom.body);
    EXPECT_TRUE(n.custom.is_from_tlv);
    // The two is_present flags mean different things. The one in `custom` stays false until the
    // code sheet is confirmed with OK, while the one on the message says whether the e-mail goes
    // out.
    EXPECT_FALSE(n.custom.is_present);
    EXPECT_TRUE(n.is_present);
    const EmailSettings::AutoMessage& a = s.auto_response_message;
    EXPECT_EQ(wxString("[email]"), a.to);
    EXPECT_EQ(wxString("desk@example.com"), a.from);
    EXPECT_EQ(wxString("Welcome"), a.custom.subject);
    EXPECT_EQ(wxString("receipt"), a.custom.key);
    EXPECT_TRUE(a.is_present);

    // "Please select" stores no recipient, and without one the message is
    // not sent.
    control.notifReplyToSelect(0);
    control.autoToSelect(0);
    control.apply();
    EXPECT_EQ(wxString(), stored().notification_message.replyto);
    EXPECT_EQ(wxString(), stored().auto_response_message.to);
    EXPECT_FALSE(stored().auto_response_message.is_present);
}

TEST_F(EmailFieldTest, TheSavedProjectCarriesWhatApplyStored)
{
    page.emails = "[email]";
    control.updateData();
    // Nothing is stored beforehand, so what the project file holds at the end came from the view
    // and the menu choices by way of apply.
    view.texts[EmailField::NotifTo] = " orders@example.com ";
    view.texts[EmailField::NotifSubject] = " Order received ";
    // tagOf turns a template key into its menu position, where 0 is "No email template selected".
    // Its second argument is false for the confirm menu; the two menus list different templates,
    // so the same number means something else in each.
    control.notifTemplateSelect(tagOf("classic"));
    control.autoToSelect(1);
    control.autoTemplateSelect(tagOf("thank-you", false));
    control.apply();
    saved("mail.qv");

    const Json::Value root = parseJson(member(form("mail.qv"), "settings.json"));
    const Json::Value& n = root["email_settings"]["notification_message"];
    EXPECT_EQ("orders@example.com", n["to"].asString());
    EXPECT_TRUE(n["is_present"].asBool());
    EXPECT_EQ("classic", n["custom"]["key"].asString());
    EXPECT_EQ("Order received", n["custom"]["subject"].asString());
    // The body comes from the installed template file, so the test only looks for some markup and
    // does not depend on the template's wording.
    EXPECT_NE(std::string::npos, n["custom"]["body"].asString().find("<"));
    const Json::Value& a = root["email_settings"]["auto_response_message"];
    EXPECT_EQ("[email]", a["to"].asString());
    EXPECT_EQ("thank-you", a["custom"]["key"].asString());
    EXPECT_TRUE(a["is_present"].asBool());
}

TEST_F(EmailFieldTest, ThePageIsToldWhenNoNotificationGoesOut)
{
    // A notification goes out only with both a recipient and a template key. The recipient counts
    // after trimming, so three blanks are the same as an empty field.
    struct Case {
        const char* to;
        const char* key;
        bool sent;
    };
    const Case cases[] = {
        {"", "plain", false},
        {"owner@example.com", "", false},
        {"   ", "plain", false},
        {"owner@example.com", "plain", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to) + " / " + c.key);
        // Forgetting earlier calls makes the count below belong to this round alone.
        gui.clear();
        view.texts[EmailField::NotifTo] = c.to;
        control.setTLVKeySelected(c.key, true);
        control.apply();
        EXPECT_EQ(c.sent, stored().notification_message.is_present);
        // The first three rounds all end without a notification, and the page is told in each of
        // them. So apply tells it every time it finds none, not just when a notification that was
        // on goes off.
        EXPECT_EQ(c.sent ? 0u : 1u, gui.count("disabledMailNotif"));
    }
}

// The page drops its attach-to-mail ticks for good: a recipient emptied on
// the way to another address, handed back a moment after the edit or as
// the keyboard leaves the window, does not make it drop them.
TEST_F(EmailFieldTest, ThePageIsToldOnlyWhenTheEditEndsWithoutANotification)
{
    for (const bool leftEmpty : {false, true}) {
        SCOPED_TRACE(leftEmpty ? "left empty" : "another address typed");
        view.texts[EmailField::NotifTo] = "owner@example.com";
        control.setTLVKeySelected("plain", true);
        // Each round begins with a notification that goes out, and the calls made so far are then
        // forgotten, so what follows starts from the same state both times.
        control.apply();
        gui.clear();

        view.texts[EmailField::NotifTo] = "";
        // Applying during an edit stores the empty recipient at once, so the settings follow the
        // field, but it keeps quiet towards the page.
        control.applyWhileEditing();
        EXPECT_FALSE(stored().notification_message.is_present);
        EXPECT_EQ(0u, gui.count("disabledMailNotif"));

        if (!leftEmpty)
            view.texts[EmailField::NotifTo] = "new@example.com";
        control.applyWhileEditing();
        control.apply();
        EXPECT_EQ(!leftEmpty, stored().notification_message.is_present);
        EXPECT_EQ(leftEmpty ? 1u : 0u, gui.count("disabledMailNotif"));
    }
}

TEST_F(EmailFieldTest, AChosenTemplateStaysChosenWhenTellingThePageBringsThePanelUpToDate)
{
    // The web view answers inside a loop of its own, where the panel may be
    // brought up to date from the stored settings while the page is told
    // that no notification goes out: by then they hold what was chosen.
    page.emails = "[email]";
    control.updateData();
    int updates = 0;
    // The hook runs in the middle of the call to the page, which puts updateData inside the
    // unfinished template choice. As updateData shows the stored settings, the choice has to be
    // stored before the page is told, or the menu would jump back to the old template.
    gui.setOnCall([&](const RecordedCall& call) {
        if (call.name == "disabledMailNotif") {
            ++updates;
            control.updateData();
        }
    });
    control.autoTemplateSelect(tagOf("thank-you", false));
    // The hook holds references to this test's local variables, so it is taken off before they go
    // out of scope.
    gui.setOnCall(nullptr);
    // Without at least one update during the call, the checks below would pass without having
    // tried the case at all.
    ASSERT_GE(updates, 1);
    EXPECT_EQ(wxString("thank-you"), control.getTLVKeySelected(false));
    // The control's key, the menu's choice and the stored settings must agree. If the nested
    // update had brought back old settings, at least one of them would differ.
    EXPECT_EQ(tagOf("thank-you", false), view.confirm.chosenTemplate);
    EXPECT_TRUE(view.confirm.editEnabled);
    EXPECT_EQ(wxString("thank-you"), stored().auto_response_message.custom.key);
}

TEST_F(EmailFieldTest, WithoutItsControlsApplyStoresNothing)
{
    store(everyEmailField());
    // With no view there are no fields to read. Apply must then leave the settings alone, because
    // storing empty texts would wipe every address, and it must not tell the page that the
    // notification is gone either.
    control.setView(nullptr);
    control.apply();
    const EmailSettings s = stored();
    EXPECT_EQ(wxString("owner@example.com"), s.notification_message.to);
    EXPECT_EQ(wxString("copy@example.com; other@example.org"), s.notification_message.cc);
    EXPECT_EQ(wxString("New order"), s.notification_message.custom.subject);
    EXPECT_EQ(wxString("shop@example.com"), s.auto_response_message.from);
    EXPECT_EQ(wxString("[work_email]"), s.auto_response_message.to);
    EXPECT_EQ(0u, gui.count("disabledMailNotif"));
}

TEST_F(EmailFieldTest, ARecipientChosenButNotAppliedOutlivesReadingTheFormAgain)
{
    page.emails = "[email,work_email]";
    control.updateData();
    // As the pointer's pop-up does it: the window was applied when the
    // pop-up took key status, the choice comes after, and the window reads
    // the form again when it is key once more.
    control.notifReplyToSelect(2);
    control.autoToSelect(1);
    // Reading the form again normally shows the stored recipients, and none is stored yet. The
    // choices 2 and 1 are still waiting for apply, so they must survive the rebuilt menus.
    control.updateData();
    EXPECT_EQ(2, view.notif.recipient);
    EXPECT_EQ(1, view.confirm.recipient);
    control.apply();
    EXPECT_EQ(wxString("[work_email]"), stored().notification_message.replyto);
    EXPECT_EQ(wxString("[email]"), stored().auto_response_message.to);

    // Once applied, or when the panel is loaded again, the stored settings
    // are what it shows.
    store(everyEmailField());
    control.updateData();
    EXPECT_EQ(1, view.notif.recipient);
    // Leaves a choice waiting that differs from the stored [email]. Loading must drop it, so that
    // the next updateData shows item 1 again and not "Please select".
    control.notifReplyToSelect(0);
    control.loadSettings(pm.get(), &host);
    control.updateData();
    EXPECT_EQ(1, view.notif.recipient);
}

TEST_F(EmailFieldTest, EmailIsActiveWithATypedToOrAChosenRecipient)
{
    page.emails = "[email]";
    control.updateData();
    view.texts[EmailField::NotifTo] = "";
    // With no To text and the confirm recipient on "Please select", neither message has anywhere
    // to go. Either one alone is enough to make e-mail active, as the two checks below show.
    control.autoToSelect(0);
    EXPECT_FALSE(control.isEmailActive());
    // As typed: blanks count.
    view.texts[EmailField::NotifTo] = " ";
    EXPECT_TRUE(control.isEmailActive());
    view.texts[EmailField::NotifTo] = "";
    control.autoToSelect(1);
    EXPECT_TRUE(control.isEmailActive());
}

TEST_F(EmailFieldTest, UpdateDataReadsTheFormsFields)
{
    // The page answers with one bracketed, comma-separated list for each kind of field. The name
    // "it's me" is there to show the cleaning: it loses its apostrophe and its blank and becomes
    // "itsme".
    page.elements = "[first_name,e-mail,it's me,qty]";
    // Used in place of the plain list while the host reports payment as active. It leaves out
    // "it's me" and adds two price fields, so the result tells which list was read.
    page.elementsWithPayments = "[first_name,e-mail,qty,qty_price,qty_invoicetext]";
    page.emails = "[e-mail]";
    control.updateData();
    // A blank or an apostrophe is dropped from a name.
    EXPECT_EQ(wxString("[\"[first_name]\",\"[e-mail]\",\"[itsme]\",\"[qty]\"]"),
              control.tlvElements());
    // The code sheet gets the bare names, while tlvElements gives the same names in brackets as a
    // JSON array of strings.
    EXPECT_EQ((std::vector<wxString>{"first_name", "e-mail", "itsme", "qty"}), sheet.fields);
    EXPECT_EQ((std::vector<wxString>{"Please select", "[e-mail]"}), view.confirm.recipients);
    EXPECT_EQ(view.confirm.recipients, view.notif.recipients);

    // The flag is looked up on each updateData, so switching payment on or off takes effect at the
    // next reading without loading the settings again.
    host.paymentActive = true;
    control.updateData();
    EXPECT_EQ(wxString("[\"[first_name]\",\"[e-mail]\",\"[qty]\",\"[qty_price]\","
                       "\"[qty_invoicetext]\"]"),
              control.tlvElements());

    // No e-mail field: only "Please select", and the confirm email is off.
    page.emails = "[]";
    page.elements = "[]";
    host.paymentActive = false;
    control.updateData();
    EXPECT_EQ((std::vector<wxString>{"Please select"}), view.confirm.recipients);
    EXPECT_EQ(wxString("[]"), control.tlvElements());
    // "[]" must give no field at all. Splitting it carelessly would yield one field with an empty
    // name.
    EXPECT_TRUE(sheet.fields.empty());
    EXPECT_FALSE(control.isEmailActive());
}

TEST_F(EmailFieldTest, UpdateDataShowsTheStoredValuesAgain)
{
    page.emails = "[email]";
    control.updateData();
    EmailSettings settings = everyEmailField();
    // Both recipients now refer to [email], the one field the form has, so both menus should show
    // item 1.
    settings.auto_response_message.to = "[email]";
    store(settings);
    // Typed text is treated differently from a chosen recipient: until it is applied, updateData
    // overwrites it with the stored value.
    view.texts[EmailField::NotifTo] = "typed-but-not-applied@example.com";
    control.updateData();
    EXPECT_EQ(wxString("owner@example.com"), view.text(EmailField::NotifTo));
    EXPECT_EQ(1, view.confirm.recipient);
    // The reply-to field the form no longer has is not chosen.
    EXPECT_EQ(1, view.notif.recipient);
    // The stored [email] no longer matches an item in the menus, which now hold "Please select"
    // and "[other]". Both fall back to position 0.
    page.emails = "[other]";
    control.updateData();
    EXPECT_EQ(0, view.notif.recipient);
    EXPECT_EQ(0, view.confirm.recipient);
}

TEST_F(EmailFieldTest, HelpButtonsShowTheirTextsWithAHelpAddress)
{
    control.launchNotificationHelp();
    control.launchAutoresponseHelp();
    // Stops the test here when an alert is missing, because the next lines index into the list.
    ASSERT_EQ(2u, host.alerts.size());
    EXPECT_TRUE(host.alerts[0].StartsWith("Enabling the notification message means an email"));
    EXPECT_TRUE(host.alerts[1].StartsWith("Enabling the confirm message means an email"));
    // The help address is handed over inside the alert text, after the mark "|#|", so each text
    // must contain that mark directly followed by a web address.
    for (const wxString& alert : host.alerts)
        EXPECT_NE(wxNOT_FOUND, alert.Find("|#|https://"));
}

// ---------------------------------------------------------------------------
// The address rules

TEST(EmailAddressPattern, MatchesLikeTheAddressExpression)
{
    const std::pair<const char*, bool> cases[] = {
        {"a@b.cd", true},          {"first.last@mail.example.co.uk", true},
        {"x@y.z", false},                               // one letter after the last dot
        {"x@y.", false},                                // nothing after it
        {"@example.com", false},                        // nothing before "@"
        {"a@.com", false},                              // nothing between "@" and the dot
        {"a@b.c1", false},                              // a digit in the last part
        {"a@b.com.", false},                            // ends in a dot
        {"a b@c.de", true},                             // the pattern allows blanks
        {"a@b@c.de", true},                             // and a second "@"
        {"name.with.dots", false}, {"a@b.cd\n", false}, // a line break is no character of it
        {"a@b\n.cd", false},       {"", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(valid, matchesAddressPattern(wxString::FromUTF8(text))) << text;
    // A long pasted text is answered, not crashed on.
    EXPECT_FALSE(matchesAddressPattern(wxString('a', 200000)));
    // A matcher that calls itself once per character could use up the stack on 200000 characters.
    // This text must also be matched to its end, since only the last five characters make it an
    // address.
    EXPECT_TRUE(matchesAddressPattern(wxString('a', 200000) + "@b.cd"));
}

// One row of the address rules. checkEmail lets the text refer to one of the form's e-mail fields,
// checkFormat allows the "Name <address>" form, and checkComma allows several addresses in one
// field.
struct AddressCase {
    const char* text;
    bool checkEmail, checkFormat, checkComma;
    bool valid;
};

class EmailAddressRules : public ::testing::TestWithParam<AddressCase> {};

TEST_P(EmailAddressRules, AcceptOnlyWhatTheFieldTakes)
{
    const AddressCase& c = GetParam();
    // The lists hold bare names, while the text refers to them in brackets. A contact list name
    // such as [subscriber] is accepted even with checkEmail off; [email] needs checkEmail, and
    // [unknown] is in neither list and is refused with all flags on.
    const std::vector<wxString> contactList{"subscriber"};
    const std::vector<wxString> emailFields{"email"};
    EXPECT_EQ(c.valid, isValidEmailText(wxString::FromUTF8(c.text), contactList, emailFields,
                                        c.checkEmail, c.checkFormat, c.checkComma))
        << c.text;
}

// The flags of the fields: To and CC (false, false, true), BCC (false,
// false, false), notification From (true, true, true), confirm From (false,
// true, true).
INSTANTIATE_TEST_SUITE_P(
    Fields, EmailAddressRules,
    ::testing::Values(AddressCase{"", false, false, false, true},
                      AddressCase{"a@example.com", false, false, true, true},
                      AddressCase{"a@example.com;b@example.org", false, false, true, true},
                      AddressCase{"a@example.com, b@example.org", false, false, true, true},
                      AddressCase{"a@example.com;b@example.org", false, false, false, false},
                      AddressCase{"a@example.com,", false, false, true, false},
                      AddressCase{"   ", false, false, true, false},
                      AddressCase{"[subscriber]", false, false, true, true},
                      AddressCase{"[email]", false, false, true, false},
                      AddressCase{"[email]", true, true, true, true},
                      AddressCase{"[]", false, false, false, true},
                      AddressCase{"[unknown]", true, true, true, false},
                      AddressCase{"Shop <shop@example.com>", false, false, true, false},
                      AddressCase{"Shop <shop@example.com>", true, true, true, true},
                      AddressCase{"Shop <shop@example.com>", false, true, true, true},
                      AddressCase{"Shop < shop@example.com >, [subscriber]", false, true, true,
                                  true},
                      AddressCase{"Shop <not-an-address>", false, true, true, false},
                      AddressCase{"Shop >shop@example.com<", false, true, true, false},
                      AddressCase{"> <", true, true, true, false},
                      AddressCase{"a@b.cd>x<", false, true, true, false},
                      AddressCase{"Shop shop@example.com>", false, true, true, false},
                      AddressCase{"\n a@example.com \t", false, false, true, true}));

// ---------------------------------------------------------------------------
// The check before the window closes

TEST_F(EmailFieldTest, VerifyEmailsNamesTheFirstBadFieldAndSelectsIt)
{
    // One e-mail field and one contact list give the cases a valid reference of each kind, and
    // make item 1 of the confirm menu "[email]".
    page.emails = "[email]";
    page.contactList = "[subscriber]";
    control.updateData();
    struct Case {
        const char* to;
        const char* cc;
        const char* bcc;
        const char* from;
        int confirmTo;
        const char* confirmFrom;
        // What verifyEmails returns: 0 when nothing is wrong, otherwise the number of the first
        // bad field in the order To, CC, BCC, notification From, confirm From.
        int result;
    };
    // The fields are checked in order and the first failure ends the check. Two addresses in CC
    // are fine but two in BCC give 3, because that field takes a single one. [email] is accepted
    // as the notification sender and refused in CC, where it gives 2.
    const Case cases[] = {
        {"a@example.com", "", "", "", 0, "", 0},
        {"bad", "", "", "", 0, "", 1},
        {"a@example.com", "bad", "", "", 0, "", 2},
        {"a@example.com", "   ", "", "", 0, "", 2},
        {"a@example.com", "b@example.com;c@example.com", "x@example.com;y@example.com", "", 0, "",
         3},
        {"a@example.com", "", "", "Me <bad>", 0, "", 4},
        {"a@example.com", "", "", "[email]", 0, "", 0},
        {"a@example.com", "[email]", "", "", 0, "", 2},
        {"[subscriber]", "", "", "", 1, "Desk <bad@x>", 5},
        // An empty To skips every notification field.
        {"", "bad", "bad", "bad", 0, "bad", 0},
        {"", "bad", "", "", 1, "Desk <desk@example.com>", 0},
        // The confirm sender is checked only while the confirm email goes out.
        {"", "", "", "", 0, "bad", 0},
        {"", "", "", "", 1, "bad", 5},
    };
    // Indexed by the result. Entry 0 just fills the place, as a result of 0 takes the other branch
    // below and selects nothing.
    const EmailField failingField[] = {EmailField::NotifTo,   EmailField::NotifTo,
                                       EmailField::NotifCc,   EmailField::NotifBcc,
                                       EmailField::NotifFrom, EmailField::AutoFrom};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to) + " | " + c.cc + " | " + c.bcc + " | " + c.from + " | " +
                     c.confirmFrom);
        view.texts[EmailField::NotifTo] = c.to;
        view.texts[EmailField::NotifCc] = c.cc;
        view.texts[EmailField::NotifBcc] = c.bcc;
        view.texts[EmailField::NotifFrom] = c.from;
        view.texts[EmailField::AutoFrom] = c.confirmFrom;
        // 0 is "Please select", which turns the confirm e-mail off and with it the check of its
        // sender; 1 is [email].
        control.autoToSelect(c.confirmTo);
        // The view collects the fields it was told to select, so the list is emptied for each
        // case. Exactly one selection is expected after a failure.
        view.selected.clear();
        EXPECT_EQ(c.result, control.verifyEmails());
        if (c.result == 0) {
            EXPECT_TRUE(view.selected.empty());
        } else {
            ASSERT_EQ(1u, view.selected.size());
            EXPECT_EQ(failingField[c.result], view.selected[0]);
        }
        // The text stays as typed.
        EXPECT_EQ(wxString(c.to), view.text(EmailField::NotifTo));
    }
}

TEST_F(EmailFieldTest, FieldReferencesFollowThePagesLists)
{
    page.contactList = "[subscriber]";
    page.emails = "[email]";
    // No updateData comes between changing the page's lists and this call, so the control has to
    // ask the page for them while it checks the text.
    EXPECT_TRUE(control.NSStringIsValidEmail("[subscriber]", false, false, true));
    EXPECT_FALSE(control.NSStringIsValidEmail("[email]", false, false, true));
    EXPECT_TRUE(control.NSStringIsValidEmail("[email]", true, true, true));
    // The page reports no field of a kind as "[]".
    page.contactList = "[]";
    page.emails = "[]";
    // An empty list must not be read as a name, so with both lists empty even a reference that was
    // valid a moment ago is refused. The text "[]" itself still passes.
    EXPECT_FALSE(control.NSStringIsValidEmail("[subscriber]", true, true, true));
    EXPECT_TRUE(control.NSStringIsValidEmail("[]", true, true, true));
}

// The views live longer than the controller here, as declared. When the controller is destroyed it
// must detach from both the panels and the code sheet, once each, so that neither keeps a pointer
// to an object that is gone.
TEST(EmailControlLifetime, AControllerGoingAwayDetachesItsPanelsAndSheet)
{
    emailtest::FakeEmailView panels;
    emailtest::FakeCustomizeView sheet;
    {
        EmailControl control;
        control.setView(&panels);
        control.customizeControl().setView(&sheet);
    }
    EXPECT_EQ(1, panels.detached);
    EXPECT_EQ(1, sheet.detached);
}

} // namespace
