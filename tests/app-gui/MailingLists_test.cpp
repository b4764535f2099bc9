// The Mailing Lists panel and its field-matching sheet in the real
// application in this process, against the mailing-list service's stand-in,
// driven as a person would through the display (xdotool): Form -> Settings...,
// the Mailing Lists item, a key typed and Go, a list ticked, its fields
// matched by elements the editor page creates, applied, the window closed and
// the project saved; the saved project holds the list and its matches. A
// service that keeps the fetch waiting leaves the window drawn and laid out
// meanwhile. With QUORVEL_SCREENSHOT_DIR set, pictures of both views, of the
// sheet and of the waiting window are written there.

#include "FieldsMatchingSheet.h"
#include "MailchimpStandIn.h"
#include "NewsLetterControl.h"
#include "RunningApplication.h"
#include "SettingsController.h"
#include "SettingsPanels.h"
#include "SettingsWindow.h"
#include "SettingsWindowDriver.h"
#include "Sheet.h"
#include "TestSupport.h"

#include <gtk/gtk.h>
#include <json/json.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gdk/gdkx.h>

using namespace qvguitest;
namespace fs = std::filesystem;
using qvsettings::PanelId;

namespace {

const char* const kAccount = R"({"lists": [
  {"id": "a1", "name": "Customers",
   "merge_fields": [{"tag": "FNAME", "name": "First Name", "type": "text", "required": false},
                    {"tag": "LNAME", "name": "Last Name", "type": "text", "required": false}],
   "categories": []},
  {"id": "b2", "name": "Partners", "merge_fields": [], "categories": []}
]})";

class MailingListsTest : public appguitest::RunningApplicationTest {
protected:
    qvsettings::SettingsWindow* window() const { return frame()->settingsWindow(); }
    qvsettings::SettingsPanelSet& panels() const
    {
        return *controller().settingsController()->panelSet();
    }

    // Keys go to the window under the pointer: there is no window manager.
    static void key(wxWindow* target, const std::string& name)
    {
        target->Raise();
        settle();
        const wxRect rect = target->GetScreenRect();
        xdotool({"mousemove", "--sync", std::to_string(rect.x + 8), std::to_string(rect.y + 8),
                 "key", name});
        settle();
    }

    static void clickAt(const wxPoint& point)
    {
        settle();
        xdotool({"mousemove", "--sync", std::to_string(point.x), std::to_string(point.y), "click",
                 "1"});
        settle();
    }

    static void click(wxWindow* control)
    {
        ASSERT_NE(nullptr, control);
        ASSERT_TRUE(qvguitest::waitUntilOnScreen(control));
        const wxRect rect = control->GetScreenRect();
        settle();
        ASSERT_TRUE(pointAndClick(control, {rect.x + rect.width / 2, rect.y + rect.height / 2}));
        settle();
    }

    // Where the middle of a tool of the toolbar is on the screen, as the
    // toolkit laid it out.
    wxPoint toolMiddle(PanelId item) const
    {
        wxToolBar* toolbar = window()->toolbar();
        GtkWidget* widget = toolbar->GetHandle();
        if (!GTK_IS_TOOLBAR(widget) && GTK_IS_BIN(widget))
            widget = gtk_bin_get_child(GTK_BIN(widget));
        if (!GTK_IS_TOOLBAR(widget))
            return wxDefaultPosition;
        GtkToolbar* bar = GTK_TOOLBAR(widget);
        const int count = gtk_toolbar_get_n_items(bar);
        for (int i = 0; i < count && i < static_cast<int>(toolbar->GetToolsCount()); ++i) {
            if (toolbar->GetToolByPos(static_cast<size_t>(i))->GetId() != window()->toolId(item))
                continue;
            GtkWidget* tool = GTK_WIDGET(gtk_toolbar_get_nth_item(bar, i));
            GtkAllocation area;
            gtk_widget_get_allocation(tool, &area);
            int x = 0;
            int y = 0;
            gdk_window_get_origin(gtk_widget_get_window(tool), &x, &y);
            return wxPoint(x + area.x + area.width / 2, y + area.y + area.height / 2);
        }
        return wxDefaultPosition;
    }

    template <typename T>
    static T* named(const wxString& name, wxWindow* parent)
    {
        auto* control = dynamic_cast<T*>(wxWindow::FindWindowByName(name, parent));
        EXPECT_NE(nullptr, control) << name.utf8_string();
        return control;
    }

    static void typeInto(wxTextCtrl* field, const std::string& text)
    {
        click(field);
        ASSERT_TRUE(runUntil([&]() { return field->HasFocus(); }));
        xdotool({"key", "ctrl+a", "BackSpace"});
        xdotool({"type", "--delay", "20", text});
        ASSERT_TRUE(runUntil([&]() { return field->GetValue() == wxString::FromUTF8(text); }));
    }

    // A stand-in that never answers the lists, a reader that gives up after
    // `seconds`, and the log-in view with the stand-in's key typed: what is
    // left is pressing Go.
    void waitingServiceAndKeyTyped(long seconds)
    {
        ASSERT_TRUE(standIn.start(kAccount, "/3.0/lists"));
        MailchimpAdapter::Config config = MailchimpAdapter::config();
        config.totalTimeoutSec = seconds;
        MailchimpAdapter::setConfig(config);

        key(frame(), "ctrl+comma");
        ASSERT_TRUE(runUntil([&]() { return window() && window()->IsShown(); }));
        clickAt(toolMiddle(PanelId::MailingLists));
        ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Mailing Lists"; }));
        ASSERT_NE(nullptr, named<wxButton>("go", logInView()));
        ASSERT_NO_FATAL_FAILURE(typeInto(named<wxTextCtrl>("userApiKey", logInView()),
                                         peers::MailchimpStandIn::kApiKey));
    }
    wxWindow* logInView() const { return window()->panelView(PanelId::MailingLists); }

    static qvsettings::FieldsMatchingSheet* matchingSheet()
    {
        auto* sheet = dynamic_cast<qvsettings::FieldsMatchingSheet*>(
            wxWindow::FindWindowByName(qvsettings::FieldsMatchingSheet::kName));
        return sheet && sheet->isSheetUp() ? sheet : nullptr;
    }

    qvtest::TempDir tmp;
    peers::MailchimpStandIn standIn;
};

TEST_F(MailingListsTest, AKeyTheListsAFieldMatchAndTheSavedProject)
{
    ASSERT_TRUE(standIn.start(kAccount));

    // Form -> Settings..., then the Mailing Lists item.
    key(frame(), "ctrl+comma");
    ASSERT_TRUE(runUntil([&]() { return window() && window()->IsShown(); }));
    const wxPoint tool = toolMiddle(PanelId::MailingLists);
    ASSERT_NE(wxDefaultPosition, tool) << "no Mailing Lists item on the toolbar";
    clickAt(tool);
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Mailing Lists"; }));
    wxWindow* logIn = window()->panelView(PanelId::MailingLists);
    ASSERT_NE(nullptr, logIn);
    EXPECT_TRUE(logIn->IsShown());
    auto* go = named<wxButton>("go", logIn);
    auto* keyField = named<wxTextCtrl>("userApiKey", logIn);
    ASSERT_NE(nullptr, go);
    ASSERT_NE(nullptr, keyField);
    EXPECT_FALSE(go->IsEnabled());
    expectHoldsWhatItShows(logIn, "mailing lists log-in view");

    ASSERT_NO_FATAL_FAILURE(typeInto(keyField, peers::MailchimpStandIn::kApiKey));
    EXPECT_TRUE(go->IsEnabled());
    screenshotIfAsked("mailing-lists-login");
    appguitest::SettingsWindowDriver::readWhatWasTyped();
    click(go);

    // The stand-in's two lists.
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Mailing List Configuration"; }));
    wxWindow* listsView = window()->panelView(PanelId::MailingListsLoggedIn);
    ASSERT_NE(nullptr, listsView);
    EXPECT_TRUE(listsView->IsShown());
    auto* table = named<wxDataViewListCtrl>("newsLettersTable", listsView);
    ASSERT_NE(nullptr, table);
    ASSERT_EQ(2, table->GetItemCount());
    EXPECT_EQ(wxString("Customers"), table->GetTextValue(0, 1));
    EXPECT_EQ(wxString("Partners"), table->GetTextValue(1, 1));
    EXPECT_FALSE(table->GetToggleValue(0, 0));
    EXPECT_FALSE(standIn.requests().empty());

    // Tick Customers.
    const wxPoint box = appguitest::SettingsWindowDriver::cellMiddle(table, 0, 0);
    clickAt(box);
    ASSERT_TRUE(runUntil([&]() { return table->GetToggleValue(0, 0); }))
        << "clicked at " << box.x << "," << box.y << "; the table's cell is now at "
        << appguitest::SettingsWindowDriver::cellMiddle(table, 0, 0).x << ","
        << appguitest::SettingsWindowDriver::cellMiddle(table, 0, 0).y << " in "
        << table->GetScreenRect().x << "," << table->GetScreenRect().y << " "
        << table->GetScreenRect().width << "x" << table->GetScreenRect().height
        << ", the window at " << window()->GetScreenRect().x << "," << window()->GetScreenRect().y;
    EXPECT_EQ(wxString("1"), panels().newsLetter().listStates()[0]);
    expectHoldsWhatItShows(listsView, "mailing lists view");
    screenshotIfAsked("mailing-lists-lists");

    // Select it by its name, then Match Fields...: the field matching sheet.
    clickAt(appguitest::SettingsWindowDriver::cellMiddle(table, 0, 1));
    ASSERT_TRUE(runUntil([&]() { return table->GetSelectedRow() == 0; }));
    click(named<wxButton>("matchFields", listsView));
    ASSERT_TRUE(runUntil([&]() { return matchingSheet() != nullptr; }));
    qvsettings::FieldsMatchingSheet* sheet = matchingSheet();
    EXPECT_TRUE(window()->isFieldMatchingSheetUp());
    EXPECT_EQ(1, qvdesktop::Sheet::sheetsUpOn(window()));
    ASSERT_EQ(3u, sheet->rowCount());
    EXPECT_EQ(wxString("EMAIL"), sheet->rowBox(0)->GetLabel());
    EXPECT_EQ(wxString("FNAME"), sheet->rowBox(1)->GetLabel());
    EXPECT_EQ(wxString("LNAME"), sheet->rowBox(2)->GetLabel());
    // A new form offers nothing to match.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(wxString("-"), sheet->rowChoice(i)->GetStringSelection());
    EXPECT_EQ(wxString("Create Elements for All Unmatched Fields"),
              sheet->createButton()->GetLabel());
    EXPECT_TRUE(sheet->createButton()->IsEnabled());

    // Create the elements: the editor page gets them, the rows match them.
    click(sheet->createButton());
    ASSERT_TRUE(runUntil([&]() { return sheet->rowChoice(2)->GetStringSelection() != "-"; }));
    const wxString email = sheet->rowChoice(0)->GetStringSelection();
    const wxString first = sheet->rowChoice(1)->GetStringSelection();
    const wxString last = sheet->rowChoice(2)->GetStringSelection();
    EXPECT_NE(wxString("-"), email);
    EXPECT_NE(wxString("-"), first);
    EXPECT_FALSE(sheet->createButton()->IsEnabled());
    const wxString texts = page().call("js_get_mailchimp_field_type", {"text"});
    EXPECT_TRUE(texts.Contains(first)) << texts.utf8_string();
    EXPECT_TRUE(texts.Contains(last)) << texts.utf8_string();
    EXPECT_TRUE(page().call("js_get_mailchimp_field_type", {"email"}).Contains(email));
    expectHoldsWhatItShows(sheet, "field matching sheet");
    screenshotIfAsked("mailing-lists-field-matching");

    // Apply: the matches pass the list's rules and the sheet goes.
    click(sheet->applyButton());
    ASSERT_TRUE(runUntil([&]() { return matchingSheet() == nullptr; }));
    EXPECT_FALSE(window()->isFieldMatchingSheetUp());
    EXPECT_EQ(0, qvdesktop::Sheet::sheetsUpOn(window()));

    // Close the window, then save the project.
    key(window(), "Escape");
    ASSERT_TRUE(runUntil([&]() { return !window()->IsShown(); }))
        << window()->GetTitle() << " enabled " << window()->IsEnabled() << " alert "
        << (window()->currentAlert() ? window()->currentAlert()->GetTitle() : wxString("none"))
        << " focus "
        << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName() : wxString("none"));
    screenshotIfAsked("mailing-lists-editor");
    const std::string project = tmp.file("Lists.qv");
    frame()->setPanelResponder([&](const qvapp::MainFrame::PanelRequest&, wxString& path) {
        path = wxString::FromUTF8(project);
        return true;
    });
    key(frame(), "ctrl+s");
    ASSERT_TRUE(runUntil([&]() { return fs::exists(project) && !pm().isThereChanges(); }));

    std::string settingsJson;
    ASSERT_EQ(0, qvtest::runProgram("unzip", {"-p", project, "settings.json"}, "", settingsJson));
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string errors;
    std::istringstream in(settingsJson);
    ASSERT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors;
    const Json::Value& lists = root["mailchimp"]["lists"];
    ASSERT_EQ(2u, lists.size());
    EXPECT_EQ("a1", lists[0]["listid"].asString());
    EXPECT_TRUE(lists[0]["is_present"].asBool());
    EXPECT_FALSE(lists[1]["is_present"].asBool());
    std::map<std::string, std::string> matches;
    for (const Json::Value& tag : lists[0]["merge_tags"])
        matches[tag["tag"].asString()] = tag["qv_name"].asString();
    EXPECT_EQ(email.utf8_string(), matches["EMAIL"]);
    EXPECT_EQ(first.utf8_string(), matches["FNAME"]);
    EXPECT_EQ(last.utf8_string(), matches["LNAME"]);
    // The key is kept, never as typed.
    EXPECT_EQ(std::string::npos, settingsJson.find(peers::MailchimpStandIn::kApiKey));

    // Back in the window, Customers unticked: the main window's title marks
    // the edit a moment after, while the window is still up.
    EXPECT_FALSE(frame()->GetTitle().StartsWith("*")) << frame()->GetTitle();
    key(frame(), "ctrl+comma");
    ASSERT_TRUE(runUntil([&]() { return window()->IsShown(); }));
    clickAt(toolMiddle(PanelId::MailingLists));
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Mailing List Configuration"; }));
    table = named<wxDataViewListCtrl>("newsLettersTable",
                                      window()->panelView(PanelId::MailingListsLoggedIn));
    ASSERT_NE(nullptr, table);
    ASSERT_TRUE(table->GetToggleValue(0, 0));
    clickAt(appguitest::SettingsWindowDriver::cellMiddle(table, 0, 0));
    ASSERT_TRUE(runUntil([&]() { return !table->GetToggleValue(0, 0); }));
    EXPECT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith("*"); }))
        << frame()->GetTitle();
    EXPECT_TRUE(window()->IsShown());
}

TEST_F(MailingListsTest, AServiceThatNeverAnswersEndsInTheReadersTimeOutWithTheLogInViewBack)
{
    ASSERT_NO_FATAL_FAILURE(waitingServiceAndKeyTyped(3));
    wxWindow* logIn = logInView();
    auto* go = named<wxButton>("go", logIn);

    // While the main thread waits for the reader, a picture of what the
    // panel shows, taken from outside once the request has reached the
    // stand-in.
    const char* folder = std::getenv("QUORVEL_SCREENSHOT_DIR");
    std::thread outside([&]() {
        for (int i = 0; i < 200 && standIn.requests().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (folder) {
            std::string out;
            qvtest::runProgram("import",
                               {"-window", "root", std::string(folder) + "/mailing-lists-busy.png"},
                               "", out);
        }
    });
    click(go);
    const bool failed = runUntil([&]() { return window()->currentAlert() != nullptr; });
    outside.join();
    ASSERT_TRUE(failed);
    EXPECT_EQ(1u, standIn.requests().size());

    // The reader's failure, and the panel as it was before, ready again.
    const std::vector<wxString> shown = [&]() {
        std::vector<wxString> texts;
        for (wxWindow* child : window()->currentAlert()->GetChildren())
            if (auto* label = dynamic_cast<wxStaticText*>(child))
                texts.push_back(label->GetLabel());
        return texts;
    }();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(wxString("Could not retrieve MailChimp account information."), shown[0]);
    EXPECT_EQ(wxString("Mailing Lists"), window()->GetTitle());
    EXPECT_TRUE(logIn->IsShown());
    EXPECT_EQ(wxString("Go"), go->GetLabel());
    // Enabled themselves; the alert holds the whole window for now.
    EXPECT_TRUE(go->IsThisEnabled());
    EXPECT_TRUE(named<wxTextCtrl>("userApiKey", logIn)->IsThisEnabled());
    EXPECT_FALSE(::wxIsBusy());
    EXPECT_TRUE(panels().newsLetter().listNames().empty());
    EXPECT_TRUE(pm().formSettingsAdapter()->getMailChimpSettings()->lists.empty());
}

TEST_F(MailingListsTest, WhileTheServiceKeepsTheFetchWaitingTheWindowIsStillLaidOutAndDrawn)
{
    // Only the stand-in's end ends this fetch: the reader's own time-out is
    // a guard far beyond it.
    ASSERT_NO_FATAL_FAILURE(waitingServiceAndKeyTyped(90));
    auto* go = named<wxButton>("go", logInView());

    // The window is made larger from outside, as a window manager would,
    // while the request waits at the stand-in; what the window does with
    // that is noted on the main thread.
    const std::string xid =
        std::to_string(GDK_WINDOW_XID(gtk_widget_get_window(window()->GetHandle())));
    const wxSize before = window()->GetSize();
    std::atomic<bool> resizedWhileWaiting{false};
    bool busyWhenResized = false;
    auto onSize = [&](wxSizeEvent& event) {
        event.Skip();
        if (go->GetLabel() != "Connecting..." || event.GetSize().x <= before.x)
            return;
        busyWhenResized = ::wxIsBusy() && !go->IsEnabled();
        resizedWhileWaiting = true;
    };
    window()->Bind(wxEVT_SIZE, onSize);
    std::thread outside([&]() {
        for (int i = 0; i < 400 && standIn.requests().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::string out;
        qvtest::runProgram(
            "xdotool", {"windowsize", xid, std::to_string(before.x + 60), std::to_string(before.y)},
            "", out);
        // A window that is not drawn while it waits never notes the new
        // size: the stand-in then ends the wait after a long guard.
        for (int i = 0; i < 1200 && !resizedWhileWaiting; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The window as it is drawn at its new size, still waiting.
        if (const char* folder = std::getenv("QUORVEL_SCREENSHOT_DIR");
            folder && resizedWhileWaiting) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            qvtest::runProgram(
                "import", {"-window", "root", std::string(folder) + "/mailing-lists-waiting.png"},
                "", out);
        }
        standIn.stop();
    });
    click(go);
    const bool failed = runUntil([&]() { return window()->currentAlert() != nullptr; });
    outside.join();
    window()->Unbind(wxEVT_SIZE, onSize);

    EXPECT_TRUE(resizedWhileWaiting.load()) << "the window was not laid out during the fetch";
    EXPECT_TRUE(busyWhenResized);
    // The stand-in's end is a failed fetch: the log-in view, ready again.
    ASSERT_TRUE(failed);
    EXPECT_EQ(1u, standIn.requests().size());
    EXPECT_EQ(wxString("Go"), go->GetLabel());
    EXPECT_TRUE(go->IsThisEnabled());
    EXPECT_FALSE(::wxIsBusy());
    EXPECT_TRUE(panels().newsLetter().listNames().empty());
}

} // namespace
