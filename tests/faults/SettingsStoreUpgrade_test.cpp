// A settings store that cannot be written while the application upgrades it
// at start, each write-side call failing in turn: the store opens, or the
// person is told what that means; either way a project with secrets opened
// and saved then keeps them, and works again once the store opens.

#include "FaultInjection.h"
#include "ProjectManagerFixture.h"

#include <cerrno>
#include <cstdio>

using namespace pmplatform;

namespace {

class SettingsStoreUpgradeTest : public RealProjectTest {
protected:
    void startManager()
    {
        gui.setAnswer("getBuildVersion", "5600");
        pm = std::make_unique<ProjectManager>(files.get(), &gui, "en");
        pm->setSettingsUI(&settingsUI);
    }

    // The encrypted members of the saved file's settings.
    static Json::Value secretsOf(const std::string& archive)
    {
        const Json::Value doc = parseJson(member(archive, "settings.json"));
        Json::Value out;
        out["apiKey"] = doc["mailchimp"]["apiKey"];
        out["paypalwps"] = doc["payment_settings"]["paypalwps"];
        return out;
    }
};

TEST_F(SettingsStoreUpgradeTest, AStoreThatCannotBeWrittenInItsUpgradeIsToldAndLosesNoSecret)
{
    ASSERT_TRUE(qvfault::available()) << "run through CTest: the fault shim is not preloaded";
    pm.reset();
    startManager();
    pm->newProject();
    PaymentSettings p = *pm->formSettingsAdapter()->getPaymentSettings();
    p.is_present = true;
    p.paymenttype = "redirect";
    p.paypalwps.enabled = true;
    p.paypalwps.business = "shop@example.com";
    p.paypalwps.pdt_token = "PDT-77";
    pm->formSettingsAdapter()->setPaymentSettings(&p);
    MailChimpSettings m;
    m.apiKey = "0123abcd-us7";
    pm->formSettingsAdapter()->setMailChimpSettings(&m);
    saved("Order.qv");
    const std::string order = form("Order.qv");
    const Json::Value madeHere = secretsOf(order);
    const std::string store = utf8(files->pathTo(PathSharedSettings, false));
    pm.reset();

    // The store was last used by an older version: the start upgrades it.
    int status = 0;
    qvtest::sqliteOutput(store, "UPDATE TApplications SET AppVersion = '1.0';", status);
    ASSERT_EQ(status, 0);
    const std::string older = readFile(store);

    int closed = 0;
    const long calls = qvfault::failEachCall(
        qvfault::Write | qvfault::OpenWrite | qvfault::Fsync | qvfault::Rename, EROFS,
        [&] {
            pm.reset();
            for (const char* beside : {"-journal", "-wal", "-shm"})
                fs::remove(store + beside);
            writeFile(store, older);
            gui.clear();
        },
        [&] { startManager(); },
        [&](const qvfault::Injection& injection) {
            SCOPED_TRACE("call " + std::to_string(injection.number) + " (" + injection.site + ")");
            pm->newProject();
            gui.clear();
            if (!pm->settingsStoreOpen()) {
                ++closed;
                bool locked = true;
                const wxString notice = pm->settingsStoreNotice(locked);
                EXPECT_FALSE(locked);
                EXPECT_NE(notice.Find("cannot be read or stored"), wxNOT_FOUND);
            }
            pm->openProjectOK(wx(order), "Order.qv", false);
            if (pm->settingsStoreOpen()) {
                EXPECT_EQ(gui.count("displayAlert"), 0u);
                EXPECT_EQ(pm->formSettingsAdapter()->getPaymentSettings()->paypalwps.business,
                          "shop@example.com");
            } else {
                ASSERT_EQ(gui.count("displayAlert"), 1u);
                EXPECT_NE(
                    gui.lastCall("displayAlert").args.at(0).Find("settings store did not open"),
                    wxNOT_FOUND);
            }
            setFormName("Saved after the start");
            pm->saveProjectOK(wx(order), "Order.qv", AfterSaveNothing);
            EXPECT_EQ(secretsOf(order), madeHere);
        });
    EXPECT_GT(calls, 0);
    EXPECT_GT(closed, 0) << "no failed call left the store closed";
    std::printf("settings store upgrade: %ld calls, each failed once; %d left it closed\n", calls,
                closed);

    // Once the store opens again, the project works as before.
    pm.reset();
    for (const char* beside : {"-journal", "-wal", "-shm"})
        fs::remove(store + beside);
    writeFile(store, older);
    startManager();
    ASSERT_TRUE(pm->settingsStoreOpen());
    pm->openProjectOK(wx(order), "Order.qv", false);
    EXPECT_EQ(pm->formSettingsAdapter()->getPaymentSettings()->paypalwps.pdt_token, "PDT-77");
    EXPECT_EQ(pm->formSettingsAdapter()->getMailChimpSettings()->apiKey, "0123abcd-us7");
}

} // namespace
