// The settings window's checks before it closes and its sheets: the close
// alert for each e-mail and payment problem, the hosting sign-in sheets and
// the mailing-list error sheet (texts from the real project core's table).

#include "SettingsControllerFixture.h"

using namespace settingstest;
using qvsettings::SheetParent;

namespace {

// The whole journal is compared, not a filtered part, so the test fixes the full order: the four
// checks, then every apply, then the order-out. Applying before checking would change the project
// even when the close is refused.
TEST_F(SettingsControllerTest, ClosingWithoutProblemsAppliesEveryPanelAndOrdersTheWindowOut)
{
    loaded();
    EXPECT_TRUE(controller->windowShouldClose());
    Journal expected = {"panels.verifyCsvName", "panels.verifyApplyAfterValue",
                        "panels.verifyEmails", "panels.verifyPayments"};
    // kApplyAll holds the apply entries in panel order and is shared with the key status tests, so
    // the expected order of the panels is kept in one place.
    expected.insert(expected.end(), kApplyAll.begin(), kApplyAll.end());
    expected.push_back("window.orderOut");
    EXPECT_EQ(expected, journal);
    EXPECT_TRUE(window->alerts.empty());
    EXPECT_FALSE(window->visible);
}

// Each row gives the fake e-mail and payment checks a result and reads back which alert wins. A
// single alert goes up however many problems there are, and a refused close applies nothing.
TEST_F(SettingsControllerTest, ClosingWithAProblemShowsItOnItsPanelAndStaysOpen)
{
    // The heading ends in one newline and each bullet starts with another, which leaves a blank
    // line between heading and list. The closing request brings two newlines of its own for the
    // same gap below the last bullet.
    const std::string missing = "Information for the following payment option(s) is missing:\n";
    const std::string enter = "\n\nPlease enter the required information before proceeding.";
    struct Case {
        int e;
        int p;
        const char* message;
        std::string informative;
        PanelId panel;
    };
    // An e-mail result goes before the payment bits: 2 with 0x1 still shows the "CC" text. Without
    // one, 0x8 goes before 0x10, and 0x10 before the low bits. Those add one bullet each in bit
    // order, so 0x1 | 0x4 lists two names and 0x7 lists three, with the one for 0x2 in the middle.
    const Case cases[] = {
        {1, 0, "Please Check Email Settings.",
         "The notification \"To\" field does not contain a properly formatted email address.",
         PanelId::NotificationEmail},
        {2, 0x1, "Please Check Email Settings.",
         "The notification \"CC\" field does not contain a properly formatted email address.",
         PanelId::NotificationEmail},
        {3, 0x10, "Please Check Email Settings.",
         "The notification \"BCC\" field does not contain a properly formatted email address.",
         PanelId::NotificationEmail},
        {4, 0, "Please Check Email Settings.",
         "The notification \"From\" field does not contain a properly formatted email address.",
         PanelId::NotificationEmail},
        {5, 0x8, "Please Check Email Settings.",
         "The confirm email \"From\" field does not contain a properly formatted email address.",
         PanelId::ConfirmEmail},
        {0, 0x8 | 0x10, "Please Check Email Settings.",
         "Please enter an email address that will receive the Email Invoice.",
         PanelId::ConfirmEmail},
        {0, 0x10 | 0x1, "Please Check Payment Settings",
         "Please enable and configure a payment option to use the \"Third Party Gateway\" "
         "payment type.",
         PanelId::Payment},
        {0, 0x1 | 0x4, "Please Check Payment Settings",
         missing + "\n\xE2\x80\xA2 PayPal Website Payments Standard\n\xE2\x80\xA2 2Checkout" +
             enter,
         PanelId::Payment},
        {0, 0x2, "Please Check Payment Settings", missing + "\n\xE2\x80\xA2 Authorize.Net" + enter,
         PanelId::Payment},
        {0, 0x7, "Please Check Payment Settings",
         missing +
             "\n\xE2\x80\xA2 PayPal Website Payments Standard\n\xE2\x80\xA2 Authorize.Net"
             "\n\xE2\x80\xA2 2Checkout" +
             enter,
         PanelId::Payment},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.e) + "/" + std::to_string(c.p));
        // Each row starts from a new controller, so the single alert and the panel shown below
        // come from this close alone.
        make(true);
        panels->emailResult = c.e;
        panels->paymentResult = c.p;
        loaded();
        EXPECT_FALSE(controller->windowShouldClose());

        // Both checks are asked; nothing is applied, the window stays.
        EXPECT_EQ((Journal{"panels.verifyCsvName", "panels.verifyApplyAfterValue",
                           "panels.verifyEmails", "panels.verifyPayments"}),
                  entries("panels."));
        EXPECT_TRUE(window->visible);
        // The attached view and the selected toolbar item are separate state of the window; both
        // have to move to the panel with the problem, or the toolbar would highlight another one.
        EXPECT_EQ(c.panel, window->attached);
        EXPECT_EQ(c.panel, window->selected);

        ASSERT_EQ(1u, window->alerts.size());
        const FakeSettingsWindow::Alert& alert = window->alerts.back();
        EXPECT_EQ(SheetParent::Window, alert.parent);
        EXPECT_EQ(wxString::FromUTF8(c.message), alert.texts.message);
        EXPECT_EQ(wxString::FromUTF8(c.informative), alert.texts.informative);
        EXPECT_EQ(wxString("OK"), alert.texts.defaultButton);
        EXPECT_TRUE(alert.texts.alternateButton.empty());
        EXPECT_TRUE(alert.texts.otherButton.empty());
        EXPECT_EQ(wxString("alert_64.png"), alert.texts.icon);
        // The panel is switched before the alert goes up.
        EXPECT_EQ("window.alert(" + std::string(c.message) + ")", journal.back());

        // Closing the alert does nothing more.
        journal.clear();
        // The empty journal afterwards shows that the answer neither tries the close again nor
        // applies a panel.
        window->answerAlert(1);
        EXPECT_TRUE(journal.empty());
    }
}

TEST_F(SettingsControllerTest, TheSignInSheetsShowTheirTextsAndOpenTheirAddress)
{
    // The method under test is a member pointer, so one loop can drive all four sheets. An empty
    // alternateButton means the sheet has a single button, and opens tells whether the default
    // button leads to the address passed in.
    struct Case {
        const char* name;
        void (qvsettings::SettingsController::*show)(const wxString&);
        const char* message;
        const char* informativeStart;
        const char* defaultButton;
        const char* alternateButton;
        bool opens;
    };
    using C = qvsettings::SettingsController;
    // Every row passes the same address as the argument, and the methods use it differently: the
    // first two open it, the time-out sheet ignores it, and the service error sheet shows it as
    // its informative text. That is why the last row expects an address as text yet opens nothing.
    const Case cases[] = {
        {"no forms", &C::showZentraNoFormsAvailableMessage,
         "Hey, you haven't picked a web address yet!", "Before you can publish your forms",
         "I want to claim my web address!", "Cancel", true},
        {"wrong account", &C::showZentraWrongAccountInfoMessage,
         "Oops! We don't have a record for that user name and password.",
         "Please check that you've entered the correct information",
         "Take me to the Tarnwick website", "OK", true},
        {"time-out", &C::showZentraConnectionTimeOutMessage, "Could not connect to Zentra.",
         "Please check your Internet connection.", "OK", "", false},
        // The service's own words, as the publish window shows them.
        {"service error", &C::showZentraServiceErrorMessage, "Zentra answered with an error.",
         "https://www.quorvel.com/zentra/claim", "OK", "", false},
    };
    const std::string address = "https://www.quorvel.com/zentra/claim";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(true);
        // The window loads and comes to the front first, also when it was
        // never shown.
        ((*controller).*c.show)(wxString::FromUTF8(address));
        // The window is created on the first show and loaded() was not called here, so the pointer
        // itself proves that the sheet brought the window up.
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->visible);
        const Journal shown = entries("window.");
        // Guards the index below, as size() - 2 would wrap round on a shorter list. The last
        // window entry is the alert, so the one before it has to be the show.
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ("window.show", shown[shown.size() - 2]);

        ASSERT_EQ(1u, window->alerts.size());
        // This refers to an element of the window's alert list. Answering takes the alert off that
        // list, so everything is read from it before answerAlert is called.
        const qvsettings::SettingsAlert& alert = window->alerts.back().texts;
        EXPECT_EQ(SheetParent::Window, window->alerts.back().parent);
        EXPECT_EQ(wxString::FromUTF8(c.message), alert.message);
        // Compared by its start only, so the rest of a long text may change; the full text is
        // printed when the check fails.
        EXPECT_TRUE(alert.informative.StartsWith(wxString::FromUTF8(c.informativeStart)))
            << alert.informative.utf8_string();
        EXPECT_EQ(wxString::FromUTF8(c.defaultButton), alert.defaultButton);
        EXPECT_EQ(wxString::FromUTF8(c.alternateButton), alert.alternateButton);
        EXPECT_TRUE(alert.otherButton.empty());
        EXPECT_EQ(wxString("alert_64.png"), alert.icon);

        // The second button only closes the sheet.
        opened.clear();
        // Answering uses the sheet up, so rows with two buttons show it a second time before the
        // default button is tried.
        if (!alert.alternateButton.empty()) {
            window->answerAlert(0);
            EXPECT_TRUE(opened.empty());
            ((*controller).*c.show)(wxString::FromUTF8(address));
        }
        window->answerAlert(1);
        EXPECT_EQ(c.opens ? std::vector<std::string>{address} : std::vector<std::string>{}, opened);
    }

    // An address that is no web address is never opened; nor is none.
    for (const char* bad : {"file:///etc/passwd", "", "ssh://host/", "javascript:alert(1)"}) {
        // Only the two sheets that can open an address are tried. Both get the answer that opened
        // the good address above, so an empty list is due to the address being refused.
        opened.clear();
        controller->showZentraWrongAccountInfoMessage(wxString::FromUTF8(bad));
        window->answerAlert(1);
        controller->showZentraNoFormsAvailableMessage(wxString::FromUTF8(bad));
        window->answerAlert(1);
        EXPECT_TRUE(opened.empty()) << bad;
    }
}

// Context and parent are independent: the context picks the help page, while the state of the
// field matching sheet picks what the alert is attached to. The four rows cover each combination.
TEST_F(SettingsControllerTest, TheMailingListSheetOffersTheHelpPageOfItsContext)
{
    loaded();
    struct Case {
        const char* context;
        bool fieldMatchingUp;
        SheetParent parent;
        const char* help;
    };
    const Case cases[] = {
        {"fields", true, SheetParent::FieldMatchingSheet,
         "https://www.quorvel.com/help/articles/933/"},
        {"fields", false, SheetParent::Window, "https://www.quorvel.com/help/articles/933/"},
        {"lists", false, SheetParent::Window, "https://www.quorvel.com/help/articles/930/"},
        {"lists", true, SheetParent::FieldMatchingSheet,
         "https://www.quorvel.com/help/articles/930/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.context) + (c.fieldMatchingUp ? " on the sheet" : ""));
        window->fieldMatchingUp = c.fieldMatchingUp;
        // Hidden by hand, so that the check below proves the alert itself brings the window back.
        window->visible = false;
        // The list is read by position: the message, the informative text, then the context, which
        // is not shown but kept for the Help button.
        controller->showNewsLetterLogginAlert(
            {"Could not retrieve MailChimp account information.", "Check the key.", c.context});
        EXPECT_TRUE(window->visible);
        ASSERT_EQ(1u, window->alerts.size());
        const qvsettings::SettingsAlert& alert = window->alerts.back().texts;
        EXPECT_EQ(c.parent, window->alerts.back().parent);
        EXPECT_EQ(wxString("Could not retrieve MailChimp account information."), alert.message);
        EXPECT_EQ(wxString("Check the key."), alert.informative);
        EXPECT_EQ(wxString("OK"), alert.defaultButton);
        EXPECT_TRUE(alert.alternateButton.empty());
        // Help sits in the third button and the second stays empty. The answers follow the
        // positions: 1 is the default button, 0 the alternate and -1 the other one.
        EXPECT_EQ(wxString("Help"), alert.otherButton);
        EXPECT_EQ(wxString("alert_64.png"), alert.icon);
        EXPECT_EQ(125, alert.extraWidth);

        // OK only closes it; Help opens the page of the context.
        opened.clear();
        window->answerAlert(1);
        EXPECT_TRUE(opened.empty());
        // The first sheet is gone after OK, so it is asked for again. The short texts will do,
        // since the page depends on the context alone.
        controller->showNewsLetterLogginAlert({"T", "M", c.context});
        window->answerAlert(-1);
        EXPECT_EQ(std::vector<std::string>{c.help}, opened);
    }

    // Anything but three texts is no request.
    journal.clear();
    // Two texts or none are refused before the window is touched, which the empty journal shows.
    // The alerts of the loop were all answered, so the empty alert list proves that neither call
    // added one.
    controller->showNewsLetterLogginAlert({"Title", "Message"});
    controller->showNewsLetterLogginAlert({});
    EXPECT_TRUE(window->alerts.empty());
    EXPECT_TRUE(journal.empty());
}

} // namespace
