// The e-mail panels of the form settings window in the real application as a
// person uses them: the window is opened with its shortcut from the main
// window, recipients, templates and menu items are chosen with the pointer,
// the project is saved, opened and reverted from the keyboard and the File
// menu, and what the windows show and the saved project holds is checked.

#include "AppController.h"
#include "ByHand.h"
#include "ProductNames.h"
#include "Sheet.h"

#include <gmock/gmock.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>

using namespace appguitest;
using qvsettings::PanelId;
namespace fs = std::filesystem;

namespace {

class EmailSettingsByHandTest : public ByHandTest {
protected:
    // Whether the upload field's file is attached to the notification, as
    // the form's server side would be told.
    bool attachTicked()
    {
        const Json::Value rules = parsed(page().call("js_get_validation_for_server").utf8_string());
        return rules["fileupload1"]["attach"].asBool();
    }
};

TEST_F(EmailSettingsByHandTest, PointerChoicesStickMenusWorkAndLoadingKeepsTheProject)
{
    // A fresh form carries no edited mark; fields added to it do.
    ASSERT_TRUE(runUntil([&]() { return frame()->GetTitle().Contains("new form"); }));
    EXPECT_FALSE(titleMarked()) << frame()->GetTitle().utf8_string();
    act("qvt_add", {"email"});
    act("qvt_add", {"fileupload"});
    EXPECT_TRUE(runUntil([&]() { return titleMarked(); })) << frame()->GetTitle().utf8_string();
    screenshotIfAsked("main-window-edited-mark");

    // Notification Email: an address typed, the template and the Reply-To
    // chosen with the pointer.
    ASSERT_NO_FATAL_FAILURE(openSettings());
    clickTool(PanelId::NotificationEmail);
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Notification Email"; }));
    ASSERT_NO_FATAL_FAILURE(typeInto(named<wxTextCtrl>("notifTo"), "orders@example.com"));
    ASSERT_NO_FATAL_FAILURE(chooseWithPointer(named<wxChoice>("notifTemplate"), "Classic"));
    auto* replyTo = named<wxChoice>("notifReplyTo");
    ASSERT_NO_FATAL_FAILURE(chooseWithPointer(replyTo, "[email1]"));
    EXPECT_TRUE(staysChosen(replyTo, "[email1]")) << replyTo->GetStringSelection().utf8_string();
    screenshotIfAsked("notification-reply-to-chosen");

    // The template menus' items work.
    ASSERT_NO_FATAL_FAILURE(
        chooseMenuItemForSheet(named<wxWindow>("notifAdd"),
                               {"New Template from Code...", "Import Template File (.qve)..."},
                               "New Template from Code...", "notification-add-menu"));
    ASSERT_NO_FATAL_FAILURE(chooseMenuItemForSheet(named<wxWindow>("notifEdit"), {"Edit Code"},
                                                   "Edit Code", "notification-edit-menu"));

    // Confirm Email: the recipient chosen with the pointer.
    clickTool(PanelId::ConfirmEmail);
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Confirm Email"; }));
    auto* confirmTo = named<wxChoice>("autoTo");
    ASSERT_NO_FATAL_FAILURE(chooseWithPointer(confirmTo, "[email1]"));
    EXPECT_TRUE(staysChosen(confirmTo, "[email1]"))
        << confirmTo->GetStringSelection().utf8_string();
    ASSERT_NO_FATAL_FAILURE(closeSettings());

    // With a notification going out, the upload can be attached to it.
    act("qvt_select", {"fileupload1"});
    act("qvt_tick", {"attach", "true"});
    ASSERT_TRUE(attachTicked());

    // Saved from the keyboard: the mark goes, the project holds the choices.
    const std::string project = saveWithKeys("Orders.qv");
    EXPECT_FALSE(titleMarked());
    const Json::Value email = savedSettings(project)["email_settings"];
    EXPECT_EQ("[email1]", email["notification_message"]["replyto"].asString());
    EXPECT_EQ("orders@example.com", email["notification_message"]["to"].asString());
    EXPECT_EQ("[email1]", email["auto_response_message"]["to"].asString());

    // A new form, its settings opened and closed with nothing typed (an
    // empty "To"); then the project opened again: the upload keeps its
    // attachment and nothing is marked as changed.
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+n"));
    ASSERT_TRUE(runUntil([&]() { return frame()->GetTitle().Contains("new form"); }));
    ASSERT_NO_FATAL_FAILURE(startEditing());
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_NO_FATAL_FAILURE(closeSettings());
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+o"));
    ASSERT_TRUE(runUntil([&]() { return frame()->GetTitle().StartsWith("Orders.qv"); }));
    ASSERT_NO_FATAL_FAILURE(startEditing());
    personsPause();
    EXPECT_TRUE(attachTicked());
    EXPECT_FALSE(titleMarked()) << frame()->GetTitle().utf8_string();

    // The notification's "To" emptied in the settings: no notification, so
    // the page drops the attachment, and the project is changed. Revert to
    // Saved brings the saved project back whole, unchanged.
    ASSERT_NO_FATAL_FAILURE(openSettings());
    clickTool(PanelId::NotificationEmail);
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Notification Email"; }));
    ASSERT_NO_FATAL_FAILURE(typeInto(named<wxTextCtrl>("notifTo"), ""));
    ASSERT_NO_FATAL_FAILURE(closeSettings());
    EXPECT_TRUE(runUntil([&]() { return titleMarked(); })) << frame()->GetTitle().utf8_string();
    EXPECT_FALSE(attachTicked());
    // File -> Revert to Saved: the item's command, as the menu sends it.
    EXPECT_TRUE(controller().validateMenuItem(qvapp::AppCommand::RevertToSave));
    menu(wxID_REVERT_TO_SAVED);
    ASSERT_TRUE(runUntil([&]() { return frame()->currentAlert() != nullptr; }));
    wxButton* revert = frame()->currentAlert()->button(qvapp::AlertDefault);
    ASSERT_NE(nullptr, revert);
    click(revert);
    ASSERT_TRUE(runUntil([&]() { return frame()->currentAlert() == nullptr; }));
    ASSERT_NO_FATAL_FAILURE(startEditing());
    personsPause();
    EXPECT_TRUE(attachTicked());
    EXPECT_FALSE(titleMarked()) << frame()->GetTitle().utf8_string();
    screenshotIfAsked("main-window-reverted");
}

// A person who empties the notification's "To" and types another address
// after a pause is not switching the notification off on the way: the
// upload stays attached to it.
TEST_F(EmailSettingsByHandTest, ARecipientTypedAnewKeepsTheUploadAttached)
{
    act("qvt_add", {"email"});
    act("qvt_add", {"fileupload"});
    ASSERT_NO_FATAL_FAILURE(openSettings());
    clickTool(PanelId::NotificationEmail);
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Notification Email"; }));
    ASSERT_NO_FATAL_FAILURE(typeInto(named<wxTextCtrl>("notifTo"), "orders@example.com"));
    ASSERT_NO_FATAL_FAILURE(chooseWithPointer(named<wxChoice>("notifTemplate"), "Classic"));
    ASSERT_NO_FATAL_FAILURE(closeSettings());
    act("qvt_select", {"fileupload1"});
    act("qvt_tick", {"attach", "true"});
    ASSERT_TRUE(attachTicked());

    ASSERT_NO_FATAL_FAILURE(openSettings());
    clickTool(PanelId::NotificationEmail);
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Notification Email"; }));
    auto* to = named<wxTextCtrl>("notifTo");
    ASSERT_NO_FATAL_FAILURE(emptyByHand(to));
    lookUpWhatToType();
    ASSERT_NO_FATAL_FAILURE(typeByHand(to, "sales@example.com"));
    readWhatWasTyped();
    ASSERT_NO_FATAL_FAILURE(closeSettings("ctrl+w"));
    EXPECT_TRUE(attachTicked()) << "the upload was taken off the notification";
    EXPECT_EQ(wxString("sales@example.com"),
              pm().formSettingsAdapter()->getEmailSettings()->notification_message.to);
}

// The built-in "Thank You" of the Confirm Email panel, its code edited
// through Edit -> Edit Code with the pointer and kept with OK: the edit is
// a template of the person's own with a name of its own, the built-in stays,
// and so it is after the application is started again.
TEST_F(EmailSettingsByHandTest, EditingTheCodeOfABuiltInTemplateKeepsIt)
{
    const std::string confirmations = std::string(std::getenv("XDG_DATA_HOME")) + "/" +
                                      QVProduct::MakerName + "/" + QVProduct::Name +
                                      "/Confirmations";
    ASSERT_TRUE(fs::is_regular_file(confirmations + "/thank-you.html"));
    // The person's template goes at the end, for the tests that follow in
    // this process.
    struct Removal {
        std::string stem;
        ~Removal()
        {
            for (const char* extension : {".html", ".txt", ".qve"})
                fs::remove(stem + extension);
        }
    } removal{confirmations + "/thank-you(1)"};
    const std::string builtIn = qvtest::readFile(confirmations + "/thank-you.html");
    const auto listed = [&]() {
        std::vector<wxString> titles;
        for (const wxString& title : named<wxChoice>("autoTemplate")->GetStrings())
            titles.push_back(title);
        return titles;
    };

    ASSERT_NO_FATAL_FAILURE(openSettings());
    clickTool(PanelId::ConfirmEmail);
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Confirm Email"; }));
    ASSERT_NO_FATAL_FAILURE(chooseWithPointer(named<wxChoice>("autoTemplate"), "Thank You"));
    EXPECT_FALSE(named<wxButton>("autoDelete")->IsEnabled()) << "a built-in can be deleted";

    // Edit -> Edit Code, text added at the end of the code, OK.
    personsPause();
    MenuChooser chooser({"Edit Code"}, "Edit Code");
    click(named<wxWindow>("autoEdit"));
    ASSERT_TRUE(runUntil([&]() { return chooser.done(); }));
    ASSERT_TRUE(runUntil([&]() { return customizeSheetCode() != nullptr; }));
    wxWindow* sheet = wxGetTopLevelParent(customizeSheetCode());
    ASSERT_TRUE(waitUntilOnScreen(sheet));
    click(customizeSheetCode());
    ASSERT_TRUE(runUntil([&]() { return customizeSheetCode()->HasFocus(); }));
    pressKey("ctrl+End");
    typeAsAPerson("<p>Edited by hand</p>");
    ASSERT_TRUE(runUntil(
        [&]() { return customizeSheetCode()->GetValue().EndsWith("<p>Edited by hand</p>"); }));
    screenshotIfAsked("confirm-built-in-edited");
    wxButton* ok = buttonTitled(sheet, "OK");
    ASSERT_NE(nullptr, ok);
    personsPause();
    click(ok);
    ASSERT_TRUE(runUntil([&]() { return customizeSheetCode() == nullptr; }));
    personsPause();
    screenshotIfAsked("confirm-built-in-edit-kept");

    // The edit is the person's own template, chosen and deletable; the
    // built-in is there as it came.
    EXPECT_EQ("Thank You (2)", named<wxChoice>("autoTemplate")->GetStringSelection());
    EXPECT_TRUE(named<wxButton>("autoDelete")->IsEnabled());
    EXPECT_EQ(builtIn, qvtest::readFile(confirmations + "/thank-you.html"));
    EXPECT_THAT(qvtest::readFile(confirmations + "/thank-you(1).html"),
                testing::HasSubstr("<p>Edited by hand</p>"));
    const std::vector<wxString> expected{"No email template selected", "Receipt", "Thank You",
                                         "Thank You (2)", "Welcome"};
    EXPECT_EQ(expected, listed());
    // Closed through the window manager (Escape does not reach the window
    // once the sheet has gone with OK).
    ASSERT_NO_FATAL_FAILURE(keyIn(window(), "alt+F4"));
    ASSERT_TRUE(runUntil([&]() { return !window()->IsShown(); }));

    // Started again: the same templates, once each.
    finishApplication();
    ASSERT_NO_FATAL_FAILURE(startApplication());
    ASSERT_NO_FATAL_FAILURE(startEditing());
    ASSERT_NO_FATAL_FAILURE(openSettings());
    clickTool(PanelId::ConfirmEmail);
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Confirm Email"; }));
    EXPECT_EQ(expected, listed());
    screenshotIfAsked("confirm-templates-after-restart");
    ASSERT_NO_FATAL_FAILURE(closeSettings());
}

} // namespace
