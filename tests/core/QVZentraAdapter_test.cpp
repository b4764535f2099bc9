// The online-service adapters as the project core starts and releases them:
// the trace log under the logging preference, and sign-in, transfer and
// mailing-list reading ending in their failure reports while there is no
// client for the services.

#include "MailchimpAdapter.h"
#include "ProjectManagerTestSupport.h"
#include "QVZentraAdapter.h"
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
    pm->ZentraStartGetAccountInfo("someone@example.com", "pa55-w0rd");
    EXPECT_EQ(gui.callNames(), Names{"applyAccountResult"});
    EXPECT_EQ(gui.lastCall("applyAccountResult").args,
              (Args{wxString::Format("%d", QVZentraAdapter::kNoConnection), ""}));
    EXPECT_FALSE(log.contains("pa55-w0rd"));
    EXPECT_EQ(pm->GetZentraUrl("settings"), "");
}

TEST_F(ProjectManagerTest, RetriedTransferEndsWithTheConnectionErrorAndOffersRetry)
{
    pm->RetryZentraTransfer();
    const wxString error = "There has been an error while connecting to Zentra.";
    EXPECT_EQ(gui.callNames(),
              (Names{"startTransfer", "setMessageProgress", "setNotification", "setNotification",
                     "setMessageProgress", "finishedProgress"}));
    EXPECT_EQ(gui.calls()[1].args, Args{"Upload"});
    EXPECT_EQ(gui.calls()[2].args, Args{"Retrieving account information..."});
    EXPECT_EQ(gui.calls()[3].args, Args{error});
    EXPECT_EQ(gui.calls()[4].args, Args{error});
    EXPECT_EQ(gui.lastCall("finishedProgress").args, Args{"false"});
    EXPECT_EQ(gui.count("applyAccountResult"), 0u);
}

TEST_F(ProjectManagerTest, CancelledTransferReportsNothingMore)
{
    pm->RetryZentraTransfer();
    EXPECT_EQ(pm->CancelZentraTransfer(true), 0);
    gui.clear();
    EXPECT_EQ(pm->ReplaceZentraForm(), 0);
    EXPECT_TRUE(gui.calls().empty());
}

TEST(QVZentraAdapter, TransferStoresItsArgumentsLogsTheVersionAndFails)
{
    RecordingGui gui;
    pmtest::LogCapture log;
    QVZentraAdapter adapter;
    adapter.Init(&gui, nullptr, false);

    adapter.ZentraStartTransfer("user", "secret-word", 12, "https://forms.example.com/acme/",
                                "/tmp/upload", true, 5447, "/tmp/export/Order", ExportAutomated);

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
