// Quitting and closing the main window against unsaved changes, and what the
// save-changes sheet's answers do for each command that asks it.

#include "AppTestSupport.h"

using namespace apptest;
using qvapp::AlertAlternate;
using qvapp::AlertDefault;
using qvapp::AlertOther;

namespace {

// Every test starts with a launched application, an unedited project and an empty call log. From
// there a test makes changes with edit(), asks to quit, close or open, and answers the sheet; the
// outcome is read from view.terminations, the window's visibility and the calls counted on the
// fake file system.
class QuitTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        launch();
        projectOnDisk();
        // The launch itself calls newTempDir for the first project. Without this, tests that
        // expect exactly one such call would count that one too.
        fs().clearCalls();
    }
};

TEST_F(QuitTest, WithoutChangesTheApplicationQuitsAtOnce)
{
    controller->requestQuit();
    EXPECT_EQ(1, view.terminations);
    EXPECT_TRUE(view.alerts.empty());
    EXPECT_FALSE(controller->isTerminationPending());
}

TEST_F(QuitTest, TheQuitSheetsAnswers)
{
    // Don't Save quits; Cancel keeps running.
    edit();
    controller->requestQuit();
    ASSERT_EQ(1u, view.alerts.size());
    const qvapp::AlertRequest& sheet = view.lastAlert();
    EXPECT_EQ(wxString("Do you want to save the current project?"), sheet.message);
    EXPECT_EQ(wxString("Changes to the project may be lost if you don't save."), sheet.informative);
    EXPECT_EQ(wxString("Save..."), sheet.defaultButton);
    EXPECT_EQ(wxString("Don't Save"), sheet.alternateButton);
    EXPECT_EQ(wxString("Cancel"), sheet.otherButton);
    // Quitting is in two steps: the request only marks the termination as pending, and the answer
    // either terminates or takes the mark back.
    EXPECT_TRUE(controller->isTerminationPending());
    EXPECT_EQ(0, view.terminations);

    // A second quit while the first is pending asks nothing more.
    controller->requestQuit();
    EXPECT_EQ(1u, view.alerts.size());

    view.answerAlert(AlertOther);
    EXPECT_EQ(0, view.terminations);
    // Cancel has to clear the mark, because a request made while it is set asks nothing. The next
    // requestQuit would otherwise be ignored for good.
    EXPECT_FALSE(controller->isTerminationPending());

    controller->requestQuit();
    view.answerAlert(AlertAlternate);
    EXPECT_EQ(1, view.terminations);
    // Covers both rounds: neither Cancel nor Don't Save has written the project.
    EXPECT_EQ(0u, fs().count("compresSaveData"));
}

TEST_F(QuitTest, SaveForANeverSavedProjectGoesThroughThePanel)
{
    edit();
    controller->requestQuit();
    view.answerAlert(AlertDefault);
    ASSERT_EQ(1u, view.panels.size());
    EXPECT_EQ("save", view.panels.back().kind);
    // The quit stays pending across the save panel, since the answer to the sheet has not yet led
    // to a saved file.
    EXPECT_TRUE(controller->isTerminationPending());

    // Cancelling the panel keeps the application running.
    view.answerPanel(false);
    EXPECT_FALSE(controller->isTerminationPending());
    EXPECT_EQ(0, view.terminations);

    // Choosing a file saves, then quits.
    controller->requestQuit();
    view.answerAlert(AlertDefault);
    view.answerPanel(true, "/home/u/Orders.qv");
    EXPECT_EQ(1u, fs().count("compresSaveData"));
    EXPECT_EQ(wxString("/home/u/Orders.qv"), fs().lastCall("compresSaveData").args.at(0));
    EXPECT_EQ(1, view.terminations);
}

TEST_F(QuitTest, AFailedSaveForQuittingCancelsTheQuit)
{
    saveAs("/home/u/Orders.qv");
    edit();
    fs().clearCalls();
    // Set only after saveAs, so that the save which gives the project its file succeeds and the
    // one made for quitting fails.
    fs().setResult("compresSaveData", false);
    controller->requestQuit();
    view.answerAlert(AlertDefault);
    EXPECT_EQ(1u, fs().count("compresSaveData"));
    EXPECT_FALSE(controller->isTerminationPending());
    EXPECT_EQ(0, view.terminations);

    // Through the panel as well.
    view.alerts.clear();
    fs().clearCalls();
    // A new project has no file, which sends Save... through the panel this time. The failure set
    // above stays in force; clearCalls drops only the recorded calls.
    pm().newProject();
    edit();
    controller->requestQuit();
    view.answerAlert(AlertDefault);
    view.answerPanel(true, "/home/u/New.qv");
    EXPECT_FALSE(controller->isTerminationPending());
    EXPECT_EQ(0, view.terminations);
}

TEST_F(QuitTest, ASavedProjectIsSavedInPlaceAndQuits)
{
    saveAs("/home/u/Orders.qv");
    edit();
    fs().clearCalls();
    controller->requestQuit();
    view.answerAlert(AlertDefault);
    // The project knows its file, so Save... writes there without a panel and the quit follows.
    EXPECT_TRUE(view.panels.empty());
    EXPECT_EQ(wxString("/home/u/Orders.qv"), fs().lastCall("compresSaveData").args.at(0));
    EXPECT_EQ(1, view.terminations);
}

TEST_F(QuitTest, ClosingWithoutChangesHidesTheWindowWithAFreshProject)
{
    saveAs("/home/u/Orders.qv");
    ASSERT_TRUE(pm().isSaved());
    fs().clearCalls();
    // True lets the window close at once. By then the old project has been replaced by a new one,
    // which is why isSaved turns false and one newTempDir is counted.
    EXPECT_TRUE(controller->windowShouldClose());
    EXPECT_FALSE(pm().isSaved());
    EXPECT_EQ(1u, fs().count("newTempDir"));
    EXPECT_EQ(wxString("new form - Quorvel Skiv"), view.title);

    // The application shows itself again with that project.
    view.hideMainWindow();
    controller->reopen();
    EXPECT_TRUE(view.visible);
}

TEST_F(QuitTest, ClosingWithChangesAsksFirst)
{
    struct Case {
        const char* name;
        int answer;
        bool hidden;
        bool saved;      // the project was written
        bool newProject; // a fresh project replaced it
    };
    const Case cases[] = {
        {"Save...", AlertDefault, true, true, true},
        {"Don't Save", AlertAlternate, true, false, true},
        {"Cancel", AlertOther, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from a clean project, since Cancel in an earlier case would leave its
        // edited one open.
        pm().newProject();
        saveAs("/home/u/Orders.qv");
        edit();
        view.showMainWindow();
        fs().clearCalls();
        // False even for the answers that hide the window later: the close is refused while the
        // sheet is up, and the answer does the hiding itself.
        EXPECT_FALSE(controller->windowShouldClose());
        ASSERT_EQ(1u, view.alerts.size());
        EXPECT_TRUE(view.visible);
        view.answerAlert(c.answer);
        EXPECT_EQ(c.hidden, !view.visible);
        EXPECT_EQ(c.saved, fs().count("compresSaveData") == 1);
        EXPECT_EQ(c.newProject, fs().count("newTempDir") == 1);
        // isSaved tells whether the project has a file, not whether it is free of changes. After
        // Cancel the edited Orders.qv is still open and counts as saved; a fresh project does not.
        EXPECT_EQ(!c.newProject, pm().isSaved());
        EXPECT_EQ(0, view.terminations);
        view.alerts.clear();
    }
}

// Each opening command asks about unsaved changes with its own AfterSave; after
// the save the core carries the command out.
TEST_F(QuitTest, SaveChangesAnswersMapToTheCommandsAfterSave)
{
    // Gives tag 0 a path, which the template command below opens.
    controller->templateToTemplatesMenu("/res/Templates/Survey.qv", "Questions", false);
    struct Case {
        const char* name;
        std::function<void()> command;
        // What the command does once carried out, seen on the file system
        // or the view.
        std::function<bool()> carriedOut;
    };
    // The second function of each row reads the live call counts and view, so it can be asked
    // twice: before the answer, when it must be false, and after it. In the "recent" row the last
    // alert is first the save question and only later the missing-project one.
    const Case cases[] = {
        {"new (1)", [&] { controller->alertNewDoc(); },
         [&] { return fs().count("newTempDir") == 1; }},
        {"open (2)", [&] { controller->alertOpenDoc(); },
         [&] { return !view.panels.empty() && view.panels.back().kind == "open"; }},
        {"recent (3)", [&] { controller->alertOpenRecent(7); },
         // An id the store does not know: the project-missing alert.
         [&] {
             return !view.alerts.empty() &&
                    view.lastAlert().message == "The form does not exist in this location";
         }},
        {"dropped file (4)", [&] { controller->openDocFromDrag("/home/u/Dropped.qv"); },
         [&] {
             return fs().count("decompresDataFile") == 1 &&
                    fs().lastCall("decompresDataFile").args.at(0) == "/home/u/Dropped.qv";
         }},
        {"template (11)", [&] { controller->alertOpenTemplate(0); },
         [&] {
             return fs().count("decompresDataFile") == 1 &&
                    fs().lastCall("decompresDataFile").args.at(0) == "/res/Templates/Survey.qv";
         }},
    };
    for (const Case& c : cases) {
        for (int answer : {AlertDefault, AlertAlternate, AlertOther}) {
            SCOPED_TRACE(std::string(c.name) + " answer " + std::to_string(answer));
            pm().newProject();
            saveAs("/home/u/Orders.qv");
            edit();
            // The "open" row looks at the last panel, so a panel left from the previous answer
            // would make the command seem carried out too early.
            view.panels.clear();
            fs().clearCalls();
            c.command();
            ASSERT_EQ(1u, view.alerts.size());
            EXPECT_FALSE(c.carriedOut());
            view.answerAlert(answer);
            // Save... saves first; both Save... and Don't Save carry it out.
            EXPECT_EQ(answer == AlertDefault, fs().count("compresSaveData") == 1);
            EXPECT_EQ(answer != AlertOther, c.carriedOut());
            // Carrying out a command can leave an alert of its own, as the "recent" row does, and
            // the next round expects exactly one.
            view.alerts.clear();
        }
    }
}

TEST_F(QuitTest, WithoutChangesOpeningCommandsActAtOnce)
{
    // No edit() came before, so there is nothing to ask about and the command runs within the
    // call.
    controller->alertNewDoc();
    EXPECT_TRUE(view.alerts.empty());
    EXPECT_EQ(1u, fs().count("newTempDir"));
    controller->alertOpenDoc();
    ASSERT_EQ(1u, view.panels.size());
    view.answerPanel(true, "/home/u/Chosen.qv");
    EXPECT_EQ(wxString("/home/u/Chosen.qv"), fs().lastCall("decompresDataFile").args.at(0));
    EXPECT_TRUE(view.alerts.empty());
    // A hidden window comes back for a command.
    view.hideMainWindow();
    controller->alertNewDoc();
    EXPECT_TRUE(view.visible);
}

TEST_F(QuitTest, ATemplateIsTheSameAfterSaveAndAfterDontSave)
{
    controller->templateToTemplatesMenu("/res/Templates/A.qv", "", false);
    controller->templateToTemplatesMenu("/res/Templates/B.qv", "", false);
    for (int answer : {AlertDefault, AlertAlternate}) {
        SCOPED_TRACE(answer);
        pm().newProject();
        saveAs("/home/u/Orders.qv");
        edit();
        fs().clearCalls();
        // Asks for the second of two templates, so that a tag lost or reset to 0 during the
        // question or the save would open A.qv and fail.
        controller->alertOpenTemplate(1);
        view.answerAlert(answer);
        EXPECT_EQ(wxString("/res/Templates/B.qv"), fs().lastCall("decompresDataFile").args.at(0));
        // A template leaves the project never saved.
        EXPECT_FALSE(pm().isSaved());
        view.alerts.clear();
    }
}

} // namespace
