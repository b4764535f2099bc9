// The project lifecycle of ProjectManager over the recording fakes: what a
// save writes and in which order, the refused and failed saves, the action
// after a save, opening projects and templates, the fallback for damaged
// files, recent projects and change detection. The same paths over real
// archives are in tests/platform/ProjectManager*_test.cpp.

#include "ProjectManagerTestSupport.h"

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using pmtest::effects;
using pmtest::namesOf;
using pmtest::ProjectManagerTest;
using Names = std::vector<std::string>;
using Args = std::vector<wxString>;

using pmtest::kSettingsShop;

// ---------------------------------------------------------------------------
// Project name and save requests

TEST_F(ProjectManagerTest, ProjectNameComesFromTheFileName)
{
    // With no file name yet, both forms of the name are empty. The argument chooses the form:
    // `false` gives the plain name without its extension, `true` the same name percent-encoded.
    EXPECT_EQ(pm->projectName(false), "");
    EXPECT_EQ(pm->projectName(true), "");

    savedAs("Order Form.qv");
    EXPECT_EQ(pm->projectName(false), "Order Form");
    // The space in "Order Form" becomes `%20`, so "Order Form.qv" gives "Order%20Form".
    EXPECT_EQ(pm->projectName(true), "Order%20Form");
    EXPECT_EQ(pm->applicationName(), "Quorvel Skiv");
}

// With no path to write to, the request must end at the panel. Nothing is zipped and the project
// stays unsaved until `saveProjectOK` comes with a file.
TEST_F(ProjectManagerTest, NeverSavedProjectGoesThroughTheSavePanel)
{
    pm->saveProject(AfterSaveManualExport);
    EXPECT_EQ(gui.callNames(), Names{"displaySaveProject"});
    // The panel gets the current file name, empty here, and the number of the action to run after
    // the save. 7 is the manual export, and the same number turns up in the after-save cases
    // below.
    EXPECT_EQ(gui.lastCall("displaySaveProject").args, (Args{"", "7"}));
    EXPECT_EQ(fs->count("compresSaveData"), 0u);
    EXPECT_FALSE(pm->isSaved());
}

// Once there is a path, a plain save goes straight to it, while Save As goes to the panel even
// though the path is known.
TEST_F(ProjectManagerTest, SavedProjectSavesInPlaceAndSaveAsAsksForAFile)
{
    fs->setExists(at("Order.qv"));
    savedAs("Order.qv");

    pm->saveProject(AfterSaveNothing);
    EXPECT_EQ(gui.count("displaySaveProject"), 0u);
    EXPECT_EQ(fs->lastCall("compresSaveData").args, Args{at("Order.qv")});

    pm->saveProjectAs();
    // The panel starts from the present file name, and the action number is 0 because Save As has
    // nothing to go on with.
    EXPECT_EQ(gui.lastCall("displaySaveProject").args, (Args{"Order.qv", "0"}));
}

// ---------------------------------------------------------------------------
// What a save writes

TEST_F(ProjectManagerTest, SaveWritesEveryPartThenZipsAndMarksTheProjectSaved)
{
    const wxString path = at("Order.qv");
    fs->setExists(path);
    // The edit gives the save something to clear. Without it, the check for no changes at the end
    // would pass even if the save left the mark alone.
    pm->pushUndo("<form>edited</form>");
    ASSERT_TRUE(pm->isThereChanges());

    pm->saveProjectOK(path, "Order.qv", AfterSaveNothing);

    const auto calls = effects(*fs);
    // The list is compared whole, so an added, dropped or moved step fails here. The zip has to be
    // last because it packs what the steps before it put in place. The indexes used below rest on
    // this order.
    EXPECT_EQ(namesOf(calls),
              (Names{"createCompresDir", "copyResources", "copyResources", "copyResources",
                     "saveFile", "saveFile", "saveFile", "saveFile", "saveFile", "saveFile",
                     "saveFile", "compresSaveData"}));
    // Each pair is a source and a target path id. Opening a project runs the same pairs the other
    // way: 7 to 11 here is 11 to 7 there, and so on for 46 with 48 and 47 with 49.
    EXPECT_EQ(calls[1].args, (Args{"7", "11"}));
    EXPECT_EQ(calls[2].args, (Args{"46", "48"}));
    EXPECT_EQ(calls[3].args, (Args{"47", "49"}));
    EXPECT_EQ(calls[4].args, (Args{html, "13"}));
    EXPECT_EQ(calls[5].args, (Args{counters, "14"}));
    EXPECT_EQ(calls[6].args[1], "17");
    EXPECT_EQ(calls[7].args[1], "16");
    // The settings are written twice with the same text, to 17 and to 16. Opening a project copies
    // 17 to 16, so a save leaves the two in the state an opening would.
    EXPECT_EQ(calls[7].args[0], calls[6].args[0]);
    // Two empty texts would also be equal, so one key is looked for to show that real settings
    // were written.
    EXPECT_TRUE(calls[6].args[0].Contains("\"uid\"")) << calls[6].args[0];
    EXPECT_EQ(calls[8].args, (Args{validation, "18"}));
    EXPECT_EQ(calls[9].args, (Args{payments, "39"}));
    // The theme is stored as a bare file name with no folder. The folder is put in front again
    // when the project is opened.
    EXPECT_EQ(calls[10].args, (Args{"Quorvel_Default_Responsive.qvt", "22"}));
    EXPECT_EQ(calls[11].args, Args{path});

    EXPECT_EQ(gui.lastCall("setWinTitle").args, (Args{"Order.qv", path}));
    EXPECT_EQ(gui.lastCall("thereisChanges").args, Args{"false"});
    EXPECT_EQ(gui.lastCall("projectToRecentsMenu").args[0], "Order.qv");
    EXPECT_EQ(gui.count("displayAlert"), 0u);
    // Having changes and having something to undo are separate states: the save clears the first
    // and keeps the second.
    EXPECT_FALSE(pm->isThereChanges());
    // The edits before the save can still be undone past it.
    EXPECT_TRUE(pm->isThereUndo());
}

// Uses a theme other than the default, so a save that wrote a fixed name would be caught. The full
// path goes in, and just its last part is stored.
TEST_F(ProjectManagerTest, SaveKeepsTheThemeInUseByName)
{
    pm->setDefaultTheme(at("U/themes/Quorvel_Seaside.qvt"));
    pm->saveProjectOK(at("Order.qv"), "Order.qv", AfterSaveNothing);
    EXPECT_EQ(fs->file(fs->pathTo(PathCompresThemeName, false)), "Quorvel_Seaside.qvt");
}

// A step of the save fails: the file system has told the user the cause, the
// project core tells that the save did not happen; nothing of the save's
// success may happen.
class FailedSaveTest : public ProjectManagerTest,
                       public ::testing::WithParamInterface<const char*> {};

// The project is open as Order.qv with an edit, and the failing save aims at Copy.qv with exit as
// its action. Each trace of success would therefore show: a new name, a cleared mark, a rebuilt
// recents menu or a closed program.
TEST_P(FailedSaveTest, LeavesProjectMarkAndRecentsAsTheyWereAndSkipsTheAction)
{
    fs->setExists(at("Order.qv"));
    savedAs("Order.qv");
    pm->pushUndo("<form>edited</form>");

    // The parameter is the name of the file system operation that is made to report failure.
    fs->setResult(GetParam(), false);
    pm->saveProjectOK(at("Copy.qv"), "Copy.qv", AfterSaveExit);

    EXPECT_EQ(gui.count("exit"), 0u);
    // The count is checked rather than the last value, since the mark must not be touched at all,
    // not even set to the value it already had.
    EXPECT_EQ(gui.count("thereisChanges"), 0u);
    EXPECT_EQ(gui.count("setWinTitle"), 0u);
    EXPECT_EQ(gui.count("cleanRecentsMenu"), 0u);
    ASSERT_EQ(gui.count("displayAlert"), 1u);
    EXPECT_EQ(gui.lastCall("displayAlert").args[0],
              "Your form could not be saved. The project file has not been changed.");
    // The name would be "Copy" if the new path had been taken over before the save was known to
    // have worked.
    EXPECT_EQ(pm->projectName(false), "Order");
    EXPECT_TRUE(pm->isThereChanges());
    // A part that could not be written must stop the save before the zip, or an incomplete archive
    // would replace the project. In the other case the zip is itself the failing step, so it has
    // been called.
    if (std::string(GetParam()) == "saveFile") {
        EXPECT_EQ(fs->count("compresSaveData"), 0u);
    }
}

// One failure comes before the archive is touched and the other while it is made, so both ways out
// of the save are covered.
INSTANTIATE_TEST_SUITE_P(Steps, FailedSaveTest, ::testing::Values("saveFile", "compresSaveData"));

// The path is taken over after success, not before. After a failed first save the project still
// counts as unsaved, so the next save asks for a file again.
TEST_F(ProjectManagerTest, FailedFirstSaveLeavesTheProjectUnsaved)
{
    fs->setResult("compresSaveData", false);
    pm->saveProjectOK(at("New.qv"), "New.qv", AfterSaveNothing);
    EXPECT_FALSE(pm->isSaved());
    EXPECT_EQ(pm->projectName(false), "");
}

// An empty answer from the page would replace a good form with nothing, so it stops the save
// before the first write. The action is a new project, which would throw the edits away if it ran
// all the same.
TEST_F(ProjectManagerTest, EmptyEditorHtmlIsNotSavedOverTheProject)
{
    const wxString path = at("Order.qv");
    fs->setExists(path);
    savedAs("Order.qv");
    pm->pushUndo("<form>edited</form>");

    gui.setAnswer("getHtml", "");
    pm->saveProject(AfterSaveNewProject);

    ASSERT_EQ(gui.count("displayAlert"), 1u);
    // The alert is checked in pieces because the path of the backup stands in the middle of it.
    const wxString alert = gui.lastCall("displayAlert").args[0];
    EXPECT_TRUE(alert.StartsWith("Your project might have not been fully saved. A backup has "
                                 "been saved next to your project:\n\n "))
        << alert;
    // The backup keeps the folder and extension of the project and puts `.bak` before the
    // extension: Order.qv gives Order.bak.qv.
    EXPECT_TRUE(alert.Contains(at("Order.bak.qv"))) << alert;
    EXPECT_TRUE(alert.Contains("\n\nPlease review your changes and try again. If this problem "
                               "still persists, please contact our support.|#|https://"))
        << alert;

    EXPECT_EQ(fs->count("saveFile"), 0u);
    EXPECT_EQ(fs->count("compresSaveData"), 0u);
    EXPECT_EQ(fs->count("newTempDir"), 0u); // the action did not run
    EXPECT_EQ(gui.count("thereisChanges"), 0u);
    // The edits are still unsaved and the project keeps its file, so the user can try the same
    // save again.
    EXPECT_TRUE(pm->isThereChanges());
    EXPECT_TRUE(pm->isSaved());
}

// Runs two saves in one manager that has no encryption key. The first shows that a missing key
// alone does no harm, the second that a secret in the settings turns it into a refusal.
TEST_F(ProjectManagerTest, SecretsWithoutAnEncryptionKeyStopTheSave)
{
    start(false);
    // A form without secrets needs no key.
    pm->saveProjectOK(at("Plain.qv"), "Plain.qv", AfterSaveNothing);
    EXPECT_EQ(fs->count("compresSaveData"), 1u);
    EXPECT_EQ(gui.count("displayAlert"), 0u);

    // The getter gives read-only settings, so a change is made on a copy and handed back through
    // the setter.
    MailChimpSettings mailchimp = *pm->formSettingsAdapter()->getMailChimpSettings();
    mailchimp.apiKey = "0123456789abcdef-us6";
    pm->formSettingsAdapter()->setMailChimpSettings(&mailchimp);
    // Both records are emptied so that the counts below belong to the second save alone. The files
    // the fake holds stay.
    fs->clearCalls();
    gui.clear();

    pm->saveProjectOK(at("Secret.qv"), "Secret.qv", AfterSaveExit);
    ASSERT_EQ(gui.count("displayAlert"), 1u);
    EXPECT_TRUE(gui.lastCall("displayAlert").args[0].Contains("could not be saved"));
    // The message may name the problem but must not show the secret itself.
    EXPECT_FALSE(gui.lastCall("displayAlert").args[0].Contains("0123456789abcdef"));
    EXPECT_EQ(fs->count("compresSaveData"), 0u);
    EXPECT_EQ(gui.count("exit"), 0u);
    // The refused save must not take over its path, so the name is still that of the first save.
    EXPECT_EQ(pm->projectName(false), "Plain");
    // Looks through the files the fake holds, working files included, because a secret written as
    // plain text before the refusal would stay on disk although no archive was made.
    for (const auto& [path, text] : fs->files())
        EXPECT_FALSE(text.Contains("0123456789abcdef")) << path;
}

// ---------------------------------------------------------------------------
// The action after a save

struct AfterSaveCase {
    // The value passed to `saveProjectOK`, which runs the action once the save has succeeded.
    AfterSave action;
    const char* name;
    // Sets up what the action will ask the page for. It may be null when the action needs nothing.
    std::function<void(pmtest::ProjectManagerTest&)> prepare;
    // Runs after the save. Both functions take the base fixture because `AfterSaveTest` needs this
    // struct as its parameter type and so can be declared only after it. The functions cast down
    // to it.
    std::function<void(pmtest::ProjectManagerTest&)> check;
};

// GoogleTest prints a parameter through this operator. Without it a failure would show the raw
// bytes of the struct instead of the name of the case.
std::ostream& operator<<(std::ostream& out, const AfterSaveCase& c)
{
    return out << c.name;
}

// The case functions are not members of the fixture, so they reach its parts through these public
// accessors.
class AfterSaveTest : public ProjectManagerTest,
                      public ::testing::WithParamInterface<AfterSaveCase> {
public:
    RecordingGui& page() { return gui; }
    FakeFileSystem& files() { return *fs; }
    ProjectManager& manager() { return *pm; }
    pmtest::LogCapture& logged() { return log; }
};

// One body serves all the actions: prepare, save, then check. The save is set up to succeed, so a
// failing case points at its action.
TEST_P(AfterSaveTest, RunsAfterASuccessfulSave)
{
    fs->setExists(at("Order.qv"));
    auto& self = static_cast<AfterSaveTest&>(*this);
    // Calling an empty `std::function` throws, so a case without preparation has to be skipped
    // here.
    if (GetParam().prepare)
        GetParam().prepare(self);
    pm->saveProjectOK(at("Order.qv"), "Order.qv", GetParam().action);
    // The cleared mark is checked for each action, including those that go on to replace the
    // project just saved.
    EXPECT_EQ(gui.lastCall("thereisChanges").args, Args{"false"});
    GetParam().check(self);
}

// Builds a check for actions that show as a single call to the page. The pointer is captured by
// value because the lambda outlives this call, which is fine for the string literals passed in.
auto expectGuiCall(const char* operation)
{
    return [operation](ProjectManagerTest& fixture) {
        EXPECT_EQ(static_cast<AfterSaveTest&>(fixture).page().count(operation), 1u) << operation;
    };
}

// The export and publish requests run again after the save; a fresh form's
// settings stop them at the errors-and-warnings notice, which names the action.
auto expectRequestRunsAgain(const char* action)
{
    return [action](ProjectManagerTest& fixture) {
        auto& s = static_cast<AfterSaveTest&>(fixture);
        // This has to be an `ASSERT`: it leaves the lambda when the notice was not shown, before
        // the next line reads the arguments of a call that does not exist.
        ASSERT_EQ(s.page().count("displayErrorsAndWarningAlert"), 1u) << action;
        EXPECT_EQ(s.page().lastCall("displayErrorsAndWarningAlert").args.at(1), action);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Actions, AfterSaveTest,
    ::testing::Values(
        AfterSaveCase{AfterSaveNothing, "nothing", nullptr,
                      [](ProjectManagerTest& fixture) {
                          // Doing nothing can be shown only by what is absent, so the calls that
                          // mark the other actions are looked for one by one.
                          auto& s = static_cast<AfterSaveTest&>(fixture);
                          for (const char* op :
                               {"displayOpenProject", "exit", "sendToDock", "openLastTemplate",
                                "getIdProject", "getPathFromDrag"})
                              EXPECT_EQ(s.page().count(op), 0u) << op;
                          EXPECT_EQ(s.files().count("newTempDir"), 0u);
                          EXPECT_TRUE(s.manager().isSaved());
                      }},
        AfterSaveCase{AfterSaveNewProject, "new project", nullptr,
                      [](ProjectManagerTest& fixture) {
                          auto& s = static_cast<AfterSaveTest&>(fixture);
                          EXPECT_EQ(s.files().count("newTempDir"), 1u);
                          // The title goes back to that of an untitled form with no path, although
                          // the save had just set it to Order.qv.
                          EXPECT_EQ(s.page().lastCall("setWinTitle").args, (Args{"new form", ""}));
                          EXPECT_FALSE(s.manager().isSaved());
                      }},
        AfterSaveCase{AfterSaveOpenProject, "open panel", nullptr,
                      expectGuiCall("displayOpenProject")},
        AfterSaveCase{AfterSaveOpenRecent, "open recent",
                      [](ProjectManagerTest& fixture) {
                          // The id is given to the page, not to the save: the action asks for it
                          // when it runs, after the save is done.
                          static_cast<AfterSaveTest&>(fixture).page().setIdProject(4242);
                      },
                      [](ProjectManagerTest& fixture) {
                          auto& s = static_cast<AfterSaveTest&>(fixture);
                          EXPECT_EQ(s.page().count("getIdProject"), 1u);
                          // No recent project has that id.
                          EXPECT_EQ(s.page().count("displayNotExistsProject"), 1u);
                      }},
        AfterSaveCase{AfterSaveOpenDragged, "open dragged",
                      [](ProjectManagerTest& fixture) {
                          auto& s = static_cast<AfterSaveTest&>(fixture);
                          // Path and file name are two separate questions to the page, so both
                          // need an answer.
                          s.page().setAnswer("getPathFromDrag", "/dropped/Form.qv");
                          s.page().setAnswer("getFilenameFromDrag", "Form.qv");
                      },
                      [](ProjectManagerTest& fixture) {
                          auto& s = static_cast<AfterSaveTest&>(fixture);
                          // The dropped file is opened first (the fake holds no
                          // form, so the saved project is then opened again).
                          std::vector<wxString> opened;
                          for (const auto& call : s.files().calls())
                              if (call.name == "decompresDataFile")
                                  opened.push_back(call.args[0]);
                          // `front()` on an empty vector is undefined, so the test stops here if
                          // nothing was opened.
                          ASSERT_FALSE(opened.empty());
                          EXPECT_EQ(opened.front(), "/dropped/Form.qv");
                      }},
        AfterSaveCase{AfterSaveExit, "exit", nullptr, expectGuiCall("exit")},
        AfterSaveCase{AfterSaveCloseWindow, "close window", nullptr,
                      [](ProjectManagerTest& fixture) {
                          auto& s = static_cast<AfterSaveTest&>(fixture);
                          // Closing the window first resets to a new project and then hides the
                          // window. `sendToDock` must be the last call, so that the reset is
                          // complete by the time the window goes away.
                          EXPECT_EQ(s.files().count("newTempDir"), 1u);
                          EXPECT_EQ(s.page().callNames().back(), "sendToDock");
                          EXPECT_FALSE(s.manager().isSaved());
                      }},
        AfterSaveCase{AfterSaveManualExport, "manual export", nullptr, expectRequestRunsAgain("7")},
        AfterSaveCase{AfterSavePublish, "publish", nullptr, expectRequestRunsAgain("8")},
        AfterSaveCase{AfterSaveAutomatedExport, "automated export", nullptr,
                      expectRequestRunsAgain("9")},
        AfterSaveCase{AfterSaveManualIFrameExport, "iframe export", nullptr,
                      expectRequestRunsAgain("10")},
        AfterSaveCase{AfterSaveOpenTemplate, "open template", nullptr,
                      expectGuiCall("openLastTemplate")}));

// ---------------------------------------------------------------------------
// Opening

TEST_F(ProjectManagerTest, OpenHandsEveryPartToThePageInOrder)
{
    // Leaves an undo step and a change behind, so the checks for neither at the end show that
    // opening cleared them.
    pm->pushUndo("<form>before</form>");
    projectData(kSettingsShop, "Quorvel_Seaside.qvt");
    // The count so far is kept because the test asks for a further refresh and does not fix how
    // many there are.
    const int refreshes = settingsUI.refreshes;
    const wxString path = at("Shop.qv");
    fs->setExists(path);

    pm->openProjectOK(path, "Shop.qv", false);

    // The page is asked whether it reads the form and the counters before
    // it is handed anything.
    std::vector<RecordedCall> page;
    // `rfind` with position 0 is a test for a prefix. It keeps the setters that hand over parts of
    // the project. The window title is left out because it carries no part, and the question about
    // the texts is added to show its place in the order.
    for (const RecordedCall& call : gui.calls())
        if ((call.name.rfind("set", 0) == 0 && call.name != "setWinTitle") ||
            call.name == "checkProjectTexts")
            page.push_back(call);
    // The indexes below would run past the end with fewer calls, so a wrong count stops the test.
    ASSERT_EQ(page.size(), 5u);
    EXPECT_EQ(page[0].name, "checkProjectTexts");
    EXPECT_EQ(page[0].args, (Args{html, counters}));
    // With the question removed, indexes 0 to 3 are the four setters in the order they were
    // called.
    page.erase(page.begin());
    EXPECT_EQ(page[0].name, "setValidation");
    EXPECT_EQ(page[0].args[0], validation);
    EXPECT_EQ(page[1].name, "setPaymentsRules");
    EXPECT_EQ(page[1].args[0], "{}"); // the archive had none
    EXPECT_EQ(page[2].name, "setHtml");
    EXPECT_EQ(page[2].args[0], html);
    EXPECT_EQ(page[3].name, "setCounters");
    EXPECT_EQ(page[3].args[0], counters);

    // The project's parts in one all-or-nothing copy, then the theme.
    std::vector<Names> copies;
    // The arguments of a copy are a flat list of source, target, source, target. They are joined
    // two by two, so 11, 7, 48, 46 gives "11>7" and "48>46".
    for (const auto& call : fs->calls()) {
        if (call.name != "copyResources")
            continue;
        Names pairs;
        for (size_t i = 0; i + 1 < call.args.size(); i += 2)
            pairs.push_back(std::string(call.args[i].utf8_str()) + ">" +
                            std::string(call.args[i + 1].utf8_str()));
        copies.push_back(pairs);
    }
    // Four pairs in one call and one pair in the next. Had the first four been separate calls, a
    // failure halfway would leave the working folder with parts of two projects.
    EXPECT_EQ(copies, (std::vector<Names>{{"11>7", "48>46", "49>47", "17>16"}, {"12>8"}}));

    EXPECT_EQ(gui.lastCall("setWinTitle").args, (Args{"Shop.qv", path}));
    EXPECT_EQ(pm->projectName(false), "Shop");
    EXPECT_EQ(pm->formSettingsAdapter()->getGeneralSettings()->formname, "Shop");
    EXPECT_GT(settingsUI.refreshes, refreshes);
    EXPECT_FALSE(pm->isThereUndo());
    // Loading settings goes through the same settings object that edits do, yet must not leave the
    // project marked as changed.
    EXPECT_FALSE(pm->isThereChanges());
    EXPECT_EQ(fs->lastCall("decompresTheme").args, Args{at("U/themes/Quorvel_Seaside.qvt")});
    EXPECT_EQ(pm->GetThemeName(), "Quorvel_Seaside.qvt");
    EXPECT_EQ(gui.lastCall("projectToRecentsMenu").args[0], "Shop.qv");
}

// The stored name is looked for in the themes folder. When it is missing, the project still opens
// and the choice of a theme is left to the user, so nothing is unpacked.
TEST_F(ProjectManagerTest, OpenWithAMissingThemeAsksTheUser)
{
    projectData(kSettingsShop, "Gone.qvt");
    fs->setExists(at("U/themes/Gone.qvt"), false);
    pm->openProjectOK(at("Shop.qv"), "Shop.qv", false);
    EXPECT_EQ(gui.lastCall("displayOpenThemeNotFound").args, Args{at("U/themes/Gone.qvt")});
    EXPECT_EQ(fs->count("decompresTheme"), 0u);
    EXPECT_TRUE(pm->isSaved());
}

// A missing theme file is first looked for under its newer name: seaside.qvt is found as
// Quorvel_Seaside.qvt, and the user is not asked. Gone.qvt above has no such match.
TEST_F(ProjectManagerTest, OpenWithAnOldThemeNameAppliesItsNewFile)
{
    projectData(kSettingsShop, "seaside.qvt");
    fs->setExists(at("U/themes/seaside.qvt"), false);
    pm->openProjectOK(at("Shop.qv"), "Shop.qv", false);
    EXPECT_EQ(gui.count("displayOpenThemeNotFound"), 0u);
    EXPECT_EQ(fs->lastCall("decompresTheme").args, Args{at("U/themes/Quorvel_Seaside.qvt")});
}

TEST_F(ProjectManagerTest, UnusedImagesAreCleanedOnlyWhenThePageNamesSome)
{
    projectData(kSettingsShop, "Quorvel_Seaside.qvt");
    // The answer is a list separated by bars. A lone bar holds no name, so it has to count as
    // empty even though the text is not.
    const struct {
        const char* answer;
        bool cleaned;
    } cases[] = {{"logo.png|bg.png", true}, {"", false}, {"|", false}};
    for (const auto& c : cases) {
        // The calls are cleared in each round, so the count is that of one opening.
        fs->clearCalls();
        gui.setAnswer("getImagesApplied", c.answer);
        pm->openProjectOK(at("Shop.qv"), "Shop.qv", false);
        ASSERT_EQ(fs->count("cleanUnusedImages"), c.cleaned ? 1u : 0u) << c.answer;
        if (c.cleaned) {
            // The answer is passed on whole, with its bars. Splitting it is left to the cleaning.
            EXPECT_EQ(fs->lastCall("cleanUnusedImages").args,
                      (Args{at("W/common/images"), c.answer}));
        }
    }
}

// The key in the settings names no installed template, so the body exists only in this project.
// Opening makes a template of it and points the settings at the key that comes back.
TEST_F(ProjectManagerTest, OpenedProjectsOwnEmailBecomesATemplateNamedAfterIt)
{
    projectData(R"({"email_settings":{"notification_message":{"custom":
                   {"key":"not-installed","body":"<p>Our own</p>"}}}})",
                "Quorvel_Seaside.qvt");
    fs->setAnswer("newEmailTemplate", "Shop-mail");
    // Another project is open first. A title taken from the project name before the switch would
    // read "Previous" instead of "Shop".
    savedAs("Previous.qv");

    pm->openProjectOK(at("Shop.qv"), "Shop.qv", false);

    ASSERT_EQ(fs->count("newEmailTemplate"), 1u);
    const auto call = fs->lastCall("newEmailTemplate");
    EXPECT_EQ(call.args[0], "Shop"); // the project being opened, not the one before
    EXPECT_EQ(call.args[1], "<p>Our own</p>");
    const EmailSettings* email = pm->formSettingsAdapter()->getEmailSettings();
    EXPECT_EQ(email->notification_message.custom.key, "Shop-mail");
    EXPECT_EQ(email->notification_message.custom.body, "<p>Our own</p>");
}

// A project whose key names a template that now gives another email (one
// that took the key after a delete, or the template the project's own edits
// went past) opens with its own body, as a template of its own, unmarked.
// Opened again before it is saved, it finds that template instead of making
// one more.
TEST_F(ProjectManagerTest, OpenedProjectKeepsItsEmailWhateverTemplateHasItsKeyNow)
{
    const wxString other = at("U/Notifications/designer(1).html");
    std::map<wxString, TLVTemplate> installed = {
        {"designer(1)", TLVTemplate(other, "Other", false, false)}};
    fs->setTLVTemplates(true, installed);
    fs->setFile(other, "<p>OTHER</p>");
    // The adapter takes its list from the fake, so it is loaded after the list has been filled.
    pm->tlvTemplatesAdapter()->loadTLVNotifTemplates();
    fs->setAnswer("newEmailTemplate", "custom-code");
    // Plays the creation of a template: the new entry joins the list and its body becomes a file.
    // `installed` is captured by reference so that it grows across calls, which lets the second
    // opening find what the first one made.
    fs->setHook("newEmailTemplate", [&](const FakeFileSystem::Call& call) {
        const wxString made = at("U/Notifications/custom-code.html");
        installed["custom-code"] = TLVTemplate(made, call.args[0], false, false);
        fs->setTLVTemplates(true, installed);
        fs->setFile(made, call.args[1]);
    });
    // Applying a template makes its email the working one, as on disk.
    fs->setHook("applyEmail", [&](const FakeFileSystem::Call& call) {
        fs->setFile(fs->pathTo(PathTempNotificationHtml, false), fs->file(call.args[0]));
    });
    // The raw string needs its own delimiter: the key ends in `(1)` followed by a quote, and those
    // two characters would close a plain raw string early.
    projectData(R"json({"email_settings":{"notification_message":{"custom":
                   {"key":"designer(1)","body":"<p>MINE</p>"}}}})json",
                "Quorvel_Seaside.qvt");

    // Nothing is saved between the rounds, so the archive still holds the old key the second time,
    // while the template made by the first round is now installed.
    for (const char* opening : {"first", "again, unsaved"}) {
        SCOPED_TRACE(opening);
        pm->openProjectOK(at("Shop.qv"), "Shop.qv", false);
        const EmailSettings* email = pm->formSettingsAdapter()->getEmailSettings();
        EXPECT_EQ(email->notification_message.custom.body, "<p>MINE</p>");
        EXPECT_EQ(email->notification_message.custom.key, "custom-code");
        // The key has changed during the opening, but the user has edited nothing, so the project
        // must not ask to be saved.
        EXPECT_FALSE(pm->isThereChanges());
    }
    ASSERT_EQ(fs->count("newEmailTemplate"), 1u);
    EXPECT_EQ(fs->lastCall("newEmailTemplate").args[0], "Shop");
    // The template that holds the key now belongs to someone else's email and must keep its text.
    EXPECT_EQ(fs->file(other), "<p>OTHER</p>");
}

TEST_F(ProjectManagerTest, DefaultEmailBodiesStayAsTheyAre)
{
    projectData(kSettingsShop, "Quorvel_Seaside.qvt");
    pm->openProjectOK(at("Shop.qv"), "Shop.qv", false);
    EXPECT_EQ(fs->count("newEmailTemplate"), 0u);
    EXPECT_EQ(fs->count("compressToEmailTemplate"), 0u);
}

// ---------------------------------------------------------------------------
// Damaged files

struct DamageCase {
    // Printed by GoogleTest to tell the cases apart.
    const char* name;
    // Makes the file at `path` damaged in the fake.
    std::function<void(FakeFileSystem&, const wxString& path, const wxString& container)> damage;
    // What the page says of the file's form and counters ("" reads).
    const char* pageSays;
    // What the user is told.
    const char* said;
};

// Lets a failing case show its name, as for the after-save cases.
std::ostream& operator<<(std::ostream& out, const DamageCase& c)
{
    return out << c.name;
}

class DamagedFileTest : public ProjectManagerTest,
                        public ::testing::WithParamInterface<DamageCase> {
protected:
    // Opening Good.qv finds a project, Bad.qv the damage of the case.
    void arrange()
    {
        projectData(kSettingsShop, "Quorvel_Seaside.qvt");
        const wxString container = fs->pathTo(PathCompresContainer, false);
        FakeFileSystem* files = fs.get();
        RecordingGui* page = &gui;
        const wxString good = html;
        // Runs whenever an archive is unpacked. It first puts everything back to a good project
        // and then applies the damage if the file is Bad.qv, so damage from one opening cannot
        // leak into the next. The parts of the parameter are copied into the lambda, which
        // outlives this function.
        fs->setHook("decompresDataFile", [files, page, container, good, damage = GetParam().damage,
                                          pageSays = GetParam().pageSays](const auto& call) {
            FakeFileSystem::ProjectData data;
            data.container = good;
            data.settings = kSettingsShop;
            files->setProjectData(data);
            files->setExists(container);
            files->setResult("decompresDataFile", true);
            page->setAnswer("checkProjectTexts", "");
            if (call.args[0].EndsWith("Bad.qv")) {
                // Comes after the reset above, because a case may take away what the reset has
                // just put there, such as the form.
                damage(*files, call.args[0], container);
                page->setAnswer("checkProjectTexts", pageSays);
            }
        });
    }
};

// The file must be judged before anything is replaced. So no setter has run, nothing was copied
// into the working folder and no new folder was made: the untitled form needs no restoring because
// it was not touched.
TEST_P(DamagedFileTest, AnUntitledFormStaysWithItsEdits)
{
    arrange();
    pm->pushUndo("<form>edited</form>");
    ASSERT_TRUE(pm->isThereChanges());

    pm->openProjectOK(at("Bad.qv"), "Bad.qv", false);

    ASSERT_EQ(gui.count("displayAlert"), 1u);
    EXPECT_EQ(gui.lastCall("displayAlert").args[0], GetParam().said);
    EXPECT_EQ(gui.count("setHtml"), 0u);
    EXPECT_EQ(gui.count("setCounters"), 0u);
    EXPECT_EQ(gui.count("setWinTitle"), 0u);
    EXPECT_EQ(fs->count("copyResources"), 0u);
    EXPECT_EQ(fs->count("newTempDir"), 0u);
    EXPECT_FALSE(pm->isSaved());
    EXPECT_TRUE(pm->isThereUndo());
    EXPECT_TRUE(pm->isThereChanges());
}

// The same refusal with a saved project open. There is a file that could be read again here, but
// doing so would lose the unsaved edit.
TEST_P(DamagedFileTest, TheProjectThatWasOpenStaysWithItsEdits)
{
    arrange();
    fs->setExists(at("Good.qv"));
    savedAs("Good.qv");
    pm->pushUndo("<form>edited</form>");
    // Both counts are taken before the attempt, so the checks compare what it adds, whatever
    // happened during the set-up.
    const size_t unpacked = fs->count("decompresDataFile");
    const size_t shown = gui.count("setHtml");

    pm->openProjectOK(at("Bad.qv"), "Bad.qv", false);

    ASSERT_EQ(gui.count("displayAlert"), 1u);
    EXPECT_EQ(gui.lastCall("displayAlert").args[0], GetParam().said);
    // Nothing was read again: the page and the working folder keep the
    // edited form.
    EXPECT_EQ(fs->count("decompresDataFile"), unpacked + 1);
    EXPECT_EQ(fs->lastCall("decompresDataFile").args, Args{at("Bad.qv")});
    EXPECT_EQ(gui.count("setHtml"), shown);
    EXPECT_EQ(pm->projectName(false), "Good");
    EXPECT_EQ(fs->count("newTempDir"), 0u);
    EXPECT_TRUE(pm->isThereUndo());
    EXPECT_TRUE(pm->isThereChanges());

    // The next save goes to the project that is open.
    pm->saveProject(AfterSaveNothing);
    // A path switched too early would send this save to Bad.qv and overwrite the very file the
    // message says was left as it is.
    EXPECT_EQ(fs->lastCall("compresSaveData").args, Args{at("Good.qv")});
}

const char* const kNotAProject = "This file is not a Quorvel Skiv project";
const char* const kFormUnread =
    "\"Bad.qv\" was not opened: its form could not be read. The file has been left as it is.";
const char* const kSettingsUnread =
    "\"Bad.qv\" was not opened: its settings could not be read. The file has been left as it is.";

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedFileTest,
    ::testing::Values(DamageCase{"not an archive",
                                 [](FakeFileSystem& f, const wxString&, const wxString&) {
                                     f.setResult("decompresDataFile", false);
                                 },
                                 "", kNotAProject},
                      DamageCase{"settings not JSON",
                                 [](FakeFileSystem& f, const wxString&, const wxString&) {
                                     FakeFileSystem::ProjectData data;
                                     data.container = "<form/>";
                                     // The text breaks off inside an object, so it cannot be
                                     // parsed.
                                     data.settings = "{\"general_settings\": {";
                                     f.setProjectData(data);
                                 },
                                 "", kSettingsUnread},
                      DamageCase{"no settings",
                                 [](FakeFileSystem& f, const wxString&, const wxString&) {
                                     // The settings are left unset. Missing settings get the same
                                     // message as unreadable ones, and do not open as defaults.
                                     FakeFileSystem::ProjectData data;
                                     data.container = "<form/>";
                                     f.setProjectData(data);
                                 },
                                 "", kSettingsUnread},
                      DamageCase{"no form",
                                 [](FakeFileSystem& f, const wxString&, const wxString& container) {
                                     // The fake keeps its answer about existence apart from the
                                     // text it holds, so both are taken away.
                                     f.setExists(container, false);
                                     f.removeFile(container);
                                 },
                                 "", kFormUnread},
                      // The page cannot read what the archive holds.
                      DamageCase{"a form the page cannot read",
                                 [](FakeFileSystem&, const wxString&, const wxString&) {}, "form",
                                 kFormUnread},
                      DamageCase{"a form the page cannot read, and no settings",
                                 [](FakeFileSystem& f, const wxString&, const wxString&) {
                                     // Two things are wrong at once and one message is expected:
                                     // the form is named before the settings.
                                     FakeFileSystem::ProjectData data;
                                     data.container = "junk";
                                     f.setProjectData(data);
                                 },
                                 "form", kFormUnread},
                      DamageCase{"counters the page cannot read",
                                 [](FakeFileSystem&, const wxString&, const wxString&) {},
                                 "counters",
                                 "\"Bad.qv\" was not opened: the numbering of its fields could "
                                 "not be read. The file has been left as it is."}));

// ---------------------------------------------------------------------------
// Change detection

TEST_F(ProjectManagerTest, ChangesComeFromUndoStepsAndSettings)
{
    EXPECT_FALSE(pm->isThereChanges());
    pm->pushUndo("<form>1</form>");
    EXPECT_TRUE(pm->isThereChanges());
    pm->saveProjectOK(at("Order.qv"), "Order.qv", AfterSaveNothing);
    EXPECT_FALSE(pm->isThereChanges());

    // The save has just cleared the mark, so the change seen next can come from the setting alone.
    GeneralSettings general = *pm->formSettingsAdapter()->getGeneralSettings();
    general.formname = "Renamed";
    pm->formSettingsAdapter()->setGeneralSettings(&general);
    EXPECT_TRUE(pm->isThereChanges());

    pm->newProject();
    EXPECT_FALSE(pm->isThereChanges());
    EXPECT_FALSE(pm->isThereUndo());
}

TEST_F(ProjectManagerTest, NewProjectStartsFromTheResourcesWithTheDefaultTheme)
{
    pm->newProject();
    // No theme is unpacked and no part is copied: a fresh working folder is the one effect on the
    // file system.
    EXPECT_EQ(namesOf(effects(*fs)), Names{"newTempDir"});
    // The page is sent to the new folder before anything else is told to it.
    EXPECT_EQ(gui.calls().front().name, "setUrlToTempDir");
    EXPECT_EQ(gui.calls().front().args, Args{at("W/Quorvel.html")});
    EXPECT_EQ(gui.lastCall("setWinTitle").args, (Args{"new form", ""}));
    EXPECT_EQ(gui.callNames().back(), "updateThemeBrowserSelectedTheme");
    EXPECT_EQ(pm->GetThemeName(), "Quorvel_Default_Responsive.qvt");
    // The default theme is selected by name and not applied, so a new project does not begin with
    // a theme change.
    EXPECT_EQ(gui.count("applyTheme"), 0u);
}

} // namespace

namespace {

// What the person is told when a project opens, by what its settings hold:
// nothing for a file of this build, once for each thing it must know.
TEST_F(ProjectManagerTest, AnOpenTellsOnceWhatTheSettingsCouldNotCarryOver)
{
    struct Case {
        const char* label;
        const char* settings;
        // Pieces that must all stand in the same alert, not one alert for each.
        std::vector<const char*> told; // empty: no alert
    };
    // The build running here is 4500, as the alert for the newer file shows. The first case equals
    // it, the second is below it and the third, 7003, is above it.
    const Case cases[] = {
        {"this build", R"({"build_version":4500,"general_settings":{"formname":"Shop"}})", {}},
        {"a key an older version stored",
         R"({"build_version":4400,"mailchimp":{"apiKey":"c2VjcmV0","lists":[
             {"listid":"a","name":"Customers","is_present":true}]}})",
         {"MailChimp API key of this project was saved by an older version",
          "Mailing Lists and press Go", "turned off", "Customers"}},
        {"a newer build",
         R"({"build_version":7003})",
         {"\"Shop.qv\" was saved by a newer build", "(7003)", "(4500)", "may not keep them"}},
        {"a secret of another installation",
         R"({"build_version":4500,"payment_settings":{"paypalwps":{"enabled":true,
             "business":"c2VjcmV0LXRleHQ=","pdt_token":""}}})",
         {"must be entered again on this computer", "PayPal: account email address",
          "not the key of this one"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The conversion from UTF-8 is explicit because a plain `const char*` would be read in the
        // encoding of the current locale.
        projectData(wxString::FromUTF8(c.settings), "Quorvel_Default.qvt");
        gui.clear();
        pm->openProjectOK(at("Shop.qv"), "Shop.qv", false);
        // These notices do not refuse the file. The form still reaches the page, unlike with the
        // damaged files above.
        ASSERT_EQ(gui.count("setHtml"), 1u) << "not opened";
        // Several things to tell are gathered into one alert. The case of the older key has four
        // pieces to find and still expects a count of 1.
        ASSERT_EQ(gui.count("displayAlert"), c.told.empty() ? 0u : 1u);
        if (c.told.empty())
            continue;
        const wxString told = gui.lastCall("displayAlert").args.at(0);
        for (const char* said : c.told)
            EXPECT_NE(told.Find(wxString::FromUTF8(said)), wxNOT_FOUND) << said << "\n"
                                                                        << told.utf8_string();
    }

    // A template is a new form: nothing of its settings is read.
    gui.clear();
    // The archive is still that of the last case, which raised an alert when opened as a project.
    // The `true` opens it as a template, and the same settings now raise none.
    pm->openProjectOK(at("Shop.qv"), "Shop.qv", true);
    EXPECT_EQ(gui.count("displayAlert"), 0u);
}

} // namespace
