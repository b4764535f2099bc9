// The Form Publishing panel in the real application in this process, signing
// in to the hosting service's stand-in (HTTPS with the test CA, the service
// address setting pointed at it), driven as a person would through the
// display: Form -> Settings..., the Form Publishing item, user name and
// password typed, Sign In. The account's forms address is listed and chosen;
// the hosting account lands in the settings store with its password
// encrypted; wrong credentials show the sign-in failure sheet. With
// QUORVEL_SCREENSHOT_DIR naming a folder, pictures of both views and of the
// sheet are written there:
//   QUORVEL_SCREENSHOT_DIR=/tmp/s scripts/own-display build/tests/app-gui/publishing_gui_tests

#include "Desktop.h"
#include "HostingStandIn.h"
#include "ProductNames.h"
#include "RunningApplication.h"
#include "SettingsAdapter.h"
#include "SettingsWindowDriver.h"
#include "Sheet.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dataview.h>
#include <wx/stattext.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace qvguitest;
using peers::HostingStandIn;
using qvsettings::PanelId;

namespace {

class FormPublishingPanelTest : public appguitest::RunningApplicationTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standIn.start(true));
        ASSERT_NO_FATAL_FAILURE(RunningApplicationTest::SetUp());
        // The service the application signs in to is a setting.
        ASSERT_TRUE(pm().settingsAdapter()->setZentraServiceAddress(origin()));
        m_previousOpener =
            qvdesktop::setOpener([this](const std::string& target, const std::string&) {
                opened.push_back(target);
                return true;
            });
    }
    void TearDown() override
    {
        RunningApplicationTest::TearDown();
        qvdesktop::setOpener(m_previousOpener);
        // The password went to the service and to the store only.
        EXPECT_EQ(std::string::npos, standIn.logText().find(HostingStandIn::kPassword));
    }

    qvsettings::SettingsWindow* window() const { return frame()->settingsWindow(); }
    wxString origin() const { return wxString::FromUTF8(standIn.origin()); }

    // Form -> Settings..., by its shortcut, then the Form Publishing item.
    void openPublishingPanel()
    {
        driver.key(frame(), "ctrl+comma");
        ASSERT_TRUE(runUntil([&]() { return window() && window()->IsShown(); }));
        settle();
        ASSERT_NO_FATAL_FAILURE(driver.clickTool(PanelId::FormPublishing));
        ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Form Publishing"; }));
        settle();
        ASSERT_TRUE(window()->panelView(PanelId::FormPublishing)->IsShown());
    }

    void signIn(const std::string& password, bool withReturn)
    {
        auto* user = driver.named<wxTextCtrl>("zentraUser");
        auto* pass = driver.named<wxTextCtrl>("zentraPassword");
        auto* button = driver.named<wxButton>("zentraSignIn");
        ASSERT_TRUE(user && pass && button);
        ASSERT_NO_FATAL_FAILURE(driver.typeInto(user, HostingStandIn::kUser));
        EXPECT_FALSE(button->IsEnabled());
        ASSERT_NO_FATAL_FAILURE(driver.typeInto(pass, password));
        EXPECT_TRUE(button->IsEnabled());
        EXPECT_TRUE(pass->HasFlag(wxTE_PASSWORD));
        screenshotIfAsked("form-publishing-log-in");
        driver.readWhatWasTyped();
        if (withReturn)
            driver.keys({"Return"});
        else
            driver.click(button);
    }

    // The settings store of this run (the user data folder of the test).
    static std::string storePath()
    {
        const char* data = std::getenv("XDG_DATA_HOME");
        return std::string(data ? data : "") + "/" + QVProduct::MakerName +
               "/Common/SharedSettings.tws";
    }
    static std::string sqlite(const std::string& sql)
    {
        std::string out;
        EXPECT_EQ(0,
                  qvtest::runProgram("sqlite3", {"-batch", "-bail", storePath()}, sql + "\n", out))
            << sql;
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
    static std::string storedName()
    {
        return std::string(HostingStandIn::kUser) + SettingsAdapter::kServerTag;
    }

    HostingStandIn standIn;
    appguitest::SettingsWindowDriver driver{[this]() { return window(); }};
    std::vector<std::string> opened;

private:
    qvdesktop::Opener m_previousOpener;
};

TEST_F(FormPublishingPanelTest, SigningInListsTheFormsAddressAndStoresTheAccountEncrypted)
{
    ASSERT_NO_FATAL_FAILURE(openPublishingPanel());
    ASSERT_NO_FATAL_FAILURE(signIn(HostingStandIn::kPassword, false));

    // The logged-in view, with the account's forms address chosen: it is the
    // only one.
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Form Publishing: Signed In"; }));
    settle();
    wxWindow* loggedIn = window()->panelView(PanelId::FormPublishingLoggedIn);
    ASSERT_NE(nullptr, loggedIn);
    EXPECT_TRUE(loggedIn->IsShown());
    EXPECT_FALSE(window()->panelView(PanelId::FormPublishing)->IsShown());
    EXPECT_EQ(PanelId::FormPublishing, window()->selectedItem());
    auto* table = driver.named<wxDataViewListCtrl>("publishUrls");
    ASSERT_NE(nullptr, table);
    ASSERT_EQ(1, table->GetItemCount());
    EXPECT_EQ(origin() + "/forms/acme/", table->GetTextValue(0, 0));
    EXPECT_EQ(0, table->GetSelectedRow());
    EXPECT_EQ(wxString(HostingStandIn::kUser),
              driver.named<wxStaticText>("loggedUser")->GetLabel());
    expectHoldsWhatItShows(loggedIn, "form publishing logged in");
    screenshotIfAsked("form-publishing-logged-in");

    // Leaving the window hands the binding to the form.
    driver.key(window(), "Escape");
    ASSERT_TRUE(runUntil([&]() { return !window()->IsShown(); }));
    settle();
    const ZentraSettings* binding = pm().formSettingsAdapter()->getZentraSettings();
    EXPECT_EQ(wxString(HostingStandIn::kUser), binding->userName);
    EXPECT_EQ(wxString::Format("%d", HostingStandIn::kAccountId), binding->idSlug);
    EXPECT_EQ(origin() + "/forms/acme/", binding->urlSlug);
    EXPECT_EQ(wxString(HostingStandIn::kUser), pm().settingsAdapter()->getLastZentraValidUser());

    // Opened again: the stored account brings the logged-in view back.
    driver.key(frame(), "ctrl+comma");
    ASSERT_TRUE(runUntil([&]() { return window()->IsShown(); }));
    ASSERT_NO_FATAL_FAILURE(driver.clickTool(PanelId::FormPublishing));
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Form Publishing: Signed In"; }));

    // The store is written when the application ends: the account is there,
    // a hosting account with its list, and its password is not in the file.
    finishApplication();
    const std::string where = "FROM TServers WHERE ServerName = '" + storedName() + "'";
    EXPECT_EQ("1", sqlite("SELECT COUNT(*) " + where + " AND Protocol = 7;"));
    EXPECT_EQ(std::string(HostingStandIn::kUser), sqlite("SELECT ServerUser " + where + ";"));
    EXPECT_EQ(standIn.origin() + "/forms/acme/\t7", sqlite("SELECT comment " + where + ";"));
    const std::string stored = sqlite("SELECT ServerPass " + where + ";");
    EXPECT_FALSE(stored.empty());
    EXPECT_NE(std::string(HostingStandIn::kPassword), stored);
    const std::string bytes = qvtest::readFile(storePath());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(std::string::npos, bytes.find(HostingStandIn::kPassword));
}

TEST_F(FormPublishingPanelTest, AServiceErrorAtSignInIsToldInTheServicesWordsNotAsAWrongPassword)
{
    standIn.configure("{\"failures\":{\"100000\":{\"error_code\":500,\"error_description\":"
                      "\"The service is down for maintenance.\",\"error_severity\":2}}}");
    ASSERT_NO_FATAL_FAILURE(openPublishingPanel());
    ASSERT_NO_FATAL_FAILURE(signIn(HostingStandIn::kPassword, true));

    ASSERT_TRUE(runUntil([&]() { return window()->currentAlert() != nullptr; }));
    settle();
    std::vector<wxString> texts;
    for (wxWindow* child : window()->currentAlert()->GetChildren())
        if (auto* label = dynamic_cast<wxStaticText*>(child)) {
            wxString text = label->GetLabel();
            text.Replace("\n", " ");
            texts.push_back(text);
        }
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(wxString("Zentra answered with an error."), texts[0]);
    EXPECT_EQ(wxString("500 - The service is down for maintenance."), texts[1]);
    screenshotIfAsked("form-publishing-service-error");
    driver.key(window()->currentAlert(), "Escape");
    ASSERT_TRUE(runUntil([&]() { return window()->currentAlert() == nullptr; }));
    EXPECT_TRUE(window()->IsEnabled());
    EXPECT_TRUE(opened.empty());
}

TEST_F(FormPublishingPanelTest, WrongCredentialsShowTheSignInFailureSheet)
{
    ASSERT_NO_FATAL_FAILURE(openPublishingPanel());
    ASSERT_NO_FATAL_FAILURE(signIn("not the password", true));

    ASSERT_TRUE(runUntil([&]() { return window()->currentAlert() != nullptr; }));
    settle();
    qvdesktop::Sheet* sheet = window()->currentAlert();
    std::vector<wxString> texts;
    for (wxWindow* child : sheet->GetChildren())
        if (auto* label = dynamic_cast<wxStaticText*>(child)) {
            // Unwrapped: the sheet wraps its texts to its width.
            wxString text = label->GetLabel();
            text.Replace("\n", " ");
            texts.push_back(text);
        }
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(wxString("Oops! We don't have a record for that user name and password."), texts[0]);
    EXPECT_FALSE(window()->IsEnabled());
    screenshotIfAsked("form-publishing-wrong-credentials");

    // Escape is OK: the sheet goes, the log-in view stays, nothing opened.
    driver.key(sheet, "Escape");
    ASSERT_TRUE(runUntil([&]() { return window()->currentAlert() == nullptr; }));
    EXPECT_TRUE(window()->IsEnabled());
    EXPECT_EQ(wxString("Form Publishing"), window()->GetTitle());
    EXPECT_TRUE(window()->panelView(PanelId::FormPublishing)->IsShown());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(wxString(), pm().settingsAdapter()->getLastZentraValidUser());

    finishApplication();
    EXPECT_EQ("0",
              sqlite("SELECT COUNT(*) FROM TServers WHERE ServerName = '" + storedName() + "';"));
}

// Another password typed for the account the form is published under, and
// never signed in with: quitting from the settings window asks first, on this
// panel; Go Back leaves everything as it was, the account keeping the
// password it had, and the new one never reaches the service.
TEST_F(FormPublishingPanelTest, APasswordNeverSignedInWithIsAskedAboutBeforeQuitting)
{
    // Signed in, and the window put away: the form is bound to the account.
    ASSERT_NO_FATAL_FAILURE(openPublishingPanel());
    ASSERT_NO_FATAL_FAILURE(signIn(HostingStandIn::kPassword, false));
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Form Publishing: Signed In"; }));
    settle();
    driver.key(window(), "Escape");
    ASSERT_TRUE(runUntil([&]() { return !window()->IsShown(); }));
    settle();
    ASSERT_EQ(wxString(HostingStandIn::kUser),
              pm().formSettingsAdapter()->getZentraSettings()->userName);

    driver.key(frame(), "ctrl+comma");
    ASSERT_TRUE(runUntil([&]() { return window()->IsShown(); }));
    ASSERT_NO_FATAL_FAILURE(driver.clickTool(PanelId::FormPublishing));
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Form Publishing: Signed In"; }));
    settle();
    ASSERT_NO_FATAL_FAILURE(driver.click(driver.named<wxButton>("changeAccount")));
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Form Publishing"; }));
    auto* pass = driver.named<wxTextCtrl>("zentraPassword");
    ASSERT_NO_FATAL_FAILURE(driver.typeInto(pass, "another-secret"));
    driver.readWhatWasTyped();

    driver.key(window(), "ctrl+q");
    ASSERT_TRUE(runUntil([&]() { return window()->currentAlert() != nullptr; }));
    settle();
    qvdesktop::Sheet* question = window()->currentAlert();
    EXPECT_EQ(pm().getLocalizedString(LS_ZENTRA_PASSWORD_UNTRIED), question->GetTitle());
    EXPECT_EQ(PanelId::FormPublishing, window()->selectedItem());
    screenshotIfAsked("form-publishing-password-untried");

    driver.key(question, "Escape"); // Go Back
    ASSERT_TRUE(runUntil([&]() {
        return window()->currentAlert() == nullptr || !window()->currentAlert()->IsShown();
    }));
    settle();
    EXPECT_TRUE(window()->IsShown());
    EXPECT_EQ(wxString("another-secret"), pass->GetValue());
    EXPECT_EQ(std::string::npos, standIn.logText().find("another-secret"));
}

} // namespace
