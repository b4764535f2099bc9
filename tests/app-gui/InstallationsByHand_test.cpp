// A project made on another installation, opened as a person opens it in
// the running application: they are told which values to enter again and
// why, the export asks about the payment form that has no usable gateway,
// a save keeps the values of the other installation as they were, and the
// payment panel shows them as kept while one gateway's values are entered.

#include "ByHand.h"
#include "ExportFolderPanel.h"
#include "FormSettingsAdapter.h"
#include "PreferencesControl.h"
#include "QVUtils.h"
#include "SettingsAdapter.h"

#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>

using namespace appguitest;

namespace {

// The key of the installation the project comes from; this one's is made
// at random on first use.
const wxString kOtherInstallationKey = "7a1d4e3f8b6c2a9d0e1f3a4b5f2b9c0e";

class InstallationsByHandTest : public ByHandTest {
protected:
    // The order form of the other installation: its editor page from a
    // shipped template, its settings (two gateways and a mailing list)
    // saved there, zipped as the application zips a project.
    std::string orderFromAnotherInstallation()
    {
        const std::string unpacked = tmp.file("other-installation");
        std::filesystem::create_directories(unpacked);
        std::string out;
        EXPECT_EQ(0, qvtest::runProgram(
                         "unzip",
                         {"-q", QUORVEL_BUILD_RESOURCES "/Templates/en/Online Payment Form.qv",
                          "-d", unpacked},
                         "", out));
        FormSettingsAdapter settings;
        PaymentSettings p = *settings.getPaymentSettings();
        p.is_present = true;
        p.paymenttype = "redirect";
        p.shopcurrency = "GBP";
        p.paypalwps.enabled = true;
        p.paypalwps.business = "shop@example.com";
        p.paypalwps.pdt_token = "PDT-77";
        p.twocheckout.enabled = true;
        p.twocheckout.vendor_number = "901234";
        p.twocheckout.secret = "tango";
        settings.setPaymentSettings(&p);
        MailChimpSettings m;
        m.apiKey = "0123abcd-us7";
        MailChimpList list;
        list.listid = "a1b2";
        list.name = "Customers";
        list.is_present = true;
        m.lists.push_back(list);
        settings.setMailChimpSettings(&m);
        DataSettings d = *settings.getDataSettings();
        d.save_file.is_present = true;
        settings.setDataSettings(&d);
        const wxString json = settings.getSettings("Order", kOtherInstallationKey, "5600", false);
        EXPECT_TRUE(qvtest::writeFile(unpacked + "/settings.json", WxStrToStr(json)));
        const std::string project = tmp.file("Order.qv");
        EXPECT_EQ(0, qvtest::runProgram(
                         "sh", {"-c", "cd \"$1\" && zip -q -r \"$2\" .", "zip", unpacked, project},
                         "", out));
        return project;
    }

    // The encrypted members and their flags, as a file holds them.
    static Json::Value secretsOf(const std::string& project)
    {
        const Json::Value doc = savedSettings(project);
        Json::Value out;
        out["apiKey"] = doc["mailchimp"]["apiKey"];
        out["lists"] = doc["mailchimp"]["lists"];
        for (const char* gateway : {"paypalwps", "authorizenetsim", "2co"})
            out[gateway] = doc["payment_settings"][gateway];
        return out;
    }

    // Every text a window shows.
    static wxString textsOf(wxWindow* window)
    {
        wxString all;
        for (wxWindow* child : window->GetChildren()) {
            if (auto* label = dynamic_cast<wxStaticText*>(child))
                all += label->GetLabel() + "\n";
            all += textsOf(child);
        }
        return all;
    }
};

TEST_F(InstallationsByHandTest, OpenedOnAnotherInstallationThePersonIsToldAndTheExportAsks)
{
    const std::string project = orderFromAnotherInstallation();
    const Json::Value madeThere = secretsOf(project);
    ASSERT_FALSE(madeThere["paypalwps"]["business"].asString().empty());
    ASSERT_NO_FATAL_FAILURE(untilReadyForAPerson());

    // Ctrl+O: the project opens, and the person is told at once.
    pickProject(project);
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+o"));
    qvdesktop::AlertSheet* told = nullptr;
    ASSERT_TRUE(runUntil([&]() { return (told = frame()->currentAlert()) != nullptr; }))
        << "nothing was said at open";
    ASSERT_TRUE(waitUntilOnScreen(told));
    EXPECT_TRUE(runUntil([&]() { return told->IsActive() && activeOnScreen(told); }));
    // As read, whatever the lines the alert breaks it into.
    wxString said = told->messageText() + " " + told->informativeText();
    said.Replace("\n", " ");
    for (const char* part : {"must be entered again on this computer", "PayPal", "2Checkout",
                             "MailChimp API key", "not the key of this one", "works as before"})
        EXPECT_NE(wxNOT_FOUND, said.Find(part)) << part << "\n" << said.utf8_string();
    screenshotIfAsked("told-at-open");
    personsPause();
    click(told->button(qvapp::AlertDefault)); // OK
    ASSERT_TRUE(runUntil([&]() { return frame()->currentAlert() == nullptr; }));
    ASSERT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith("Order.qv"); }))
        << frame()->GetTitle().utf8_string();
    ASSERT_NO_FATAL_FAILURE(startEditing());
    personsPause();

    // File > Export > Manual Server Setup...: asked about the gateways
    // that cannot take a payment here, and the list without its key.
    int foldersAsked = 0;
    frame()->exportFolderPanel()->setResponder(
        [&foldersAsked](const qvwindows::ExportPanelRequest&, wxString&) {
            ++foldersAsked;
            return false;
        });
    ASSERT_TRUE(chooseFromMenuBar(frame(), {"File", "Export", "Manual Server Setup..."}));
    wxTopLevelWindow* notice = nullptr;
    ASSERT_TRUE(runUntil([&]() {
        return (notice = shownWindowTitled("Check your form settings")) != nullptr;
    })) << "the export went on without asking";
    ASSERT_TRUE(waitUntilOnScreen(notice));
    const unsigned flags = static_cast<unsigned>(controller().preferences()->flags());
    EXPECT_EQ(FSCHECK_PAYPAL_INCOMPLETE | FSCHECK_TWOCHECKOUT_INCOMPLETE | FSCHECK_LIST_WITHOUT_KEY,
              flags & 0x3F00u);
    const wxString shown = textsOf(notice);
    for (const char* part : {"Please Check Payment Settings", "PayPal", "2Checkout", "MailChimp"})
        EXPECT_NE(wxNOT_FOUND, shown.Find(part)) << part << "\n" << shown.utf8_string();
    EXPECT_TRUE(buttonTitled(notice, "Continue")->IsEnabled());
    screenshotIfAsked("export-asks");
    personsPause();
    click(buttonTitled(notice, "Cancel"));
    ASSERT_TRUE(
        runUntil([&]() { return shownWindowTitled("Check your form settings") == nullptr; }));
    EXPECT_EQ(0, foldersAsked);

    // An edit and Ctrl+S soon after: the other installation's values stay
    // in the file as they were.
    act("qvt_add", {"email"});
    ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));
    wxMilliSleep(150);
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
    ASSERT_TRUE(runUntil([&]() { return !titleMarked(); }));
    EXPECT_EQ(nullptr, frame()->currentAlert());
    EXPECT_EQ(madeThere, secretsOf(project));

    // Where it was made, it reads as it did.
    FormSettingsAdapter there;
    std::string text;
    ASSERT_EQ(0, qvtest::runProgram("unzip", {"-p", project, "settings.json"}, "", text));
    there.initSettings(wxString::FromUTF8(text), kOtherInstallationKey, "5600");
    EXPECT_TRUE(there.readNotes().empty());
    EXPECT_EQ("shop@example.com", there.getPaymentSettings()->paypalwps.business);
    EXPECT_EQ("tango", there.getPaymentSettings()->twocheckout.secret);
    EXPECT_EQ("0123abcd-us7", there.getMailChimpSettings()->apiKey);
    EXPECT_TRUE(there.getMailChimpSettings()->lists.at(0).is_present);
}

// On the second installation the person enters PayPal's values anew and
// leaves 2Checkout's, kept from the first, as they are: the payment panel
// shows those as kept rather than empty, the window closes with both
// gateways on, and the saved project holds PayPal's new values under this
// installation's key and 2Checkout's as the first installation stored them.
TEST_F(InstallationsByHandTest, OneGatewayEnteredOnAnotherInstallationLeavesTheOthersAsTheyWere)
{
    const std::string project = orderFromAnotherInstallation();
    const Json::Value madeThere = secretsOf(project);
    ASSERT_NO_FATAL_FAILURE(untilReadyForAPerson());
    pickProject(project);
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+o"));
    qvdesktop::AlertSheet* told = nullptr;
    ASSERT_TRUE(runUntil([&]() { return (told = frame()->currentAlert()) != nullptr; }));
    ASSERT_TRUE(waitUntilOnScreen(told));
    personsPause();
    click(told->button(qvapp::AlertDefault)); // OK
    ASSERT_TRUE(runUntil([&]() { return frame()->currentAlert() == nullptr; }));
    ASSERT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith("Order.qv"); }));
    ASSERT_NO_FATAL_FAILURE(startEditing());

    ASSERT_NO_FATAL_FAILURE(openSettings());
    clickTool(qvsettings::PanelId::Payment);
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Payment"; }));
    auto* first = named<wxTextCtrl>("gateWayText1");
    auto* second = named<wxTextCtrl>("gateWayText2");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // PayPal, shown first: kept, not empty.
    const wxString kept = "Kept from the computer that saved it";
    EXPECT_TRUE(first->GetValue().empty());
    EXPECT_EQ(kept, first->GetHint());
    EXPECT_EQ(kept, second->GetHint());
    screenshotIfAsked("gateway-values-kept");

    // PayPal's values entered here, read over, and the window closed.
    ASSERT_NO_FATAL_FAILURE(typeInto(first, "here@example.com"));
    ASSERT_NO_FATAL_FAILURE(typeInto(second, "PDT-here"));
    readWhatWasTyped();
    ASSERT_NO_FATAL_FAILURE(closeSettings());
    EXPECT_EQ(nullptr, frame()->currentAlert());
    const PaymentSettings& payment = *pm().formSettingsAdapter()->getPaymentSettings();
    EXPECT_TRUE(payment.paypalwps.enabled);
    EXPECT_TRUE(payment.twocheckout.enabled);

    ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
    ASSERT_TRUE(runUntil([&]() { return !titleMarked(); }));
    EXPECT_EQ(nullptr, frame()->currentAlert());
    const Json::Value saved = secretsOf(project);
    EXPECT_EQ(madeThere["2co"], saved["2co"]);
    EXPECT_EQ(madeThere["apiKey"], saved["apiKey"]);
    EXPECT_EQ(madeThere["lists"], saved["lists"]);

    // Each installation reads what it stored.
    std::string text;
    ASSERT_EQ(0, qvtest::runProgram("unzip", {"-p", project, "settings.json"}, "", text));
    FormSettingsAdapter there;
    there.initSettings(wxString::FromUTF8(text), kOtherInstallationKey, "5600");
    EXPECT_EQ("tango", there.getPaymentSettings()->twocheckout.secret);
    EXPECT_TRUE(there.getPaymentSettings()->twocheckout.enabled);
    EXPECT_TRUE(there.getPaymentSettings()->paypalwps.enabled);
    FormSettingsAdapter here;
    here.initSettings(wxString::FromUTF8(text), pm().settingsAdapter()->getEncryptKey(), "5600");
    EXPECT_EQ("here@example.com", here.getPaymentSettings()->paypalwps.business);
    EXPECT_EQ("PDT-here", here.getPaymentSettings()->paypalwps.pdt_token);
}

} // namespace

namespace {

// The application started while its settings store cannot be opened (a file
// stands where the store's folder would be).
class ClosedStoreStartTest : public ByHandTest {
protected:
    void SetUp() override
    {
        const std::string data = tmp.file("data");
        std::filesystem::create_directories(data + "/" + QVProduct::MakerName);
        qvtest::writeFile(data + "/" + QVProduct::MakerName + "/Common", "not a folder");
        m_data = std::make_unique<qvtest::ScopedEnv>("XDG_DATA_HOME", data);
        ByHandTest::SetUp();
    }
    void TearDown() override
    {
        ByHandTest::TearDown();
        m_data.reset();
    }

private:
    std::unique_ptr<qvtest::ScopedEnv> m_data;
};

TEST_F(ClosedStoreStartTest, TheStartSaysWhatAClosedSettingsStoreMeansAndWhatToDo)
{
    qvdesktop::AlertSheet* alert = nullptr;
    ASSERT_TRUE(runUntil([&]() { return (alert = frame()->currentAlert()) != nullptr; }))
        << "nothing was said at start";
    ASSERT_TRUE(waitUntilOnScreen(alert));
    EXPECT_EQ(wxString("The settings could not be opened"), alert->messageText());
    wxString said = alert->informativeText();
    said.Replace("\n", " ");
    for (const char* part : {"cannot be read or stored", "recent files", "can be written"})
        EXPECT_NE(wxNOT_FOUND, said.Find(part)) << part << "\n" << said.utf8_string();
    screenshotIfAsked("closed-store-at-start");
    personsPause();
    click(alert->button(qvapp::AlertDefault)); // OK
    ASSERT_TRUE(runUntil([&]() { return frame()->currentAlert() == nullptr; }));
    EXPECT_FALSE(pm().settingsStoreOpen());
}

} // namespace
