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

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

    // The person's template folder of a message kind ("Notifications",
    // "Confirmations").
    static std::string userTemplates(const char* kind)
    {
        return std::string(std::getenv("XDG_DATA_HOME")) + "/" + QVProduct::MakerName + "/" +
               QVProduct::Name + "/" + kind;
    }

    // Edit -> Edit Code chosen with the pointer for the chosen template of
    // the message whose Edit button this is; `added` typed at the end of
    // the code, the name typed over with `name` unless that is empty; OK.
    void editCodeByHand(const wxString& editButton, const std::string& added,
                        const std::string& name, const std::string& picture)
    {
        personsPause();
        MenuChooser chooser({"Edit Code"}, "Edit Code");
        click(named<wxWindow>(editButton));
        ASSERT_TRUE(runUntil([&]() { return chooser.done(); }));
        ASSERT_TRUE(runUntil([&]() { return customizeSheetCode() != nullptr; }));
        wxWindow* sheet = wxGetTopLevelParent(customizeSheetCode());
        ASSERT_TRUE(waitUntilOnScreen(sheet));
        click(customizeSheetCode());
        ASSERT_TRUE(runUntil([&]() { return customizeSheetCode()->HasFocus(); }));
        pressKey("ctrl+End");
        typeAsAPerson(added);
        ASSERT_TRUE(runUntil([&]() {
            return customizeSheetCode()->GetValue().EndsWith(wxString::FromUTF8(added));
        }));
        if (!name.empty()) {
            auto* nameField =
                dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("customizeName", sheet));
            ASSERT_NE(nullptr, nameField);
            personsPause();
            ASSERT_NO_FATAL_FAILURE(emptyByHand(nameField));
            ASSERT_NO_FATAL_FAILURE(typeByHand(nameField, name));
        }
        screenshotIfAsked(picture);
        wxButton* ok = buttonTitled(sheet, "OK");
        ASSERT_NE(nullptr, ok);
        personsPause();
        click(ok);
        ASSERT_TRUE(runUntil([&]() { return customizeSheetCode() == nullptr; }));
        personsPause();
    }

    // The settings window closed through the window manager (Escape does
    // not reach the window once the customize sheet has gone with OK).
    void closeSettingsAfterSheet()
    {
        ASSERT_NO_FATAL_FAILURE(keyIn(window(), "alt+F4"));
        ASSERT_TRUE(runUntil([&]() { return !window()->IsShown(); }));
        ASSERT_TRUE(runUntil([&]() { return frame()->IsActive(); }));
    }

    void showNotificationPanel()
    {
        ASSERT_NO_FATAL_FAILURE(openSettings());
        clickTool(PanelId::NotificationEmail);
        ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Notification Email"; }));
    }

    // Quits from the keyboard, answering Don't Save when asked, and starts
    // the application again.
    void quitAndStartAgain(bool asked)
    {
        const int before = terminations;
        ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+q"));
        if (asked) {
            qvdesktop::AlertSheet* question = saveQuestion();
            ASSERT_NE(nullptr, question);
            personsPause();
            click(question->button(qvapp::AlertAlternate)); // Don't Save
        }
        ASSERT_TRUE(runUntil([&]() { return terminations == before + 1; }));
        finishApplication();
        ASSERT_NO_FATAL_FAILURE(startApplication());
        ASSERT_NO_FATAL_FAILURE(startEditing());
        ASSERT_NO_FATAL_FAILURE(untilReadyForAPerson());
    }

    const EmailSettings::CustomMessage& notification()
    {
        return pm().formSettingsAdapter()->getEmailSettings()->notification_message.custom;
    }

    // Templates the person makes go at the end, for the tests that follow
    // in this process.
    struct TemplatesMadeRemoved {
        explicit TemplatesMadeRemoved(std::string kind) : folder(std::move(kind)), before(listing())
        {
        }
        ~TemplatesMadeRemoved()
        {
            for (const std::string& name : listing())
                if (std::find(before.begin(), before.end(), name) == before.end())
                    fs::remove(folder + "/" + name);
        }
        std::vector<std::string> listing() const
        {
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(folder))
                names.push_back(entry.path().filename().string());
            return names;
        }
        std::string folder;
        std::vector<std::string> before;
    };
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
    const std::string confirmations = userTemplates("Confirmations");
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
    ASSERT_NO_FATAL_FAILURE(
        editCodeByHand("autoEdit", "<p>Edited by hand</p>", "", "confirm-built-in-edited"));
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
    ASSERT_NO_FATAL_FAILURE(closeSettingsAfterSheet());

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

// The notification's own template, made from Designer with Edit Code, then
// removed; another made from Designer takes its freed key. Quit without
// saving and the project opened again: its own email comes back, as a
// template of its own beside the other, and the project is not changed.
TEST_F(EmailSettingsByHandTest, AFreedKeyTakenByAnotherTemplateLeavesTheProjectItsOwnEmail)
{
    const TemplatesMadeRemoved made(userTemplates("Notifications"));
    const std::string taken = made.folder + "/designer(1).html";
    ASSERT_NO_FATAL_FAILURE(untilReadyForAPerson());

    // 1. Designer, Edit Code: MINE added, named MyNote, OK. Saved.
    ASSERT_NO_FATAL_FAILURE(showNotificationPanel());
    auto* chosen = named<wxChoice>("notifTemplate");
    ASSERT_NO_FATAL_FAILURE(chooseWithPointer(chosen, "Designer"));
    ASSERT_NO_FATAL_FAILURE(editCodeByHand("notifEdit", "MINE", "MyNote", "mine-edited"));
    EXPECT_EQ("MyNote", chosen->GetStringSelection());
    EXPECT_THAT(qvtest::readFile(taken), testing::HasSubstr("MINE"));
    ASSERT_NO_FATAL_FAILURE(closeSettingsAfterSheet());
    const std::string project = saveWithKeys("Mine.qv");
    const Json::Value saved = savedSettings(project)["email_settings"]["notification_message"];
    ASSERT_EQ("designer(1)", saved["custom"]["key"].asString());
    ASSERT_THAT(saved["custom"]["body"].asString(), testing::HasSubstr("MINE"));

    // 2. MyNote deleted, answered Yes.
    ASSERT_NO_FATAL_FAILURE(showNotificationPanel());
    ASSERT_EQ("MyNote", named<wxChoice>("notifTemplate")->GetStringSelection());
    personsPause();
    click(named<wxButton>("notifDelete"));
    qvdesktop::Sheet* question = nullptr;
    ASSERT_TRUE(runUntil(
        [&]() { return (question = qvdesktop::Sheet::frontSheetOn(window())) != nullptr; }));
    ASSERT_TRUE(waitUntilOnScreen(question));
    wxButton* yes = buttonTitled(question, "Yes");
    ASSERT_NE(nullptr, yes);
    personsPause();
    click(yes);
    ASSERT_TRUE(runUntil([&]() { return qvdesktop::Sheet::frontSheetOn(window()) == nullptr; }));
    ASSERT_FALSE(fs::exists(taken));

    // 3. Designer, Edit Code: OTHER added, named Other: it takes the key.
    chosen = named<wxChoice>("notifTemplate");
    ASSERT_NO_FATAL_FAILURE(chooseWithPointer(chosen, "Designer"));
    ASSERT_NO_FATAL_FAILURE(editCodeByHand("notifEdit", "OTHER", "Other", "other-edited"));
    EXPECT_EQ("Other", chosen->GetStringSelection());
    EXPECT_THAT(qvtest::readFile(taken), testing::HasSubstr("OTHER"));
    ASSERT_NO_FATAL_FAILURE(closeSettingsAfterSheet());

    // 4. Quit with Don't Save; the project opened again.
    ASSERT_NO_FATAL_FAILURE(quitAndStartAgain(true));
    ASSERT_NO_FATAL_FAILURE(openProjectFromTheKeyboard(project, "Mine.qv"));
    EXPECT_THAT(notification().body.utf8_string(), testing::HasSubstr("MINE"));
    EXPECT_THAT(notification().body.utf8_string(), testing::Not(testing::HasSubstr("OTHER")));
    EXPECT_FALSE(titleMarked()) << frame()->GetTitle().utf8_string();
    // The other template is as it was made; the project's email shows as
    // its own, under the project's name.
    EXPECT_THAT(qvtest::readFile(taken), testing::HasSubstr("OTHER"));
    ASSERT_NO_FATAL_FAILURE(showNotificationPanel());
    EXPECT_EQ("Mine", named<wxChoice>("notifTemplate")->GetStringSelection());
    screenshotIfAsked("mine-reopened");
    ASSERT_NO_FATAL_FAILURE(closeSettings());
    EXPECT_FALSE(titleMarked()) << frame()->GetTitle().utf8_string();

    // Quit again and opened once more: no question, and the same template
    // serves (no second copy of the email).
    const size_t templates = made.listing().size();
    ASSERT_NO_FATAL_FAILURE(quitAndStartAgain(false));
    ASSERT_NO_FATAL_FAILURE(openProjectFromTheKeyboard(project, "Mine.qv"));
    EXPECT_THAT(notification().body.utf8_string(), testing::HasSubstr("MINE"));
    EXPECT_FALSE(titleMarked()) << frame()->GetTitle().utf8_string();
    EXPECT_EQ(templates, made.listing().size());
}

// A field renamed in the properties renames its token in the notification's
// subject and body; saved, quit and opened again, both still name the field
// by its new name, and so does the next save. The person's template the
// notification was made from keeps its code.
TEST_F(EmailSettingsByHandTest, ARenamedFieldsTokensComeBackWithTheReopenedProject)
{
    const TemplatesMadeRemoved made(userTemplates("Notifications"));
    ASSERT_NO_FATAL_FAILURE(untilReadyForAPerson());
    act("qvt_add", {"text"});
    act("qvt_type", {"name", "fullname"});
    act("qvt_add", {"email"});
    act("qvt_type", {"name", "email"});

    ASSERT_NO_FATAL_FAILURE(showNotificationPanel());
    ASSERT_NO_FATAL_FAILURE(
        typeInto(named<wxTextCtrl>("notifSubject"), "New entry from [fullname]"));
    ASSERT_NO_FATAL_FAILURE(chooseWithPointer(named<wxChoice>("notifTemplate"), "Designer"));
    ASSERT_NO_FATAL_FAILURE(
        editCodeByHand("notifEdit", "<p>From [fullname]</p>", "MyNote", "my-note-edited"));
    ASSERT_NO_FATAL_FAILURE(closeSettingsAfterSheet());
    ASSERT_THAT(notification().body.utf8_string(), testing::HasSubstr("[fullname]"));
    ASSERT_EQ(wxString("New entry from [fullname]"), notification().subject);

    // Renamed by hand: BackSpace eight times, a pause, the new name, Tab.
    ASSERT_NO_FATAL_FAILURE(clickInPage("[data-qv-name=\"fullname\"]", "qvt_where_in_canvas"));
    ASSERT_NO_FATAL_FAILURE(clickInPage(".qe-props [data-key=\"name\"]"));
    personsPause();
    keysWhileLive({"key", "End"});
    for (int i = 0; i < 8; ++i)
        keysWhileLive({"key", "--delay", "90", "BackSpace"});
    liveFor(1000);
    keysWhileLive({"type", "--delay", "90", "person"});
    keysWhileLive({"key", "Tab"});
    ASSERT_TRUE(runUntil([&]() { return notification().subject == "New entry from [person]"; }))
        << notification().subject.utf8_string();

    const auto expectPerson = [](const Json::Value& custom) {
        EXPECT_EQ("New entry from [person]", custom["subject"].asString());
        EXPECT_THAT(custom["body"].asString(), testing::HasSubstr("<p>From [person]</p>"));
        EXPECT_THAT(custom["body"].asString(), testing::Not(testing::HasSubstr("[fullname]")));
    };
    const std::string project = saveWithKeys("Notes.qv");
    expectPerson(savedSettings(project)["email_settings"]["notification_message"]["custom"]);

    ASSERT_NO_FATAL_FAILURE(quitAndStartAgain(false));
    ASSERT_NO_FATAL_FAILURE(openProjectFromTheKeyboard(project, "Notes.qv"));
    EXPECT_EQ(wxString("New entry from [person]"), notification().subject);
    EXPECT_THAT(notification().body.utf8_string(), testing::HasSubstr("<p>From [person]</p>"));
    EXPECT_THAT(notification().body.utf8_string(), testing::Not(testing::HasSubstr("[fullname]")));
    EXPECT_FALSE(titleMarked()) << frame()->GetTitle().utf8_string();

    // A text area added from the palette and saved again: the file still
    // names the field as the form does.
    ASSERT_NO_FATAL_FAILURE(clickInPage(".qe-palette-item[data-type=\"textarea\"]"));
    ASSERT_TRUE(runUntil([&]() { return titleMarked(); }));
    const auto written = fs::last_write_time(project);
    ASSERT_NO_FATAL_FAILURE(keyIn(frame(), "ctrl+s"));
    ASSERT_TRUE(runUntil([&]() { return fs::last_write_time(project) != written; }));
    expectPerson(savedSettings(project)["email_settings"]["notification_message"]["custom"]);
    // MyNote, the person's template, keeps the code it was made with.
    bool myNoteKept = false;
    for (const std::string& name : made.listing())
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0 &&
            qvtest::readFile(made.folder + "/" + name).find("<p>From [fullname]</p>") !=
                std::string::npos)
            myNoteKept = true;
    EXPECT_TRUE(myNoteKept);
}

} // namespace
