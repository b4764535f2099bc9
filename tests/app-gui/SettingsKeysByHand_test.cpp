// The settings window from the keyboard, as a person uses it in the running
// application: the main window's project keys (Save, Save As) work with the
// settings window in front and take what it shows first; Ctrl+Tab,
// Ctrl+PageDown and back switch panels; Tab reaches the toolbar's items,
// whose focus shows, and Space there switches to the panel.

#include "ByHand.h"

#include <gtk/gtk.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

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

    // The toolkit's buttons of the toolbar's items, left to right.
    std::vector<GtkWidget*> toolButtons() const
    {
        std::vector<GtkWidget*> buttons;
        GtkWidget* widget = window()->toolbar()->GetHandle();
        if (!GTK_IS_TOOLBAR(widget) && GTK_IS_BIN(widget))
            widget = gtk_bin_get_child(GTK_BIN(widget));
        if (!GTK_IS_TOOLBAR(widget))
            return buttons;
        for (int i = 0; i < gtk_toolbar_get_n_items(GTK_TOOLBAR(widget)); ++i)
            buttons.push_back(
                gtk_bin_get_child(GTK_BIN(gtk_toolbar_get_nth_item(GTK_TOOLBAR(widget), i))));
        return buttons;
    }

    // The index of the item whose button has the keyboard; -1 for none.
    int focusedTool() const
    {
        const std::vector<GtkWidget*> buttons = toolButtons();
        for (size_t i = 0; i < buttons.size(); ++i)
            if (gtk_widget_has_focus(buttons[i]))
                return static_cast<int>(i);
        return -1;
    }

    // A key, then the panel the window shows: its item selected and its
    // title on the window.
    void keyShows(const std::string& key, PanelId panel, const wxString& title)
    {
        ASSERT_NO_FATAL_FAILURE(keyIn(window(), key));
        EXPECT_TRUE(runUntil([&]() { return window()->selectedItem() == panel; })) << key;
        EXPECT_TRUE(runUntil([&]() { return window()->GetTitle() == title; }))
            << key << ": " << window()->GetTitle().utf8_string();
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

// The usual keys switch panels, round the toolbar's ends, wherever the
// keyboard is in the window.
TEST_F(SettingsKeysByHandTest, TheUsualKeysSwitchPanels)
{
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_EQ(PanelId::General, window()->selectedItem());
    struct Step {
        const char* key;
        PanelId panel;
        const char* title;
    };
    const Step steps[] = {
        {"ctrl+Tab", PanelId::NotificationEmail, "Notification Email"},
        {"ctrl+Next", PanelId::ConfirmEmail, "Confirm Email"},
        {"ctrl+Prior", PanelId::NotificationEmail, "Notification Email"},
        {"ctrl+shift+Tab", PanelId::General, "General"},
        {"ctrl+Prior", PanelId::FormPublishing, "Form Publishing"},
        {"ctrl+Tab", PanelId::General, "General"},
    };
    for (const Step& step : steps) {
        ASSERT_NO_FATAL_FAILURE(keyShows(step.key, step.panel, step.title));
    }
    // From inside a field of the panel too.
    ASSERT_NO_FATAL_FAILURE(click(named<wxTextCtrl>("formName")));
    ASSERT_NO_FATAL_FAILURE(
        keyShows("ctrl+Next", PanelId::NotificationEmail, "Notification Email"));
    screenshotIfAsked("settings-keys-switched");
}

// Tab goes from the panel's controls to the toolbar's items, the focus drawn
// on the selected one; the arrows move along them and Space shows the
// panel; Tab goes back into the panel.
TEST_F(SettingsKeysByHandTest, TabReachesThePanelButtons)
{
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_EQ(PanelId::General, window()->selectedItem());
    ASSERT_EQ(8u, toolButtons().size());
    for (int tabs = 0; tabs < 40 && focusedTool() < 0; ++tabs) {
        ASSERT_NO_FATAL_FAILURE(keyIn(window(), "Tab"));
        settle();
    }
    ASSERT_EQ(0, focusedTool()) << "Tab never reached the panel buttons";
    EXPECT_TRUE(gtk_widget_has_visible_focus(toolButtons()[0]));
    ASSERT_NO_FATAL_FAILURE(keyIn(window(), "Right"));
    ASSERT_TRUE(runUntil([&]() { return focusedTool() == 1; }));
    screenshotIfAsked("settings-keys-toolbar-focus");
    ASSERT_NO_FATAL_FAILURE(keyShows("space", PanelId::NotificationEmail, "Notification Email"));
    // Tab into the panel shown, and Shift+Tab back to its item.
    ASSERT_NO_FATAL_FAILURE(keyIn(window(), "Tab"));
    wxWindow* panel = window()->panelView(PanelId::NotificationEmail);
    ASSERT_TRUE(runUntil([&]() {
        for (wxWindow* focus = wxWindow::FindFocus(); focus; focus = focus->GetParent())
            if (focus == panel)
                return true;
        return false;
    })) << "the keyboard did not go into the panel";
    ASSERT_NO_FATAL_FAILURE(keyIn(window(), "shift+Tab"));
    EXPECT_TRUE(runUntil([&]() { return focusedTool() == 1; }));
}

} // namespace
