// The application controller's road to the themes browser: the Themes
// command and the core's requests reach the browser, and the browser goes
// away with the main window.

#include "AppTestSupport.h"

using namespace apptest;
using qvapp::AlertAlternate;

namespace {

class ThemesRoutingTest : public ControllerTest {};

TEST_F(ThemesRoutingTest, TheThemesCommandShowsTheBrowserFilledOnce)
{
    launch();
    ASSERT_NE(nullptr, controller->themesBrowser());
    EXPECT_FALSE(controller->themesBrowser()->isInit());
    EXPECT_FALSE(view.themesView);

    // Menu -> core -> GUI -> controller -> browser.
    controller->alertOpenTheme();

    EXPECT_EQ(1u, count("createThemesBrowserView"));
    EXPECT_EQ(1u, count("browser.show"));
    ASSERT_TRUE(view.themesView);
    EXPECT_TRUE(view.themesView->visible);
    EXPECT_TRUE(controller->themesBrowser()->isInit());

    controller->alertOpenTheme();
    EXPECT_EQ(1u, count("createThemesBrowserView"));
    EXPECT_EQ(2u, count("browser.show"));
}

TEST_F(ThemesRoutingTest, TheCoreAsksTheBrowserToSelectTheLoadedTheme)
{
    launch();
    controller->themesBrowser()->setTheme("/thumbs/Other/main.png", "Other", "standard");
    controller->themesBrowser()->setTheme("/thumbs/Theme/main.png", "Theme", "standard");
    controller->themesBrowser()->updateDataSource();
    EXPECT_EQ(-1, controller->themesBrowser()->selectedIndex());

    // Applying a theme ends with the core's request.
    fs().setExists("/u/themes/Theme.qvt");
    pm().openThemeOK("/u/themes/Theme.qvt", true);
    EXPECT_EQ(1, controller->themesBrowser()->selectedIndex());

    controller->updateThemeBrowserSelectedTheme();
    EXPECT_EQ(1, controller->themesBrowser()->selectedIndex());
}

TEST_F(ThemesRoutingTest, TheBrowserGoesWithTheMainWindow)
{
    launch();
    controller->alertOpenTheme();
    ASSERT_TRUE(view.themesView && view.themesView->visible);

    // Closed without changes.
    EXPECT_TRUE(controller->windowShouldClose());
    EXPECT_FALSE(view.themesView->visible);

    // Closed after "Don't Save".
    controller->alertOpenTheme();
    edit();
    EXPECT_FALSE(controller->windowShouldClose());
    EXPECT_TRUE(view.themesView->visible);
    view.answerAlert(AlertAlternate);
    EXPECT_FALSE(view.themesView->visible);

    // Sent away by the core after a save.
    controller->alertOpenTheme();
    controller->sendToDock();
    EXPECT_FALSE(view.themesView->visible);
}

TEST_F(ThemesRoutingTest, TheBrowserLetsGoOfItsWindowAtTheEnd)
{
    launch();
    controller->alertOpenTheme();
    ASSERT_TRUE(view.themesView);
    controller->applicationWillTerminate();
    EXPECT_EQ(nullptr, controller->themesBrowser());
    EXPECT_TRUE(view.themesView->controlGone);
    // Requests after the end reach nothing.
    controller->updateThemeBrowserSelectedTheme();
    controller->openTheme();
}

} // namespace
