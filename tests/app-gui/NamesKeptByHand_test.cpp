// What the form's settings say of its fields stays with the fields through
// the editor's steps a person takes back or moves, in the real application
// at a person's pace: a field chosen on the canvas, deleted with the Delete
// key or its trash button, and brought back with Ctrl+Z right after or after
// a pause; a field moved with the toolbar's Cut and Paste. Saved with Ctrl+S,
// the project file's emails, confirmation texts and payment confirmation
// read as before. What came between the step and its undo (another field
// removed, the person's typing in the settings window) stays, and the name
// goes back into the text as it reads then; a text rewritten around the name
// is named to the person.

#include "ByHand.h"
#include "FieldNamingSettings.h"
#include "NamedTextMerge.h"

#include <wx/textctrl.h>

#include <string>

using namespace appguitest;

namespace {

// The texts of a saved settings document that name the fields, one a line,
// and the mailing lists.
std::string namingTexts(const Json::Value& saved)
{
    const Json::Value& email = saved["email_settings"];
    const Json::Value& notification = email["notification_message"];
    const Json::Value& confirm = email["auto_response_message"];
    std::string out;
    for (const Json::Value* text :
         {&notification["custom"]["subject"], &notification["custom"]["body"],
          &notification["replyto"], &confirm["to"], &confirm["custom"]["body"],
          &saved["redirect_settings"]["inline"], &saved["redirect_settings"]["confirmpage"],
          &saved["payment_settings"]["confirmpayment"]})
        out += text->asString() + "\n";
    // The mailing list's rule and field matches.
    return out + saved["mailchimp"]["lists"].toStyledString();
}

class NamesKeptByHandTest : public ByHandTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ByHandTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(untilReadyForAPerson());
        ASSERT_NO_FATAL_FAILURE(savedProjectNamingItsFields());
    }

    // The fields fullname, email, topic and ticket, and settings that name
    // them wherever a setting can; saved, with nothing left to save.
    void savedProjectNamingItsFields()
    {
        for (const auto& [type, name] :
             {std::pair{"text", "fullname"}, std::pair{"email", "email"},
              std::pair{"text", "topic"}, std::pair{"dropdown", "ticket"}}) {
            act("qvt_add", {type});
            act("qvt_type", {"name", name});
            ASSERT_EQ(name, page().call("qvt_selected").utf8_string());
        }
        qvtest::nameFieldsInSettings(*pm().formSettingsAdapter());

        project = saveWithKeys("Names.qv");
        ASSERT_TRUE(runUntil([&]() { return !titleMarked(); }));
        original = namingTexts(savedSettings(project));
        ASSERT_NE(std::string::npos, original.find("New entry from [fullname]")) << original;
        ASSERT_NE(std::string::npos, original.find("[ticket_price] for [ticket_invoicetext]"))
            << original;
    }

    std::string fields()
    {
        return page()
            .run("QV.app.editor.model.dataElements().map(function (e) { return e.name; })"
                 ".join()")
            .utf8_string();
    }

    // Clicks the field on the canvas; it is selected once the page has the
    // click.
    void chooseOnCanvas(const std::string& name)
    {
        ASSERT_NO_FATAL_FAILURE(
            clickInPage("[data-qv-name=\"" + name + "\"] .qv-label", "qvt_where_in_canvas"));
        ASSERT_TRUE(runUntil([&]() { return page().call("qvt_selected").utf8_string() == name; }))
            << name << " clicked, selected: " << page().call("qvt_selected").utf8_string();
    }

    // A key a person presses this long after the last one, while the
    // application goes on meanwhile.
    static void keyAfter(long milliseconds, const std::string& name)
    {
        liveFor(milliseconds);
        keysWhileLive({"key", name});
    }

    // Ctrl+S in the main window, and what the file holds then.
    std::string savedNamingTexts()
    {
        // A form taken back to what the file holds has nothing to save: the
        // file then stays as it is.
        keyIn(frame(), "ctrl+s");
        EXPECT_TRUE(runUntil([&]() { return !titleMarked(); }))
            << frame()->GetTitle().utf8_string();
        return namingTexts(savedSettings(project));
    }

    // The notification's subject naming two fields, saved: the starting
    // project of the steps where one removal follows another.
    void subjectNamingTwoFields()
    {
        EmailSettings email = *pm().formSettingsAdapter()->getEmailSettings();
        email.notification_message.custom.subject = "New entry from [fullname] about [topic]";
        pm().formSettingsAdapter()->setEmailSettings(&email);
        original = savedNamingTexts();
        ASSERT_NE(std::string::npos, original.find("New entry from [fullname] about [topic]\n"))
            << original;
    }

    // The notification's subject and body and the inline message as given
    // (an empty one as it is), saved: the starting project of a test.
    void savedTexts(const std::string& subject, const std::string& body,
                    const std::string& inlineMessage)
    {
        FormSettingsAdapter& settings = *pm().formSettingsAdapter();
        EmailSettings email = *settings.getEmailSettings();
        EmailSettings::NotifMessage& n = email.notification_message;
        if (!subject.empty())
            n.custom.subject = wxString::FromUTF8(subject);
        if (!body.empty()) {
            // A template of the application's own, which Edit Code shows.
            n.custom.key = "classic";
            n.custom.body = wxString::FromUTF8(body);
        }
        settings.setEmailSettings(&email);
        RedirectSettings redirect = *settings.getRedirectSettings();
        if (!inlineMessage.empty())
            redirect.inline_message = wxString::FromUTF8(inlineMessage);
        settings.setRedirectSettings(&redirect);
        original = savedNamingTexts();
    }

    // The notice of the names a step could not give back, as it reads, once
    // it is up; answered with its OK button.
    std::string noticeAnswered()
    {
        qvdesktop::AlertSheet* told = mainWindowAlert();
        if (told == nullptr)
            return "";
        wxString text = told->messageText();
        text.Replace("\n", " "); // wrapped to the alert's width
        click(told->button(qvapp::AlertDefault));
        EXPECT_TRUE(runUntil([&]() {
            return frame()->currentAlert() == nullptr || !frame()->currentAlert()->IsShown();
        }));
        return text.utf8_string();
    }

    // The field chosen on the canvas, then the page's own toolbar button.
    void toolbarOn(const std::string& field, const std::string& action)
    {
        ASSERT_NO_FATAL_FAILURE(chooseOnCanvas(field));
        liveFor(1000);
        ASSERT_NO_FATAL_FAILURE(clickInPage(".qe-toolbar [data-action=\"" + action + "\"]"));
    }

    // The notification's subject in the settings window, clicked, with what
    // the keys do to it; a second to read it, then Escape.
    void editSubjectInTheWindow(const std::vector<std::string>& keys, const std::string& typed,
                                const std::string& shown)
    {
        ASSERT_NO_FATAL_FAILURE(openSettings());
        clickTool(qvsettings::PanelId::NotificationEmail);
        ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Notification Email"; }));
        auto* subject = named<wxTextCtrl>("notifSubject");
        ASSERT_NO_FATAL_FAILURE(clickInto(subject));
        for (const std::string& key : keys)
            pressKey(key);
        keysWhileLive({"type", "--delay", "90", typed});
        ASSERT_TRUE(runUntil([&]() { return subject->GetValue() == wxString::FromUTF8(shown); }))
            << subject->GetValue().utf8_string();
        liveFor(1000);
        ASSERT_NO_FATAL_FAILURE(closeSettings());
    }

    const EmailSettings::NotifMessage& notification()
    {
        return pm().formSettingsAdapter()->getEmailSettings()->notification_message;
    }

    std::string project;
    std::string original;
    const std::string allFields = "fullname,email,topic,ticket";
};

TEST_F(NamesKeptByHandTest, AFieldDeletedAndBroughtBackWithCtrlZKeepsWhatTheSettingsSayOfIt)
{
    struct DeleteWay {
        const char* field;
        bool trashButton;
        long pauseBeforeUndo;
    };
    // Each field with the Delete key and Ctrl+Z right after; the trash
    // button, and Ctrl+Z after a pause, for some of them.
    const DeleteWay ways[] = {
        {"fullname", false, 150}, {"email", false, 150},   {"topic", false, 150},
        {"ticket", false, 150},   {"fullname", true, 150}, {"ticket", true, 150},
        {"email", false, 1500},   {"topic", false, 1500},
    };
    for (const DeleteWay& way : ways) {
        SCOPED_TRACE(std::string(way.field) +
                     (way.trashButton ? ", trash button" : ", Delete key") + ", Ctrl+Z " +
                     std::to_string(way.pauseBeforeUndo) + " ms after");
        ASSERT_NO_FATAL_FAILURE(chooseOnCanvas(way.field));
        if (way.trashButton) {
            liveFor(1000);
            ASSERT_NO_FATAL_FAILURE(clickInPage(
                ".qe-selected .qe-el-tools button[title=\"Delete\"]", "qvt_where_in_canvas"));
        } else {
            ASSERT_NO_FATAL_FAILURE(keyAfter(200, "Delete"));
        }
        ASSERT_TRUE(runUntil([&]() { return fields().find(way.field) == std::string::npos; }))
            << fields();
        ASSERT_NO_FATAL_FAILURE(keyAfter(way.pauseBeforeUndo, "ctrl+z"));
        ASSERT_TRUE(runUntil([&]() { return fields() == allFields; })) << fields();
        screenshotIfAsked(std::string("names-kept-undone-") + way.field);
        EXPECT_EQ(original, savedNamingTexts());
    }
}

TEST_F(NamesKeptByHandTest, AFieldMovedWithCutAndPasteKeepsWhatTheSettingsSayOfIt)
{
    const auto cutAndPaste = [&]() {
        ASSERT_NO_FATAL_FAILURE(chooseOnCanvas("fullname"));
        liveFor(1000);
        ASSERT_NO_FATAL_FAILURE(clickInPage(".qe-toolbar [data-action=\"cut\"]"));
        ASSERT_TRUE(runUntil([&]() { return fields() == "email,topic,ticket"; })) << fields();
        ASSERT_NO_FATAL_FAILURE(chooseOnCanvas("email"));
        liveFor(1000);
        ASSERT_NO_FATAL_FAILURE(clickInPage(".qe-toolbar [data-action=\"paste\"]"));
        ASSERT_TRUE(runUntil([&]() { return fields() == "email,fullname,topic,ticket"; }))
            << fields();
    };
    ASSERT_NO_FATAL_FAILURE(cutAndPaste());
    screenshotIfAsked("names-kept-cut-pasted");
    EXPECT_EQ(original, savedNamingTexts());

    // Moved back, the paste is taken back, which leaves the cut, and brought
    // back again.
    ASSERT_NO_FATAL_FAILURE(cutAndPaste());
    ASSERT_NO_FATAL_FAILURE(keyAfter(150, "ctrl+z"));
    ASSERT_TRUE(runUntil([&]() { return fields() == "email,topic,ticket"; })) << fields();
    EXPECT_EQ("New entry from ",
              pm().formSettingsAdapter()->getEmailSettings()->notification_message.custom.subject);
    ASSERT_NO_FATAL_FAILURE(keyAfter(150, "ctrl+shift+z"));
    ASSERT_TRUE(runUntil([&]() { return fields() == "email,fullname,topic,ticket"; })) << fields();
    EXPECT_EQ(original, savedNamingTexts());
}

// A field cut, another removed, and the cut pasted back: the texts that named
// both name the pasted field again, where it stood, and the other stays out.
// With the settings window closed, and open aside on the subject throughout,
// which then shows it.
class CutPastedByHandTest : public NamesKeptByHandTest,
                            public ::testing::WithParamInterface<bool> {};

TEST_P(CutPastedByHandTest, ACutPastedAfterAnotherRemovalNamesThePastedFieldAgain)
{
    const bool windowOpen = GetParam();
    ASSERT_NO_FATAL_FAILURE(subjectNamingTwoFields());
    if (windowOpen) {
        ASSERT_NO_FATAL_FAILURE(openSettings());
        clickTool(qvsettings::PanelId::NotificationEmail);
        ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Notification Email"; }));
        ASSERT_NO_FATAL_FAILURE(settingsWindowAside());
    }
    ASSERT_NO_FATAL_FAILURE(toolbarOn("fullname", "cut"));
    ASSERT_TRUE(runUntil([&]() { return fields() == "email,topic,ticket"; })) << fields();
    ASSERT_NO_FATAL_FAILURE(chooseOnCanvas("topic"));
    ASSERT_NO_FATAL_FAILURE(keyAfter(200, "Delete"));
    ASSERT_TRUE(runUntil([&]() { return fields() == "email,ticket"; })) << fields();
    ASSERT_NO_FATAL_FAILURE(toolbarOn("email", "paste"));
    ASSERT_TRUE(runUntil([&]() { return fields() == "email,fullname,ticket"; })) << fields();
    EXPECT_EQ(nullptr, frame()->currentAlert()) << "nothing was lost, nothing to tell";
    // The open window shows a line and hands it back without the blanks
    // around it, as it does every line.
    const std::string subject =
        windowOpen ? "New entry from [fullname] about" : "New entry from [fullname] about ";
    if (windowOpen) {
        EXPECT_TRUE(window()->IsShown());
        EXPECT_EQ(wxString(subject), named<wxTextCtrl>("notifSubject")->GetValue());
        screenshotIfAsked("names-kept-pasted-window-open");
    }

    savedNamingTexts();
    const Json::Value saved = savedSettings(project);
    const Json::Value& n = saved["email_settings"]["notification_message"];
    EXPECT_EQ(subject, n["custom"]["subject"].asString());
    EXPECT_EQ("<p>[fullname] asks about  from [email]</p>", n["custom"]["body"].asString());
    EXPECT_EQ("Thank you, [fullname]", saved["redirect_settings"]["inline"].asString());
    EXPECT_EQ("<p>Dear [fullname], [ticket_price] is due</p>",
              saved["email_settings"]["auto_response_message"]["custom"]["body"].asString());
    EXPECT_EQ("<p>[fullname] paid [ticket_price] for [ticket_invoicetext]</p>",
              saved["payment_settings"]["confirmpayment"].asString());
}

INSTANTIATE_TEST_SUITE_P(SettingsWindow, CutPastedByHandTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& way) {
                             return way.param ? "Open" : "Closed";
                         });

// A field deleted, a text it named edited in the settings window, and the
// delete taken back from the main window: the edit stays and the name is
// back where it stood.
TEST_F(NamesKeptByHandTest, ARemovalUndoneAfterTheSubjectWasEditedNamesTheFieldInTheEdit)
{
    ASSERT_NO_FATAL_FAILURE(subjectNamingTwoFields());
    ASSERT_NO_FATAL_FAILURE(chooseOnCanvas("fullname"));
    ASSERT_NO_FATAL_FAILURE(keyAfter(200, "Delete"));
    ASSERT_TRUE(runUntil([&]() { return fields() == "email,topic,ticket"; })) << fields();
    ASSERT_NO_FATAL_FAILURE(
        editSubjectInTheWindow({"End"}, " now", "New entry from  about [topic] now"));

    ASSERT_NO_FATAL_FAILURE(keyAfter(150, "ctrl+z"));
    ASSERT_TRUE(runUntil([&]() { return fields() == allFields; })) << fields();
    EXPECT_EQ(wxString("New entry from [fullname] about [topic] now"),
              notification().custom.subject);
    EXPECT_EQ(nullptr, frame()->currentAlert()) << "nothing was lost, nothing to tell";
    screenshotIfAsked("names-kept-into-the-edit");

    savedNamingTexts();
    const Json::Value saved = savedSettings(project);
    EXPECT_EQ("New entry from [fullname] about [topic] now",
              saved["email_settings"]["notification_message"]["custom"]["subject"].asString());
    EXPECT_EQ("<p>[fullname] asks about [topic] from [email]</p>",
              saved["email_settings"]["notification_message"]["custom"]["body"].asString());
}

// The field deleted (or cut) and its name typed back into the subject by
// hand, where it stood, before the undo (or the paste): the subject names it
// once.
class TypedBackByHandTest : public NamesKeptByHandTest,
                            public ::testing::WithParamInterface<bool> {};

TEST_P(TypedBackByHandTest, ANameTypedBackWhereItStoodIsNotDoubled)
{
    const bool cut = GetParam();
    ASSERT_NO_FATAL_FAILURE(subjectNamingTwoFields());
    if (cut) {
        ASSERT_NO_FATAL_FAILURE(toolbarOn("fullname", "cut"));
    } else {
        ASSERT_NO_FATAL_FAILURE(chooseOnCanvas("fullname"));
        ASSERT_NO_FATAL_FAILURE(keyAfter(200, "Delete"));
    }
    ASSERT_TRUE(runUntil([&]() { return fields() == "email,topic,ticket"; })) << fields();
    // The cursor after "New entry from ", and the name typed there.
    const std::vector<std::string> keys = {"Home",  "Right", "Right", "Right", "Right", "Right",
                                           "Right", "Right", "Right", "Right", "Right", "Right",
                                           "Right", "Right", "Right", "Right"};
    ASSERT_NO_FATAL_FAILURE(
        editSubjectInTheWindow(keys, "[fullname]", "New entry from [fullname] about [topic]"));

    if (cut) {
        ASSERT_NO_FATAL_FAILURE(toolbarOn("email", "paste"));
        ASSERT_TRUE(runUntil([&]() { return fields() == "email,fullname,topic,ticket"; }))
            << fields();
    } else {
        ASSERT_NO_FATAL_FAILURE(keyAfter(150, "ctrl+z"));
        ASSERT_TRUE(runUntil([&]() { return fields() == allFields; })) << fields();
    }
    EXPECT_EQ(wxString("New entry from [fullname] about [topic]"), notification().custom.subject);
    EXPECT_EQ(nullptr, frame()->currentAlert()) << "nothing was lost, nothing to tell";
    screenshotIfAsked(cut ? "names-typed-back-pasted" : "names-typed-back-undone");

    savedNamingTexts();
    EXPECT_EQ("New entry from [fullname] about [topic]",
              savedSettings(project)["email_settings"]["notification_message"]["custom"]["subject"]
                  .asString());
}

INSTANTIATE_TEST_SUITE_P(Ways, TypedBackByHandTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& way) {
                             return way.param ? "CutAndPaste" : "DeleteAndUndo";
                         });

// Texts naming two fields and nothing else but " / ": one field cut, the
// other deleted, the cut pasted back. Nobody typed in them, so the pasted
// field's name goes back where it stood, and nothing is told.
TEST_F(NamesKeptByHandTest, ACutPastedAfterItsNeighbourWasDeletedNamesItWhereItStood)
{
    ASSERT_NO_FATAL_FAILURE(savedTexts("[fullname] / [topic]", "", "[fullname] / [topic] …"));
    ASSERT_NO_FATAL_FAILURE(toolbarOn("fullname", "cut"));
    ASSERT_TRUE(runUntil([&]() { return fields() == "email,topic,ticket"; })) << fields();
    ASSERT_NO_FATAL_FAILURE(chooseOnCanvas("topic"));
    ASSERT_NO_FATAL_FAILURE(keyAfter(200, "Delete"));
    ASSERT_TRUE(runUntil([&]() { return fields() == "email,ticket"; })) << fields();
    ASSERT_NO_FATAL_FAILURE(toolbarOn("email", "paste"));
    ASSERT_TRUE(runUntil([&]() { return fields() == "email,fullname,ticket"; })) << fields();
    // A notice would come from within the paste.
    liveFor(1000);
    EXPECT_EQ(nullptr, frame()->currentAlert()) << "nothing was lost, nothing to tell";
    if (frame()->currentAlert() != nullptr)
        noticeAnswered();

    savedNamingTexts();
    const Json::Value saved = savedSettings(project);
    EXPECT_EQ("[fullname] / ",
              saved["email_settings"]["notification_message"]["custom"]["subject"].asString());
    EXPECT_EQ("[fullname] /  …", saved["redirect_settings"]["inline"].asString());
}

// A body naming the field 41 times, and the blank before the comma after
// one of its places taken out in Edit Code while the field was away: the
// undo brings back the other 40 and tells the person that the body lost one.
TEST_F(NamesKeptByHandTest, ABodyThatLostOneOfItsPlacesIsNamedToThePerson)
{
    std::string body = "<p>Hello</p>\n<p>Dear [fullname],</p>\n";
    for (int line = 1; line <= 39; ++line)
        body += "<p>Line " + std::to_string(line) + " for [fullname]</p>\n";
    body += "<p>Yours, [fullname]</p>";
    ASSERT_NO_FATAL_FAILURE(savedTexts("", body, ""));
    ASSERT_NO_FATAL_FAILURE(chooseOnCanvas("fullname"));
    ASSERT_NO_FATAL_FAILURE(keyAfter(200, "Delete"));
    ASSERT_TRUE(runUntil([&]() { return fields() == "email,topic,ticket"; })) << fields();

    // Ctrl+comma, Notification Email, Edit > Edit Code with the pointer.
    ASSERT_NO_FATAL_FAILURE(openSettings());
    clickTool(qvsettings::PanelId::NotificationEmail);
    ASSERT_TRUE(runUntil([&]() { return window()->GetTitle() == "Notification Email"; }));
    personsPause();
    MenuChooser chooser({"Edit Code"}, "Edit Code");
    click(named<wxWindow>("notifEdit"));
    ASSERT_TRUE(runUntil([&]() { return chooser.done(); }));
    ASSERT_TRUE(runUntil([&]() { return customizeSheetCode() != nullptr; }));
    wxWindow* sheet = wxGetTopLevelParent(customizeSheetCode());
    ASSERT_TRUE(waitUntilOnScreen(sheet));
    click(customizeSheetCode());
    ASSERT_TRUE(runUntil([&]() { return customizeSheetCode()->HasFocus(); }));
    // Line 2, before its comma: the blank there taken out.
    for (const char* key :
         {"ctrl+Home", "Down", "End", "Left", "Left", "Left", "Left", "Left", "BackSpace"}) {
        liveFor(150);
        pressKey(key);
    }
    ASSERT_TRUE(runUntil([&]() {
        return customizeSheetCode()->GetValue().Contains("<p>Dear,</p>");
    })) << customizeSheetCode()->GetValue().Left(60).utf8_string();
    screenshotIfAsked("names-body-blank-taken-out");
    wxButton* ok = buttonTitled(sheet, "OK");
    ASSERT_NE(nullptr, ok);
    personsPause();
    click(ok);
    ASSERT_TRUE(runUntil([&]() { return customizeSheetCode() == nullptr; }));
    personsPause();
    // Escape does not reach the window once the sheet has gone with OK.
    ASSERT_NO_FATAL_FAILURE(keyIn(window(), "alt+F4"));
    ASSERT_TRUE(runUntil([&]() { return !window()->IsShown(); }));
    ASSERT_TRUE(runUntil([&]() { return frame()->IsActive(); }));

    ASSERT_NO_FATAL_FAILURE(keyAfter(1000, "ctrl+z"));
    ASSERT_TRUE(runUntil([&]() { return fields() == allFields; })) << fields();
    screenshotIfAsked("names-body-lost-one");
    const std::string told = noticeAnswered();
    EXPECT_NE(std::string::npos,
              told.find("Notification Email, message: [fullname] (1 of its 41 places)"))
        << told;

    savedNamingTexts();
    const std::string saved =
        savedSettings(project)["email_settings"]["notification_message"]["custom"]["body"]
            .asString();
    EXPECT_EQ(40u, tokenCount(wxString::FromUTF8(saved), "[fullname]")) << saved;
    EXPECT_NE(std::string::npos, saved.find("<p>Dear,</p>")) << saved;
}

// The field renamed in the properties, words typed after its name at the
// end of the subject, and the rename taken back with Ctrl+Z: the subject
// names the field by its old name again, with the words, and nothing is
// told, for nothing is missing once the page has renamed it back.
TEST_F(NamesKeptByHandTest, ARenameUndoneAfterWordsTypedAfterTheNameTellsNothing)
{
    ASSERT_NO_FATAL_FAILURE(chooseOnCanvas("fullname"));
    ASSERT_NO_FATAL_FAILURE(clickInPage(".qe-props [data-key=\"name\"]"));
    liveFor(200);
    keysWhileLive({"key", "ctrl+a"});
    keysWhileLive({"type", "--delay", "90", "person"});
    liveFor(1000);
    keysWhileLive({"key", "Tab"});
    ASSERT_TRUE(runUntil([&]() { return fields() == "person,email,topic,ticket"; })) << fields();
    ASSERT_NO_FATAL_FAILURE(editSubjectInTheWindow({"End"}, " X", "New entry from [person] X"));

    ASSERT_NO_FATAL_FAILURE(keyAfter(150, "ctrl+z"));
    ASSERT_TRUE(runUntil([&]() { return fields() == allFields; })) << fields();
    liveFor(1000);
    EXPECT_EQ(nullptr, frame()->currentAlert()) << "nothing was lost, nothing to tell";
    if (frame()->currentAlert() != nullptr)
        noticeAnswered();
    EXPECT_EQ(wxString("New entry from [fullname] X"), notification().custom.subject);

    savedNamingTexts();
    EXPECT_EQ("New entry from [fullname] X",
              savedSettings(project)["email_settings"]["notification_message"]["custom"]["subject"]
                  .asString());
}

// A cut field pasted back into a form whose subject was rewritten meanwhile:
// the notice comes from within the page's paste, and the page goes on.
TEST_F(NamesKeptByHandTest, ACutPastedBackIntoARewrittenSubjectIsNamedToThePerson)
{
    ASSERT_NO_FATAL_FAILURE(subjectNamingTwoFields());
    ASSERT_NO_FATAL_FAILURE(toolbarOn("fullname", "cut"));
    ASSERT_TRUE(runUntil([&]() { return fields() == "email,topic,ticket"; })) << fields();
    ASSERT_NO_FATAL_FAILURE(editSubjectInTheWindow({"ctrl+a"}, "A question", "A question"));

    ASSERT_NO_FATAL_FAILURE(toolbarOn("email", "paste"));
    ASSERT_TRUE(runUntil([&]() { return fields() == "email,fullname,topic,ticket"; })) << fields();
    qvdesktop::AlertSheet* told = mainWindowAlert();
    ASSERT_NE(nullptr, told);
    wxString text = told->messageText();
    text.Replace("\n", " "); // wrapped to the alert's width
    EXPECT_TRUE(text.Contains("Notification Email, Subject: [fullname]")) << text.utf8_string();
    ASSERT_NO_FATAL_FAILURE(click(told->button(qvapp::AlertDefault)));
    ASSERT_TRUE(runUntil([&]() {
        return frame()->currentAlert() == nullptr || !frame()->currentAlert()->IsShown();
    }));

    // The page still answers: the paste is taken back with Ctrl+Z.
    ASSERT_NO_FATAL_FAILURE(keyAfter(150, "ctrl+z"));
    ASSERT_TRUE(runUntil([&]() { return fields() == "email,topic,ticket"; })) << fields();
    savedNamingTexts();
    const Json::Value saved = savedSettings(project);
    EXPECT_EQ("A question",
              saved["email_settings"]["notification_message"]["custom"]["subject"].asString());
}

// The subject rewritten while the field was away: the undo cannot tell
// where the name would go, leaves the person's words and says which text no
// longer names the field.
TEST_F(NamesKeptByHandTest, ATextRewrittenWhileTheFieldWasAwayIsNamedToThePerson)
{
    ASSERT_NO_FATAL_FAILURE(subjectNamingTwoFields());
    ASSERT_NO_FATAL_FAILURE(chooseOnCanvas("fullname"));
    ASSERT_NO_FATAL_FAILURE(keyAfter(200, "Delete"));
    ASSERT_TRUE(runUntil([&]() { return fields() == "email,topic,ticket"; })) << fields();
    ASSERT_NO_FATAL_FAILURE(editSubjectInTheWindow({"ctrl+a"}, "A question", "A question"));

    ASSERT_NO_FATAL_FAILURE(keyAfter(1500, "ctrl+z"));
    ASSERT_TRUE(runUntil([&]() { return fields() == allFields; })) << fields();
    qvdesktop::AlertSheet* told = mainWindowAlert();
    ASSERT_NE(nullptr, told);
    screenshotIfAsked("names-not-back");
    wxString text = told->messageText();
    text.Replace("\n", " "); // wrapped to the alert's width
    EXPECT_TRUE(text.Contains("Notification Email, Subject: [fullname]")) << text.utf8_string();
    EXPECT_FALSE(text.Contains("message:")) << text.utf8_string();
    ASSERT_NO_FATAL_FAILURE(keyIn(told, "Return"));
    // The alert goes with the next idle time, which a test's loop may not
    // give it yet: hidden is answered.
    ASSERT_TRUE(runUntil([&]() {
        return frame()->currentAlert() == nullptr || !frame()->currentAlert()->IsShown();
    }));

    savedNamingTexts();
    const Json::Value saved = savedSettings(project);
    EXPECT_EQ("A question",
              saved["email_settings"]["notification_message"]["custom"]["subject"].asString());
    EXPECT_EQ("<p>[fullname] asks about [topic] from [email]</p>",
              saved["email_settings"]["notification_message"]["custom"]["body"].asString());
}

} // namespace
