// The form settings window in the real application in this process, driven
// as a person would through the display (xdotool): opened with Form ->
// Settings... (its shortcut), panels switched with the toolbar, closed with
// the keyboard.

#include "Desktop.h"
#include "ExportFolderPanel.h"
#include "IGui.h"
#include "PreferencesControl.h"
#include "ResultWindows.h"
#include "ResultWindowsView.h"
#include "RunningApplication.h"
#include "SettingsController.h"
#include "SettingsWindow.h"
#include "SettingsWindowDriver.h"
#include "Sheet.h"
#include "TestSupport.h"

#include <gtk/gtk.h>
#include <json/json.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace qvguitest;
namespace fs = std::filesystem;
using qvsettings::PanelId;

namespace {

// Joins the application running in this process with the driver that moves the real pointer and
// keyboard, so a test can act on the display and then read the widgets' state directly. Input
// arrives later as events, so the tests follow an action with runUntil on the state they expect,
// and with settle where layout has to finish. Both bases have an xdotool, and the using
// declaration says which one an unqualified call means.
class SettingsWindowTest : public appguitest::RunningApplicationTest,
                           public appguitest::SettingsWindowDriver {
protected:
    // The driver gets a function, not a pointer, because no settings window exists when the
    // fixture is built; each use asks the frame for the window it has then.
    SettingsWindowTest() : SettingsWindowDriver([this]() { return window(); }) {}
    using appguitest::RunningApplicationTest::xdotool;

    // Null until the settings are first opened, so a first wait tests window() before IsShown().
    // Once hidden the window still exists, and later waits ask it directly.
    qvsettings::SettingsWindow* window() const { return frame()->settingsWindow(); }

    static bool listShown(wxWindow* popUp)
    {
        // g_object_get writes a whole gboolean through the pointer, and that is an int: a C++ bool
        // here would be overrun. The nullptr ends the argument list.
        gboolean shown = FALSE;
        g_object_get(G_OBJECT(popUp->GetHandle()), "popup-shown", &shown, nullptr);
        return shown != FALSE;
    }

    // Opens a pop-up with the pointer and chooses the item with this title
    // with the arrow keys and Return.
    static void choose(wxChoice* popUp, const wxString& title)
    {
        // FindString ignores case by default, while the last wait below compares exactly, so the
        // title must be spelled as the list spells it.
        const int wanted = popUp->FindString(title);
        ASSERT_NE(wxNOT_FOUND, wanted) << title.utf8_string();
        // The distance from the row selected now, with "nothing selected" (-1) counted as row 0.
        // From row 1 to row 4 it is 3, three times Down; from row 2 to row 0 it is -2, twice Up.
        const int steps = wanted - std::max(popUp->GetSelection(), 0);
        click(popUp);
        // The arrow keys are meant for the open list, so they wait until it is up.
        ASSERT_TRUE(runUntil([&]() { return listShown(popUp); }));
        settle();
        // When the title is already selected the distance is 0, the vector starts empty and only
        // Return is sent, which closes the list on the same row.
        std::vector<std::string> names(static_cast<std::size_t>(std::abs(steps)),
                                       steps > 0 ? "Down" : "Up");
        names.push_back("Return");
        keys(names);
        ASSERT_TRUE(runUntil([&]() { return !listShown(popUp); }));
        // The list going away and the control taking the new selection are waited for separately;
        // callers may rely on the selection once this returns.
        ASSERT_TRUE(runUntil([&]() { return popUp->GetStringSelection() == title; }))
            << popUp->GetStringSelection().utf8_string();
    }

    qvtest::TempDir tmp;
};

TEST_F(SettingsWindowTest, OpenSwitchPanelsWithTheToolbarAndClose)
{
    EXPECT_EQ(nullptr, window());
    // Form -> Settings..., by its shortcut.
    key(frame(), "ctrl+comma");
    ASSERT_TRUE(runUntil([&]() { return window() && window()->IsShown(); }));
    EXPECT_EQ(wxString("General"), window()->GetTitle());
    EXPECT_EQ(PanelId::General, window()->selectedItem());
    ASSERT_NE(nullptr, window()->panelView(PanelId::General));
    EXPECT_TRUE(window()->panelView(PanelId::General)->IsShown());

    // Panels of different heights: the window's height follows the panel
    // shown, its top edge stays.
    window()->panelView(PanelId::General)->SetMinSize(wxSize(-1, 320));
    // Unequal minimum heights, with -1 leaving the width unset, so that the steps below ask for
    // both taller and shorter panels.
    window()->panelView(PanelId::NotificationEmail)->SetMinSize(wxSize(-1, 140));
    window()->panelView(PanelId::SavingData)->SetMinSize(wxSize(-1, 260));
    window()->panelView(PanelId::Payment)->SetMinSize(wxSize(-1, 200));
    // The window opened on General, so another panel is shown first: otherwise the first step's
    // wait for the title "General" would be met before its click did anything.
    clickTool(PanelId::ConfirmOptions);
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Confirm Options"; }));
    settle();
    const int top = window()->GetScreenRect().y;
    // The height of everything around the panel, taken once and expected to stay the same. If it
    // were 60, a panel needing 320 would have to give a window of 380.
    const int chrome = window()->GetSize().y - window()->hostArea()->GetSize().y;

    struct Step {
        PanelId item;
        const char* title;
    };
    // General comes last as well as first: it is the panel the window is closed on, and so the
    // title expected when it is opened again.
    const Step steps[] = {
        {PanelId::General, "General"},        {PanelId::NotificationEmail, "Notification Email"},
        {PanelId::SavingData, "Saving Data"}, {PanelId::ConfirmEmail, "Confirm Email"},
        {PanelId::Payment, "Payment"},        {PanelId::General, "General"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        clickTool(step.item);
        // The title tells that the switch was made; settle then lets the layout finish before any
        // height is read.
        ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == step.title; }));
        settle();
        wxWindow* view = window()->panelView(step.item);
        ASSERT_NE(nullptr, view);
        EXPECT_TRUE(view->IsShown());
        EXPECT_EQ(step.item, window()->selectedItem());
        // What the panel needs now, not what it needed when last measured.
        view->InvalidateBestSize();
        const int needed = view->GetBestSize().y;
        EXPECT_EQ(needed, window()->hostArea()->GetSize().y);
        EXPECT_EQ(chrome + needed, window()->GetSize().y);
        EXPECT_EQ(top, window()->GetScreenRect().y);
    }

    // Escape closes it: nothing to fix, so every panel is applied and the
    // window goes out of sight, ready to come back as it was.
    key(window(), "Escape");
    ASSERT_TRUE(runUntil([&]() { return !window()->IsShown(); }));
    key(frame(), "ctrl+comma");
    ASSERT_TRUE(runUntil([&]() { return window()->IsShown(); }));
    EXPECT_EQ(wxString("General"), window()->GetTitle());
    EXPECT_EQ(top, window()->GetScreenRect().y);
}

// The texts a sheet shows, in order, unwrapped.
std::vector<wxString> shownTexts(wxWindow* sheet)
{
    std::vector<wxString> texts;
    // GetChildren gives direct children only, so a label nested in an inner panel would not be
    // collected. Buttons and other controls fail the cast and are passed over.
    for (wxWindow* child : sheet->GetChildren()) {
        if (auto* label = dynamic_cast<wxStaticText*>(child)) {
            wxString text = label->GetLabel();
            // Line breaks in a label become spaces, so a sentence compares equal wherever it was
            // wrapped.
            text.Replace("\n", " ");
            texts.push_back(text);
        }
    }
    return texts;
}

TEST_F(SettingsWindowTest, ASignInFailureIsASheetOfTheSettingsWindowAndReturnOpensThePage)
{
    std::vector<std::string> opened;
    // The opener is replaced by one that only notes the target and reports success, so no browser
    // is started and the test can see what would have been opened.
    const qvdesktop::Opener previous =
        qvdesktop::setOpener([&](const std::string& target, const std::string&) {
            opened.push_back(target);
            return true;
        });
    // As the hosting adapter reports it, from its worker thread.
    IGui* gui = controller().gui();
    // The gui pointer is fetched on the main thread beforehand; the worker makes just the one
    // call, while runUntil below keeps this thread handling events.
    std::thread worker(
        [gui]() { gui->applyAccountResult(-2, "https://www.quorvel.com/zentra/account/"); });
    // The outcome is kept and asserted only after the join: a fatal assertion returns from the
    // test, and destroying a thread still joinable ends the whole process.
    const bool up = runUntil([&]() { return window() && window()->currentAlert(); });
    worker.join();
    ASSERT_TRUE(up);
    ASSERT_TRUE(window()->IsShown());
    qvdesktop::Sheet* sheet = window()->currentAlert();
    EXPECT_EQ(1, qvdesktop::Sheet::sheetsUpOn(window()));
    const std::vector<wxString> texts = shownTexts(sheet);
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ(wxString("Oops! We don't have a record for that user name and password."), texts[0]);
    EXPECT_TRUE(texts[1].StartsWith("Please check that you've entered the correct information"));

    // Return is the default button, "Take me to the Tarnwick website".
    key(sheet, "Return");
    ASSERT_TRUE(runUntil([&]() { return window()->currentAlert() == nullptr; }));
    // Comparing the whole list also checks that the page was opened exactly once.
    EXPECT_EQ(std::vector<std::string>{"https://www.quorvel.com/zentra/account/"}, opened);
    EXPECT_EQ(0, qvdesktop::Sheet::sheetsUpOn(window()));
    EXPECT_TRUE(window()->IsEnabled());
    qvdesktop::setOpener(previous);
}

// The JSON object after the configuration file's PHP guard.
Json::Value serverSettings(const std::string& config)
{
    const std::string guard = "<?php exit(0); ?> ";
    EXPECT_EQ(0, config.compare(0, guard.size(), guard)) << config.substr(0, 80);
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string errors;
    // substr throws when its start lies past the end, so the start is held to the text's length.
    // The guard has 18 characters; a file of 5 gives substr(5), an empty text, and the parse fails
    // as an ordinary expectation.
    std::istringstream in(config.substr(std::min(guard.size(), config.size())));
    EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors;
    // If nothing was parsed root is still null, and so is the result; the caller's lookups then
    // give empty values that fail its comparisons.
    return root["settings"];
}

TEST_F(SettingsWindowTest, WhatIsTypedInTheWindowIsWhatTheExportCarriesAndTheProjectKeeps)
{
    const std::string sites = tmp.file("sites");
    fs::create_directories(sites);
    fs::create_directories(tmp.file("forms"));
    // Answers the export panel in the person's place: the proposed name is kept and put under the
    // test's own sites folder.
    frame()->exportFolderPanel()->setResponder(
        [&](const qvwindows::ExportPanelRequest& request, wxString& path) {
            path = wxString::FromUTF8(sites) + "/" + request.proposedName;
            return true;
        });

    // A form from the first template.
    wxMenu* templates = frame()->templatesMenu();
    ASSERT_GT(templates->GetMenuItemCount(), 0u);
    menu(templates->FindItemByPosition(0)->GetId());
    // The page is asked about its form only once it is loaded; call hands the script's answer back
    // as text, hence the comparison with "false".
    ASSERT_TRUE(runUntil(
        [&]() { return page().isPageLoaded() && page().call("js_form_is_empty") == "false"; }));
    settle();

    // Form -> Settings..., then each panel from the toolbar.
    key(frame(), "ctrl+comma");
    ASSERT_TRUE(runUntil([&]() { return window() && window()->IsShown(); }));
    settle();

    clickTool(PanelId::NotificationEmail);
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Notification Email"; }));
    ASSERT_NO_FATAL_FAILURE(typeInto(named<wxTextCtrl>("notifTo"), "orders@example.com"));
    // A notification goes out only with a template for its message.
    ASSERT_NO_FATAL_FAILURE(choose(named<wxChoice>("notifTemplate"), "Classic"));

    clickTool(PanelId::SavingData);
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Saving Data"; }));
    auto* textFile = named<wxCheckBox>("saveTextFile");
    ASSERT_NE(nullptr, textFile);
    // A click toggles the box, so it is made only when the box is off; clicking a ticked one would
    // turn saving off.
    if (!textFile->GetValue())
        click(textFile);
    ASSERT_TRUE(runUntil([&]() { return textFile->GetValue(); }));
    // The name left empty.
    ASSERT_NO_FATAL_FAILURE(typeInto(named<wxTextCtrl>("saveFilename"), ""));

    clickTool(PanelId::General);
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "General"; }));
    auto* regions = named<wxChoice>("timezoneRegions");
    auto* cities = named<wxChoice>("timezoneCities");
    ASSERT_NE(nullptr, regions);
    ASSERT_NE(nullptr, cities);
    ASSERT_NO_FATAL_FAILURE(choose(regions, "Europe"));
    // The region goes first: choose looks a title up at once, without waiting, so the city must be
    // in its list when this call starts.
    ASSERT_NO_FATAL_FAILURE(choose(cities, "Lisbon"));

    // Closing the window: nothing to fix, so every panel is applied.
    key(window(), "Escape");
    ASSERT_TRUE(runUntil([&]() { return !window()->IsShown(); }));
    settle();

    // Saved, then exported by hand from the File menu.
    const std::string project = tmp.file("forms/Orders.qv");
    pm().saveProjectOK(wxString::FromUTF8(project), "Orders.qv", AfterSaveNothing);
    ASSERT_FALSE(pm().isThereChanges());
    menu(qvapp::MainFrame::ID_Publish);
    // This condition also acts: on each pass it presses the default button of an alert that is up
    // and continues past the errors notice, until the export's result window is shown. It may run
    // many times, so each object is looked up afresh and may be null.
    ASSERT_TRUE(runUntil([&]() {
        if (qvdesktop::AlertSheet* alert = frame()->currentAlert()) {
            wxButton* go = alert->button(qvapp::AlertDefault);
            wxCommandEvent press(wxEVT_BUTTON, go->GetId());
            go->GetEventHandler()->ProcessEvent(press);
        }
        qvwindows::PreferencesControl* prefs = controller().preferences();
        if (prefs && prefs->errorsNoticeUp())
            prefs->doContinueAction();
        qvwindows::ResultWindowsView* windows = frame()->resultWindows();
        wxDialog* shown =
            windows ? windows->resultWindow(qvwindows::ResultKind::PopUpExport) : nullptr;
        return shown && shown->IsShown();
    }));

    std::string config;
    // The export picks the folder names, so the whole tree is searched for the file by name.
    for (const auto& entry : fs::recursive_directory_iterator(sites))
        if (entry.path().filename() == "form.cfg.php")
            config = qvtest::readFile(entry.path().string());
    ASSERT_FALSE(config.empty()) << "no form.cfg.php under " << sites;
    const Json::Value server = serverSettings(config);
    EXPECT_EQ("orders@example.com",
              server["email_settings"]["notification_message"]["to"].asString());
    // server is const, so looking up a missing member gives a null value and adds nothing.
    const Json::Value& file = server["data_settings"]["save_file"];
    EXPECT_TRUE(file["is_present"].asBool());
    // The field was emptied above, yet the export carries this name: an empty name is replaced by
    // a default, which the reopened window shows too.
    EXPECT_EQ("form-results.csv", file["filename"].asString());
    EXPECT_EQ("Europe/Lisbon", server["general_settings"]["timezone"].asString());

    // A fresh form clears the window; the saved project, opened again from
    // the File menu, shows what was typed again.
    menu(wxID_NEW);
    // Waiting for the old name to go matters for the wait after Open: while "Orders" was still the
    // current project, that one could be met before anything was reopened.
    ASSERT_TRUE(runUntil([&]() { return pm().projectName(false) != "Orders"; }));
    frame()->setPanelResponder([&](const qvapp::MainFrame::PanelRequest&, wxString& path) {
        path = wxString::FromUTF8(project);
        return true;
    });
    menu(wxID_OPEN);
    ASSERT_TRUE(runUntil([&]() {
        return pm().projectName(false) == "Orders" && page().isPageLoaded() &&
               page().call("js_form_is_empty") == "false";
    }));
    settle();
    key(frame(), "ctrl+comma");
    ASSERT_TRUE(runUntil([&]() { return window()->IsShown(); }));
    settle();
    EXPECT_EQ(wxString("orders@example.com"), named<wxTextCtrl>("notifTo")->GetValue());
    EXPECT_EQ(wxString("Classic"), named<wxChoice>("notifTemplate")->GetStringSelection());
    EXPECT_TRUE(named<wxCheckBox>("saveTextFile")->GetValue());
    EXPECT_EQ(wxString("form-results.csv"), named<wxTextCtrl>("saveFilename")->GetValue());
    EXPECT_EQ(wxString("Europe"), named<wxChoice>("timezoneRegions")->GetStringSelection());
    EXPECT_EQ(wxString("Lisbon"), named<wxChoice>("timezoneCities")->GetStringSelection());
}

} // namespace
