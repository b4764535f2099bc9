// The Mailing Lists panel of the running application as a person uses it,
// against the mailing-list service's stand-in: the settings window opened
// with its shortcut, a key typed, Go and Refresh pressed with the pointer,
// Refresh pressed a second time while the stand-in keeps the read waiting,
// and a key the service refuses. Checked by what the windows show, what the
// stand-in was asked and what the project keeps.

#include "ByHand.h"
#include "FieldsMatchingSheet.h"
#include "MailchimpStandIn.h"
#include "Sheet.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace appguitest;
using qvsettings::PanelId;

namespace {

const char* const kTwoPlainLists = R"({"lists": [
  {"id": "a1", "name": "Customers", "merge_fields": [], "categories": []},
  {"id": "b2", "name": "Partners", "merge_fields": [], "categories": []}
]})";

const char* const kOneList = R"({"lists": [
  {"id": "a1", "name": "Customers", "merge_fields": [], "categories": []}
]})";

// A key of the stand-in's data centre that is not the account's.
const char* const kRefusedKey = "ffffffffffffffffffffffffffffffff-us6";

class MailingListsByHandTest : public ByHandTest {
protected:
    // The reads of the account's lists the stand-in was asked for: each
    // read of the panel asks for the collection once.
    long listReads() const
    {
        const std::vector<std::string> lines = standIn.requests();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("GET /3.0/lists?", 0) == 0 || line.rfind("GET /3.0/lists ", 0) == 0;
        });
    }

    const MailChimpSettings& stored() const
    {
        return *pm().formSettingsAdapter()->getMailChimpSettings();
    }

    // Once the refused key's alert is answered, the key field has the
    // keyboard again: the person corrects the key there, and Escape reaches
    // the window.
    void keyFieldHasTheKeyboardAfterTheAlert()
    {
        ASSERT_TRUE(runUntil([&]() { return window()->currentAlert() == nullptr; }));
        auto* key = named<wxTextCtrl>("userApiKey");
        EXPECT_TRUE(runUntil([&]() {
            return window()->IsActive() && wxWindow::FindFocus() == key;
        })) << "nothing of the window has the keyboard";
        screenshotIfAsked("mailing-lists-after-refusal");
    }

    // Change API Key, a key the service refuses typed, read over for a
    // second, Go: the alert that tells it is up.
    void refusedKeyTried()
    {
        ASSERT_NO_FATAL_FAILURE(click(named<wxButton>("changeApiKey")));
        ASSERT_TRUE(titled("Mailing Lists"));
        ASSERT_NO_FATAL_FAILURE(typeInto(named<wxTextCtrl>("userApiKey"), kRefusedKey));
        readWhatWasTyped();
        ASSERT_NO_FATAL_FAILURE(click(named<wxButton>("go")));
        ASSERT_TRUE(runUntil([&]() { return window()->currentAlert() != nullptr; }));
    }

    // Form -> Settings... from the keyboard, the Mailing Lists item, the
    // account's key typed, read over, and Go: the account's lists are shown.
    void accountKeyTyped()
    {
        ASSERT_NO_FATAL_FAILURE(openSettings());
        ASSERT_NO_FATAL_FAILURE(clickTool(PanelId::MailingLists));
        ASSERT_TRUE(titled("Mailing Lists"));
        ASSERT_NO_FATAL_FAILURE(
            typeInto(named<wxTextCtrl>("userApiKey"), peers::MailchimpStandIn::kApiKey));
        readWhatWasTyped();
        ASSERT_NO_FATAL_FAILURE(click(named<wxButton>("go")));
        ASSERT_TRUE(titled("Mailing List Configuration"));
    }

    // The list's row picked with the pointer on the configuration panel,
    // ticked first when `tick`, and Match Fields pressed: the sheet, once
    // it is up with the keyboard.
    qvsettings::FieldsMatchingSheet* matchFields(bool tick)
    {
        auto* table = named<wxDataViewListCtrl>("newsLettersTable");
        EXPECT_NE(nullptr, table);
        if (!table)
            return nullptr;
        if (tick) {
            xdotool({"mousemove", "--sync", std::to_string(cellMiddle(table, 0, 0).x),
                     std::to_string(cellMiddle(table, 0, 0).y), "click", "1"});
            EXPECT_TRUE(runUntil([&]() { return table->GetToggleValue(0, 0); }));
            personsPause();
        }
        xdotool({"mousemove", "--sync", std::to_string(cellMiddle(table, 0, 1).x),
                 std::to_string(cellMiddle(table, 0, 1).y), "click", "1"});
        EXPECT_TRUE(runUntil([&]() { return table->GetSelectedRow() == 0; }));
        click(named<wxButton>("matchFields"));
        qvsettings::FieldsMatchingSheet* sheet = nullptr;
        EXPECT_TRUE(runUntil([&]() {
            sheet = dynamic_cast<qvsettings::FieldsMatchingSheet*>(
                wxWindow::FindWindowByName(qvsettings::FieldsMatchingSheet::kName));
            return sheet && sheet->isSheetUp() && sheet->IsActive();
        }));
        EXPECT_TRUE(sheet && waitUntilOnScreen(sheet));
        personsPause();
        return sheet;
    }

    // The sheet's Apply pressed with the pointer: the sheet goes.
    void applyMatchFields(qvsettings::FieldsMatchingSheet* sheet)
    {
        ASSERT_NO_FATAL_FAILURE(click(sheet->applyButton()));
        ASSERT_TRUE(runUntil([&]() {
            return wxWindow::FindWindowByName(qvsettings::FieldsMatchingSheet::kName) == nullptr ||
                   !window()->isFieldMatchingSheetUp();
        }));
    }

    bool titled(const wxString& title) const
    {
        return runUntil([&]() { return window()->GetTitle() == title; });
    }

    peers::MailchimpStandIn standIn;
};

TEST_F(MailingListsByHandTest, ASecondPressDuringAReadIsNotTakenAndARefusedKeyIsNotKept)
{
    ASSERT_TRUE(standIn.start(kTwoPlainLists));

    ASSERT_NO_FATAL_FAILURE(accountKeyTyped());
    auto* table = named<wxDataViewListCtrl>("newsLettersTable");
    ASSERT_NE(nullptr, table);
    ASSERT_EQ(2, table->GetItemCount());
    const long readsBefore = listReads();
    ASSERT_EQ(1, readsBefore);

    // Refresh, and Refresh again while the stand-in keeps the read waiting:
    // the panel shows it is busy, and the second press is not taken once
    // the read is over.
    auto* refresh = named<wxButton>("refresh");
    ASSERT_NE(nullptr, refresh);
    const wxRect refreshArea = refresh->GetScreenRect();
    const std::string x = std::to_string(refreshArea.x + refreshArea.width / 2);
    const std::string y = std::to_string(refreshArea.y + refreshArea.height / 2);
    standIn.hold(true);
    std::thread person([&]() {
        for (int i = 0; i < 600 && listReads() == readsBefore; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::string out;
        // A person's pace: the pointer stays on the button, the click
        // follows a moment later.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        qvtest::runProgram("xdotool", {"mousemove", "--sync", x, y}, "", out);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        qvtest::runProgram("xdotool", {"click", "1"}, "", out);
        if (const char* folder = std::getenv("QUORVEL_SCREENSHOT_DIR")) {
            qvtest::runProgram(
                "import",
                {"-window", "root", std::string(folder) + "/mailing-lists-refreshing.png"}, "",
                out);
        }
        standIn.hold(false);
    });
    ASSERT_NO_FATAL_FAILURE(click(refresh));
    person.join();
    ASSERT_TRUE(runUntil([&]() { return refresh->IsEnabled() && !::wxIsBusy(); }));
    personsPause();
    personsPause();
    EXPECT_EQ(readsBefore + 1, listReads()) << standIn.logText();
    EXPECT_EQ(wxString("Refresh"), refresh->GetLabel());
    EXPECT_EQ(2, table->GetItemCount());
    screenshotIfAsked("mailing-lists-refreshed");

    // Change API Key, a key the service refuses, Go: the user is told, and
    // the key the project keeps is still the account's.
    ASSERT_NO_FATAL_FAILURE(refusedKeyTried());
    qvdesktop::Sheet* alert = window()->currentAlert();
    ASSERT_NE(nullptr, alert);
    wxString message;
    for (wxWindow* child : alert->GetChildren())
        if (auto* label = dynamic_cast<wxStaticText*>(child); label && message.empty())
            message = label->GetLabel();
    EXPECT_EQ(wxString("Could not retrieve MailChimp account information."), message);
    ASSERT_TRUE(waitUntilOnScreen(alert));
    screenshotIfAsked("mailing-lists-key-refused");
    ASSERT_NO_FATAL_FAILURE(click(alert->GetDefaultItem()));
    ASSERT_NO_FATAL_FAILURE(keyFieldHasTheKeyboardAfterTheAlert());
    ASSERT_NO_FATAL_FAILURE(closeSettings());
    EXPECT_EQ(wxString(peers::MailchimpStandIn::kApiKey), stored().apiKey);
    EXPECT_EQ(2u, stored().lists.size());
    // Opened again, the panel shows the lists of the key kept.
    ASSERT_NO_FATAL_FAILURE(openSettings());
    EXPECT_TRUE(titled("Mailing List Configuration")) << window()->GetTitle().utf8_string();
    EXPECT_EQ(wxString(peers::MailchimpStandIn::kApiKey),
              named<wxTextCtrl>("userApiKey")->GetValue());
    ASSERT_NO_FATAL_FAILURE(closeSettings());

    // Saved and opened again: the project keeps the account's key, and the
    // panel shows the account's lists.
    const std::string project = tmp.file("Lists.qv");
    pickProject(project);
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
    ASSERT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith("Lists.qv"); }));
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+n"));
    ASSERT_TRUE(runUntil([&]() { return frame()->GetTitle().Contains("new form"); }));
    ASSERT_NO_FATAL_FAILURE(startEditing());

    // A new form, which keeps no key: the refused key typed with Return in
    // its field is not kept, and the panel opened again shows no key.
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_TRUE(titled("Mailing Lists")) << window()->GetTitle().utf8_string();
    ASSERT_NO_FATAL_FAILURE(typeInto(named<wxTextCtrl>("userApiKey"), kRefusedKey));
    readWhatWasTyped();
    xdotool({"key", "Return"});
    ASSERT_TRUE(runUntil([&]() { return window()->currentAlert() != nullptr; }));
    ASSERT_TRUE(waitUntilOnScreen(window()->currentAlert()));
    ASSERT_NO_FATAL_FAILURE(keyIn(window()->currentAlert(), "Return"));
    ASSERT_NO_FATAL_FAILURE(keyFieldHasTheKeyboardAfterTheAlert());
    ASSERT_NO_FATAL_FAILURE(closeSettings());
    EXPECT_EQ(wxString(), stored().apiKey);
    EXPECT_FALSE(titleMarked()) << "a refused key counts as an edit of the form";
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_TRUE(titled("Mailing Lists")) << window()->GetTitle().utf8_string();
    EXPECT_EQ(wxString(), named<wxTextCtrl>("userApiKey")->GetValue())
        << "a key shown that the form does not keep";
    screenshotIfAsked("mailing-lists-reopened-without-key");
    ASSERT_NO_FATAL_FAILURE(closeSettings());

    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+o"));
    ASSERT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith("Lists.qv"); }));
    ASSERT_NO_FATAL_FAILURE(startEditing());
    EXPECT_EQ(wxString(peers::MailchimpStandIn::kApiKey), stored().apiKey);
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_NO_FATAL_FAILURE(clickTool(PanelId::MailingLists));
    ASSERT_TRUE(titled("Mailing List Configuration")) << window()->GetTitle().utf8_string();
    table = named<wxDataViewListCtrl>("newsLettersTable");
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(2, table->GetItemCount());
    screenshotIfAsked("mailing-lists-reopened");

    // The saved project's working key: another key typed, Go a second later,
    // refused, the window closed with Ctrl+W and opened again. The project
    // still holds the key that works, and is not marked edited.
    ASSERT_NO_FATAL_FAILURE(refusedKeyTried());
    ASSERT_TRUE(waitUntilOnScreen(window()->currentAlert()));
    ASSERT_NO_FATAL_FAILURE(click(window()->currentAlert()->GetDefaultItem()));
    ASSERT_NO_FATAL_FAILURE(keyFieldHasTheKeyboardAfterTheAlert());
    ASSERT_NO_FATAL_FAILURE(closeSettings("ctrl+w"));
    EXPECT_EQ(wxString(peers::MailchimpStandIn::kApiKey), stored().apiKey);
    EXPECT_EQ(2u, stored().lists.size());
    EXPECT_FALSE(titleMarked()) << frame()->GetTitle().utf8_string();
    ASSERT_NO_FATAL_FAILURE(openSettings());
    EXPECT_TRUE(titled("Mailing List Configuration")) << window()->GetTitle().utf8_string();
    EXPECT_EQ(wxString(peers::MailchimpStandIn::kApiKey),
              named<wxTextCtrl>("userApiKey")->GetValue());
    EXPECT_EQ(2, named<wxDataViewListCtrl>("newsLettersTable")->GetItemCount());
}

// The conditions of the Match Fields sheet picked as a person picks them:
// the subscribe condition with the pointer, the unsubscribe condition from
// the keyboard (Tab until it has the keyboard, Space opens its list, Down to
// the choice, Return).
// Each stays picked while the sheet loses the keyboard to the pop-up's list
// and takes it back, and Apply keeps both.
TEST_F(MailingListsByHandTest, ConditionsPickedByPointerAndByKeyboardStayPicked)
{
    ASSERT_TRUE(standIn.start(kOneList));
    // A required email field and a check box "subscribe" with its three
    // options.
    act("qvt_add", {"email"});
    act("qvt_tick", {"required", "true"});
    act("qvt_add", {"checkbox"});
    act("qvt_type", {"name", "subscribe"});

    ASSERT_NO_FATAL_FAILURE(accountKeyTyped());
    auto* table = named<wxDataViewListCtrl>("newsLettersTable");
    ASSERT_NE(nullptr, table);
    xdotool({"mousemove", "--sync", std::to_string(cellMiddle(table, 0, 0).x),
             std::to_string(cellMiddle(table, 0, 0).y), "click", "1"});
    ASSERT_TRUE(runUntil([&]() { return table->GetToggleValue(0, 0); }));
    personsPause();
    xdotool({"mousemove", "--sync", std::to_string(cellMiddle(table, 0, 1).x),
             std::to_string(cellMiddle(table, 0, 1).y), "click", "1"});
    ASSERT_TRUE(runUntil([&]() { return table->GetSelectedRow() == 0; }));
    ASSERT_NO_FATAL_FAILURE(click(named<wxButton>("matchFields")));
    qvsettings::FieldsMatchingSheet* sheet = nullptr;
    ASSERT_TRUE(runUntil([&]() {
        sheet = dynamic_cast<qvsettings::FieldsMatchingSheet*>(
            wxWindow::FindWindowByName(qvsettings::FieldsMatchingSheet::kName));
        return sheet && sheet->isSheetUp() && sheet->IsActive();
    }));
    ASSERT_TRUE(waitUntilOnScreen(sheet));
    personsPause();

    // The conditions a person understands: any answer of the check box, or
    // one of its options.
    wxChoice* subscribe = sheet->subscribeChoice();
    wxChoice* unsubscribe = sheet->unsubscribeChoice();
    const wxArrayString offered = subscribe->GetStrings();
    EXPECT_EQ(
        (std::vector<wxString>{"Always", "Never", "any answer of subscribe", "subscribe=Option 1",
                               "subscribe=Option 2", "subscribe=Option 3"}),
        std::vector<wxString>(offered.begin(), offered.end()));
    ASSERT_NO_FATAL_FAILURE(chooseWithPointer(sheet->rowChoice(0), "email1"));
    personsPause();

    // With the pointer, soon after the last action.
    ASSERT_NO_FATAL_FAILURE(chooseWithPointer(subscribe, "subscribe=Option 1"));
    EXPECT_TRUE(staysChosen(subscribe, "subscribe=Option 1"))
        << subscribe->GetStringSelection().utf8_string();
    screenshotIfAsked("match-fields-subscribe-picked");

    // From the keyboard, after a pause: the list opens on "Never", the
    // first item; four down is "subscribe=Option 2".
    liveFor(1000);
    // The toolkit gives the keyboard to the button inside the pop-up.
    const auto hasTheKeyboard = [](wxChoice* choice) {
        GtkWidget* widget = choice->GetHandle();
        GtkWidget* top = gtk_widget_get_toplevel(widget);
        GtkWidget* focus = GTK_IS_WINDOW(top) ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
        return focus && (focus == widget || gtk_widget_is_ancestor(focus, widget));
    };
    for (int i = 0; i < 12 && !hasTheKeyboard(unsubscribe); ++i) {
        xdotool({"key", "Tab"});
        personsPause();
    }
    ASSERT_TRUE(hasTheKeyboard(unsubscribe));
    personsPause();
    xdotool({"key", "space"});
    GtkComboBox* combo = GTK_COMBO_BOX(unsubscribe->GetHandle());
    GtkWidget* list = nullptr;
    ASSERT_TRUE(runUntil([&]() {
        AtkObject* shown = gtk_combo_box_get_popup_accessible(combo);
        list = shown ? gtk_accessible_get_widget(GTK_ACCESSIBLE(shown)) : nullptr;
        return list && gtk_widget_get_mapped(list);
    })) << "Space did not open the list";
    ASSERT_TRUE(waitUntilMapped(list));
    for (int i = 0; i < 4; ++i) {
        personsPause();
        xdotool({"key", "Down"});
    }
    personsPause();
    screenshotIfAsked("match-fields-unsubscribe-list");
    xdotool({"key", "Return"});
    ASSERT_TRUE(runUntil([&]() { return !gtk_widget_get_mapped(list); }));
    EXPECT_TRUE(staysChosen(unsubscribe, "subscribe=Option 2"))
        << unsubscribe->GetStringSelection().utf8_string();
    EXPECT_EQ(wxString("subscribe=Option 1"), subscribe->GetStringSelection());
    screenshotIfAsked("match-fields-both-picked");

    // Apply: the list keeps both.
    ASSERT_NO_FATAL_FAILURE(click(sheet->applyButton()));
    ASSERT_TRUE(runUntil([&]() {
        return wxWindow::FindWindowByName(qvsettings::FieldsMatchingSheet::kName) == nullptr ||
               !window()->isFieldMatchingSheetUp();
    }));
    ASSERT_EQ(1u, stored().lists.size());
    EXPECT_EQ(wxString("subscribe=Option 1"), stored().lists[0].subscribe);
    EXPECT_EQ(wxString("subscribe=Option 2"), stored().lists[0].unsubscribe);
    EXPECT_EQ(wxString("email1"), stored().lists[0].merge_tags[0].qv_name);
    ASSERT_NO_FATAL_FAILURE(closeSettings());
}

// The issue's steps at a person's pace: a list's subscribe rule picked for
// an option of a check box; the option's text emptied (Ctrl+A, BackSpace),
// a pause longer than the page's, the new text typed and the field left:
// the rule follows the new text. Emptied again and left empty, the sheet
// shows the stored rule it no longer offers as it is, and Apply keeps it.
// The check box deleted from the canvas: the rule holds for nobody
// ("Never"), the sheet shows so and Apply keeps it. Each time the file read
// back holds what the sheet showed.
TEST_F(MailingListsByHandTest, RulesFollowAnOptionRetypedAfterAPauseAndTheSheetKeepsThemAsTheyAre)
{
    ASSERT_TRUE(standIn.start(kOneList));
    act("qvt_add", {"email"});
    act("qvt_tick", {"required", "true"});
    act("qvt_add", {"checkbox"});
    act("qvt_type", {"name", "optin2"});
    act("qvt_type", {"opt-0", "Yes please"});
    act("qvt_type", {"opt-1", "No thanks"});

    ASSERT_NO_FATAL_FAILURE(accountKeyTyped());
    qvsettings::FieldsMatchingSheet* sheet = matchFields(true);
    ASSERT_NE(nullptr, sheet);
    ASSERT_NO_FATAL_FAILURE(chooseWithPointer(sheet->rowChoice(0), "email1"));
    personsPause();
    ASSERT_NO_FATAL_FAILURE(chooseWithPointer(sheet->subscribeChoice(), "optin2=Yes please"));
    personsPause();
    ASSERT_NO_FATAL_FAILURE(applyMatchFields(sheet));
    ASSERT_NO_FATAL_FAILURE(closeSettings());
    const std::string project = saveWithKeys("Rules.qv");
    auto savedSubscribe = [&]() {
        const Json::Value rule =
            savedSettings(project)["mailchimp"]["lists"][0]["action"]["subscribe"];
        return rule["condition"].asString() + " " + rule["qv_name"].asString() + "=" +
               rule["qv_value"].asString();
    };
    EXPECT_EQ("fields optin2=Yes please", savedSubscribe());

    // The option retyped after a pause longer than the page's.
    const auto optionText = [&]() {
        return page()
            .run("QV.app.editor.model.findByName('optin2') ? "
                 "QV.app.editor.model.findByName('optin2').options[0].text : 'gone'")
            .utf8_string();
    };
    const auto emptyTheOption = [&]() {
        clickInPage("[data-qv-name=\"optin2\"] .qv-label", "qvt_where_in_canvas");
        EXPECT_TRUE(runUntil([&]() { return page().call("qvt_selected") == "optin2"; }));
        personsPause();
        clickInPage(".qe-props [data-key=\"opt-0\"]");
        liveFor(200);
        keysWhileLive({"key", "ctrl+a"});
        liveFor(150);
        keysWhileLive({"key", "BackSpace"});
        liveFor(1500);
    };
    const auto clickAway = [&]() {
        clickInPage("[data-qv-name=\"email1\"] .qv-label", "qvt_where_in_canvas");
        EXPECT_TRUE(runUntil([&]() { return page().call("qvt_selected") == "email1"; }));
    };
    ASSERT_NO_FATAL_FAILURE(emptyTheOption());
    EXPECT_EQ(wxString("optin2=Yes please"), stored().lists[0].subscribe)
        << "an emptied option is still the one the rule names";
    keysWhileLive({"type", "--delay", "90", "Sign me up"});
    liveFor(1000);
    ASSERT_NO_FATAL_FAILURE(clickAway());
    ASSERT_TRUE(runUntil([&]() { return optionText() == "Sign me up"; })) << optionText();
    EXPECT_EQ(wxString("optin2=Sign me up"), stored().lists[0].subscribe);
    keyIn(frame(), "ctrl+s");
    ASSERT_TRUE(runUntil([&]() { return !titleMarked(); }));
    EXPECT_EQ("fields optin2=Sign me up", savedSubscribe());

    // Emptied and left so: the sheet shows the rule it does not offer.
    ASSERT_NO_FATAL_FAILURE(emptyTheOption());
    ASSERT_NO_FATAL_FAILURE(clickAway());
    ASSERT_TRUE(runUntil([&]() { return optionText().empty(); })) << optionText();
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_NO_FATAL_FAILURE(clickTool(PanelId::MailingLists));
    ASSERT_TRUE(titled("Mailing List Configuration"));
    sheet = matchFields(false);
    ASSERT_NE(nullptr, sheet);
    EXPECT_EQ(wxString("optin2=Sign me up (not in the form)"),
              sheet->subscribeChoice()->GetStringSelection());
    screenshotIfAsked("match-fields-rule-not-offered");
    liveFor(1000);
    ASSERT_NO_FATAL_FAILURE(applyMatchFields(sheet));
    ASSERT_NO_FATAL_FAILURE(closeSettings());
    keyIn(frame(), "ctrl+s");
    ASSERT_TRUE(runUntil([&]() { return !titleMarked(); }));
    EXPECT_EQ("fields optin2=Sign me up", savedSubscribe());

    // The check box deleted from the canvas.
    clickInPage("[data-qv-name=\"optin2\"] .qv-label", "qvt_where_in_canvas");
    ASSERT_TRUE(runUntil([&]() { return page().call("qvt_selected") == "optin2"; }));
    personsPause();
    keysWhileLive({"key", "Delete"});
    ASSERT_TRUE(runUntil([&]() { return optionText() == "gone"; }));
    EXPECT_EQ(wxString("Never"), stored().lists[0].subscribe);
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_NO_FATAL_FAILURE(clickTool(PanelId::MailingLists));
    ASSERT_TRUE(titled("Mailing List Configuration"));
    sheet = matchFields(false);
    ASSERT_NE(nullptr, sheet);
    EXPECT_EQ(wxString("Never"), sheet->subscribeChoice()->GetStringSelection());
    screenshotIfAsked("match-fields-element-removed");
    liveFor(1000);
    ASSERT_NO_FATAL_FAILURE(applyMatchFields(sheet));
    ASSERT_NO_FATAL_FAILURE(closeSettings());
    keyIn(frame(), "ctrl+s");
    ASSERT_TRUE(runUntil([&]() { return !titleMarked(); }));
    EXPECT_EQ("never =", savedSubscribe());
}

} // namespace
