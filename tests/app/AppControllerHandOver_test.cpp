// Files another start of the application hands over while this one runs:
// the window comes forward, a project waits for the save-changes question
// and for a publish, an email template package is imported for the email the
// user picks.

#include "AppTestSupport.h"

using namespace apptest;

namespace {

using HandOverTest = ControllerTest;

TEST_F(HandOverTest, AStartWithoutFilesBringsTheWindowForward)
{
    launch();
    view.hideMainWindow();
    journal.clear();
    controller->filesHandedOver({});
    EXPECT_EQ(1u, count("showMainWindow"));
    EXPECT_TRUE(view.visible);
    EXPECT_TRUE(view.alerts.empty());
    EXPECT_EQ(0u, fs().count("decompresDataFile"));
}

TEST_F(HandOverTest, AProjectWaitsForTheSaveChangesQuestion)
{
    launch();
    projectOnDisk();
    edit();
    fs().clearCalls();
    journal.clear();
    controller->filesHandedOver({"/home/u/other.qv"});
    EXPECT_LE(1u, count("showMainWindow"));
    ASSERT_EQ(1u, view.alerts.size());
    EXPECT_EQ(wxString("Do you want to save the current project?"), view.lastAlert().message);
    EXPECT_EQ(0u, fs().count("decompresDataFile"));

    view.answerAlert(qvapp::AlertOther); // Cancel: nothing opens
    EXPECT_EQ(0u, fs().count("decompresDataFile"));
    idle();
    view.alerts.clear(); // what was told of it

    controller->filesHandedOver({"/home/u/other.qv"});
    view.answerAlert(qvapp::AlertAlternate); // Don't Save
    ASSERT_EQ(1u, fs().count("decompresDataFile"));
    EXPECT_EQ(wxString("/home/u/other.qv"), fs().lastCall("decompresDataFile").args.at(0));
}

TEST_F(HandOverTest, AProjectWaitsForAPublishUntilItsWindowHasGone)
{
    launch();
    projectOnDisk();
    fs().clearCalls();
    // The publish goes on uploading the project open when it started.
    controller->startTransfer();
    ASSERT_TRUE(view.transferWindow.shown);
    controller->filesHandedOver({"/home/u/other.qv"});
    controller->finishedProgress(false); // failed: the window stays, with Retry
    EXPECT_EQ(0u, fs().count("decompresDataFile"));
    EXPECT_TRUE(view.alerts.empty());

    controller->startTransfer(); // Retry
    controller->finishedProgress(true);
    EXPECT_FALSE(view.transferWindow.shown);
    ASSERT_EQ(1u, fs().count("decompresDataFile"));
    EXPECT_EQ(wxString("/home/u/other.qv"), fs().lastCall("decompresDataFile").args.at(0));
}

// Another start while the person answers a panel or a sheet (the export
// folder panel, a file chooser, an alert): what they answer is for the
// project it was asked for, so the files wait until it has gone, and then
// go on in the order they came.
TEST_F(HandOverTest, FilesWaitWhileThePersonAnswersAPanelOrASheet)
{
    launch();
    projectOnDisk();
    fs().clearCalls();
    view.answering = true;
    controller->filesHandedOver({"/home/u/other.qv"});
    controller->filesHandedOver({"/home/u/third.qv"});
    EXPECT_FALSE(controller->handOversCanGoOn());
    controller->resumeHandOvers();
    EXPECT_EQ(0u, fs().count("decompresDataFile"));
    EXPECT_TRUE(view.alerts.empty());

    view.answering = false;
    ASSERT_TRUE(controller->handOversCanGoOn());
    controller->resumeHandOvers();
    // The next once the opening of the first is over.
    EXPECT_FALSE(controller->handOversCanGoOn());
    ASSERT_EQ(1u, fs().count("decompresDataFile"));
    idle();
    ASSERT_EQ(2u, fs().count("decompresDataFile"));
    EXPECT_EQ(wxString("/home/u/third.qv"), fs().lastCall("decompresDataFile").args.at(0));
}

// A start naming several files: the themes are imported in turn, the first
// project opens, and once it has the person is told the other project did
// not; the theme after it waits for that.
TEST_F(HandOverTest, SeveralFilesAreEachTakenInTurn)
{
    launch();
    projectOnDisk();
    fs().clearCalls();
    view.alerts.clear();
    controller->filesHandedOver(
        {"/home/u/Blue.qvt", "/home/u/a.qv", "/home/u/Red.QVT", "/home/u/b.qv"});
    ASSERT_EQ(1u, fs().count("importTheme"));
    ASSERT_EQ(1u, fs().count("decompresDataFile"));
    EXPECT_EQ(wxString("/home/u/a.qv"), fs().lastCall("decompresDataFile").args.at(0));
    view.alerts.clear(); // the page's notices: no page here

    EXPECT_EQ(1u, fs().count("importTheme"));
    idle();
    ASSERT_FALSE(view.alerts.empty());
    const wxString told = view.alerts.front().texts.message;
    EXPECT_TRUE(told.Contains("b.qv")) << told.utf8_string();
    EXPECT_TRUE(told.Contains("\"a.qv\" is opened")) << told.utf8_string();
    ASSERT_EQ(2u, fs().count("importTheme"));
    EXPECT_EQ(wxString("/home/u/Red.QVT"), fs().lastCall("importTheme").args.at(0));
}

// A project handed over is told of only once its opening is over, and as it
// went: opened, or not opened because the person went back to the one open
// (Cancel on the save question), with the others left out either way.
TEST_F(HandOverTest, WhatBecameOfTheProjectsHandedOverIsToldAfterwards)
{
    struct Case {
        const char* name;
        std::vector<wxString> files;
        int answer; // to the save question
        bool opened;
        std::vector<std::string> told; // parts of the alert; none: no alert
    };
    const Case cases[] = {
        {"two, Don't Save",
         {"/home/u/a.qv", "/home/u/b.qv"},
         qvapp::AlertAlternate,
         true,
         {"\"a.qv\" is opened", "b.qv"}},
        {"two, Cancel",
         {"/home/u/a.qv", "/home/u/b.qv"},
         qvapp::AlertOther,
         false,
         {"\"a.qv\" is not opened: you went back", "b.qv"}},
        {"one, Cancel",
         {"/home/u/a.qv"},
         qvapp::AlertOther,
         false,
         {"\"a.qv\" is not opened: you went back"}},
        {"one, Don't Save", {"/home/u/a.qv"}, qvapp::AlertAlternate, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller = std::make_unique<qvapp::AppController>(services, view);
        launch();
        projectOnDisk();
        edit();
        fs().clearCalls();
        view.alerts.clear();
        controller->filesHandedOver(c.files);
        ASSERT_EQ(1u, view.alerts.size()) << "something was told before it happened";
        EXPECT_EQ(wxString("Do you want to save the current project?"), view.lastAlert().message);
        view.answerAlert(c.answer);
        EXPECT_EQ(c.opened ? 1u : 0u, fs().count("decompresDataFile"));
        view.alerts.clear(); // the page's notices: no page here
        idle();
        if (c.told.empty()) {
            EXPECT_TRUE(view.alerts.empty());
        } else {
            ASSERT_EQ(1u, view.alerts.size());
            const std::string said = utf8(view.lastAlert().message);
            for (const std::string& part : c.told)
                EXPECT_NE(std::string::npos, said.find(part)) << said;
            if (c.files.size() == 1) {
                EXPECT_EQ(std::string::npos, said.find("One project is open at a time")) << said;
            }
        }
        view.alerts.clear();
    }
}

// A command the person started holds files handed over from its request to
// its end, whatever windows come and go between: here Save As, whose panel
// answered saves the project, after which the hand-over still waits until
// the main window is idle with nothing up; then it opens.
TEST_F(HandOverTest, FilesWaitForACommandFromItsRequestToItsEnd)
{
    launch();
    projectOnDisk();
    saveAs("/home/u/Contact.qv");
    edit();
    fs().clearCalls();
    controller->alertSaveAs();
    ASSERT_EQ(1u, view.panels.size());
    controller->filesHandedOver({"/home/u/Good.qv"});
    view.answerPanel(true, "/home/u/Copy.qv");
    EXPECT_EQ(1u, fs().count("compresSaveData"));
    EXPECT_EQ(0u, fs().count("decompresDataFile")) << "opened within the command";
    EXPECT_TRUE(view.alerts.empty());

    // Idle while something is up: the command goes on.
    view.answering = true;
    idle();
    EXPECT_EQ(0u, fs().count("decompresDataFile"));
    view.answering = false;
    idle();
    ASSERT_EQ(1u, fs().count("decompresDataFile"));
    EXPECT_EQ(wxString("/home/u/Good.qv"), fs().lastCall("decompresDataFile").args.at(0));

    // A step of a command running (its page call's loop) holds them too.
    {
        const qvapp::AppController::CommandScope step(*controller);
        controller->filesHandedOver({"/home/u/Contact.qv"});
        idle();
        EXPECT_EQ(1u, fs().count("decompresDataFile"));
    }
    idle();
    EXPECT_EQ(2u, fs().count("decompresDataFile"));
}

TEST_F(HandOverTest, AThemePackageIsImportedWithoutTouchingTheProject)
{
    launch();
    edit();
    view.hideMainWindow();
    journal.clear();
    controller->filesHandedOver({"/home/u/Blue.qvt"});
    EXPECT_EQ(1u, count("showMainWindow"));
    ASSERT_EQ(1u, fs().count("importTheme"));
    EXPECT_EQ(wxString("/home/u/Blue.qvt"), fs().lastCall("importTheme").args.at(0));
    // No save-changes question: the form stays as it is.
    EXPECT_EQ(0u, fs().count("decompresDataFile"));
    for (const auto& alert : view.alerts)
        EXPECT_NE(wxString("Do you want to save the current project?"), alert.texts.message);
}

TEST_F(HandOverTest, AnEmailTemplateIsImportedForTheEmailChosen)
{
    struct Case {
        const char* name;
        int answer;
        const char* importedAs; // the notification flag, or null: no import
    };
    const Case cases[] = {
        {"notification email", qvapp::AlertDefault, "true"},
        {"confirm email", qvapp::AlertAlternate, "false"},
        {"cancel", qvapp::AlertOther, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller = std::make_unique<qvapp::AppController>(services, view);
        launch();
        fs().setAnswer("importEmail", "Offer");
        fs().clearCalls();
        controller->filesHandedOver({"/home/u/Offer.qve"});
        ASSERT_EQ(1u, view.alerts.size());
        const qvapp::AlertRequest question = view.lastAlert();
        EXPECT_EQ(wxString("Import the email template?"), question.message);
        EXPECT_TRUE(question.informative.Contains("\"Offer.qve\"")) << utf8(question.informative);
        EXPECT_EQ(wxString("Notification Email"), question.defaultButton);
        EXPECT_EQ(wxString("Confirm Email"), question.alternateButton);
        EXPECT_EQ(wxString("Cancel"), question.otherButton);
        // Nothing is imported before the user answers.
        EXPECT_EQ(0u, fs().count("importEmail"));

        view.answerAlert(c.answer);
        if (c.importedAs == nullptr) {
            EXPECT_EQ(0u, fs().count("importEmail"));
            EXPECT_TRUE(view.alerts.empty());
        } else {
            ASSERT_EQ(1u, fs().count("importEmail"));
            const auto call = fs().lastCall("importEmail");
            EXPECT_EQ(wxString("/home/u/Offer.qve"), call.args.at(0));
            EXPECT_EQ(wxString(c.importedAs), call.args.at(1));
            ASSERT_FALSE(view.alerts.empty());
            EXPECT_EQ(wxString("The email template has been successfully imported."),
                      view.lastAlert().message);
        }
        view.alerts.clear();
    }
}

TEST_F(HandOverTest, AnEmailTemplateThatCannotBeImportedIsNotReportedAsImported)
{
    launch();
    fs().setAnswer("importEmail", "");
    controller->filesHandedOver({"/home/u/Broken.qve"});
    view.answerAlert(qvapp::AlertDefault);
    EXPECT_EQ(1u, fs().count("importEmail"));
    ASSERT_EQ(1u, view.alerts.size());
    EXPECT_TRUE(view.lastAlert().message.StartsWith("The email template could not be imported"))
        << utf8(view.lastAlert().message);
}

// A file manager hands over names as they are on the disk: the extension
// says what a file is in capitals as well; anything else is a project.
TEST_F(HandOverTest, APackageIsKnownByItsExtensionInAnyCase)
{
    struct Case {
        const char* path;
        const char* call; // what the file became
    };
    const Case cases[] = {
        {"/home/u/Blue.QVT", "importTheme"},        {"/home/u/Blue.Qvt", "importTheme"},
        {"/home/u/Offer.QVE", "importEmail"},       {"/home/u/Offer.qVe", "importEmail"},
        {"/home/u/Orders.QV", "decompresDataFile"}, {"/home/u/Orders.qvt.txt", "decompresDataFile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        controller = std::make_unique<qvapp::AppController>(services, view);
        launch();
        fs().setAnswer("importEmail", "Offer");
        fs().clearCalls();
        view.alerts.clear();
        controller->filesHandedOver({c.path});
        // The email template is imported once the user says for which email.
        if (!view.alerts.empty() && view.lastAlert().message == "Import the email template?")
            view.answerAlert(qvapp::AlertDefault);
        for (const char* call : {"importTheme", "importEmail", "decompresDataFile"})
            EXPECT_EQ(std::string(call) == c.call ? 1u : 0u, fs().count(call)) << call;
        ASSERT_EQ(1u, fs().count(c.call));
        EXPECT_EQ(wxString(c.path), fs().lastCall(c.call).args.at(0));
    }
}

} // namespace
