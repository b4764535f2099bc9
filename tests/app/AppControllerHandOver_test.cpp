// Files another start of the application hands over while this one runs:
// the window comes forward, a project waits for the save-changes question
// and for a publish, an email template package is imported for the email the
// user picks.

#include "AppTestSupport.h"

using namespace apptest;

namespace {

class HandOverTest : public ControllerTest {
protected:
    // A new run of the controller, launched, with a project on disk to open;
    // the project open saved as `savedAs` (none: the new form) and edited
    // when asked.
    void relaunched(const wxString& savedAs = wxString(), bool edited = false)
    {
        controller = std::make_unique<qvapp::AppController>(services, view);
        launch();
        projectOnDisk();
        if (!savedAs.empty())
            saveAs(savedAs);
        if (edited)
            edit();
    }
};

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
        relaunched(wxString(), true);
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

// The export or publish asked for through the notice's Settings button is a
// command from the request to its end: while the settings window holds it,
// files handed over wait; closing the window saves and asks for it again,
// and only after that do they open.
TEST_F(HandOverTest, FilesWaitForAnExportOrPublishAskedThroughTheSettingsWindow)
{
    struct Case {
        const char* name;
        AfterSave action;
    };
    const Case cases[] = {
        {"manual export", AfterSaveManualExport},
        {"iFrame export", AfterSaveManualIFrameExport},
        {"automated export", AfterSaveAutomatedExport},
        {"publish", AfterSavePublish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relaunched("/home/u/Contact.qv", true);
        fs().clearCalls();
        // "Hold on!" -> Settings...
        controller->showSettingsPanelFromAlert(0x2, c.action);
        ASSERT_TRUE(view.settingsWindow && view.settingsWindow->visible);
        idle();
        EXPECT_TRUE(controller->isCommandUnderWay());

        controller->filesHandedOver({"/home/u/Good.qv"});
        for (int i = 0; i < 3; ++i)
            idle();
        EXPECT_EQ(0u, fs().count("decompresDataFile")) << "opened while the command waited";
        EXPECT_EQ(wxString("/home/u/Contact.qv"), pm().projectPath());
        EXPECT_EQ(c.action, controller->settingsController()->closeAction());

        // Closed: the project is saved and the command asked for again.
        ASSERT_TRUE(controller->settingsController()->windowShouldClose());
        EXPECT_EQ(1u, fs().count("compresSaveData"));
        EXPECT_EQ(0u, fs().count("decompresDataFile"));
        view.alerts.clear();
        // What it asked (the export's folder), answered; then the hand-over.
        while (!view.panels.empty())
            view.answerPanel(false);
        idle();
        ASSERT_EQ(1u, fs().count("decompresDataFile"));
        EXPECT_EQ(wxString("/home/u/Good.qv"), fs().lastCall("decompresDataFile").args.at(0));
        view.alerts.clear();
    }
}

// A waiting export dropped by the person's own opening of another project
// (or a new form, or a revert) is not dropped in silence.
TEST_F(HandOverTest, AnExportAskedThroughTheSettingsWindowIsNotDroppedInSilence)
{
    struct Case {
        const char* name;
        AfterSave action;
        const char* told;
    };
    const Case cases[] = {
        {"publish", AfterSavePublish, "The publish to Zentra you asked for"},
        {"manual export", AfterSaveManualExport, "The export for your own server you asked for"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relaunched("/home/u/Contact.qv");
        controller->showSettingsPanelFromAlert(0x2, c.action);
        view.alerts.clear();
        // File > New, with nothing to save.
        controller->alertNewDoc();
        EXPECT_EQ(0, controller->settingsController()->closeAction());
        ASSERT_FALSE(view.alerts.empty());
        const std::string told = utf8(view.alerts.front().texts.message);
        EXPECT_NE(std::string::npos, told.find(c.told)) << told;
        EXPECT_NE(std::string::npos, told.find("was not done")) << told;
        EXPECT_NE(std::string::npos, told.find("\"Contact.qv\"")) << told;
        view.alerts.clear();
        idle();
        EXPECT_FALSE(controller->isCommandUnderWay());
    }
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

// An email template handed over goes into the form its question names, as
// the settings window's import puts it there, though the window was never
// opened in this run: the email chosen takes its key and body, the form is
// marked as changed, and the person is told which email of which form it is.
TEST_F(HandOverTest, AnEmailTemplateGoesIntoTheFormItsQuestionNames)
{
    struct Case {
        const char* name;
        int answer;
        const char* project; // saved as, or null: the new form
        bool notification;   // the email chosen; for Cancel, none
        const char* asked;
        const char* told; // after the import; null: nothing imported
    };
    const Case cases[] = {
        {"notification email of the new form", qvapp::AlertDefault, nullptr, true,
         "Import the email template into the new form?",
         "\"Offer.qve\" has been imported and is now the Notification Email of the new form."},
        {"confirm email of a saved project", qvapp::AlertAlternate, "/home/u/Orders.qv", false,
         "Import the email template into \"Orders.qv\"?",
         "\"Offer.qve\" has been imported and is now the Confirm Email of \"Orders.qv\"."},
        {"cancel", qvapp::AlertOther, "/home/u/Orders.qv", true,
         "Import the email template into \"Orders.qv\"?", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relaunched(c.project ? wxString(c.project) : wxString());
        // Addresses the form sends to, kept as saved.
        EmailSettings email = *pm().formSettingsAdapter()->getEmailSettings();
        email.notification_message.to = "owner@example.com";
        email.auto_response_message.to = "[email]";
        pm().formSettingsAdapter()->setEmailSettings(&email);
        pm().formSettingsAdapter()->saveProject();
        ASSERT_FALSE(pm().isThereChanges());
        fs().setAnswer("importEmail", "Offer");
        fs().setTLVTemplates(c.notification, {{"Offer", TLVTemplate("/u/templates/Offer.qve",
                                                                    "Offer", true, false)}});
        fs().setFile(
            fs().pathTo(c.notification ? PathTempNotificationHtml : PathTempAutoResponseHtml,
                        false),
            "<td class=\"center\">Thanks</td>");
        fs().clearCalls();
        view.alerts.clear();

        controller->filesHandedOver({"/home/u/Offer.qve"});
        ASSERT_EQ(1u, view.alerts.size());
        const qvapp::AlertRequest question = view.lastAlert();
        EXPECT_EQ(wxString(c.asked), question.message);
        EXPECT_TRUE(question.informative.Contains("\"Offer.qve\"")) << utf8(question.informative);
        EXPECT_EQ(wxString("Notification Email"), question.defaultButton);
        EXPECT_EQ(wxString("Confirm Email"), question.alternateButton);
        EXPECT_EQ(wxString("Cancel"), question.otherButton);
        // Nothing is imported before the user answers.
        EXPECT_EQ(0u, fs().count("importEmail"));

        view.answerAlert(c.answer);
        EXPECT_FALSE(view.settingsWindow) << "the settings window was opened";
        const EmailSettings after = *pm().formSettingsAdapter()->getEmailSettings();
        if (c.told == nullptr) {
            EXPECT_EQ(0u, fs().count("importEmail"));
            EXPECT_TRUE(view.alerts.empty());
            EXPECT_FALSE(pm().isThereChanges());
            continue;
        }
        ASSERT_EQ(1u, fs().count("importEmail"));
        const auto call = fs().lastCall("importEmail");
        EXPECT_EQ(wxString("/home/u/Offer.qve"), call.args.at(0));
        EXPECT_EQ(wxString(c.notification ? "true" : "false"), call.args.at(1));
        const EmailSettings::CustomMessage& chosen =
            c.notification ? after.notification_message.custom : after.auto_response_message.custom;
        const EmailSettings::CustomMessage& other =
            c.notification ? after.auto_response_message.custom : after.notification_message.custom;
        EXPECT_EQ(wxString("Offer"), chosen.key);
        EXPECT_EQ(wxString("<td class=\"align-center\">Thanks</td>"), chosen.body);
        EXPECT_TRUE(chosen.is_from_tlv);
        EXPECT_TRUE(other.key.empty());
        EXPECT_EQ(c.notification, after.notification_message.is_present);
        EXPECT_EQ(!c.notification, after.auto_response_message.is_present);
        EXPECT_TRUE(pm().isThereChanges());
        EXPECT_TRUE(view.edited) << "the title shows no change";
        ASSERT_FALSE(view.alerts.empty());
        EXPECT_EQ(wxString(c.told), view.lastAlert().message);
        view.alerts.clear();
    }
}

// A template handed over with a project is for that project, in whichever
// order the file manager named them: it comes once the project's opening is
// over. When the person went back at the save question, there is no form to
// put it in: it is only added to the templates, and both the question and
// what is told afterwards say so.
TEST_F(HandOverTest, AnEmailTemplateThatCameWithAProjectIsForThatProjectOrForNone)
{
    struct Case {
        const char* name;
        std::vector<wxString> files;
        int saveAnswer; // to the save question
        bool opened;
    };
    const Case cases[] = {
        {"template first, Don't Save",
         {"/home/u/Offer.qve", "/home/u/other.qv"},
         qvapp::AlertAlternate,
         true},
        {"project first, Don't Save",
         {"/home/u/other.qv", "/home/u/Offer.qve"},
         qvapp::AlertAlternate,
         true},
        {"template first, Cancel",
         {"/home/u/Offer.qve", "/home/u/other.qv"},
         qvapp::AlertOther,
         false},
        {"project first, Cancel",
         {"/home/u/other.qv", "/home/u/Offer.qve"},
         qvapp::AlertOther,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relaunched("/home/u/Orders.qv", true);
        fs().setAnswer("importEmail", "Offer");
        fs().setTLVTemplates(
            true, {{"Offer", TLVTemplate("/u/templates/Offer.qve", "Offer", true, false)}});
        fs().setFile(fs().pathTo(PathTempNotificationHtml, false), "<p>Offer</p>");
        fs().clearCalls();
        view.alerts.clear();
        const wxString keyBefore =
            pm().formSettingsAdapter()->getEmailSettings()->notification_message.custom.key;

        controller->filesHandedOver(c.files);
        // The project's question first, the template's only once that is over.
        ASSERT_EQ(1u, view.alerts.size());
        EXPECT_EQ(wxString("Do you want to save the current project?"), view.lastAlert().message);
        view.answerAlert(c.saveAnswer);
        EXPECT_EQ(c.opened ? 1u : 0u, fs().count("decompresDataFile"));
        view.alerts.clear(); // the page's notices: no page here
        if (!c.opened) {
            // What became of the project, and while the person reads it the
            // template waits; then its question.
            controller->mainWindowIdle();
            ASSERT_EQ(1u, view.alerts.size());
            EXPECT_TRUE(view.lastAlert().message.Contains("\"other.qv\" is not opened"))
                << utf8(view.lastAlert().message);
            view.answerAlert(qvapp::AlertDefault);
        }
        idle();
        ASSERT_EQ(1u, view.alerts.size());
        const qvapp::AlertRequest question = view.lastAlert();
        if (c.opened) {
            EXPECT_EQ(wxString("Import the email template into \"other.qv\"?"), question.message);
        } else {
            EXPECT_EQ(wxString("Add the email template to your templates?"), question.message);
            EXPECT_TRUE(question.informative.Contains("came with \"other.qv\", which is not open"))
                << utf8(question.informative);
        }
        view.answerAlert(qvapp::AlertDefault); // Notification Email
        ASSERT_EQ(1u, fs().count("importEmail"));
        const wxString key =
            pm().formSettingsAdapter()->getEmailSettings()->notification_message.custom.key;
        ASSERT_FALSE(view.alerts.empty());
        if (c.opened) {
            EXPECT_EQ(1u, fs().count("applyEmail"));
            EXPECT_EQ(wxString("Offer"), key);
            EXPECT_EQ(wxString("\"Offer.qve\" has been imported and is now the Notification Email "
                               "of \"other.qv\"."),
                      view.lastAlert().message);
        } else {
            // The project that stayed open keeps its email.
            EXPECT_EQ(0u, fs().count("applyEmail"));
            EXPECT_EQ(keyBefore, key);
            EXPECT_EQ(wxString("\"Offer.qve\" has been added to the templates of the "
                               "Notification Email."),
                      view.lastAlert().message);
        }
        view.alerts.clear();
    }
}

// Named at launch with a project, a template waits until the editor page
// has loaded and the project with it is open; then it asks about that one.
TEST_F(HandOverTest, AnEmailTemplateNamedAtLaunchWaitsForTheProjectNamedWithIt)
{
    view.pageLoading = true;
    launch({"/home/u/Offer.qve", "/home/u/other.qv"});
    projectOnDisk();
    fs().setAnswer("importEmail", "Offer");
    idle();
    EXPECT_TRUE(view.alerts.empty());
    // The page has loaded: the core opens the project, then the page shows.
    pm().processFileFromFileManager();
    ASSERT_EQ(wxString("/home/u/other.qv"), pm().projectPath());
    view.alerts.clear(); // the page's notices: no page here
    view.showPage();
    idle();
    ASSERT_EQ(1u, view.alerts.size());
    EXPECT_EQ(wxString("Import the email template into \"other.qv\"?"), view.lastAlert().message);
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
        if (!view.alerts.empty() &&
            view.lastAlert().message.StartsWith("Import the email template into"))
            view.answerAlert(qvapp::AlertDefault);
        for (const char* call : {"importTheme", "importEmail", "decompresDataFile"})
            EXPECT_EQ(std::string(call) == c.call ? 1u : 0u, fs().count(call)) << call;
        ASSERT_EQ(1u, fs().count(c.call));
        EXPECT_EQ(wxString(c.path), fs().lastCall(c.call).args.at(0));
    }
}

} // namespace
