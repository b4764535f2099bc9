// Fields renamed on the form while the settings window is open, in the real
// application as a person does it: the window opened with its shortcut and
// dragged aside by its title bar, a field clicked on the canvas and renamed
// in the properties at a person's pace, then the project saved from the main
// window, with the settings window left open or clicked and closed first,
// or the last rename undone and redone from the keyboard first.
// Every text of the saved settings that named the fields names them anew.

#include "ByHand.h"
#include "FormSettingsAdapter.h"

#include <wx/menu.h>
#include <wx/textctrl.h>

#include <sstream>

using namespace appguitest;

namespace {

struct FollowWay {
    const char* name;
    // Clicks the settings window and closes it before the save.
    bool closedFirst;
    // The last rename taken back and done again from the keyboard first.
    bool undoneAndRedone;
};

class SettingsFollowByHandTest : public ByHandTest,
                                 public ::testing::WithParamInterface<FollowWay> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ByHandTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(untilReadyForAPerson());
        ASSERT_NO_FATAL_FAILURE(makeStartingProject());
    }

    // The form with its fields and the settings that name them, as the
    // person made them before.
    void makeStartingProject()
    {
        struct Field {
            const char* type;
            const char* name;
            const char* label;
        };
        const Field fields[] = {
            {"text", "fullname", "Full name"},
            {"email", "email", "Email"},
            {"text", "topic", "Topic"},
            {"dropdown", "ticket", "Ticket"},
        };
        for (const Field& field : fields) {
            ASSERT_NO_FATAL_FAILURE(act("qvt_add", {field.type}));
            ASSERT_NO_FATAL_FAILURE(act("qvt_type", {"name", field.name}));
            ASSERT_TRUE(runUntil([&]() { return page().call("qvt_selected") == field.name; }))
                << field.name;
            ASSERT_NO_FATAL_FAILURE(act("qvt_type", {"label", field.label}));
        }
        FormSettingsAdapter& settings = *pm().formSettingsAdapter();
        EmailSettings email = *settings.getEmailSettings();
        EmailSettings::NotifMessage& notif = email.notification_message;
        notif.to = "me@example.com";
        notif.is_present = true;
        notif.custom.key = "classic";
        notif.custom.subject = "New entry from [fullname]";
        notif.custom.body = "<p>[fullname] asks about [topic]</p>";
        EmailSettings::AutoMessage& confirm = email.auto_response_message;
        confirm.to = "[email]";
        confirm.from = "shop@example.com";
        confirm.is_present = true;
        confirm.custom.key = "thank-you";
        confirm.custom.subject = "Thanks, [fullname]";
        confirm.custom.body = "<p>Dear [fullname], we write to [email].</p>";
        settings.setEmailSettings(&email);
        RedirectSettings redirect = *settings.getRedirectSettings();
        redirect.type = RedirectSettings::INLINE_MESSAGE;
        redirect.inline_message = "Thank you, [fullname]!";
        settings.setRedirectSettings(&redirect);
        PaymentSettings payment = *settings.getPaymentSettings();
        payment.confirmpayment = "<p>[fullname] paid [ticket_price]</p>";
        settings.setPaymentSettings(&payment);
    }

    // An Edit menu shortcut in the main window, once its item is enabled,
    // until the form's last field is named `name`.
    void stepWithKeys(int item, const std::string& keys, const std::string& name)
    {
        ASSERT_TRUE(runUntil([&]() { return frame()->GetMenuBar()->IsEnabled(item); })) << keys;
        ASSERT_NO_FATAL_FAILURE(keyIn(frame(), keys));
        const wxString named = wxString::FromUTF8("\"name\":\"" + name + "\"");
        ASSERT_TRUE(runUntil([&]() { return page().call("qvt_canvas").Contains(named); }))
            << keys << ": " << page().call("qvt_canvas").utf8_string();
        personsPause();
    }

    // Every text of the saved settings that names the full name, email and
    // ticket fields, naming them as given.
    void expectSavedNaming(const std::string& project, const std::string& fullname,
                           const std::string& email, const std::string& ticket)
    {
        const Json::Value saved = savedSettings(project);
        const Json::Value& notif = saved["email_settings"]["notification_message"];
        const Json::Value& confirm = saved["email_settings"]["auto_response_message"];
        const std::string person = "[" + fullname + "]";
        EXPECT_EQ("New entry from " + person, notif["custom"]["subject"].asString());
        EXPECT_EQ("<p>" + person + " asks about [topic]</p>", notif["custom"]["body"].asString());
        EXPECT_EQ("[" + email + "]", confirm["to"].asString());
        EXPECT_EQ("Thanks, " + person, confirm["custom"]["subject"].asString());
        EXPECT_EQ("<p>Dear " + person + ", we write to [" + email + "].</p>",
                  confirm["custom"]["body"].asString());
        EXPECT_EQ("Thank you, " + person + "!", saved["redirect_settings"]["inline"].asString())
            << saved["redirect_settings"].toStyledString();
        EXPECT_EQ("<p>" + person + " paid [" + ticket + "_price]</p>",
                  saved["payment_settings"]["confirmpayment"].asString())
            << saved["payment_settings"].toStyledString();
    }

    // Where the page shows a thing of the form's canvas, on the screen.
    wxPoint onScreen(const std::string& selector)
    {
        return whereInPage(selector, "qvt_where_in_canvas");
    }

    // Clicks a field on the canvas, then types its new name over the name
    // in the properties: all of it selected, typed at a person's pace, a
    // second to read it, then Tab.
    void renameOnCanvas(const std::string& name, const std::string& label,
                        const std::string& newName)
    {
        const std::string field = "[data-qv-name=\"" + name + "\"] .qv-label";
        EXPECT_FALSE(window()->GetScreenRect().Contains(onScreen(field)))
            << "the settings window lies over " << label;
        ASSERT_NO_FATAL_FAILURE(clickInPage(field, "qvt_where_in_canvas"));
        ASSERT_TRUE(runUntil([&]() { return page().call("qvt_selected") == name; })) << label;
        ASSERT_NO_FATAL_FAILURE(clickInPage(".qe-props [data-key=\"name\"]"));
        liveFor(200);
        keysWhileLive({"key", "ctrl+a"});
        keysWhileLive({"type", "--delay", "90", newName});
        readWhatWasTyped();
        keysWhileLive({"key", "Tab"});
        ASSERT_TRUE(runUntil([&]() {
            return page().call("qvt_selected") == wxString::FromUTF8(newName);
        })) << label
            << " was not renamed";
        personsPause();
    }
};

TEST_P(SettingsFollowByHandTest, FieldsRenamedWhileTheSettingsWindowIsOpenAreSavedRenamed)
{
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_NO_FATAL_FAILURE(settingsWindowAside());
    screenshotIfAsked("settings-window-aside");

    ASSERT_NO_FATAL_FAILURE(renameOnCanvas("fullname", "Full name", "person"));
    ASSERT_NO_FATAL_FAILURE(renameOnCanvas("email", "Email", "mail"));
    ASSERT_NO_FATAL_FAILURE(renameOnCanvas("ticket", "Ticket", "pass"));
    EXPECT_TRUE(window()->IsShown());
    screenshotIfAsked("fields-renamed");

    if (GetParam().undoneAndRedone) {
        ASSERT_NO_FATAL_FAILURE(stepWithKeys(wxID_UNDO, "ctrl+z", "ticket"));
        ASSERT_NO_FATAL_FAILURE(stepWithKeys(wxID_REDO, "ctrl+shift+z", "pass"));
    }

    if (GetParam().closedFirst) {
        const wxRect rect = window()->GetScreenRect();
        xdotool({"mousemove", "--sync", std::to_string(rect.x + 30), std::to_string(rect.y + 30)});
        personsPause();
        xdotool({"click", "1"});
        ASSERT_TRUE(runUntil([&]() { return window()->IsActive(); }));
        personsPause();
        ASSERT_NO_FATAL_FAILURE(closeSettings());
    }

    expectSavedNaming(saveWithKeys("Renamed.qv"), "person", "mail", "pass");
}

// The same window open aside while fields are deleted on the canvas and
// brought back with Ctrl+Z: what the window hands back at the save names
// them as before.
class SettingsFollowUndoByHandTest : public SettingsFollowByHandTest {};

TEST_F(SettingsFollowUndoByHandTest,
       FieldsDeletedAndUndoneWhileTheSettingsWindowIsOpenKeepTheirNames)
{
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_NO_FATAL_FAILURE(settingsWindowAside());

    for (const char* name : {"fullname", "email", "ticket"}) {
        SCOPED_TRACE(name);
        const std::string field = std::string("[data-qv-name=\"") + name + "\"] .qv-label";
        ASSERT_NO_FATAL_FAILURE(clickInPage(field, "qvt_where_in_canvas"));
        ASSERT_TRUE(runUntil([&]() { return page().call("qvt_selected") == name; }));
        personsPause();
        keysWhileLive({"key", "Delete"});
        const wxString named = wxString::FromUTF8(std::string("\"name\":\"") + name + "\"");
        ASSERT_TRUE(runUntil([&]() { return !page().call("qvt_canvas").Contains(named); }));
        liveFor(150);
        keysWhileLive({"key", "ctrl+z"});
        ASSERT_TRUE(runUntil([&]() { return page().call("qvt_canvas").Contains(named); }));
        personsPause();
    }
    EXPECT_TRUE(window()->IsShown());

    expectSavedNaming(saveWithKeys("Undone.qv"), "fullname", "email", "ticket");
}

const FollowWay kFollowWays[] = {
    {"OpenThroughout", false, false},
    {"ClickedAndClosedFirst", true, false},
    {"UndoneAndRedoneOpen", false, true},
};

INSTANTIATE_TEST_SUITE_P(SettingsWindow, SettingsFollowByHandTest, ::testing::ValuesIn(kFollowWays),
                         [](const ::testing::TestParamInfo<FollowWay>& way) {
                             return std::string(way.param.name);
                         });

} // namespace
