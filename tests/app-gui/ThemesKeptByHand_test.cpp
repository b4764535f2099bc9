// A theme an earlier version installed under its older name, which this
// version does not ship under the present one: the person's themes folder
// holds it when the application starts, and a project names it. In the
// real application under a window manager, the project opened with Ctrl+O,
// fields added with the pointer from the palette and the project saved with
// Ctrl+S, the next action soon after the last and after a pause. With
// QUORVEL_SCREENSHOT_DIR set, a picture of the saved form is written there.

#include "ByHand.h"
#include "FixtureTheme.h"
#include "ProductNames.h"

#include <wx/stopwatch.h>

#include <cstdlib>
#include <filesystem>

using namespace appguitest;

namespace {

class ThemesKeptByHandTest : public ByHandTest {
protected:
    void SetUp() override
    {
        // What the earlier version left, there before the start.
        const std::string made = makeFixtureTheme(tmp, "made/sky.qvt", "Sky");
        std::filesystem::create_directories(themesFolder());
        std::filesystem::copy_file(made, sky(), std::filesystem::copy_options::overwrite_existing);
        skyBytes = qvtest::readFile(sky());
        ByHandTest::SetUp();
    }

    void TearDown() override
    {
        ByHandTest::TearDown();
        // The other tests of this program start over the same data folder.
        std::filesystem::remove(sky());
    }

    static std::string themesFolder()
    {
        return std::string(std::getenv("XDG_DATA_HOME")) + "/" + QVProduct::MakerName + "/" +
               QVProduct::Name + "/themes";
    }
    static std::string sky() { return themesFolder() + "/sky.qvt"; }

    static std::string themeNamed(const std::string& project)
    {
        std::string name;
        EXPECT_EQ(0, qvtest::runProgram("unzip", {"-p", project, "theme.data"}, "", name));
        return name;
    }

    // The person takes this long before the next action.
    static void after(long milliseconds)
    {
        wxStopWatch watch;
        ASSERT_TRUE(runUntil([&]() { return watch.Time() >= milliseconds; }));
    }

    void addFieldFromThePalette(const std::string& type)
    {
        ASSERT_NO_FATAL_FAILURE(clickInPage(".qe-palette-item[data-type=\"" + type + "\"]"));
        ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));
    }

    void saveWithCtrlS()
    {
        ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
        ASSERT_TRUE(runUntil([&]() { return !titleMarked(); }))
            << frame()->GetTitle().utf8_string();
    }

    std::string skyBytes;
};

TEST_F(ThemesKeptByHandTest, AnOlderThemeStaysAndTheProjectStillNamesItAfterCtrlS)
{
    ASSERT_TRUE(std::filesystem::exists(sky())) << "the start deleted the person's older theme";
    ASSERT_NO_FATAL_FAILURE(untilReadyForAPerson());

    // A project that names it, as the earlier version saved it.
    act("qvt_add", {"email"});
    const std::string made = saveWithKeys("Made.qv");
    const std::string project = tmp.file("Clouds.qv");
    ASSERT_TRUE(
        qvtest::archiveCopyWithMember(made, project, "theme.data", "sky.qvt", tmp.file("scratch")));
    const std::string lookBefore = pageBorderColour(page());
    ASSERT_NE(kFixtureColour, lookBefore);

    ASSERT_NO_FATAL_FAILURE(openProjectFromTheKeyboard(project, "Clouds.qv"));
    EXPECT_EQ(nullptr, frame()->currentAlert()) << "the theme was not applied";
    EXPECT_EQ(wxString("sky.qvt"), pm().GetThemeName());
    EXPECT_TRUE(runUntil([&]() { return pageBorderColour(page()) == kFixtureColour; }))
        << pageBorderColour(page());

    // A field soon after the open, Ctrl+S after a pause.
    ASSERT_NO_FATAL_FAILURE(after(150));
    ASSERT_NO_FATAL_FAILURE(addFieldFromThePalette("text"));
    ASSERT_NO_FATAL_FAILURE(after(1000));
    ASSERT_NO_FATAL_FAILURE(saveWithCtrlS());
    EXPECT_EQ("sky.qvt", themeNamed(project));
    screenshotIfAsked("older-theme-saved");

    // Another field after a pause, Ctrl+S soon after it.
    ASSERT_NO_FATAL_FAILURE(after(1000));
    ASSERT_NO_FATAL_FAILURE(addFieldFromThePalette("email"));
    ASSERT_NO_FATAL_FAILURE(after(150));
    ASSERT_NO_FATAL_FAILURE(saveWithCtrlS());
    EXPECT_EQ("sky.qvt", themeNamed(project));
    EXPECT_EQ(kFixtureColour, pageBorderColour(page()));
    EXPECT_TRUE(skyBytes == qvtest::readFile(sky())) << "the older theme was changed";
}

} // namespace
