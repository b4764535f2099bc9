// The settings window from the keyboard, as a person uses it in the running
// application: the main window's project keys (Save, Save As) work with the
// settings window in front and take what it shows first.

#include "ByHand.h"

#include <wx/textctrl.h>

using namespace appguitest;
using qvsettings::PanelId;

namespace {

class SettingsKeysByHandTest : public ByHandTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ByHandTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(untilReadyForAPerson());
    }

    // The form's name typed anew in the General panel, at a person's pace.
    void formNameTyped(const std::string& name)
    {
        ASSERT_NO_FATAL_FAILURE(openSettings());
        ASSERT_EQ(PanelId::General, window()->selectedItem());
        auto* field = named<wxTextCtrl>("formName");
        ASSERT_NO_FATAL_FAILURE(emptyByHand(field));
        ASSERT_NO_FATAL_FAILURE(typeByHand(field, name));
    }

    // The form's name the project file holds; empty while there is none.
    static std::string savedFormName(const std::string& project)
    {
        std::string text;
        if (qvtest::runProgram("unzip", {"-p", project, "settings.json"}, "", text) != 0)
            return std::string();
        return parsed(text)["general_settings"]["formname"].asString();
    }
};

// Typed, then Ctrl+S at once in the settings window: the project is saved
// with what the window shows, and the window stays.
TEST_F(SettingsKeysByHandTest, CtrlSInTheSettingsWindowSavesWhatItShows)
{
    act("qvt_add", {"text"});
    const std::string project = saveWithKeys("Keys.qv");
    ASSERT_TRUE(runUntil([&]() { return !titleMarked(); }));
    ASSERT_NO_FATAL_FAILURE(formNameTyped("Orders"));
    ASSERT_NO_FATAL_FAILURE(keyIn(window(), "ctrl+s"));
    EXPECT_TRUE(runUntil([&]() { return savedFormName(project) == "Orders"; }))
        << savedFormName(project);
    EXPECT_TRUE(runUntil([&]() { return !titleMarked(); })) << frame()->GetTitle().utf8_string();
    EXPECT_TRUE(window()->IsShown());
    screenshotIfAsked("settings-ctrl-s-saved");
}

// A form never saved: Ctrl+S in the settings window asks where, as in the
// main window, and the project is saved with the window's values.
TEST_F(SettingsKeysByHandTest, CtrlSInTheSettingsWindowAsksWhereForANewForm)
{
    ASSERT_NO_FATAL_FAILURE(formNameTyped("Bookings"));
    const std::string project = tmp.file("Bookings.qv");
    pickProject(project);
    ASSERT_NO_FATAL_FAILURE(keyIn(window(), "ctrl+s"));
    ASSERT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith("Bookings.qv"); }))
        << frame()->GetTitle().utf8_string();
    EXPECT_EQ("Bookings", savedFormName(project));
}

} // namespace
