// The save panel's name rules, menu validation, the window title and edited
// mark, revert and the undo-past-the-save-point sheet.

#include "AppTestSupport.h"

using namespace apptest;
using qvapp::AlertAlternate;
using qvapp::AlertDefault;
using qvapp::AppCommand;

namespace {

class DocumentsTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        launch();
    }
};

TEST_F(DocumentsTest, FileNameCheck)
{
    const wxString invalid = "The following characters are not valid: & \\ / : * ? \" < > |";
    const wxString tooLong = "The project name can not exceed 250 characters";
    // A character outside the Basic Multilingual Plane counts as two units.
    const wxString emoji = wxString::FromUTF8("\xF0\x9F\x98\x80");
    struct Case {
        wxString name;
        wxString refusal;
    };
    const Case cases[] = {
        {"Orders.qv", ""},
        {"", ""},
        {"a:b.qv", invalid},
        {"Q&A.qv", invalid},
        {"what?.qv", invalid},
        {"quote\".qv", invalid},
        {"back\\slash.qv", invalid},
        {wxString::FromUTF8("Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.qv"), ""},
        {wxString(250, 'x'), ""},
        {wxString(251, 'x'), tooLong},
        {wxString(248, 'x') + emoji, ""},
        {wxString(249, 'x') + emoji, tooLong},
        // Characters are checked before the length.
        {wxString(300, 'x') + "|", invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.name.Left(20)) + " (" + std::to_string(c.name.length()) + ")");
        EXPECT_EQ(c.refusal, controller->checkFileName(c.name));
    }
}

TEST_F(DocumentsTest, TheSavePanelAddsTheExtensionAndReopensOnARefusedName)
{
    controller->alertSaveAs();
    ASSERT_EQ(1u, view.panels.size());
    EXPECT_EQ(wxString(), view.panels.back().message);

    // A refused name: the panel comes back in the folder the user was in,
    // with the reason and the name.
    view.answerPanel(true, "/home/u/Q&A");
    ASSERT_EQ(1u, view.panels.size());
    EXPECT_EQ(wxString("Q&A.qv"), view.panels.back().proposedName);
    EXPECT_EQ(wxString("/home/u"), view.panels.back().startFolder);
    EXPECT_TRUE(view.panels.back().message.StartsWith("The following characters are not valid"));
    EXPECT_EQ(0u, fs().count("compresSaveData"));

    // ".qv" is added when the name lacks it, and the path is used as chosen.
    const wxString decomposed = wxString::FromUTF8("/home/u/Cafe\xCC\x81");
    view.answerPanel(true, decomposed);
    EXPECT_TRUE(view.panels.empty());
    EXPECT_EQ(decomposed + ".qv", fs().lastCall("compresSaveData").args.at(0));
    EXPECT_EQ(wxString::FromUTF8("Cafe\xCC\x81.qv - Quorvel Skiv"), view.title);
    EXPECT_EQ(decomposed + ".qv", view.representedFile);
    EXPECT_FALSE(view.edited);

    // A name that has it keeps it as it is.
    controller->alertSaveAs();
    view.answerPanel(true, "/home/u/Orders.qv");
    EXPECT_EQ(wxString("/home/u/Orders.qv"), fs().lastCall("compresSaveData").args.at(0));
    controller->alertSaveAs();
    view.answerPanel(true, "/home/u/Orders.QV");
    EXPECT_EQ(wxString("/home/u/Orders.QV.qv"), fs().lastCall("compresSaveData").args.at(0));
}

TEST_F(DocumentsTest, AnAddedExtensionNeverReplacesAFileTheUserDidNotChoose)
{
    // The panel asked about replacing "Orders" only; "Orders.qv" exists.
    fs().setExists("/home/u/Orders.qv");
    controller->alertSaveAs();
    view.answerPanel(true, "/home/u/Orders");
    ASSERT_EQ(1u, view.panels.size());
    EXPECT_EQ(wxString("Orders.qv"), view.panels.back().proposedName);
    EXPECT_TRUE(view.panels.back().message.Contains("Orders.qv"))
        << view.panels.back().message.utf8_str().data();
    EXPECT_EQ(0u, fs().count("compresSaveData"));

    // Choosing the full name (the panel asked about it) replaces it.
    view.answerPanel(true, "/home/u/Orders.qv");
    EXPECT_TRUE(view.panels.empty());
    EXPECT_EQ(wxString("/home/u/Orders.qv"), fs().lastCall("compresSaveData").args.at(0));
}

TEST_F(DocumentsTest, SaveSavesInPlaceOnceTheProjectHasAFile)
{
    controller->alertSaveDoc();
    ASSERT_EQ(1u, view.panels.size());
    view.answerPanel(true, "/home/u/Orders.qv");
    view.alerts.clear();
    fs().clearCalls();
    edit();
    controller->alertSaveDoc();
    EXPECT_TRUE(view.panels.empty());
    EXPECT_EQ(wxString("/home/u/Orders.qv"), fs().lastCall("compresSaveData").args.at(0));
}

TEST_F(DocumentsTest, MenuValidation)
{
    struct Window {
        bool visible;
        bool key;
    };
    // New, open and the template and recent menus: while the main window is
    // key, or while it is hidden (another window is in front).
    for (AppCommand command : {AppCommand::NewDoc, AppCommand::OpenDoc, AppCommand::RecentMenu,
                               AppCommand::TemplatesMenu}) {
        for (const auto& [window, enabled] :
             {std::pair{Window{true, true}, true}, std::pair{Window{true, false}, false},
              std::pair{Window{false, false}, true}}) {
            view.visible = window.visible;
            view.key = window.key;
            EXPECT_EQ(enabled, controller->validateMenuItem(command)) << static_cast<int>(command);
        }
    }
    // Every other command of the controller: only while the window is key.
    for (AppCommand command :
         {AppCommand::OpenRecent, AppCommand::OpenTemplate, AppCommand::Publish,
          AppCommand::ZentraPublish, AppCommand::ImportTheme, AppCommand::CloseWindow}) {
        view.visible = true;
        view.key = true;
        EXPECT_TRUE(controller->validateMenuItem(command));
        view.key = false;
        EXPECT_FALSE(controller->validateMenuItem(command));
        view.visible = false;
        EXPECT_FALSE(controller->validateMenuItem(command));
    }

    view.visible = view.key = true;
    // Save: only with changes.
    EXPECT_FALSE(controller->validateMenuItem(AppCommand::SaveDoc));
    // Save As: only when the page did not report an empty form.
    view.formEmpty = true;
    EXPECT_FALSE(controller->validateMenuItem(AppCommand::SaveAs));
    view.formEmpty = false;
    EXPECT_TRUE(controller->validateMenuItem(AppCommand::SaveAs));
    // Revert: never for a project without a file, even with changes.
    edit();
    EXPECT_TRUE(controller->validateMenuItem(AppCommand::SaveDoc));
    EXPECT_FALSE(controller->validateMenuItem(AppCommand::RevertToSave));
    saveAs("/home/u/Orders.qv");
    EXPECT_FALSE(controller->validateMenuItem(AppCommand::SaveDoc));
    EXPECT_FALSE(controller->validateMenuItem(AppCommand::RevertToSave));
    // Keys the page has yet to receive: Save is offered for them, Revert
    // not before they are a change.
    view.keysComing = true;
    EXPECT_TRUE(controller->validateMenuItem(AppCommand::SaveDoc));
    EXPECT_FALSE(controller->validateMenuItem(AppCommand::RevertToSave));
    view.keysComing = false;
    edit();
    EXPECT_TRUE(controller->validateMenuItem(AppCommand::RevertToSave));
    // Validation shows nothing and moves nothing.
    EXPECT_TRUE(view.alerts.empty());
    EXPECT_TRUE(view.panels.empty());
}

TEST_F(DocumentsTest, RevertAsksOnlyWithChanges)
{
    FakeFileSystem::ProjectData data;
    data.container = "<form>saved</form>";
    data.settings = "{}";
    fs().setProjectData(data);
    saveAs("/home/u/Orders.qv");
    fs().clearCalls();

    controller->revertToSave();
    EXPECT_TRUE(view.alerts.empty());

    edit();
    controller->revertToSave();
    ASSERT_EQ(1u, view.alerts.size());
    EXPECT_EQ(wxString("Revert to saved file"), view.lastAlert().message);
    EXPECT_EQ(wxString("Revert"), view.lastAlert().defaultButton);
    EXPECT_EQ(wxString("Cancel"), view.lastAlert().alternateButton);
    view.answerAlert(AlertAlternate);
    EXPECT_EQ(0u, fs().count("decompresDataFile"));

    controller->revertToSave();
    view.answerAlert(AlertDefault);
    EXPECT_EQ(wxString("/home/u/Orders.qv"), fs().lastCall("decompresDataFile").args.at(0));
}

TEST_F(DocumentsTest, UndoPastTheSavePointAsks)
{
    view.hideMainWindow();
    controller->showRevertUndoBeforeSave();
    EXPECT_TRUE(view.visible);
    ASSERT_EQ(1u, view.alerts.size());
    EXPECT_EQ(wxString("You are about to undo past the last point this file was saved."),
              view.lastAlert().message);
    EXPECT_EQ(wxString("Undo"), view.lastAlert().defaultButton);
    EXPECT_EQ(wxString("Don't Undo"), view.lastAlert().alternateButton);
    EXPECT_EQ(wxString("Do you want to do this?"), view.lastAlert().informative);
}

TEST_F(DocumentsTest, TitleAndRecentMenu)
{
    controller->setWinTitle("Orders.qv", "/home/u/Orders.qv");
    EXPECT_EQ(wxString("Orders.qv - Quorvel Skiv"), view.title);
    EXPECT_EQ(wxString("/home/u/Orders.qv"), view.representedFile);
    // An empty path leaves the represented file as it was.
    controller->setWinTitle("new form", "");
    EXPECT_EQ(wxString("new form - Quorvel Skiv"), view.title);
    EXPECT_EQ(wxString("/home/u/Orders.qv"), view.representedFile);
    controller->thereisChanges(true);
    EXPECT_TRUE(view.edited);

    controller->projectToRecentsMenu("Orders", 3);
    controller->projectToRecentsMenu("Survey", 9);
    ASSERT_EQ(2u, view.recentItems.size());
    EXPECT_EQ(9, view.recentItems[1].tag);
    controller->cleanRecentsMenu();
    EXPECT_TRUE(view.recentItems.empty());
}

} // namespace
