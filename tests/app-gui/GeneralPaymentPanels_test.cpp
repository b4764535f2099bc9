// The General and Payment panels in a frame of their own over a real project
// manager, driven as a person would through the display's pointer and
// keyboard (xdotool): a time zone picked in the two pop-ups, a gateway picked
// in its chooser, credentials typed, and what apply then stores. The secrets
// are typed unseen. Both panels hold all they show on a small screen; with
// QUORVEL_SCREENSHOT_DIR naming a folder a picture of each is written there:
//   QUORVEL_SCREENSHOT_DIR=/tmp/shots scripts/own-display
//     build/tests/app-gui/settings_panels_gui_tests

#include "CustomizeMessagesSheet.h"
#include "GeneralPanelView.h"
#include "GuiTestSupport.h"
#include "MessageCatalog.h"
#include "PaymentPanelView.h"
#include "SettingsTestSupport.h"
#include "Sheet.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/odcombo.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace qvguitest;
using settingstest::SettingsPanelTest;

namespace {

class SettingsPanelsGuiTest : public SettingsPanelTest {
protected:
    void SetUp() override
    {
        SettingsPanelTest::SetUp();
        // As the application does at start.
        pm->initTimeZonesMap();
        pm->initColoboxThemes();
    }

    void TearDown() override
    {
        if (frame) {
            frame->Destroy();
            settle();
        }
    }

    // A frame at the top left of the screen holding the panel, sized to it
    // as the settings window sizes itself to a panel.
    void showInFrame(const std::function<wxWindow*(wxWindow*)>& create, const wxString& title)
    {
        frame = new wxFrame(nullptr, wxID_ANY, title, wxPoint(0, 0));
        panel = create(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizerAndFit(sizer);
        frame->Show();
        ASSERT_TRUE(runUntil([&]() { return frame->IsShownOnScreen(); }));
        frame->Raise();
        settle();
    }

    template <typename T>
    T* named(const wxString& name) const
    {
        auto* window = dynamic_cast<T*>(wxWindow::FindWindowByName(name, frame));
        EXPECT_NE(nullptr, window) << name.utf8_string();
        return window;
    }

    static void xdotool(const std::initializer_list<std::string>& args)
    {
        std::string out;
        ASSERT_EQ(0, qvtest::runProgram("xdotool", args, "", out));
        settle();
    }

    // Clicks the middle of a control, as a person would.
    static void click(wxWindow* window)
    {
        settle();
        const wxRect rect = window->GetScreenRect();
        ASSERT_TRUE(pointAndClick(window, {rect.x + rect.width / 2, rect.y + rect.height / 2}));
    }

    // Keys go to the window under the pointer: there is no window manager.
    static void keys(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            xdotool({"key", name});
    }

    static void typeInto(wxTextCtrl* field, const std::string& text)
    {
        click(field);
        ASSERT_TRUE(runUntil([&]() { return field->HasFocus(); }));
        // What the field held goes first.
        keys({"ctrl+a", "BackSpace"});
        xdotool({"type", "--delay", "30", text});
        ASSERT_TRUE(runUntil([&]() { return field->GetValue() == wxString::FromUTF8(text); }))
            << field->GetValue().utf8_string();
    }

    // Whether a pop-up's list is open.
    static bool listShown(wxWindow* popUp)
    {
        if (auto* combo = dynamic_cast<wxOwnerDrawnComboBox*>(popUp))
            return combo->IsPopupShown();
        gboolean shown = FALSE;
        g_object_get(G_OBJECT(popUp->GetHandle()), "popup-shown", &shown, nullptr);
        return shown != FALSE;
    }

    // Opens a pop-up with the pointer and moves its highlight by `steps`
    // (down when positive), then chooses the item with Return.
    static void pick(wxWindow* popUp, int steps)
    {
        click(popUp);
        ASSERT_TRUE(runUntil([&]() { return listShown(popUp); }));
        settle();
        std::vector<std::string> names(static_cast<std::size_t>(std::abs(steps)),
                                       steps > 0 ? "Down" : "Up");
        names.push_back("Return");
        keys(names);
        ASSERT_TRUE(runUntil([&]() { return !listShown(popUp); }));
    }

    // Every shown control lies inside the frame, texts are not cut off, and
    // the frame fits a 1366x768 screen. With QUORVEL_SCREENSHOT_DIR set, the
    // screen is written there as <name>.png.
    void checkHoldsWhatItShows(const std::string& name)
    {
        expectHoldsWhatItShows(frame, name);
        screenshotIfAsked(name);
    }

    // The controllers outlive the frame, as the settings window's outlive
    // its panels.
    qvsettings::GeneralControl general;
    qvsettings::PaymentControl payment;
    wxFrame* frame = nullptr;
    wxWindow* panel = nullptr;
};

TEST_F(SettingsPanelsGuiTest, ATimeZonePickedInTheTwoPopUpsIsWhatApplyStores)
{
    qvsettings::GeneralControl& control = general;
    control.loadSettings(pm.get(), &host);
    showInFrame([&](wxWindow* parent) { return qvsettings::createGeneralPanel(parent, control); },
                "General");
    auto* regions = named<wxChoice>("timezoneRegions");
    auto* cities = named<wxChoice>("timezoneCities");
    ASSERT_TRUE(regions && cities);
    EXPECT_EQ("Other", regions->GetStringSelection());
    EXPECT_EQ("UTC", cities->GetStringSelection());

    typeInto(named<wxTextCtrl>("formName"), "Bookings");

    // Europe lies three regions above Other.
    const int steps = regions->FindString("Europe") - regions->GetSelection();
    pick(regions, steps);
    ASSERT_TRUE(runUntil([&]() { return regions->GetStringSelection() == "Europe"; }))
        << regions->GetStringSelection().utf8_string();
    ASSERT_TRUE(
        runUntil([&]() { return control.lastActiveRegionIndex() == regions->GetSelection(); }));
    // The cities of Europe, the first chosen.
    EXPECT_EQ("Amsterdam", cities->GetStringSelection());
    pick(cities, cities->FindString("Berlin"));
    ASSERT_TRUE(runUntil([&]() { return cities->GetStringSelection() == "Berlin"; }))
        << cities->GetStringSelection().utf8_string();

    // The lightbox, then its automatic opening: the delay field comes alive
    // only with both.
    auto* lightbox = named<wxCheckBox>("colorboxEnable");
    auto* automatic = named<wxCheckBox>("colorxEnableAutoPopup");
    auto* delay = named<wxTextCtrl>("colorboxAfterText");
    EXPECT_FALSE(automatic->IsEnabled());
    click(lightbox);
    ASSERT_TRUE(runUntil([&]() { return automatic->IsEnabled(); }));
    EXPECT_FALSE(delay->IsEnabled());
    click(automatic);
    ASSERT_TRUE(runUntil([&]() { return delay->IsEnabled(); }));
    // Emptied and left, the delay becomes 0.
    click(delay);
    keys({"ctrl+a", "BackSpace"});
    click(named<wxTextCtrl>("formName"));
    ASSERT_TRUE(runUntil([&]() { return delay->GetValue() == "0"; }));

    control.apply();
    const GeneralSettings& stored = *settings().getGeneralSettings();
    EXPECT_EQ("Bookings", stored.formname);
    EXPECT_EQ("Europe/Berlin", stored.timezone);
    EXPECT_TRUE(stored.colorboxenabled);
    EXPECT_TRUE(stored.colorboxautoenabled);
    EXPECT_EQ(0, stored.colorboxautotime);
}

// In another interface language the panel shows its texts translated, as
// the other panels do.
TEST_F(SettingsPanelsGuiTest, TheGeneralPanelSpeaksTheInterfacesLanguage)
{
    const qvtest::Translated texts = {
        {"Form name:", "Formularname:"},
        {"Time zone:", "Zeitzone:"},
        {"Show the form in a lightbox (pop-up window)", "Formular in einer Lightbox zeigen"},
        {"Lightbox theme:", "Lightbox-Design:"},
        {"Open the lightbox by itself after", "Lightbox von selbst \xC3\xB6"
                                              "ffnen nach"},
        {"seconds", "Sekunden"},
        {"The project's file name", "Der Dateiname des Projekts"},
    };
    const qvtest::ScopedTranslations translations(texts);
    ASSERT_TRUE(translations.loaded());
    qvsettings::GeneralControl& control = general;
    control.loadSettings(pm.get(), &host);
    showInFrame([&](wxWindow* parent) { return qvsettings::createGeneralPanel(parent, control); },
                "General");
    std::vector<wxString> shown{named<wxTextCtrl>("formName")->GetHint()};
    for (wxWindow* child : panel->GetChildren())
        if (dynamic_cast<wxStaticText*>(child) || dynamic_cast<wxCheckBox*>(child))
            shown.push_back(child->GetLabel());
    screenshotIfAsked("general-panel-translated");
    for (const auto& [text, translation] : texts)
        EXPECT_NE(shown.end(),
                  std::find(shown.begin(), shown.end(), wxString::FromUTF8(translation)))
            << text << " is shown untranslated";
}

TEST_F(SettingsPanelsGuiTest, CredentialsTypedForTwoGatewaysAreStoredAndTheSecretsAreMasked)
{
    qvsettings::PaymentControl& control = payment;
    control.loadSettings(pm.get(), &host);
    showInFrame([&](wxWindow* parent) { return qvsettings::createPaymentPanel(parent, control); },
                "Payment");
    auto* enable = named<wxCheckBox>("buttonEnablePayment");
    auto* chooser = named<wxOwnerDrawnComboBox>("paymentOptionsCombo");
    auto* use = named<wxCheckBox>("useSelectedGateWay");
    auto* first = named<wxTextCtrl>("gateWayText1");
    auto* second = named<wxTextCtrl>("gateWayText2");
    ASSERT_TRUE(enable && chooser && use && first && second);

    EXPECT_FALSE(chooser->IsEnabled());
    click(enable);
    ASSERT_TRUE(runUntil([&]() { return chooser->IsEnabled(); }));
    EXPECT_EQ("PayPal Website Payments Standard",
              chooser->GetString(static_cast<unsigned int>(chooser->GetSelection())));
    EXPECT_FALSE(first->IsEnabled());
    click(use);
    ASSERT_TRUE(runUntil([&]() { return first->IsEnabled(); }));
    typeInto(first, "shop@example.com");
    typeInto(second, "pdt-token-1");

    pick(chooser, 1);
    ASSERT_TRUE(runUntil([&]() { return control.shownGateway() == 1; }));
    EXPECT_EQ("Authorize.Net",
              chooser->GetString(static_cast<unsigned int>(chooser->GetSelection())));
    EXPECT_EQ("", first->GetValue());
    EXPECT_FALSE(use->GetValue());
    click(use);
    ASSERT_TRUE(runUntil([&]() { return first->IsEnabled(); }));
    typeInto(first, "login-2");
    typeInto(second, "transaction-key-2");
    click(named<wxCheckBox>("setTestMode"));

    // The secrets are typed unseen; the account names are not.
    EXPECT_TRUE(gtk_entry_get_visibility(GTK_ENTRY(first->GetHandle())));
    EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(second->GetHandle())));

    // Back to PayPal: what was typed there is still there.
    pick(chooser, -1);
    ASSERT_TRUE(runUntil([&]() { return control.shownGateway() == 0; }));
    EXPECT_EQ("shop@example.com", first->GetValue());
    EXPECT_EQ("pdt-token-1", second->GetValue());

    EXPECT_EQ(0, control.verifyPayments());
    control.apply();
    const PaymentSettings& stored = *settings().getPaymentSettings();
    EXPECT_TRUE(stored.is_present);
    EXPECT_EQ("shop@example.com", stored.paypalwps.business);
    EXPECT_EQ("pdt-token-1", stored.paypalwps.pdt_token);
    EXPECT_TRUE(stored.paypalwps.enabled);
    EXPECT_EQ("login-2", stored.authorizenetsim.api_login);
    EXPECT_EQ("transaction-key-2", stored.authorizenetsim.api_key);
    EXPECT_TRUE(stored.authorizenetsim.enabled);
    EXPECT_TRUE(stored.authorizenetsim.test_mode);
    EXPECT_FALSE(stored.twocheckout.enabled);
}

TEST_F(SettingsPanelsGuiTest, TheGeneralPanelHoldsWhatItShows)
{
    GeneralSettings stored = *settings().getGeneralSettings();
    stored.formname = "Bookings";
    stored.timezone = "South America/Argentina/Buenos_Aires";
    stored.colorboxenabled = true;
    stored.colorboxautoenabled = true;
    stored.colorboxautotime = 5;
    settings().setGeneralSettings(&stored);
    qvsettings::GeneralControl& control = general;
    control.loadSettings(pm.get(), &host);
    showInFrame([&](wxWindow* parent) { return qvsettings::createGeneralPanel(parent, control); },
                "General");
    checkHoldsWhatItShows("general-panel");
}

TEST_F(SettingsPanelsGuiTest, ThePaymentPanelHoldsWhatItShowsForEachGateway)
{
    PaymentSettings stored = *settings().getPaymentSettings();
    stored.is_present = true;
    stored.invoicelabel = "Conference ticket";
    stored.fixedprice = "120.00";
    stored.paypalwps = {"shop@example.com", "pdt-token-1", true};
    stored.authorizenetsim = {"login-2", "transaction-key-2", false, true};
    settings().setPaymentSettings(&stored);
    qvsettings::PaymentControl& control = payment;
    control.loadSettings(pm.get(), &host);
    showInFrame([&](wxWindow* parent) { return qvsettings::createPaymentPanel(parent, control); },
                "Payment");
    auto* chooser = named<wxOwnerDrawnComboBox>("paymentOptionsCombo");
    ASSERT_NE(nullptr, chooser);
    const char* names[] = {"payment-panel-paypal", "payment-panel-authorize-net",
                           "payment-panel-2checkout"};
    for (int gateway = 0; gateway < 3; ++gateway) {
        chooser->SetSelection(gateway);
        control.paymentOptionsComboChange();
        checkHoldsWhatItShows(names[gateway]);
    }
}

// The confirmation page is edited in a sheet over the window: OK keeps the
// code typed and applies the whole group, Escape leaves the page as it was.
TEST_F(SettingsPanelsGuiTest, TheConfirmationPageSheetTakesTheCodeOnOkAndNotOnEscape)
{
    PaymentSettings stored = *settings().getPaymentSettings();
    stored.is_present = true;
    stored.confirmpayment = "<p>Thanks</p>";
    settings().setPaymentSettings(&stored);
    payment.loadSettings(pm.get(), &host);
    showInFrame([&](wxWindow* parent) { return qvsettings::createPaymentPanel(parent, payment); },
                "Payment");
    auto* amount = named<wxTextCtrl>("fixedAmountText");
    ASSERT_NE(nullptr, amount);
    typeInto(amount, "9.50");

    auto sheetUp = [&]() -> qvdesktop::Sheet* {
        for (wxWindow* child : frame->GetChildren())
            if (auto* sheet = dynamic_cast<qvdesktop::Sheet*>(child); sheet && sheet->isSheetUp())
                return sheet;
        return nullptr;
    };
    auto open = [&]() -> qvdesktop::Sheet* {
        click(named<wxButton>("buttonCustomize"));
        EXPECT_TRUE(runUntil([&]() { return sheetUp() && sheetUp()->IsShownOnScreen(); }));
        qvdesktop::Sheet* sheet = sheetUp();
        if (sheet) {
            sheet->Raise();
            settle();
        }
        return sheet;
    };

    qvdesktop::Sheet* sheet = open();
    ASSERT_NE(nullptr, sheet);
    EXPECT_FALSE(frame->IsEnabled());
    auto* code = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("customizeCode", sheet));
    ASSERT_NE(nullptr, code);
    EXPECT_EQ("<p>Thanks</p>", code->GetValue());
    click(code);
    keys({"ctrl+a", "BackSpace"});
    xdotool({"type", "--delay", "30", "<p>Paid</p>"});
    ASSERT_TRUE(runUntil([&]() { return code->GetValue() == "<p>Paid</p>"; }))
        << code->GetValue().utf8_string();
    screenshotIfAsked("payment-confirmation-sheet");
    auto* customize = dynamic_cast<qvsettings::CustomizeMessagesSheet*>(sheet);
    ASSERT_NE(nullptr, customize);
    click(customize->okButton());
    ASSERT_TRUE(runUntil([&]() { return qvdesktop::Sheet::sheetsUpOn(frame) == 0; }));
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_EQ("<p>Paid</p>", settings().getPaymentSettings()->confirmpayment);
    // The whole group went with it.
    EXPECT_EQ("9.50", settings().getPaymentSettings()->fixedprice);

    sheet = open();
    ASSERT_NE(nullptr, sheet);
    code = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("customizeCode", sheet));
    ASSERT_NE(nullptr, code);
    EXPECT_EQ("<p>Paid</p>", code->GetValue());
    click(code);
    xdotool({"type", "--delay", "30", "lost"});
    ASSERT_TRUE(runUntil([&]() { return code->GetValue().Contains("lost"); }));
    keys({"Escape"});
    ASSERT_TRUE(runUntil([&]() { return qvdesktop::Sheet::sheetsUpOn(frame) == 0; }));
    EXPECT_EQ("<p>Paid</p>", settings().getPaymentSettings()->confirmpayment);
    EXPECT_EQ("<p>Paid</p>", payment.customizeBody());
}

} // namespace
