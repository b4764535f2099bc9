// A project moved between installations, each with its own SQLite settings
// store and key, and opened while the store is closed: what cannot be read
// is said once at open, asked about before an export or a publish, and kept
// in the saved file, so that the project works again where it was made.

#include "ProjectManagerFixture.h"

#include <cstdlib>

using namespace pmplatform;

namespace {

class InstallationsTest : public RealProjectTest {
protected:
    // Starts the application afresh over the user data folder `data`; with
    // `storeOpens` false its settings store cannot be opened (a file stands
    // where its folder would be).
    void startIn(const std::string& data, bool storeOpens = true)
    {
        pm.reset();
        files.reset();
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        files = std::make_unique<FileSystem>("en");
        if (!storeOpens) {
            const fs::path folder =
                fs::path(utf8(files->pathTo(PathSharedSettings, false))).parent_path();
            fs::remove_all(folder);
            fs::create_directories(folder.parent_path());
            writeFile(folder.string(), "not a folder");
        }
        // A build that keeps MailChimp keys (older ones' keys are cleared).
        gui.setAnswer("getBuildVersion", "5600");
        pm = std::make_unique<ProjectManager>(files.get(), &gui, "en");
        pm->setSettingsUI(&settingsUI);
        pm->newProject();
        ASSERT_EQ(pm->settingsStoreOpen(), storeOpens);
        gui.clear();
    }

    // The T-shirt order form of profile A: two gateways, a mailing list.
    void fillOrderForm()
    {
        PaymentSettings p = *pm->formSettingsAdapter()->getPaymentSettings();
        p.is_present = true;
        p.paymenttype = "redirect";
        p.shopcurrency = "GBP";
        p.paypalwps.enabled = true;
        p.paypalwps.business = "shop@example.com";
        p.paypalwps.pdt_token = "PDT-77";
        p.twocheckout.enabled = true;
        p.twocheckout.vendor_number = "901234";
        p.twocheckout.secret = "tango";
        pm->formSettingsAdapter()->setPaymentSettings(&p);
        MailChimpSettings m;
        m.apiKey = "0123abcd-us7";
        MailChimpList list;
        list.listid = "a1b2";
        list.name = "Customers";
        list.is_present = true;
        m.lists.push_back(list);
        pm->formSettingsAdapter()->setMailChimpSettings(&m);
        DataSettings d = *pm->formSettingsAdapter()->getDataSettings();
        d.save_file.is_present = true;
        pm->formSettingsAdapter()->setDataSettings(&d);
    }

    void expectOrderForm()
    {
        const PaymentSettings& p = *pm->formSettingsAdapter()->getPaymentSettings();
        EXPECT_TRUE(p.paypalwps.enabled);
        EXPECT_EQ(p.paypalwps.business, "shop@example.com");
        EXPECT_EQ(p.paypalwps.pdt_token, "PDT-77");
        EXPECT_TRUE(p.twocheckout.enabled);
        EXPECT_EQ(p.twocheckout.vendor_number, "901234");
        EXPECT_EQ(p.twocheckout.secret, "tango");
        const MailChimpSettings& m = *pm->formSettingsAdapter()->getMailChimpSettings();
        EXPECT_EQ(m.apiKey, "0123abcd-us7");
        ASSERT_EQ(m.lists.size(), 1u);
        EXPECT_TRUE(m.lists[0].is_present);
    }

    // The encrypted members of the saved file's settings, and their flags.
    static Json::Value secretsOf(const std::string& archive)
    {
        const Json::Value doc = parseJson(member(archive, "settings.json"));
        Json::Value out;
        out["apiKey"] = doc["mailchimp"]["apiKey"];
        out["lists"] = doc["mailchimp"]["lists"];
        for (const char* gateway : {"paypalwps", "authorizenetsim", "2co"})
            out[gateway] = doc["payment_settings"][gateway];
        return out;
    }

    std::string profile(const char* name) const { return tmp.file(std::string("data-") + name); }
};

TEST_F(InstallationsTest, AProjectFromAnotherInstallationOrAClosedStoreKeepsItsSecretsAndSaysSo)
{
    const std::string order = form("T-Shirt Order.qv");
    startIn(profile("A"));
    fillOrderForm();
    saved("T-Shirt Order.qv");
    const Json::Value madeOnA = secretsOf(order);
    ASSERT_FALSE(madeOnA["apiKey"].asString().empty());

    struct Place {
        const char* label;
        bool storeOpens;
        std::vector<const char*> told; // besides the values and "works as before"
        const char* untrue;            // what would not be true there
    };
    const Place places[] = {
        {"another installation",
         true,
         {"must be entered again on this computer", "not the key of this one",
          "shows them as kept"},
         "cannot be read now"},
        // Nothing entered can be stored then: the notice does not ask for it.
        {"a closed settings store",
         false,
         {"cannot be read now", "settings store did not open",
          "no new password or key can be stored"},
         "must be entered again"},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.label);
        startIn(profile(place.label), place.storeOpens);
        pm->openProjectOK(wx(order), "T-Shirt Order.qv", false);

        // Told once, in words a person understands.
        ASSERT_EQ(gui.count("displayAlert"), 1u);
        const wxString told = gui.lastCall("displayAlert").args.at(0);
        std::vector<const char*> said = place.told;
        for (const char* value : {"PayPal: account email address", "PayPal: identity token",
                                  "2Checkout: vendor account number", "2Checkout: secret key",
                                  "MailChimp API key", "works as before"})
            said.push_back(value);
        for (const char* part : said)
            EXPECT_NE(told.Find(part), wxNOT_FOUND) << part << "\n" << utf8(told);
        EXPECT_EQ(told.Find(place.untrue), wxNOT_FOUND) << utf8(told);
        EXPECT_EQ(told.Find("Authorize.Net"), wxNOT_FOUND);
        EXPECT_FALSE(pm->isThereChanges());

        // Leaving the application, the form is asked about first.
        for (AfterSave action : {AfterSaveManualExport, AfterSavePublish}) {
            gui.clear();
            if (action == AfterSaveManualExport)
                pm->manualExport();
            else
                pm->zentrapublish();
            ASSERT_EQ(gui.count("displayErrorsAndWarningAlert"), 1u) << action;
            const std::uint32_t flags = static_cast<std::uint32_t>(
                std::stoul(utf8(gui.lastCall("displayErrorsAndWarningAlert").args.at(0))));
            EXPECT_EQ(flags & 0x3F00u, FSCHECK_PAYPAL_INCOMPLETE | FSCHECK_TWOCHECKOUT_INCOMPLETE |
                                           FSCHECK_LIST_WITHOUT_KEY)
                << action;
            EXPECT_EQ(gui.count("displayDirForExport"), 0u);
        }

        // Only the title changes, and the project is saved there.
        setFormName("T-Shirt Order, copied");
        pm->saveProjectOK(wx(order), "T-Shirt Order.qv", AfterSaveNothing);
        EXPECT_EQ(gui.count("displayAlert"), 0u) << utf8(gui.lastCall("displayAlert").args.at(0));
        EXPECT_EQ(secretsOf(order), madeOnA);
        EXPECT_EQ(parseJson(member(order, "settings.json"))["general_settings"]["formname"],
                  "T-Shirt Order, copied");

        // Copied back where it was made, it works as before.
        startIn(profile("A"));
        pm->openProjectOK(wx(order), "T-Shirt Order.qv", false);
        EXPECT_EQ(gui.count("displayAlert"), 0u);
        expectOrderForm();
        EXPECT_EQ(formName(), "T-Shirt Order, copied");
        gui.clear();
        pm->manualExport();
        EXPECT_EQ(gui.count("displayErrorsAndWarningAlert"), 0u);
        EXPECT_EQ(gui.count("displayDirForExport"), 1u);
    }
}

} // namespace
