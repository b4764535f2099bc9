// What the form's settings say of its fields stays with the fields through
// the editor's steps a person takes back or moves, in the real application
// at a person's pace: a field chosen on the canvas, deleted with the Delete
// key or its trash button, and brought back with Ctrl+Z right after or after
// a pause; a field moved with the toolbar's Cut and Paste. Saved with Ctrl+S,
// the project file's emails, confirmation texts and payment confirmation
// read as before.

#include "ByHand.h"
#include "FieldNamingSettings.h"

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

} // namespace
