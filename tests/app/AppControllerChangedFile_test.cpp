// Every way to a save meets the question before writing over a project file
// that another program or person changed since this window read or wrote
// it: Ctrl+S, quitting, closing the window, New, Open, Open Recent, a
// dropped file, a file handed over by a second start, a template, and the
// save notices of the exports and the publish. Nothing is written before the
// answer; Cancel writes nothing and drops what was to follow the save; Save
// As... writes elsewhere and Save Over It writes over it, and what was to
// follow goes on.

#include "AppTestSupport.h"
#include "windows/RecordingWindowViews.h"

using namespace apptest;
using qvapp::AlertAlternate;
using qvapp::AlertDefault;
using qvapp::AlertOther;
using windowstest::RecordingPreferencesView;

namespace {

const wxString kOrders = "/home/u/Orders.qv";

class ChangedFileWaysTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        view.preferencesView = std::make_unique<RecordingPreferencesView>(prefsView);
        launch();
        projectOnDisk();
        controller->templateToTemplatesMenu("/res/Templates/Survey.qv", "Questions", false);
    }

    qvwindows::PreferencesControl& prefs() { return *controller->preferences(); }

    // Orders.qv saved here and edited since, while another hand saved it.
    void changedElsewhere()
    {
        pm().newProject();
        saveAs(kOrders);
        edit();
        fs().setFileVersion(kOrders, "saved by another person");
        view.panels.clear();
        view.alerts.clear();
        fs().clearCalls();
        journal.clear();
    }

    // The question about the changed file, when it is the alert up.
    bool asked() const
    {
        return !view.alerts.empty() &&
               view.lastAlert().message ==
                   "\"Orders.qv\" was changed by another program or person since you opened or "
                   "last saved it here.";
    }

    std::shared_ptr<RecordingPreferencesView::State> prefsView =
        std::make_shared<RecordingPreferencesView::State>();
};

struct Way {
    const char* name;
    // Starts the command and answers what it asks before the save.
    std::function<void()> start;
    // What the command does once the save is done.
    std::function<bool()> carriedOut;
};

TEST_F(ChangedFileWaysTest, EveryWayToASaveAsksAndEachAnswerDoesWhatItSays)
{
    const auto saveChanges = [&]() {
        ASSERT_EQ(1u, view.alerts.size());
        ASSERT_EQ(wxString("Do you want to save the current project?"), view.lastAlert().message);
        view.answerAlert(AlertDefault); // Save...
    };
    const auto exportAsks = [&]() { return prefs().errorsNoticeUp(); };
    const Way ways[] = {
        {"Ctrl+S (0)", [&] { controller->alertSaveDoc(); }, [&] { return !pm().isThereChanges(); }},
        {"quit (5)",
         [&] {
             controller->requestQuit();
             saveChanges();
         },
         [&] { return view.terminations == 1; }},
        {"close window (6)",
         [&] {
             EXPECT_FALSE(controller->windowShouldClose());
             saveChanges();
         },
         [&] { return !view.visible && fs().count("newTempDir") == 1; }},
        {"new (1)",
         [&] {
             controller->alertNewDoc();
             saveChanges();
         },
         [&] { return fs().count("newTempDir") == 1; }},
        {"open (2)",
         [&] {
             controller->alertOpenDoc();
             saveChanges();
         },
         [&] { return !view.panels.empty() && view.panels.back().kind == "open"; }},
        {"open recent (3)",
         [&] {
             controller->alertOpenRecent(7);
             saveChanges();
         },
         // An id the store does not know: the project-missing alert.
         [&] {
             return !view.alerts.empty() &&
                    view.lastAlert().message == "The form does not exist in this location";
         }},
        {"dropped file (4)",
         [&] {
             controller->openDocFromDrag("/home/u/Dropped.qv");
             saveChanges();
         },
         [&] {
             return fs().count("decompresDataFile") == 1 &&
                    fs().lastCall("decompresDataFile").args.at(0) == "/home/u/Dropped.qv";
         }},
        {"second start with a file (4)",
         [&] {
             controller->filesHandedOver({"/home/u/Handed.qv"});
             saveChanges();
         },
         [&] {
             return fs().count("decompresDataFile") == 1 &&
                    fs().lastCall("decompresDataFile").args.at(0) == "/home/u/Handed.qv";
         }},
        {"template (11)",
         [&] {
             controller->alertOpenTemplate(0);
             saveChanges();
         },
         [&] {
             return fs().count("decompresDataFile") == 1 &&
                    fs().lastCall("decompresDataFile").args.at(0) == "/res/Templates/Survey.qv";
         }},
        {"manual export's notice (7)",
         [&] {
             controller->publish();
             ASSERT_TRUE(prefs().saveNoticeUp());
             prefs().continueSave();
         },
         exportAsks},
        {"publish's notice (8)",
         [&] {
             controller->zentrapublish();
             ASSERT_TRUE(prefs().saveNoticeUp());
             prefs().continueSave();
         },
         exportAsks},
        {"automated export's notice (9)",
         [&] {
             controller->automatedExport();
             ASSERT_TRUE(prefs().saveNoticeUp());
             prefs().continueSave();
         },
         exportAsks},
        {"iFrame export's notice (10)",
         [&] {
             controller->manualIFrameExport();
             ASSERT_TRUE(prefs().saveNoticeUp());
             prefs().continueSave();
         },
         exportAsks},
    };
    for (const Way& way : ways) {
        for (int answer : {AlertAlternate, AlertDefault, AlertOther}) {
            SCOPED_TRACE(std::string(way.name) + " answer " + std::to_string(answer));
            changedElsewhere();
            ASSERT_NO_FATAL_FAILURE(way.start());

            // Asked, and nothing written or done before the answer.
            ASSERT_TRUE(asked()) << (view.alerts.empty() ? std::string("no alert")
                                                         : utf8(view.lastAlert().message));
            const qvapp::AlertRequest& question = view.lastAlert();
            EXPECT_EQ(wxString("Save As..."), question.defaultButton);
            EXPECT_EQ(wxString("Cancel"), question.alternateButton);
            EXPECT_EQ(wxString("Save Over It"), question.otherButton);
            EXPECT_NE(wxNOT_FOUND, question.informative.Find("Nothing has been saved yet."));
            EXPECT_EQ(0u, fs().count("compresSaveData"));
            EXPECT_FALSE(way.carriedOut());
            EXPECT_EQ(0, view.terminations);
            // Files handed over meanwhile wait for the answer.
            EXPECT_FALSE(controller->handOversCanGoOn());

            view.answerAlert(answer);
            if (answer == AlertAlternate) {
                // Cancel: nothing written, the project open with its changes.
                EXPECT_EQ(0u, fs().count("compresSaveData"));
                EXPECT_FALSE(way.carriedOut());
                EXPECT_TRUE(pm().isThereChanges());
                EXPECT_EQ(kOrders, pm().projectPath());
                EXPECT_FALSE(controller->isTerminationPending());
            } else if (answer == AlertDefault) {
                // Save As...: the panel, the form saved where the person
                // chose, the other file left alone.
                ASSERT_FALSE(view.panels.empty());
                ASSERT_EQ("save", view.panels.back().kind);
                EXPECT_EQ(0u, fs().count("compresSaveData"));
                view.answerPanel(true, "/home/u/Orders by A.qv");
                EXPECT_EQ(1u, fs().count("compresSaveData"));
                EXPECT_EQ(wxString("/home/u/Orders by A.qv"),
                          fs().lastCall("compresSaveData").args.at(0));
                EXPECT_TRUE(way.carriedOut());
            } else {
                // Save Over It: written over the other version, then on.
                EXPECT_EQ(1u, fs().count("compresSaveData"));
                EXPECT_EQ(kOrders, fs().lastCall("compresSaveData").args.at(0));
                EXPECT_TRUE(way.carriedOut());
            }
            // Put away what the command left up for the next case.
            view.terminations = 0;
            view.visible = view.key = true;
            if (prefs().errorsNoticeUp())
                prefs().cancelExport();
            idle();
            view.alerts.clear();
            view.panels.clear();
        }
    }
}

// A quit waits for the question and for the save panel Save As... opens:
// cancelling either keeps the application running, and a save that asks
// again (the panel's choice is the changed file itself) still quits once
// it is written.
TEST_F(ChangedFileWaysTest, AQuitWaitsForTheQuestionAndThePanelItOpens)
{
    changedElsewhere();
    controller->requestQuit();
    view.answerAlert(AlertDefault); // Save...
    ASSERT_TRUE(asked());
    EXPECT_TRUE(controller->isTerminationPending());

    view.answerAlert(AlertDefault); // Save As...
    ASSERT_EQ(1u, view.panels.size());
    EXPECT_TRUE(controller->isTerminationPending());
    view.answerPanel(false);
    EXPECT_FALSE(controller->isTerminationPending());
    EXPECT_EQ(0, view.terminations);
    EXPECT_EQ(0u, fs().count("compresSaveData"));

    // Again, and in the panel the person picks the changed file itself: it
    // is asked about once more, and the quit waits for that too.
    controller->requestQuit();
    view.answerAlert(AlertDefault);
    view.answerAlert(AlertDefault);
    view.answerPanel(true, kOrders);
    ASSERT_TRUE(asked());
    EXPECT_TRUE(controller->isTerminationPending());
    EXPECT_EQ(0u, fs().count("compresSaveData"));
    view.answerAlert(AlertOther); // Save Over It
    EXPECT_EQ(1u, fs().count("compresSaveData"));
    EXPECT_EQ(1, view.terminations);
}

// A file handed over while the question is up waits for it; the person's
// Cancel leaves the project open, and they are told why the other did not
// open.
TEST_F(ChangedFileWaysTest, AHandOverWaitsForTheQuestionAndIsToldWhenThePersonWentBack)
{
    changedElsewhere();
    controller->alertSaveDoc();
    ASSERT_TRUE(asked());
    controller->filesHandedOver({"/home/u/Later.qv"});
    idle();
    EXPECT_EQ(0u, fs().count("decompresDataFile"));
    EXPECT_EQ(1u, view.alerts.size());
    view.answerAlert(AlertAlternate); // Cancel
    idle();
    // Its turn now: the save question for the changes still there.
    ASSERT_EQ(1u, view.alerts.size());
    EXPECT_EQ(wxString("Do you want to save the current project?"), view.lastAlert().message);
    view.answerAlert(AlertDefault); // Save...
    ASSERT_TRUE(asked());
    view.answerAlert(AlertAlternate); // Cancel again
    idle();
    ASSERT_EQ(1u, view.alerts.size());
    EXPECT_EQ(wxString("\"Later.qv\" is not opened: you went back to the project that is open."),
              view.lastAlert().message);
    EXPECT_EQ(0u, fs().count("decompresDataFile"));
    EXPECT_EQ(0u, fs().count("compresSaveData"));
}

TEST_F(ChangedFileWaysTest, AFileMovedAwayOrDeletedIsAskedAboutInItsOwnWords)
{
    changedElsewhere();
    fs().setFileVersion(kOrders, "");
    controller->alertSaveDoc();
    ASSERT_EQ(1u, view.alerts.size());
    EXPECT_EQ(wxString("\"Orders.qv\" was moved, renamed or deleted by another program or person "
                       "since you opened or last saved it here."),
              view.lastAlert().message);
    EXPECT_EQ(wxString("Save"), view.lastAlert().otherButton);
    EXPECT_EQ(wxString("Save As..."), view.lastAlert().defaultButton);
    view.answerAlert(AlertOther); // Save: the file back where it was
    EXPECT_EQ(kOrders, fs().lastCall("compresSaveData").args.at(0));
    EXPECT_FALSE(pm().isThereChanges());
}

} // namespace
