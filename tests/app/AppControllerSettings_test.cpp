// The controller's routing to the settings window: the Settings command, the
// errors-and-warnings notice's Settings button, the export and publish
// commands that forget a waiting action, the payment alert, the mailing-list
// messages, the core's refresh, returning to the main window, termination.

#include "AppTestSupport.h"
#include "Desktop.h"

using namespace apptest;
using qvsettings::PanelId;

namespace {

// Runs the real controller over a recording view and checks which settings panel, alert or link
// each command leads to. SetUp swaps the desktop opener for one that stores its targets in opened
// and then launches the application, so links are recorded instead of opened. The settings window
// is created by the view when something first shows it, and the tests read its recorded state
// through window(). Flags and the waiting action are read from the settings controller, which is
// gone after termination.
class SettingsRoutingTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // Replaced before launch(), so anything opened during start-up is caught too. The lambda
        // captures this, so it must not stay installed after the fixture is gone.
        m_previousOpener =
            qvdesktop::setOpener([this](const std::string& target, const std::string&) {
                opened.push_back(target);
                return true;
            });
        launch();
    }
    void TearDown() override
    {
        // The controller is destroyed while the recording opener is still in place; the previous
        // opener comes back only after that.
        ControllerTest::TearDown();
        qvdesktop::setOpener(m_previousOpener);
    }
    qvsettings::SettingsController& settings() { return *controller->settingsController(); }
    // Null until the settings are first shown, so tests assert view.settingsWindow before calling
    // this.
    RecordingSettingsWindow& window() { return *view.settingsWindow; }

    std::vector<std::string> opened;

private:
    qvdesktop::Opener m_previousOpener;
};

TEST_F(SettingsRoutingTest, TheSettingsCommandShowsTheWindowOnItsGeneralPanel)
{
    ASSERT_NE(nullptr, controller->settingsController());
    EXPECT_FALSE(view.settingsWindow);
    controller->showSettingsPanel();
    ASSERT_TRUE(view.settingsWindow);
    EXPECT_TRUE(window().visible);
    EXPECT_EQ(wxString("General"), window().windowTitle);
    EXPECT_EQ(PanelId::General, window().attached);
    EXPECT_EQ(PanelId::General, window().selected);
    EXPECT_EQ(1u, count("createSettingsWindowView"));
    // A second command must reuse the window: the count stays 1.
    controller->showSettingsPanel();
    EXPECT_EQ(1u, count("createSettingsWindowView"));
}

TEST_F(SettingsRoutingTest, TheNoticesSettingsButtonOpensThePanelForTheFlags)
{
    controller->showSettingsPanelFromAlert(0x8, AfterSaveManualIFrameExport);
    ASSERT_TRUE(view.settingsWindow);
    EXPECT_TRUE(window().visible);
    EXPECT_EQ(PanelId::SavingData, window().attached);
    EXPECT_EQ(PanelId::SavingData, window().selected);
    // Besides choosing the panel, the flags and the action must be kept by the settings controller
    // until a later step uses or forgets them.
    EXPECT_EQ(0x8, settings().iflags());
    EXPECT_EQ(AfterSaveManualIFrameExport, settings().closeAction());
}

TEST_F(SettingsRoutingTest, EachExportOrPublishCommandForgetsTheActionThatWaited)
{
    struct Case {
        const char* name;
        void (qvapp::AppController::*command)();
    };
    const Case cases[] = {
        {"manual export", &qvapp::AppController::publish},
        {"iFrame export", &qvapp::AppController::manualIFrameExport},
        {"automated export", &qvapp::AppController::automatedExport},
        {"hosting publish", &qvapp::AppController::zentrapublish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again in each round, so the zeros below come from this round's command and not from
        // the one before.
        controller->showSettingsPanelFromAlert(0x42, AfterSavePublish);
        ASSERT_EQ(AfterSavePublish, settings().closeAction());
        ((*controller).*c.command)();
        EXPECT_EQ(0, settings().closeAction());
        EXPECT_EQ(0, settings().iflags());
        // A command may leave alerts or panels up; dropping them gives the next command an empty
        // view.
        view.alerts.clear();
        view.panels.clear();
    }
}

TEST_F(SettingsRoutingTest, ThePaymentAlertsOKOpensThePaymentPanel)
{
    controller->showPaymentsAlert();
    ASSERT_EQ(1u, view.alerts.size());
    // The alternate answer must not create the window. Answering also removes the alert, so the
    // second request puts up a new one to accept.
    view.answerAlert(qvapp::AlertAlternate);
    EXPECT_FALSE(view.settingsWindow);
    controller->showPaymentsAlert();
    view.answerAlert(qvapp::AlertDefault);
    ASSERT_TRUE(view.settingsWindow);
    EXPECT_TRUE(window().visible);
    EXPECT_EQ(PanelId::Payment, window().attached);
    EXPECT_EQ(PanelId::Payment, window().selected);
    EXPECT_EQ(wxString("Payment"), window().windowTitle);
}

TEST_F(SettingsRoutingTest, MailingListMessagesAreTheSettingsWindowsSheet)
{
    struct Case {
        bool onFields;
        const char* help;
    };
    const Case cases[] = {
        {true, "https://www.quorvel.com/help/articles/933/"},
        {false, "https://www.quorvel.com/help/articles/930/"},
    };
    for (const Case& c : cases) {
        controller->showNewsLetterLogginAlert("Your form's fields may be incompatible!",
                                              wxString::FromUTF8("\xE2\x80\xA2 Email: no match"),
                                              c.onFields);
        EXPECT_TRUE(view.alerts.empty());
        ASSERT_TRUE(view.settingsWindow);
        EXPECT_TRUE(window().visible);
        // Still one in the second round, although the window is reused, because answerAlert takes
        // the answered alert off the list.
        ASSERT_EQ(1u, window().alerts.size());
        const qvsettings::SettingsAlert& alert = window().alerts.back().texts;
        EXPECT_EQ(wxString("Your form's fields may be incompatible!"), alert.message);
        EXPECT_EQ(wxString::FromUTF8("\xE2\x80\xA2 Email: no match"), alert.informative);
        EXPECT_EQ(wxString("Help"), alert.otherButton);
        // Without this the second round would find the first round's link in the list as well.
        opened.clear();
        // The code -1 is the Help button's answer; the link opened depends on onFields, article
        // 933 for true and 930 for false.
        window().answerAlert(-1);
        EXPECT_EQ(std::vector<std::string>{c.help}, opened);
    }
}

TEST_F(SettingsRoutingTest, TheCoresRefreshKeepsThePanelShown)
{
    controller->showSettingsPanel();
    settings().paymentSettings();
    // A new project makes the core refresh the settings. Payment is chosen beforehand because
    // General is the panel shown first, so a fall back to it would be noticed.
    pm().newProject();
    EXPECT_EQ(PanelId::Payment, window().attached);
    EXPECT_EQ(wxString("Payment"), window().windowTitle);
}

TEST_F(SettingsRoutingTest, LeavingTheSettingsRefreshesTheEditorOnceTheMainWindowIsKey)
{
    controller->showSettingsPanel();
    // Losing key status only marks the refresh as due. The first windowDidBecomeKey performs it
    // and uses the mark up, so the count goes 0, 1, 1.
    settings().windowDidResignKey();
    EXPECT_EQ(0, view.refreshes);
    controller->windowDidBecomeKey();
    EXPECT_EQ(1, view.refreshes);
    controller->windowDidBecomeKey();
    EXPECT_EQ(1, view.refreshes);
}

TEST_F(SettingsRoutingTest, BeforeTheWindowIsShownItsAnswersAreNo)
{
    EXPECT_FALSE(controller->isPaymentActive());
    EXPECT_FALSE(controller->isEmailActive());
    // The template requests have no panel to reach yet: nothing is shown.
    controller->openImportFromTLV(true);
    controller->clearTLVTemplates(true);
    controller->updateNameInNewsTmp("a", "b");
    EXPECT_FALSE(view.settingsWindow);
    EXPECT_TRUE(view.alerts.empty());
}

TEST_F(SettingsRoutingTest, TerminationReleasesTheWindowBeforeTheCore)
{
    controller->showSettingsPanel();
    ASSERT_TRUE(view.settingsWindow);
    controller->applicationWillTerminate();
    // The view owns the recording window, so it can still be read after the controller has let go
    // of it.
    EXPECT_TRUE(window().controlGone);
    EXPECT_EQ(nullptr, controller->settingsController());
    // What the core or the page asks afterwards reaches nothing.
    controller->applyAccountResult(-3, wxString());
    controller->showSettingsPanel();
    EXPECT_TRUE(window().alerts.empty());
}

} // namespace
