// Details a person meets in the first minutes with the real application,
// driven with the pointer and the keyboard: the Edit menu's Select All, the
// time-zone pop-ups of the General panel, the database fields of the Saving
// Data panel while the database is off, the responsive-theme notice's
// "do not show again" across openings of a project, and the log window and
// the application's keys in its windows other than the main one.

#include "ByHand.h"
#include "PreferencesControl.h"
#include "ProjectManager.h"
#include "SettingsAdapter.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <filesystem>
#include <memory>

using namespace appguitest;
using qvsettings::PanelId;

namespace {

class SmallThingsByHandTest : public ByHandTest {
protected:
    // Clicks an element of the editor page, found by a selector, where the
    // page shows it on the screen.
    void clickInPage(const wxString& selector)
    {
        const wxString where = page().run(
            "(function(){var n=document.querySelector('" + selector +
            "');if(!n)return '';n.scrollIntoView({block:'center'});var r=n.getBoundingClientRect();"
            "return Math.round(r.left+r.width/2)+','+Math.round(r.top+r.height/2);})()");
        ASSERT_FALSE(where.empty()) << selector.utf8_string();
        long x = 0;
        long y = 0;
        ASSERT_TRUE(where.BeforeFirst(',').ToLong(&x) && where.AfterFirst(',').ToLong(&y));
        const wxPoint origin = frame()->webView()->GetScreenPosition();
        personsPause();
        xdotool({"mousemove", "--sync", std::to_string(origin.x + x), std::to_string(origin.y + y),
                 "click", "1"});
        settle();
    }

    // The responsive-theme notice, while it is on the screen.
    static wxTopLevelWindow* responsiveNotice()
    {
        for (wxWindow* top : wxTopLevelWindows)
            if (top->IsShown() && top->GetLabel() == "Responsive theme")
                return dynamic_cast<wxTopLevelWindow*>(top);
        return nullptr;
    }

    template <typename T>
    static T* childLabelled(wxWindow* parent, const wxString& label)
    {
        for (wxWindow* child : parent->GetChildren())
            if (auto* found = dynamic_cast<T*>(child); found && child->GetLabel() == label)
                return found;
        return nullptr;
    }

    void saveNewProjectFromTheKeyboard(const std::string& project, const std::string& name)
    {
        pickProject(project);
        ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
        ASSERT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith(name); }))
            << frame()->GetTitle().utf8_string();
    }
};

TEST_F(SmallThingsByHandTest, EditMenuSelectAllSelectsTheTextOfTheFocusedField)
{
    act("qvt_add", {"text"});
    const wxString field = ".qe-props [data-key=label]";
    const wxString selection =
        "(function(){var n=document.activeElement;if(!n||!n.matches('" + field +
        "'))return 'not focused';return n.value.length>0&&n.selectionStart===0&&"
        "n.selectionEnd===n.value.length?'all':'part';})()";
    // The label's field clicked into (again, when the page was still busy
    // with the new element and let the click go by): the caret is in the
    // text, nothing selected.
    for (int tries = 0; tries < 3 && page().run(selection) != "part"; ++tries) {
        ASSERT_NO_FATAL_FAILURE(clickInPage(field));
        wxStopWatch watch;
        while (page().run(selection) != "part" && watch.Time() < 2000)
            wxMilliSleep(50), settle();
    }
    ASSERT_EQ("part", page().run(selection));

    ASSERT_NO_FATAL_FAILURE(chooseFromMenu("Edit", "Select All"));
    EXPECT_TRUE(runUntil([&]() { return page().run(selection) == "all"; }))
        << page().run(selection).utf8_string();
    screenshotIfAsked("edit-select-all");
}

TEST_F(SmallThingsByHandTest, ZonesReadableDatabaseFieldsGreyedAndTheZoneStoredAsBefore)
{
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_EQ(PanelId::General, window()->selectedItem());
    ASSERT_NO_FATAL_FAILURE(chooseWithPointer(named<wxChoice>("timezoneRegions"), "Europe"));
    auto* cities = named<wxChoice>("timezoneCities");
    ASSERT_TRUE(runUntil([&]() { return cities->FindString("London") != wxNOT_FOUND; }));
    for (const wxString& city : cities->GetStrings())
        EXPECT_FALSE(city.Contains("_")) << city.utf8_string();
    ASSERT_NO_FATAL_FAILURE(chooseWithPointer(cities, "Isle of Man"));
    screenshotIfAsked("general-time-zone");

    // Neither the text file nor the database is on for a new form: their
    // fields are greyed, labels with them, as the toolkit shows what takes
    // no input.
    clickTool(PanelId::SavingData);
    ASSERT_TRUE(runUntil([&]() { return window()->selectedItem() == PanelId::SavingData; }));
    EXPECT_FALSE(named<wxCheckBox>("saveTextFile")->GetValue());
    EXPECT_FALSE(named<wxCheckBox>("saveDatabase")->GetValue());
    wxWindow* panel = named<wxWindow>("dataPanel");
    ASSERT_NE(nullptr, panel);
    const std::pair<const char*, const char*> fields[] = {{"saveFilename", "File name:"},
                                                          {"server", "Server:"},
                                                          {"port", "Port:"},
                                                          {"username", "User name:"},
                                                          {"password", "Password:"},
                                                          {"databaseName", "Database name:"},
                                                          {"tableName", "Table name:"}};
    for (const auto& [name, label] : fields) {
        for (wxWindow* shown :
             {static_cast<wxWindow*>(named<wxTextCtrl>(name)),
              static_cast<wxWindow*>(childLabelled<wxStaticText>(panel, label))}) {
            ASSERT_NE(nullptr, shown) << name;
            EXPECT_FALSE(shown->IsEnabled()) << name << " " << shown->GetLabel().utf8_string();
            EXPECT_FALSE(gtk_widget_is_sensitive(shown->GetHandle()))
                << name << " " << shown->GetLabel().utf8_string();
        }
    }
    screenshotIfAsked("saving-data-database-off");
    ASSERT_NO_FATAL_FAILURE(closeSettings());

    // The zone is stored under the id it always had.
    const std::string project = tmp.file("Zones.qv");
    ASSERT_NO_FATAL_FAILURE(saveNewProjectFromTheKeyboard(project, "Zones.qv"));
    std::string settingsText;
    ASSERT_EQ(0, qvtest::runProgram("unzip", {"-p", project, "settings.json"}, "", settingsText));
    EXPECT_EQ("Europe/Isle_of_Man",
              parsed(settingsText)["general_settings"]["timezone"].asString());
}

TEST_F(SmallThingsByHandTest, ResponsiveNoticeNotShownAgainOnceTheUserSaidSo)
{
    // Two projects: one on a standard theme, one on the new form's
    // responsive theme.
    act("qvt_add", {"text"});
    pm().openThemeOK(pm().getOpenThemePath("Quorvel_Default.qvt"), true);
    ASSERT_EQ(wxString("Quorvel_Default.qvt"), pm().GetThemeName());
    const std::string standard = tmp.file("Standard.qv");
    ASSERT_NO_FATAL_FAILURE(saveNewProjectFromTheKeyboard(standard, "Standard.qv"));
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+n"));
    ASSERT_TRUE(runUntil([&]() { return frame()->GetTitle().Contains("new form"); }));
    ASSERT_NO_FATAL_FAILURE(startEditing());
    ASSERT_EQ(wxString("Quorvel_Default_Responsive.qvt"), pm().GetThemeName());
    act("qvt_add", {"text"});
    const std::string responsive = tmp.file("Responsive.qv");
    ASSERT_NO_FATAL_FAILURE(saveNewProjectFromTheKeyboard(responsive, "Responsive.qv"));

    // The responsive one opened from the standard one: the notice says what
    // the theme is; the user ticks "do not show again" and closes it.
    ASSERT_NO_FATAL_FAILURE(openProjectFromTheKeyboard(standard, "Standard.qv"));
    ASSERT_NO_FATAL_FAILURE(openProjectFromTheKeyboard(responsive, "Responsive.qv"));
    ASSERT_TRUE(runUntil([&]() { return responsiveNotice() != nullptr; }));
    wxTopLevelWindow* notice = responsiveNotice();
    ASSERT_TRUE(waitUntilOnScreen(notice));
    auto* doNotShow = childLabelled<wxCheckBox>(notice, "Do not show this message again");
    ASSERT_NE(nullptr, doNotShow);
    click(doNotShow);
    ASSERT_TRUE(runUntil([&]() { return doNotShow->GetValue(); }));
    screenshotIfAsked("responsive-notice-do-not-show");
    click(childLabelled<wxButton>(notice, "Close"));
    ASSERT_TRUE(runUntil([&]() { return responsiveNotice() == nullptr; }));

    // Opened again, each time from the standard one, also after the
    // application was started anew: the notice stays away.
    for (int opening = 0; opening < 2; ++opening) {
        if (opening == 1) {
            finishApplication();
            ASSERT_NO_FATAL_FAILURE(startApplication());
            ASSERT_NO_FATAL_FAILURE(startEditing());
        }
        ASSERT_NO_FATAL_FAILURE(openProjectFromTheKeyboard(standard, "Standard.qv"));
        ASSERT_NO_FATAL_FAILURE(openProjectFromTheKeyboard(responsive, "Responsive.qv"));
        ASSERT_EQ(wxString("Quorvel_Default_Responsive.qvt"), pm().GetThemeName());
        EXPECT_EQ(nullptr, responsiveNotice()) << "opening " << opening;
        EXPECT_FALSE(controller().preferences()->responsiveNoticeUp()) << "opening " << opening;
    }
    EXPECT_FALSE(pm().settingsAdapter()->showResponsiveTheme());

    // The other tests of this process see the notice as a new user does.
    pm().settingsAdapter()->setShowResponsiveTheme(true);
}

TEST_F(SmallThingsByHandTest, TheLogWindowGoesWithEscapeAndTheApplicationsKeysWorkInItsWindows)
{
    // With the diagnostic log on, the log window shows from the start.
    pm().settingsAdapter()->setLoggingActivated(true);
    // The next application of this process starts without the log.
    const std::shared_ptr<void> logOff(nullptr, [this](void*) {
        if (shell && shell->controller())
            pm().settingsAdapter()->setLoggingActivated(false);
    });
    finishApplication();
    ASSERT_NO_FATAL_FAILURE(startApplication());
    ASSERT_NO_FATAL_FAILURE(startEditing());
    wxWeakRef<wxFrame> log;
    for (wxWindow* child : frame()->GetChildren())
        if (auto* shown = dynamic_cast<wxFrame*>(child);
            shown && shown->GetTitle().EndsWith(" log"))
            log = shown;
    ASSERT_TRUE(log);
    ASSERT_TRUE(waitUntilOnScreen(log));
    screenshotIfAsked("log-window");
    ASSERT_NO_FATAL_FAILURE(keyIn(log, "Escape"));
    EXPECT_TRUE(runUntil([&]() { return !log || !log->IsShown(); })) << "Escape left it open";

    // Ctrl+W closes the preferences and the settings window.
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu("Edit", "Preferences..."));
    wxTopLevelWindow* preferences = nullptr;
    ASSERT_TRUE(runUntil([&]() { return (preferences = shownWindowTitled("Preferences")); }));
    ASSERT_TRUE(waitUntilOnScreen(preferences));
    ASSERT_NO_FATAL_FAILURE(keyIn(preferences, "ctrl+w"));
    EXPECT_TRUE(runUntil([&]() { return !preferences->IsShown(); })) << "Ctrl+W left it open";
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_NO_FATAL_FAILURE(keyIn(window(), "ctrl+w"));
    EXPECT_TRUE(runUntil([&]() { return !window()->IsShown(); })) << "Ctrl+W left it open";

    // Ctrl+Q in the settings window quits.
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_NO_FATAL_FAILURE(keyIn(window(), "ctrl+q"));
    EXPECT_TRUE(runUntil([&]() { return terminations == 1; })) << "Ctrl+Q did not quit";
}

// A small screen: its usable part is 1024 by 600 pixels, the rest taken by
// the desktop's panels (the window manager's margins stand for them).
class SmallScreenByHandTest : public SmallThingsByHandTest {
protected:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 600;

    void configureWindowManager(const std::string& folder) override
    {
        ASSERT_NO_FATAL_FAILURE(writeWindowManagerSettings(folder, true));
    }

    // The window manager's settings in `folder`: with the margins that leave
    // the small screen's usable part, or without, all of the screen usable.
    static void writeWindowManagerSettings(const std::string& folder, bool small)
    {
        const wxRect screen = wxDisplay().GetGeometry();
        std::string rc = qvtest::readFile("/etc/xdg/openbox/rc.xml");
        const size_t from = rc.find("<margins>");
        const size_t to = rc.find("</margins>");
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
        rc.replace(from, to - from,
                   "<margins><top>0</top><left>0</left><bottom>" +
                       std::to_string(small ? screen.height - kHeight : 0) + "</bottom><right>" +
                       std::to_string(small ? screen.width - kWidth : 0) + "</right>");
        std::filesystem::create_directories(folder);
        qvtest::writeFile(folder + "/rc.xml", rc);
    }

    // Whether all of a window is inside the rectangle.
    static bool within(const wxRect& area, wxWindow* window)
    {
        return window && area.Contains(window->GetScreenRect());
    }
};

// The same small screen, whose panels take their part of it only once the
// application is up: a desktop still coming up at login, when the
// application started with it.
class PanelsLaterByHandTest : public SmallScreenByHandTest {
protected:
    void configureWindowManager(const std::string& folder) override
    {
        m_windowManagerFolder = folder;
        ASSERT_NO_FATAL_FAILURE(writeWindowManagerSettings(folder, false));
    }

    // The panels come: the window manager takes its new margins.
    void panelsCome()
    {
        ASSERT_NO_FATAL_FAILURE(writeWindowManagerSettings(m_windowManagerFolder, true));
        std::string out;
        ASSERT_EQ(0, qvtest::runProgram("/usr/bin/openbox", {"--reconfigure"}, "", out));
        ASSERT_TRUE(runUntil([]() {
            return wxDisplay().GetClientArea().GetSize() == wxSize(kWidth, kHeight);
        })) << "the window manager kept the whole screen usable";
    }

    std::string m_windowManagerFolder;
};

TEST_F(SmallScreenByHandTest, TheWindowsFitTheScreenAndATallPanelScrolls)
{
    const wxRect area = wxDisplay().GetClientArea();
    ASSERT_EQ(wxSize(kWidth, kHeight), area.GetSize());

    // The main window, its preview button and the editor page's panels are
    // all in sight.
    EXPECT_TRUE(within(area, frame())) << "the main window is larger than the screen";
    wxWindow* preview = frame()->previewButton();
    ASSERT_NE(nullptr, preview);
    EXPECT_TRUE(within(area, preview)) << "Preview is off the screen";
    screenshotIfAsked("small-screen-main-window");

    // The settings window on the Notification Email panel: in sight, and
    // the wheel brings the panel's foot into view.
    ASSERT_NO_FATAL_FAILURE(openSettings());
    clickTool(PanelId::NotificationEmail);
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Notification Email"; }));
    personsPause();
    EXPECT_TRUE(within(area, window())) << "the settings window is larger than the screen";
    auto* foot = named<wxWindow>("notifPreview");
    ASSERT_NE(nullptr, foot);
    // The e-mail's preview at its foot keeps its height, out of sight.
    EXPECT_GE(foot->GetSize().y, foot->GetMinSize().y) << "the panel's foot is cut";
    const wxRect shown = window()->hostArea()->GetScreenRect();
    EXPECT_FALSE(shown.Contains(foot->GetScreenRect())) << "the panel fits: nothing to scroll";
    screenshotIfAsked("small-screen-notification-email");
    xdotool({"mousemove", "--sync", std::to_string(shown.x + 12),
             std::to_string(shown.y + shown.height / 2)});
    for (int turns = 0; turns < 30 && !shown.Contains(foot->GetScreenRect()); ++turns) {
        xdotool({"click", "5"});
        liveFor(100);
    }
    EXPECT_TRUE(shown.Contains(foot->GetScreenRect())) << "the panel's foot stays out of sight";
    screenshotIfAsked("small-screen-notification-email-scrolled");

    // Another panel starts at its top.
    clickTool(PanelId::Payment);
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Payment"; }));
    personsPause();
    EXPECT_TRUE(within(area, window()));
    EXPECT_EQ(window()->hostArea()->GetScreenPosition().y,
              window()->panelView(PanelId::Payment)->GetScreenPosition().y);
    ASSERT_NO_FATAL_FAILURE(closeSettings());
}

TEST_F(PanelsLaterByHandTest, TheMainWindowComesIntoSightWhenThePanelsComeAfterIt)
{
    // Up while all of the screen is usable: the window at its own size,
    // larger than what the panels will leave.
    ASSERT_TRUE(wxDisplay().GetClientArea().Contains(wxRect(0, 0, kWidth + 1, kHeight + 1)));
    ASSERT_NO_FATAL_FAILURE(untilReadyForAPerson());
    const wxRect before = frame()->GetScreenRect();
    ASSERT_FALSE(before.GetWidth() <= kWidth && before.GetHeight() <= kHeight)
        << "the window already fits the small screen";
    screenshotIfAsked("panels-later-before");

    ASSERT_NO_FATAL_FAILURE(panelsCome());
    const wxRect area = wxDisplay().GetClientArea();
    EXPECT_TRUE(runUntil([&]() { return within(area, frame()); }))
        << "the main window stays larger than the screen";
    ASSERT_NO_FATAL_FAILURE(untilReadyForAPerson());
    EXPECT_TRUE(within(area, frame()->previewButton())) << "Preview is off the screen";

    // The person works on in it, once the page is laid out anew for the
    // window's size: a field added from the palette with the pointer, and
    // the settings window, which opens in sight.
    wxWindow* view = frame()->webView()->webView();
    ASSERT_TRUE(runUntil([&]() {
        return page().run("String(window.innerWidth)") ==
               wxString::Format("%d", view->GetClientSize().x);
    }));
    ASSERT_NO_FATAL_FAILURE(ByHandTest::clickInPage(".qe-palette-item[data-type=\"text\"]"));
    EXPECT_TRUE(runUntil([&]() { return pm().isThereChanges(); })) << "the click missed the field";
    screenshotIfAsked("panels-later-after");
    ASSERT_NO_FATAL_FAILURE(openSettings());
    EXPECT_TRUE(within(area, window())) << "the settings window is larger than the screen";
    ASSERT_NO_FATAL_FAILURE(closeSettings());
}

} // namespace
