// The preferences, their notices and the splash as the application
// controller wires and reaches them: the splash shown at start-up, the About
// and Preferences items, and the requests of the project core arriving
// through the desktop GUI at the preferences controller in one hop.

#include "AppTestSupport.h"
#include "Desktop.h"
#include "windows/RecordingWindowViews.h"

using namespace apptest;
using windowstest::RecordingPreferencesView;
using windowstest::RecordingSplashView;

namespace {

class PreferencesRoutingTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        view.preferencesView = std::make_unique<RecordingPreferencesView>(prefsView);
        view.splashView = std::make_unique<RecordingSplashView>(splashView);
        launch();
    }

    qvwindows::PreferencesControl& prefs() { return *controller->preferences(); }

    std::shared_ptr<RecordingPreferencesView::State> prefsView =
        std::make_shared<RecordingPreferencesView::State>();
    std::shared_ptr<RecordingSplashView::State> splashView =
        std::make_shared<RecordingSplashView::State>();
};

TEST_F(PreferencesRoutingTest, TheSplashShowsAtStartUpAndComesBackAsAbout)
{
    const wxString bundle = qvdesktop::bundleVersion();
    EXPECT_EQ("Version 2.10, Build " + qvdesktop::lastVersionPart(bundle), splashView->line);
    EXPECT_TRUE(splashView->shown);
    EXPECT_FALSE(splashView->buttonVisible);
    EXPECT_TRUE(splashView->timerRunning);
    EXPECT_DOUBLE_EQ(1.5, splashView->timerSeconds);
    RecordingSplashView::fire(*splashView);
    EXPECT_FALSE(splashView->shown);

    controller->showAbout();
    EXPECT_TRUE(splashView->shown);
    EXPECT_TRUE(splashView->buttonVisible);
    EXPECT_TRUE(splashView->key);
}

TEST_F(PreferencesRoutingTest, ThePreferencesItemShowsTheWindow)
{
    prefsView->calls.clear();
    controller->showPreferences();
    EXPECT_EQ((std::vector<std::string>{"setBoxes", "showPreferencesWindow"}), prefsView->calls);
}

TEST_F(PreferencesRoutingTest, TheCoresNoticesReachThePreferences)
{
    EXPECT_EQ(controller->preferencesControl(), controller->preferences());

    services.gui->displayErrorsAndWarningAlert(0x21, AfterSaveAutomatedExport);
    EXPECT_TRUE(prefs().errorsNoticeUp());
    EXPECT_EQ(0x21, prefs().flags());
    EXPECT_EQ(AfterSaveAutomatedExport, prefs().action());
    EXPECT_FALSE(prefsView->errors.continueEnabled);
    // Its Settings button opens the settings window on the panel for the
    // flags, with the action to resume.
    prefs().showSettingsWhenExport();
    ASSERT_TRUE(view.settingsWindow);
    EXPECT_TRUE(view.settingsWindow->visible);
    // Bit 0x1 (no form address) wins: the form publishing panel, which has
    // no view yet.
    EXPECT_EQ(qvsettings::PanelId::FormPublishing, view.settingsWindow->selected);
    EXPECT_EQ(wxString("Form Publishing"), view.settingsWindow->windowTitle);
    EXPECT_EQ(0x21, controller->settingsController()->iflags());
    EXPECT_EQ(AfterSaveAutomatedExport, controller->settingsController()->closeAction());

    services.gui->displayAlertPreview("firefox");
    EXPECT_TRUE(prefs().previewNoticeUp());
    EXPECT_EQ(wxString("firefox"), prefs().lastBrowserPath());

    services.gui->displayResponsiveAlert();
    EXPECT_TRUE(prefs().responsiveNoticeUp());
    EXPECT_TRUE(view.alerts.empty());
}

TEST_F(PreferencesRoutingTest, ASavedProjectGetsThePreferencesSaveNotice)
{
    struct Case {
        const char* name;
        void (qvapp::AppController::*notice)(bool);
        int action;
        bool isExport;
        bool automated;
    };
    const Case cases[] = {
        {"manual export", &qvapp::AppController::showSaveBeforeManualExport, AfterSaveManualExport,
         true, false},
        {"iFrame export", &qvapp::AppController::showSaveBeforeManualIFrameExport,
         AfterSaveManualIFrameExport, true, false},
        {"automated export", &qvapp::AppController::showSaveBeforeAutomatedExport,
         AfterSaveAutomatedExport, true, true},
        {"publish", &qvapp::AppController::showSaveBeforeZentraPublish, AfterSavePublish, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (controller.get()->*c.notice)(true);
        EXPECT_TRUE(view.alerts.empty());
        EXPECT_TRUE(prefs().saveNoticeUp());
        EXPECT_EQ(c.isExport, prefs().isExport());
        EXPECT_EQ(c.automated, prefs().isAutomatedExport());
        prefs().cancelSave();
    }

    // Save saves in place and the publish goes on from there.
    saveAs(wxString::FromUTF8(tmp.file("Form.qv")));
    edit();
    fs().clearCalls();
    controller->showSaveBeforeZentraPublish(true);
    prefs().continueSave();
    EXPECT_EQ(1u, fs().count("compresSaveData"));
    EXPECT_FALSE(pm().isThereChanges());
}

} // namespace
