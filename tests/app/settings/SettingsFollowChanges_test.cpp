// The settings window with its real panels over the real core while the
// form's settings change elsewhere: a field renamed or removed on the form,
// or the settings given back whole. Whatever way the window's values go back
// afterwards, they carry the change, and what the person typed in the
// window and had not handed back yet stays theirs.

#include "EmailTestSupport.h"
#include "RedirectTestSupport.h"
#include "SettingsControllerFixture.h"

#include <functional>

namespace {

using emailtest::FakeEmailView;
using qvsettings::EmailField;
using settingstest::FakeRedirectView;
using settingstest::kHandBackWays;
using settingstest::RecordingApplication;

// Opens the settings controller over a real project with fake page and views, changes the stored
// settings behind it, then reads what the window writes back. open() stores known texts, builds a
// controller over them and registers it as the settings' follower, the way by which a change
// reaches the panels. Tests type by writing straight into the fake views, and hand values back by
// calls on the controller. The settings are given a plain pointer to the controller, so it is
// cleared before the controller is destroyed.
class SettingsFollowTest : public settingstest::SettingsPanelTest {
protected:
    // The base class has to come first, since open() already needs the project manager and its
    // settings.
    void SetUp() override
    {
        SettingsPanelTest::SetUp();
        open();
    }

    // The project's settings as the person left them, and the window open
    // over them anew.
    void open()
    {
        // A test may call open() again. The old controller is unregistered and destroyed before
        // the stores below are rewritten, so no change is reported to it and it holds no view
        // while the views are replaced.
        if (controller) {
            settings().setFollower(nullptr);
            controller.reset();
        }
        // Fresh values drop what an earlier round typed or showed. The objects keep their
        // addresses, which the new controller is given below.
        emailView = FakeEmailView();
        redirectView = FakeRedirectView();
        sheetView = emailtest::FakeCustomizeView();
        page.emails = "[email]";
        page.elements = "[fullname,email,topic]";
        // A copy of the stored struct is altered and stored again, so the fields not named here
        // keep their values. All three stores are filled before the controller exists, which
        // therefore starts from these texts.
        EmailSettings email = *settings().getEmailSettings();
        email.notification_message.to = "me@example.com";
        email.notification_message.custom.subject = "New entry from [fullname]";
        email.notification_message.custom.body = "<p>[fullname] wrote</p>";
        email.auto_response_message.to = "[email]";
        email.auto_response_message.from = "shop@example.com";
        email.auto_response_message.custom.subject = "Thanks, [fullname]";
        settings().setEmailSettings(&email);
        RedirectSettings redirect = *settings().getRedirectSettings();
        redirect.type = RedirectSettings::INLINE_MESSAGE;
        redirect.inline_message = "Thank you, [fullname]";
        settings().setRedirectSettings(&redirect);
        PaymentSettings payment = *settings().getPaymentSettings();
        // The token here is a field name with a suffix: renaming [ticket] to [pass] has to turn
        // [ticket_price] into [pass_price].
        payment.confirmpayment = "<p>[fullname] paid [ticket_price]</p>";
        settings().setPaymentSettings(&payment);

        // The view factory is empty, so the fakes are attached by hand, before the window is shown
        // and becomes key.
        controller = std::make_unique<qvsettings::SettingsController>(
            *pm, &page, app, qvsettings::SettingsController::ViewFactory());
        qvsettings::SettingsPanelSet& panels = *controller->panelSet();
        panels.email().setView(&emailView);
        panels.redirect().setView(&redirectView);
        panels.email().customizeControl().setView(&sheetView);
        // As the application wires it.
        settings().setFollower(controller.get());
        // Showing comes before becoming key; the test that brings a put-away window back repeats
        // this order.
        controller->showWindow();
        controller->windowDidBecomeKey();
    }

    // Goes backwards through the set-up: the follower is cleared while the settings still exist,
    // and the controller goes before the project it refers to.
    void TearDown() override
    {
        settings().setFollower(nullptr);
        controller.reset();
        SettingsPanelTest::TearDown();
    }

    // The fields renamed on the form: the page now answers the new names.
    void renameFields()
    {
        // The page changes before the settings do, so a panel that asks it during a rename already
        // gets the new names.
        page.emails = "[mail]";
        page.elements = "[person,mail,topic]";
        settings().updateNameInSettings("[fullname]", "[person]");
        settings().updateNameInSettings("[email]", "[mail]");
        settings().updateNameInSettings("[ticket]", "[pass]");
    }

    // Gives the live stored settings, so each call sees the latest state. A test that needs an
    // earlier state has to copy it.
    const EmailSettings& email() { return *settings().getEmailSettings(); }

    RecordingApplication app;
    FakeEmailView emailView;
    FakeRedirectView redirectView;
    emailtest::FakeCustomizeView sheetView;
    // Declared after the views it points to, so it would be destroyed before them even without the
    // reset in TearDown.
    std::unique_ptr<qvsettings::SettingsController> controller;
};

TEST_F(SettingsFollowTest, ARenameReachesEveryTextTheOpenWindowHandsBack)
{
    // Each way starts from a new open(), because the round before left [person] and [mail] in the
    // store.
    for (const settingstest::HandBack& way : kHandBackWays) {
        SCOPED_TRACE(way.name);
        open();
        renameFields();
        // The store already carries the rename at this point. A panel still holding [fullname]
        // would write it back over the new name here, and the checks below would find it.
        way.handBack(*controller);
        EXPECT_EQ("New entry from [person]", email().notification_message.custom.subject);
        EXPECT_EQ("<p>[person] wrote</p>", email().notification_message.custom.body);
        EXPECT_EQ("[mail]", email().auto_response_message.to);
        EXPECT_EQ("Thanks, [person]", email().auto_response_message.custom.subject);
        EXPECT_EQ("Thank you, [person]", settings().getRedirectSettings()->inline_message);
        EXPECT_EQ("<p>[person] paid [pass_price]</p>",
                  settings().getPaymentSettings()->confirmpayment);
        // The window shows what it hands back.
        EXPECT_EQ("Thank you, [person]",
                  redirectView.text(qvsettings::RedirectText::ConfirmMessage));
    }
}

TEST_F(SettingsFollowTest, WhatThePersonTypedAndDidNotHandBackStaysAndIsRenamedToo)
{
    // Written into the fakes without telling the controller, so the store still has "New entry
    // from [fullname]". Reloading the panel from the store on a rename would lose this text.
    emailView.texts[EmailField::NotifSubject] = "Hello from [fullname] and [topic]";
    redirectView.setText(qvsettings::RedirectText::ConfirmMessage, "Bye, [fullname]!");
    renameFields();
    // Checked before anything is handed back: the rename has to change the shown text itself.
    // [topic] was not renamed and stays.
    EXPECT_EQ("Hello from [person] and [topic]", emailView.text(EmailField::NotifSubject));
    controller->takeShownValues();
    EXPECT_EQ("Hello from [person] and [topic]", email().notification_message.custom.subject);
    EXPECT_EQ("Bye, [person]!", settings().getRedirectSettings()->inline_message);
}

TEST_F(SettingsFollowTest, TheRecipientPopUpFollowsARenamedOrRemovedField)
{
    // An empty newToken means the field is removed. items are the expected pop-up entries after
    // the first one, and storedTo is the recipient left in the store.
    struct Case {
        const char* name;
        wxString newToken;
        std::vector<wxString> items;
        wxString storedTo;
    };
    const Case cases[] = {
        {"renamed", "[mail]", {"[mail]"}, "[mail]"},
        {"removed", "", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        // The fake page still answers "[email]" here, so the new entries have to come from the
        // change itself and not from reading the page again.
        settings().updateNameInSettings("[email]", c.newToken);
        const std::vector<wxString>& items = emailView.confirm.recipients;
        // Stops the round on an empty list, where begin() + 1 below would be out of range. The
        // first entry is left out of the comparison.
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(c.items, std::vector<wxString>(items.begin() + 1, items.end()));
        // The recipient is read after the window has lost key status, so an outdated pop-up choice
        // written back at that moment would show as "[email]".
        controller->windowDidResignKey();
        EXPECT_EQ(c.storedTo, email().auto_response_message.to);
    }
}

TEST_F(SettingsFollowTest, SettingsGivenBackWholeAreWhatTheWindowShowsAndHandsBack)
{
    // A removal, then the settings before it given back (as an undo does),
    // the pop-up having been read from the page without the field between.
    const EmailSettings before = email();
    const RedirectSettings redirectBefore = *settings().getRedirectSettings();
    const PaymentSettings paymentBefore = *settings().getPaymentSettings();
    page.emails = "[]";
    settings().updateNameInSettings("[email]", "");
    settings().updateNameInSettings("[fullname]", "");
    controller->windowDidBecomeKey();
    // A removal takes out the token and keeps the text around it: "Thank you, [fullname]" becomes
    // "Thank you, " with its trailing space.
    EXPECT_EQ("Thank you, ", settings().getRedirectSettings()->inline_message);
    // All three stores are put back within one outside change. It names no renamed token, so the
    // panels cannot work the old texts out from what they show and have to take the stored ones.
    settings().changeFromOutside(FormSettingsChange{}, [&] {
        settings().setEmailSettings(&before);
        settings().setRedirectSettings(&redirectBefore);
        settings().setPaymentSettings(&paymentBefore);
    });
    // No open() here: one window goes through all the ways in turn, so the restored values also
    // have to survive repeated hand-backs.
    for (const settingstest::HandBack& way : kHandBackWays) {
        SCOPED_TRACE(way.name);
        way.handBack(*controller);
        EXPECT_EQ("New entry from [fullname]", email().notification_message.custom.subject);
        EXPECT_EQ("[email]", email().auto_response_message.to);
        EXPECT_EQ("Thank you, [fullname]", settings().getRedirectSettings()->inline_message);
        EXPECT_EQ("<p>[fullname] paid [ticket_price]</p>",
                  settings().getPaymentSettings()->confirmpayment);
        // Brings the window back for the next way, in case this one put it away.
        controller->showWindow();
    }
}

TEST_F(SettingsFollowTest, AWindowPutAwayHandsBackTheRenameWhenItComesBack)
{
    // The window is put away before the rename, so the change arrives while it is not up. Had it
    // kept its old texts, takeShownValues() below would write them over the renamed ones.
    controller->apply();
    renameFields();
    controller->showWindow();
    controller->windowDidBecomeKey();
    controller->takeShownValues();
    EXPECT_EQ("<p>[person] paid [pass_price]</p>", settings().getPaymentSettings()->confirmpayment);
    EXPECT_EQ("Thank you, [person]", settings().getRedirectSettings()->inline_message);
    EXPECT_EQ("[mail]", email().auto_response_message.to);
}

TEST_F(SettingsFollowTest, ThePageBeingEditedInTheSheetFollowsTooWhatWasTypedStaying)
{
    controller->panelSet()->email().showCustomNotificationWin();
    // Without the sheet up, the text added below would not belong to a page being edited.
    ASSERT_TRUE(sheetView.up);
    // Added to the body the sheet loaded, so both loaded and typed text have to follow the
    // renames.
    sheetView.code += "<p>[ticket_price] for [email]</p>";
    renameFields();
    EXPECT_EQ("<p>[person] wrote</p><p>[pass_price] for [mail]</p>", sheetView.code);
    // [topic] does not occur in the sheet's text. Its removal has to leave the unsaved page as it
    // is, without loading the stored body again.
    settings().updateNameInSettings("[topic]", "");
    EXPECT_EQ("<p>[person] wrote</p><p>[pass_price] for [mail]</p>", sheetView.code);
}

} // namespace
