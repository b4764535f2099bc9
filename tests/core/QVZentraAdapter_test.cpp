// The online-service adapters as the project core starts and releases them:
// the trace log under the logging preference, and sign-in, transfer and
// mailing-list reading ending in their failure reports while there is no
// client for the services.

#include "MailchimpAdapter.h"
#include "ProjectManagerTestSupport.h"
#include "QVWebAddresses.h"
#include "QVZentraAdapter.h"
#include "SettingsAdapter.h"
#include "TraceSystem.h"

#include <filesystem>
#include <string>

namespace {

using pmtest::ProjectManagerTest;
using Names = std::vector<std::string>;
using Args = std::vector<wxString>;

TEST_F(ProjectManagerTest, TraceLogFileIsWrittenOnlyWithTheLoggingPreference)
{
    const std::string logFile = tmp.file("U/qvlog.txt");
    std::filesystem::create_directories(tmp.file("U"));
    pm->newProject(); // lines logged while the preference is off
    start(true);
    EXPECT_FALSE(std::filesystem::exists(logFile));

    ASSERT_TRUE(pm->settingsAdapter()->setLoggingActivated(true));
    start(true);
    wxLogMessage("A line while the project manager runs");
    pm.reset(); // closes the log
    wxLogMessage("A line after the release");

    const std::string text = qvtest::readFile(logFile);
    EXPECT_NE(text.find("Initializing Localization Manager with language \"en\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Exiting initialization of ProjectManager"), std::string::npos);
    EXPECT_NE(text.find("A line while the project manager runs"), std::string::npos);
    // Logged before the log was opened, or after it was closed.
    EXPECT_EQ(text.find("Initializing Settings Adapter"), std::string::npos);
    EXPECT_EQ(text.find("A line after the release"), std::string::npos);
    // The base library's log goes to the previous target again.
    EXPECT_TRUE(log.contains("A line after the release"));
}

TEST_F(ProjectManagerTest, TheTraceLogFeedsALogWindowOnlyWithTheLoggingPreference)
{
    std::filesystem::create_directories(tmp.file("U"));
    start(true);
    EXPECT_EQ(nullptr, TraceSystem::GetInstance()->GetLogTarget());

    ASSERT_TRUE(pm->settingsAdapter()->setLoggingActivated(true));
    start(true);
    EXPECT_NE(nullptr, TraceSystem::GetInstance()->GetLogTarget());

    ASSERT_TRUE(pm->settingsAdapter()->setLoggingActivated(false));
    start(true);
    EXPECT_EQ(nullptr, TraceSystem::GetInstance()->GetLogTarget());
}

TEST_F(ProjectManagerTest, PanelSignInReportsNoConnectionAndNeverLogsThePassword)
{
    // The fixture points the service at a loopback port nobody listens on.
    pm->ZentraStartGetAccountInfo("someone@example.com", "pa55-w0rd");
    ASSERT_TRUE(gui.waitForCall("applyAccountResult"));
    EXPECT_EQ(gui.callNames(), Names{"applyAccountResult"});
    EXPECT_EQ(gui.lastCall("applyAccountResult").args,
              (Args{wxString::Format("%d", QVZentraAdapter::kNoConnection), ""}));
    pm.reset(); // no report is still on its way
    wxLog::FlushActive();
    EXPECT_FALSE(log.contains("pa55-w0rd"));
}

TEST_F(ProjectManagerTest, AnAddressThatIsNoWebAddressLeavesTheServiceAtOurSite)
{
    SettingsAdapter* settings = pm->settingsAdapter();
    struct Case {
        const char* stored;
        const char* used;
    };
    const Case cases[] = {
        {"https://hosting.example.com", "https://hosting.example.com"},
        {"https://hosting.example.com/", "https://hosting.example.com"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://localhost", "http://localhost"},
        // The password would travel in the clear.
        {"http://hosting.example.com", QVWeb::SiteAddress},
        {"http://localhost.example.com", QVWeb::SiteAddress},
        {"ftp://hosting.example.com", QVWeb::SiteAddress},
        {"hosting.example.com", QVWeb::SiteAddress},
        {"", QVWeb::SiteAddress},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(settings->setZentraServiceAddress(c.stored));
        EXPECT_EQ(wxString(c.used), settings->getZentraServiceAddress());
    }
}

TEST_F(ProjectManagerTest, RetriedTransferEndsWithTheConnectionErrorAndOffersRetry)
{
    pm->RetryZentraTransfer();
    ASSERT_TRUE(gui.waitForCall("finishedProgress"));
    const Names names = gui.callNames();
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(Names(names.begin(), names.begin() + 3),
              (Names{"startTransfer", "setMessageProgress", "setNotification"}));
    EXPECT_EQ(gui.calls()[1].args, Args{"Upload"});
    EXPECT_EQ(gui.calls()[2].args, Args{"Retrieving account information..."});
    // The error's lines, then the progress message, then the end with Retry.
    EXPECT_EQ(names.back(), "finishedProgress");
    EXPECT_EQ(gui.lastCall("finishedProgress").args, Args{"false"});
    EXPECT_EQ(gui.lastCall("setMessageProgress").args,
              Args{"There has been an error while connecting to Zentra."});
    EXPECT_EQ(gui.count("applyAccountResult"), 0u);
}

TEST_F(ProjectManagerTest, CancelledTransferReportsNothingMore)
{
    // A listener that takes the connection and never answers: the transfer
    // is still running when it is cancelled.
    qvtest::SilentListener silent;
    ASSERT_TRUE(silent.start());
    ASSERT_TRUE(pm->settingsAdapter()->setZentraServiceAddress(
        wxString::Format("http://127.0.0.1:%d", silent.port())));
    pm->RetryZentraTransfer();
    ASSERT_TRUE(gui.waitForCall("setNotification", {"Retrieving account information..."}));
    pm->CancelZentraTransfer(true);
    gui.clear();
    EXPECT_EQ(pm->ReplaceZentraForm(), 0);
    pm.reset(); // ends the request that is still waiting
    EXPECT_TRUE(gui.calls().empty());
}

TEST(QVZentraAdapter, ATransferWithoutAProjectCoreEndsAtOnceWithRetry)
{
    RecordingGui gui;
    pmtest::LogCapture log;
    QVZentraAdapter adapter;
    adapter.Init(&gui, nullptr, false);

    adapter.ZentraStartTransfer("user", "secret-word", 12, "https://forms.example.com/acme/",
                                "/tmp/upload", true, 5447, "/tmp/export/Order", ExportAutomated);

    // No project core, no service address: the client refuses the sign-in.
    EXPECT_TRUE(log.contains("LOG_RESOURCES_VERSION_ZENTRA: 5447"));
    EXPECT_FALSE(log.contains("secret-word"));
    EXPECT_EQ(gui.lastCall("finishedProgress").args, Args{"false"});
    EXPECT_EQ(gui.count("displayAutomatedExportWin"), 0u);
    EXPECT_EQ(adapter.ReplaceZentraForm(), 0);

    adapter.Release();
    adapter.Release(); // once is enough; a second does nothing
    gui.clear();
    adapter.ZentraStartGetAccountInfo("user", "secret-word", false);
    EXPECT_TRUE(gui.calls().empty()); // released: no interface left to report to
}

TEST(MailchimpAdapter, ReadingAnAccountFailsAndLeavesTheResultAlone)
{
    pmtest::LogCapture log;
    // A data centre on a loopback port nobody listens on: the account
    // cannot be reached, and no unit test goes out to the real service.
    const MailchimpAdapter::Config saved = MailchimpAdapter::config();
    MailchimpAdapter::Config unreachable = saved;
    unreachable.apiDomain = "localhost:1";
    MailchimpAdapter::setConfig(unreachable);
    MailchimpAdapter adapter;
    MailChimpSettings out;
    out.apiKey = "kept";
    EXPECT_FALSE(adapter.GetSettings("0123456789abcdef0123456789abcdef-us6", out));
    EXPECT_EQ(out.apiKey, "kept");
    EXPECT_TRUE(out.lists.empty());
    EXPECT_FALSE(log.contains("0123456789abcdef"));
    MailchimpAdapter::setConfig(saved);
}

TEST_F(ProjectManagerTest, MailingListOperationsAnswerWithTheirFailureValues)
{
    const MailchimpAdapter::Config saved = MailchimpAdapter::config();
    MailchimpAdapter::Config unreachable = saved;
    unreachable.apiDomain = "localhost:1"; // no unit test reaches the real service
    MailchimpAdapter::setConfig(unreachable);
    MailChimpSettings settings;
    EXPECT_FALSE(pm->MailChimpGetInfo("key-us1", settings));
    MailchimpAdapter::setConfig(saved);
    MailChimpList list;
    EXPECT_FALSE(pm->MailChimpMatchFields("abc", list));
    EXPECT_FALSE(pm->MailChimpCheckMatchFields("abc", {}));
    EXPECT_TRUE(pm->MailChimpGenerateFormFields("abc", {}).empty());
    EXPECT_FALSE(pm->isThereChanges());
}

} // namespace
