// The splash and About window: its version line from the configured
// version, where it goes on the screen, when it shows its Close button and
// closes, and how the mouse moves or closes it.

#include "Desktop.h"
#include "WindowsTestSupport.h"

using namespace windowstest;
using qvwindows::TWSplashWindow;
using qvwindows::WindowFrame;

namespace {

using SplashState = RecordingSplashView::State;

// Tests set inputs on the shared state (screen, visible area, image size, image readable) and read
// back what the window did to its view. The state outlives the view, so it can still be checked
// after the window has closed or been destroyed.
class SplashTest : public ::testing::Test {
protected:
    // The window goes first, then the static "being shown" mark is checked. A mark left set would
    // make initWithAppData return null in a later test of the same process.
    void TearDown() override
    {
        splash.reset();
        ASSERT_FALSE(TWSplashWindow::instanceBeingShown());
    }

    // A splash window of the real core's texts over a recording view.
    std::unique_ptr<TWSplashWindow> make(const wxString& version = "2.10",
                                         const wxString& build = "4500")
    {
        // Built on first use and then reused, so several windows in one test share a project
        // manager. A test that needs the core earlier may fill the member itself.
        if (!core)
            core = std::make_unique<CoreFixture>(tmp);
        // Gives null while another splash is being shown or when the image can't be read, so
        // callers check the result before using it.
        return TWSplashWindow::initWithAppData(TWSplashWindow::kImageName, version, build,
                                               core->pm.get(),
                                               std::make_unique<RecordingSplashView>(state));
    }

    // Members are destroyed in reverse order: the window before the core whose plain pointer it
    // was given, and the temporary folder last.
    qvtest::TempDir tmp;
    std::unique_ptr<CoreFixture> core;
    std::shared_ptr<SplashState> state = std::make_shared<SplashState>();
    std::unique_ptr<TWSplashWindow> splash;
};

TEST(SplashVersion, TheLineComesFromTheConfiguredVersion)
{
    struct Case {
        const char* bundleVersion;
        const char* version;
        const char* build;
        const char* line;
    };
    // The version is the first two parts and the build is what follows the last dot, given at
    // least three parts. "2.10.4500.7" therefore loses its 4500, and "2..5" has the parts "2", ""
    // and "5", so its version is "2" and "" joined by a dot: "2.".
    const Case cases[] = {
        {"2.10.4500", "2.10", "4500", "Version 2.10, Build 4500"},
        {"2.10.0", "2.10", "0", "Version 2.10, Build 0"},
        {"3.1.77", "3.1", "77", "Version 3.1, Build 77"},
        {"2.10.123456789", "2.10", "123456789", "Version 2.10, Build 123456789"},
        // Odd ones: the build is the last part, as elsewhere in the
        // application; a version without a build part has no build.
        {"2.10.4500.7", "2.10", "7", "Version 2.10, Build 7"},
        {"2.10.4500-rc1", "2.10", "4500-rc1", "Version 2.10, Build 4500-rc1"},
        {" 2.10.12\n", "2.10", "12", "Version 2.10, Build 12"},
        {"2.10", "2.10", "", "Version 2.10"},
        {"7", "7", "", "Version 7"},
        {"2..5", "2.", "5", "Version 2., Build 5"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundleVersion);
        // Filled beforehand so that an output left untouched shows up as "stale" in the cases that
        // expect an empty string.
        wxString version = "stale";
        wxString build = "stale";
        TWSplashWindow::splitBundleVersion(c.bundleVersion, version, build);
        EXPECT_EQ(wxString(c.version), version);
        EXPECT_EQ(wxString(c.build), build);
        // An empty build drops the comma and the build label as well, and an empty version gives
        // an empty line instead of a bare label.
        EXPECT_EQ(wxString(c.line),
                  TWSplashWindow::versionLine("Version", version, "Build", build));
    }

    // The version this build was configured with: 2.10.<build>.
    wxString version;
    wxString build;
    // The expected 2.10 has to be changed together with the configured version. The build number
    // varies, so it is compared with lastVersionPart and not with a fixed text.
    TWSplashWindow::splitBundleVersion(qvdesktop::bundleVersion(), version, build);
    EXPECT_EQ(wxString("2.10"), version);
    EXPECT_EQ(qvdesktop::lastVersionPart(qvdesktop::bundleVersion()), build);
    EXPECT_FALSE(build.empty());
}

TEST_F(SplashTest, IsCentredOnTheMainScreenWithTheCoresTexts)
{
    // Set before make(), because the frame checked below is already worked out when the window is
    // built.
    state->screen = {0, 0, 1366, 768};
    splash = make();
    ASSERT_NE(nullptr, splash);
    EXPECT_EQ(wxString(TWSplashWindow::kImageName), state->imageName);
    EXPECT_EQ(wxString("Version 2.10, Build 4500"), state->line);
    EXPECT_EQ(wxString("Close"), state->buttonTitle);
    // Half the screen less half the image: 683 - 240 = 443 across and 384 - 150 = 234 down.
    EXPECT_EQ(1366 / 2 - 480 / 2, state->frame.x);
    EXPECT_EQ(768 / 2 - 300 / 2, state->frame.y);
    EXPECT_EQ(480, state->frame.width);
    EXPECT_EQ(300, state->frame.height);
    // Built hidden.
    EXPECT_FALSE(state->shown);
    EXPECT_FALSE(state->buttonVisible);
}

TEST_F(SplashTest, TheCloseButtonSitsFourteenFromTheRightAndBottomOfAnyImage)
{
    for (const auto& size : {std::pair<int, int>{480, 300}, {200, 100}, {1000, 640}}) {
        // For a 480 by 300 image the button starts at 480 - 14 - 80 = 386 and 300 - 14 - 24 = 262.
        const WindowFrame button = TWSplashWindow::closeButtonFrame(size.first, size.second);
        EXPECT_EQ(80, button.width);
        EXPECT_EQ(24, button.height);
        EXPECT_EQ(14, size.first - (button.x + button.width));
        EXPECT_EQ(14, size.second - (button.y + button.height));
    }
    state->imageWidth = 640;
    state->imageHeight = 400;
    splash = make();
    ASSERT_NE(nullptr, splash);
    // 94 is the margin of 14 plus the button's width of 80, and 38 is 14 plus its height of 24,
    // which puts the button at 546, 362.
    EXPECT_EQ(640 - 94, state->button.x);
    EXPECT_EQ(400 - 38, state->button.y);
}

TEST_F(SplashTest, OnlyOneIsShownAtATimeAndAnUnreadableImageGivesNone)
{
    splash = make();
    ASSERT_NE(nullptr, splash);
    // Built but not shown yet: another may be built.
    auto second = make();
    EXPECT_NE(nullptr, second);
    second.reset();

    splash->showSplash(1.5);
    EXPECT_TRUE(TWSplashWindow::instanceBeingShown());
    // The mark is set by showSplash, so from here until customClose building a second window is
    // refused.
    EXPECT_EQ(nullptr, make());
    splash->customClose();
    EXPECT_FALSE(TWSplashWindow::instanceBeingShown());
    EXPECT_NE(nullptr, make());

    // No splash is shown at this point, so the null below can come only from the image.
    state->imageReadable = false;
    EXPECT_EQ(nullptr, make());
}

TEST_F(SplashTest, TheDelayDecidesTheButtonTheKeyboardAndTheTimer)
{
    struct Case {
        double delay;
        bool button;
        bool timer;
    };
    // A positive delay starts the timer and leaves the button out, zero shows the button and takes
    // the keyboard, and a negative delay does neither.
    const Case cases[] = {{1.5, false, true}, {0.0, true, false}, {-1.0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        splash = make();
        ASSERT_NE(nullptr, splash);
        splash->showSplash(c.delay);
        EXPECT_TRUE(state->shown);
        EXPECT_EQ(c.button, state->buttonVisible);
        EXPECT_EQ(c.button, state->key);
        EXPECT_EQ(c.button, splash->canBecomeKeyWindow());
        EXPECT_EQ(c.timer, state->timerRunning);
        if (c.timer) {
            EXPECT_DOUBLE_EQ(c.delay, state->timerSeconds);
            // Runs the timer's action by hand, so the test doesn't wait for the delay to pass.
            RecordingSplashView::fire(*state);
            EXPECT_FALSE(state->shown);
            EXPECT_FALSE(TWSplashWindow::instanceBeingShown());
        }
        // In the next round make() runs before the assignment would drop the old window. Without
        // this reset the window of the 0.0 case would still be shown, and make() would return null
        // for the -1.0 case.
        splash.reset();
    }
}

TEST_F(SplashTest, AboutDuringTheStartUpShowsTheButtonAndTheTimerStillCloses)
{
    splash = make();
    splash->showSplash(1.5);
    // A second call on a window already showing adds the button but neither stops the running
    // timer nor starts another.
    splash->showSplash(0);
    EXPECT_TRUE(state->buttonVisible);
    EXPECT_TRUE(splash->canBecomeKeyWindow());
    EXPECT_EQ(1, state->timersStarted);
    RecordingSplashView::fire(*state);
    EXPECT_FALSE(state->shown);

    // Later the About window stays until it is closed.
    splash->showSplash(0);
    EXPECT_FALSE(state->timerRunning);
    EXPECT_TRUE(state->shown);
    splash->customClose();
    EXPECT_FALSE(state->shown);
    EXPECT_FALSE(splash->canBecomeKeyWindow());
}

TEST_F(SplashTest, AClickClosesADragMovesAndKeepsItOpen)
{
    state->visible = {0, 27, 1366, 741};
    splash = make();
    splash->showSplash(1.5);
    const WindowFrame start = state->frame;

    // A drag: the window follows the mouse and stays when it is let go.
    splash->mouseDown(start.x + 100, start.y + 50);
    // Movement is measured from the point where the button went down, not summed step by step. The
    // last position is 60 right and 50 below that point, so the earlier stop at 130, 90 leaves no
    // trace in the result.
    splash->mouseDragged(start.x + 130, start.y + 90);
    splash->mouseDragged(start.x + 160, start.y + 100);
    EXPECT_EQ(start.x + 60, state->frame.x);
    EXPECT_EQ(start.y + 50, state->frame.y);
    EXPECT_EQ(state->frame.x, splash->frame().x);
    // The timer fires meanwhile: the dragged window stays.
    RecordingSplashView::fire(*state);
    EXPECT_TRUE(state->shown);
    splash->mouseUp();
    EXPECT_TRUE(state->shown);
    EXPECT_FALSE(splash->isBeingDragged());

    // A click closes it.
    splash->mouseDown(state->frame.x + 10, state->frame.y + 10);
    // No mouseDragged came since mouseDown, which is what makes this release a click.
    splash->mouseUp();
    EXPECT_FALSE(state->shown);
}

TEST(SplashDrag, UpwardsStopsAtTheTopOfTheVisibleAreaOtherDirectionsDoNot)
{
    const WindowFrame visible{0, 27, 1366, 741};
    const WindowFrame window{400, 200, 480, 300};
    struct Case {
        int dx;
        int dy;
        int x;
        int y;
    };
    // The window's top is at 200 and the visible area starts at 27, so 173 is the furthest it can
    // go up. A move of -173 lands exactly on 27 and -500 is cut to the same place, while the
    // sideways part of {-900, -500} still counts in full.
    const Case cases[] = {
        {0, -100, 400, 100},    {0, -173, 400, 27}, {0, -500, 400, 27}, // stopped at the top
        {-900, -500, -500, 27},                                         // left is not limited
        {2000, 0, 2400, 200},                                           // nor right
        {0, 900, 400, 1100},                                            // nor down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        // The mouse starts at 50, 60, outside the window's frame, which is harmless because the
        // result depends on the difference between the two points.
        const WindowFrame moved =
            TWSplashWindow::draggedFrame(window, visible, 50, 60, 50 + c.dx, 60 + c.dy);
        EXPECT_EQ(c.x, moved.x);
        EXPECT_EQ(c.y, moved.y);
        EXPECT_EQ(window.width, moved.width);
        EXPECT_EQ(window.height, moved.height);
    }
}

TEST_F(SplashTest, TheAboutItemOfThePreferencesShowsTheKeptSplash)
{
    // Made here since the preferences need the project manager too; make() then finds it and uses
    // the same one.
    core = std::make_unique<CoreFixture>(tmp);
    auto prefsView = std::make_shared<RecordingPreferencesView::State>();
    qvwindows::PreferencesControl prefs(std::make_unique<RecordingPreferencesView>(prefsView));
    auto kept = make();
    ASSERT_NE(nullptr, kept);
    kept->showSplash(1.5);
    // Closes the splash as the end of the start-up would. The object stays usable, so it can be
    // handed over and shown again.
    RecordingSplashView::fire(*state);
    // Ownership passes to the preferences, so from here the window is reached through
    // prefs.splash().
    prefs.setManager(core->pm.get(), std::move(kept), nullptr);
    prefs.showSplash();
    EXPECT_TRUE(state->shown);
    EXPECT_TRUE(state->buttonVisible);
    EXPECT_FALSE(state->timerRunning);
    ASSERT_NE(nullptr, prefs.splash());
    prefs.splash()->customClose();
    EXPECT_FALSE(state->shown);
}

} // namespace
