// Projects going to disk and back through ProjectManager and the real
// FileSystem: new, save, open, save as, revert, recent projects, the staged
// project templates, damaged files, the refused empty save, failed saves,
// a full disk and a removed cache folder, the file's mode, links and long
// names.

#include "ProjectManagerFixture.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>

#include <sys/stat.h>

using namespace pmplatform;

namespace {

using Args = std::vector<wxString>;

bool has(const std::vector<std::string>& items, const std::string& item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

// ---------------------------------------------------------------------------
// Save and open

TEST_F(RealProjectTest, SavedProjectIsARealArchiveThatOpensAgain)
{
    setFormName(wx("Caf\xC3\xA9 orders"));
    // Makes the project dirty, so that the false from isThereChanges further down is the work of
    // the save.
    pm->pushUndo(html);
    saved("Shop.qv");

    const std::string archive = form("Shop.qv");
    const std::vector<std::string> entries = members(archive);
    for (const char* entry : {"container.data", "counters.data", "settings.json", "validation.data",
                              "payments.data", "theme.data", "common/images/image_default.png"})
        EXPECT_TRUE(has(entries, entry)) << entry;
    EXPECT_FALSE(has(entries, "result.qv"));
    EXPECT_EQ(member(archive, "container.data"), utf8(html));
    EXPECT_EQ(member(archive, "counters.data"), utf8(counters));
    EXPECT_EQ(member(archive, "validation.data"), utf8(validation));
    EXPECT_EQ(member(archive, "payments.data"), utf8(payments));
    EXPECT_EQ(member(archive, "theme.data"), "Quorvel_Default_Responsive.qvt");
    const Json::Value settings = parseJson(member(archive, "settings.json"));
    EXPECT_EQ(settings["general_settings"]["formname"].asString(), "Caf\xC3\xA9 orders");
    // The working copy the exports read is the same document.
    EXPECT_EQ(readFile(workDir() + "/settings.json"), member(archive, "settings.json"));

    EXPECT_EQ(gui.lastCall("setWinTitle").args, (Args{"Shop.qv", wx(archive)}));
    EXPECT_EQ(gui.lastCall("thereisChanges").args, Args{"false"});
    EXPECT_EQ(recentMenu(), std::vector<wxString>{"Shop.qv"});
    EXPECT_FALSE(pm->isThereChanges());

    // Wipes the open project, so that what appears after the open below can have come from the
    // archive and not from leftover state.
    pm->newProject();
    EXPECT_EQ(formName(), "");
    EXPECT_FALSE(pm->isSaved());
    gui.clear();

    pm->openProjectOK(wx(archive), "Shop.qv", false);

    EXPECT_EQ(gui.count("displayAlert"), 0u);
    EXPECT_EQ(gui.lastCall("setHtml").args, Args{html});
    EXPECT_EQ(gui.lastCall("setCounters").args, Args{counters});
    EXPECT_EQ(gui.lastCall("setValidation").args, Args{validation});
    EXPECT_EQ(gui.lastCall("setPaymentsRules").args, Args{payments});
    EXPECT_EQ(gui.lastCall("setWinTitle").args, (Args{"Shop.qv", wx(archive)}));
    EXPECT_EQ(formName(), wx("Caf\xC3\xA9 orders"));
    EXPECT_TRUE(pm->isSaved());
    EXPECT_FALSE(pm->isThereChanges());
    EXPECT_EQ(pm->GetThemeName(), "Quorvel_Default_Responsive.qvt");
    EXPECT_TRUE(fs::exists(workDir() + "/common/images/image_default.png"));
}

TEST_F(RealProjectTest, SaveAsWritesTheNewFileAndLeavesTheOldOne)
{
    saved("First.qv");
    // The whole archive is kept, not one member, so that even a rewrite of First.qv with the same
    // form would probably show.
    const std::string first = readFile(form("First.qv"));

    pm->saveProjectAs();
    // The panel is offered the current file name, and the second argument is the action to run
    // after the save, as a number in text. Here "0" is AfterSaveNothing.
    EXPECT_EQ(gui.lastCall("displaySaveProject").args, (Args{"First.qv", "0"}));

    gui.setAnswer("getHtml", "<form>second</form>");
    saved("Second.qv");

    EXPECT_EQ(readFile(form("First.qv")), first);
    EXPECT_EQ(member(form("Second.qv"), "container.data"), "<form>second</form>");
    EXPECT_EQ(pm->projectName(false), "Second");
    EXPECT_EQ(recentMenu(), (std::vector<wxString>{"Second.qv", "First.qv"}));
}

TEST_F(RealProjectTest, RevertBringsBackTheSavedFile)
{
    setFormName("Saved name");
    saved("Order.qv");

    setFormName("Edited name");
    pm->pushUndo("<form>edited</form>");
    // The page now answers with the edited form, so a revert that asked the page instead of
    // reading the file would bring back the wrong text.
    gui.setAnswer("getHtml", "<form>edited</form>");
    ASSERT_TRUE(pm->isThereChanges());

    pm->revertToSave();

    EXPECT_EQ(gui.lastCall("setHtml").args, Args{html});
    EXPECT_EQ(formName(), "Saved name");
    EXPECT_FALSE(pm->isThereChanges());
    // The undo steps belong to the discarded edits. Were they kept, an undo after the revert would
    // lead back into a document that is no longer open.
    EXPECT_FALSE(pm->isThereUndo());
    EXPECT_EQ(pm->projectName(false), "Order");
}

TEST_F(RealProjectTest, RecentProjectReopensAndAGoneOneIsDropped)
{
    saved("Order.qv");
    // The menu call carries the project's id as text in its second argument, and openProject takes
    // that id as a number.
    const int id = wxAtoi(gui.lastCall("projectToRecentsMenu").args[1]);
    pm->newProject();
    gui.clear();

    pm->openProject(id);
    EXPECT_EQ(gui.lastCall("setHtml").args, Args{html});
    EXPECT_EQ(pm->projectName(false), "Order");

    pm->newProject();
    fs::remove(form("Order.qv"));
    gui.clear();
    pm->openProject(id);
    EXPECT_EQ(gui.count("displayNotExistsProject"), 1u);
    EXPECT_EQ(gui.count("setHtml"), 0u);
    EXPECT_TRUE(recentMenu().empty());
    // The replayed menu is also empty when no menu call was recorded after the clear, so the
    // stored list is checked as well.
    EXPECT_EQ(pm->settingsAdapter()->numRecentProjects(), 0);
}

TEST_F(RealProjectTest, NeverSavedProjectSavesThroughTheSavePanelThenRunsItsAction)
{
    // Without a file there is nowhere to write, so the request turns into a save panel. The action
    // travels with it as "7" and comes back in saveProjectOK, which is how the export survives the
    // wait for the user's answer.
    pm->saveProject(AfterSaveManualExport);
    ASSERT_EQ(gui.lastCall("displaySaveProject").args, (Args{"", "7"}));
    EXPECT_FALSE(fs::exists(form("Order.qv")));

    // The panel's answer.
    pm->saveProjectOK(wx(form("Order.qv")), "Order.qv", AfterSaveManualExport);
    EXPECT_EQ(member(form("Order.qv"), "container.data"), utf8(html));
    // The export request runs again and stops at the settings check.
    EXPECT_EQ(gui.lastCall("displayErrorsAndWarningAlert").args, (Args{"64", "7"}));
}

// The actions after a save that open or start projects, over real files.
struct OpeningActionCase {
    AfterSave action;
    const char* name;
    bool savedAfterwards;        // the project open afterwards has a file
    const char* expectedProject; // its name, when it has one
};

// GoogleTest prints a parameter with this operator. Without it a failure would show the raw bytes
// of the struct instead of the case's name.
std::ostream& operator<<(std::ostream& out, const OpeningActionCase& c)
{
    return out << c.name;
}

class OpeningActionTest : public RealProjectTest,
                          public ::testing::WithParamInterface<OpeningActionCase> {};

// Saves an untitled form with a follow-up action and looks at which project is open afterwards.
// The save has to finish first: an action that ran too early would replace the document before it
// reached Order.qv.
TEST_P(OpeningActionTest, RunsOnTheSavedProject)
{
    // Other.qv gets a different form from Order.qv, so the two archives cannot be mistaken for
    // each other.
    gui.setAnswer("getHtml", "<form>other</form>");
    saved("Other.qv");
    const int otherId = wxAtoi(gui.lastCall("projectToRecentsMenu").args[1]);
    // The id serves the recent-project case, and the path and file name below serve the
    // dragged-file case. They are set for all the cases, which keeps the test body free of
    // branches here.
    gui.setIdProject(otherId);
    gui.setAnswer("getPathFromDrag", wx(form("Other.qv")));
    gui.setAnswer("getFilenameFromDrag", "Other.qv");
    pm->newProject();

    // Puts the usual form back on the page, since the answer for Other.qv would otherwise still be
    // in force and be saved into Order.qv.
    gui.setAnswer("getHtml", html);
    gui.clear();
    pm->saveProjectOK(wx(form("Order.qv")), "Order.qv", GetParam().action);

    // Checked for every action, also where another project is open by now: Order.qv must hold the
    // form that was on the page when the save was asked for.
    EXPECT_EQ(member(form("Order.qv"), "container.data"), utf8(html));
    EXPECT_EQ(pm->isSaved(), GetParam().savedAfterwards);
    if (GetParam().savedAfterwards) {
        EXPECT_EQ(pm->projectName(false), GetParam().expectedProject);
    } else {
        // A project without a file shows the placeholder title and an empty path.
        EXPECT_EQ(gui.lastCall("setWinTitle").args, (Args{"new form", ""}));
        EXPECT_TRUE(fs::exists(workDir() + "/Quorvel.html"));
    }
    if (GetParam().action == AfterSaveCloseWindow) {
        // Being the last call matters: the window goes away after the new project is in place, so
        // it comes back with a blank form and not with the closed one.
        EXPECT_EQ(gui.callNames().back(), "sendToDock");
    }
}

// Worked through for "open recent": Order.qv is written, then the id from gui opens Other.qv, so
// isSaved is true and the name is "Other". For "close window" the project ends up without a file,
// so the expected name is left empty and is not compared.
INSTANTIATE_TEST_SUITE_P(
    Actions, OpeningActionTest,
    ::testing::Values(OpeningActionCase{AfterSaveNothing, "nothing", true, "Order"},
                      OpeningActionCase{AfterSaveNewProject, "new project", false, ""},
                      OpeningActionCase{AfterSaveOpenRecent, "open recent", true, "Other"},
                      OpeningActionCase{AfterSaveOpenDragged, "open dragged", true, "Other"},
                      OpeningActionCase{AfterSaveCloseWindow, "close window", false, ""}));

// ---------------------------------------------------------------------------
// Templates

TEST_F(RealProjectTest, TemplatesMenuListsTheStagedTemplatesWithTheirPaymentFlag)
{
    pm->loadTemplates();
    // Keyed by file name, with the tooltip and the payment flag as the value. The folder part of
    // the path is dropped, so the entries can be matched with the staged folder by name.
    std::map<std::string, std::pair<std::string, bool>> menu;
    for (const RecordedCall& call : gui.calls())
        if (call.name == "templateToTemplatesMenu")
            menu[fs::path(utf8(call.args[0])).filename().string()] = {utf8(call.args[1]),
                                                                      call.args[2] == "true"};

    const std::set<std::string> paymentTemplates{
        "Event Registration.qv", "Magazine Subscription.qv", "Online Payment Form.qv",
        "T-Shirt Order.qv", "Membership Form.qv"};
    size_t staged = 0;
    for (const auto& entry : fs::directory_iterator(resources + "/Templates/en")) {
        const std::string name = entry.path().filename().string();
        // The folder also holds the .txt tooltips, which must not be counted as templates.
        if (entry.path().extension() != ".qv")
            continue;
        ++staged;
        // This has to stop the test on failure. The lookups below use operator[], which would add
        // an empty entry for a missing name and so upset the size comparison after the loop.
        ASSERT_EQ(menu.count(name), 1u) << name;
        EXPECT_EQ(menu[name].second, paymentTemplates.count(name) == 1) << name;
        // The tooltip lies beside the template under the same stem: "T-Shirt Order.qv" goes with
        // "T-Shirt Order.txt".
        const std::string tooltip =
            entry.path().parent_path().string() + "/" + entry.path().stem().string() + ".txt";
        if (fs::exists(tooltip)) {
            std::string expected = readFile(tooltip);
            // A text file usually ends in a line break, which is not part of the tooltip.
            while (!expected.empty() && (expected.back() == '\n' || expected.back() == '\r'))
                expected.pop_back();
            // Compares just the beginning, so the menu may add text of its own after the tooltip
            // from the file.
            EXPECT_EQ(menu[name].first.substr(0, expected.size()), expected) << name;
        }
    }
    // The loop has found each staged template in the menu, so equal counts mean that the menu
    // holds nothing else.
    EXPECT_EQ(menu.size(), staged);
    // The loop above starts from the staged files and would not notice a payment template that is
    // missing from the folder. This goes the other way, from the list to the menu.
    for (const std::string& name : paymentTemplates)
        EXPECT_EQ(menu.count(name), 1u) << name << " is not staged";
}

class StagedTemplateTest : public RealProjectTest,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(StagedTemplateTest, OpensAsANewFormWithPaymentsOnlyForThePaymentTemplates)
{
    // Starts from a project that has a file, so that opening a template has to let go of it.
    // Otherwise the first save of the new form could land in Order.qv.
    saved("Order.qv");
    const std::string name = GetParam();
    const std::string path = userDir() + "/Templates/" + name;
    ASSERT_TRUE(fs::exists(path)) << path;
    gui.clear();

    // The last argument opens the file as a template: its content is loaded, but the project
    // counts as unsaved and has the placeholder title. The template's path is still passed on to
    // the window.
    pm->openProjectOK(wx(path), wx(name), true);

    EXPECT_EQ(gui.count("displayAlert"), 0u);
    EXPECT_EQ(utf8(gui.lastCall("setHtml").args[0]), member(path, "container.data"));
    EXPECT_EQ(gui.lastCall("setWinTitle").args, (Args{"new form", wx(path)}));
    EXPECT_FALSE(pm->isSaved());
    const bool hasPayments = name != "Contact Form.qv" && name != "Registration Form.qv";
    // A copy, because the second open below replaces the settings that the pointer leads to. With
    // a reference the comparisons at the end would compare the new values with themselves.
    const PaymentSettings fromMenu = *pm->formSettingsAdapter()->getPaymentSettings();
    EXPECT_EQ(fromMenu.is_present, hasPayments);

    // Its first save asks for a file.
    pm->saveProject(AfterSaveNothing);
    EXPECT_EQ(gui.lastCall("displaySaveProject").args, (Args{"", "0"}));

    // Opened as a project file, its own settings say the same about
    // payments as the menu does: the prices it shows and the payment its
    // text announces are there either way.
    pm->openProjectOK(wx(path), wx(name), false);
    EXPECT_EQ(gui.count("displayAlert"), 0u);
    const PaymentSettings& own = *pm->formSettingsAdapter()->getPaymentSettings();
    EXPECT_EQ(own.is_present, hasPayments);
    EXPECT_EQ(own.fixedprice, fromMenu.fixedprice);
    EXPECT_EQ(own.invoicelabel, fromMenu.invoicelabel);
    EXPECT_EQ(own.shopcurrency, fromMenu.shopcurrency);
    EXPECT_EQ(own.currencysymbol, fromMenu.currencysymbol);
    EXPECT_EQ(own.usecustomsymbol, fromMenu.usecustomsymbol);
    EXPECT_EQ(own.paymenttype, fromMenu.paymenttype);
    EXPECT_EQ(own.confirmpayment, fromMenu.confirmpayment)
        << "tests/editor/make-templates.mjs holds another payment step than the application";
}

// The first five are the payment templates and the last two are the plain ones, in step with the
// two names that hasPayments excludes.
INSTANTIATE_TEST_SUITE_P(Staged, StagedTemplateTest,
                         ::testing::Values("Event Registration.qv", "Magazine Subscription.qv",
                                           "Online Payment Form.qv", "T-Shirt Order.qv",
                                           "Membership Form.qv", "Contact Form.qv",
                                           "Registration Form.qv"));

// ---------------------------------------------------------------------------
// Damaged files

struct DamagedCase {
    const char* name;
    // A function rather than the bytes themselves, so an archive is built inside the running test
    // and not while the list of cases is put together.
    std::function<std::string()> bytes;
    // What the user is told.
    const char* said;
};

std::ostream& operator<<(std::ostream& out, const DamagedCase& c)
{
    return out << c.name;
}

// Builds the smallest project these cases need: settings, a theme name and, unless withForm is
// false, a form. A case damages one part and leaves the others readable, so the message can be
// traced to that part.
std::string projectZip(const std::string& settings, bool withForm = true)
{
    std::vector<qvplatformtest::RawEntry> entries{{"settings.json", settings},
                                                  {"theme.data", "Quorvel_Default.qvt"}};
    if (withForm)
        entries.push_back({"container.data", "<form>damaged</form>"});
    return qvplatformtest::makeZip(entries);
}

class DamagedProjectTest : public RealProjectTest,
                           public ::testing::WithParamInterface<DamagedCase> {
protected:
    std::string damagedFile()
    {
        // The name must stay "Damaged.qv", because two of the expected messages quote it.
        const std::string path = form("Damaged.qv");
        writeFile(path, GetParam().bytes());
        return path;
    }
};

// A failed open must be noticed before anything of the current form is replaced. An untitled form
// has no file to go back to, so its typed name and undo steps exist nowhere else.
TEST_P(DamagedProjectTest, AnUntitledFormStaysAsItWas)
{
    setFormName("Typed name");
    pm->pushUndo("<form>edited</form>");
    const std::string path = damagedFile();
    gui.clear();

    pm->openProjectOK(wx(path), "Damaged.qv", false);

    ASSERT_EQ(gui.count("displayAlert"), 1u);
    EXPECT_EQ(gui.lastCall("displayAlert").args[0], GetParam().said);
    // No call to setHtml means that the page was not touched, not even to put the old form back.
    EXPECT_EQ(gui.count("setHtml"), 0u);
    EXPECT_EQ(gui.count("setWinTitle"), 0u);
    EXPECT_EQ(formName(), "Typed name");
    EXPECT_FALSE(pm->isSaved());
    EXPECT_TRUE(pm->isThereUndo());
    EXPECT_TRUE(recentMenu().empty());
    EXPECT_EQ(pm->settingsAdapter()->numRecentProjects(), 0);
    EXPECT_FALSE(fs::exists(tmp.file("evil.txt")));
}

// The same failure with a saved project open. Besides the edits, the link to Good.qv must survive,
// or the next plain save would go to the wrong file or ask for one.
TEST_P(DamagedProjectTest, TheProjectThatWasOpenStaysWithItsEdits)
{
    setFormName("Good form");
    saved("Good.qv");
    setFormName("Edited form");
    pm->pushUndo("<form>edited</form>");
    const std::string path = damagedFile();
    gui.clear();

    pm->openProjectOK(wx(path), "Damaged.qv", false);

    ASSERT_EQ(gui.count("displayAlert"), 1u);
    EXPECT_EQ(gui.lastCall("displayAlert").args[0], GetParam().said);
    EXPECT_EQ(gui.count("setHtml"), 0u);
    EXPECT_EQ(gui.count("setWinTitle"), 0u);
    EXPECT_EQ(formName(), "Edited form");
    EXPECT_EQ(pm->projectName(false), "Good");
    EXPECT_TRUE(pm->isThereUndo());
    EXPECT_TRUE(pm->isThereChanges());
}

// The three messages tell apart how far the open came: the file is refused as a whole, its form
// cannot be read, or its settings cannot be read.
const char* const kNotAProject = "This file is not a Quorvel Skiv project";
const char* const kFormUnread =
    "\"Damaged.qv\" was not opened: its form could not be read. The file has been left as it is.";
const char* const kSettingsUnread = "\"Damaged.qv\" was not opened: its settings could not be "
                                    "read. The file has been left as it is.";

// The settings cases differ in kind. The first is cut off and does not parse, while "[1, 2, 3]" is
// valid JSON but not an object, so a successful parse alone is not enough. "no form in it" has the
// readable settings "{}", which leaves the absent form as the reason.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedProjectTest,
    ::testing::Values(
        DamagedCase{"not a zip", [] { return std::string("This is a text file, not a form.\n"); },
                    kNotAProject},
        DamagedCase{"empty file", [] { return std::string(); }, kNotAProject},
        DamagedCase{"settings not JSON", [] { return projectZip("{\"general_settings\": {"); },
                    kSettingsUnread},
        DamagedCase{"settings not an object", [] { return projectZip("[1, 2, 3]"); },
                    kSettingsUnread},
        DamagedCase{"no form in it", [] { return projectZip("{}", false); }, kFormUnread},
        DamagedCase{"the form is a folder",
                    [] {
                        // The trailing slash and the mode 040755 (a directory with permissions
                        // 755) make container.data a folder. A check that merely asks whether the
                        // name exists would accept it, and reading it as a form would then fail.
                        return qvplatformtest::makeZip({{"settings.json", "{}"},
                                                        {"container.data/", "", 040755},
                                                        {"container.data/form.html", "<form/>"}});
                    },
                    kFormUnread},
        DamagedCase{"entry outside its folder",
                    [] {
                        // The form and the settings here are readable, so the name that climbs out
                        // with "../" is what has the whole file refused.
                        return qvplatformtest::makeZip({{"container.data", "<form/>"},
                                                        {"settings.json", "{}"},
                                                        {"../../../evil.txt", "x"}});
                    },
                    kNotAProject}));

// ---------------------------------------------------------------------------
// Refused and failed saves

TEST_F(RealProjectTest, EmptyEditorHtmlNeverReplacesTheFileAndKeepsOneBackup)
{
    saved("Order.qv");
    const std::string original = readFile(form("Order.qv"));
    pm->pushUndo("<form>edited</form>");

    gui.setAnswer("getHtml", "");
    gui.clear();
    // The action would start a new project and throw the edits away, so a refused save has to
    // cancel it too.
    pm->saveProject(AfterSaveNewProject);

    EXPECT_EQ(readFile(form("Order.qv")), original);
    // The backup's name puts ".bak" before the extension, so Order.qv gives Order.bak.qv and can
    // still be opened as a project.
    EXPECT_EQ(readFile(form("Order.bak.qv")), original);
    ASSERT_EQ(gui.count("displayAlert"), 1u);
    EXPECT_TRUE(gui.lastCall("displayAlert").args[0].Contains(wx(form("Order.bak.qv"))));
    // The page is not told that the changes are gone, because they have not been saved.
    EXPECT_EQ(gui.count("thereisChanges"), 0u);
    EXPECT_EQ(gui.count("setWinTitle"), 0u); // no new project either
    EXPECT_TRUE(pm->isThereChanges());
    EXPECT_TRUE(pm->isSaved());

    // A later good save, then another empty one: the first backup stays.
    gui.setAnswer("getHtml", "<form>second</form>");
    saved("Order.qv");
    // Makes sure that the file now differs from the first version. If they were equal, the check
    // on the backup could not tell a kept backup from a fresh one.
    ASSERT_NE(readFile(form("Order.qv")), original);
    gui.setAnswer("getHtml", "");
    pm->saveProject(AfterSaveNothing);
    EXPECT_EQ(readFile(form("Order.bak.qv")), original);
    EXPECT_EQ(member(form("Order.qv"), "container.data"), "<form>second</form>");
}

TEST_F(RealProjectTest, FailedArchiveStepLeavesTheOldFileAndSkipsTheAction)
{
    saved("Order.qv");
    const std::string original = readFile(form("Order.qv"));
    const int recents = pm->settingsAdapter()->numRecentProjects();
    pm->pushUndo("<form>edited</form>");
    gui.setAnswer("getHtml", "<form>edited</form>");
    gui.clear();

    // zip fails (a full disk, say); everything else runs for real.
    const auto previous = qvdesktop::setProcessRunner(
        [](const std::vector<std::string>& argv, const qvdesktop::ProcessOptions& options) {
            // Matches the full path of zip, so other programs still go through spawnAndWait and
            // really run.
            if (!argv.empty() && argv[0] == "/usr/bin/zip") {
                qvdesktop::ProcessResult result;
                // Started with a non-zero exit status means that zip ran and failed, which is a
                // different case from a program that could not be launched.
                result.started = true;
                result.exitStatus = 12;
                return result;
            }
            return qvdesktop::spawnAndWait(argv, options);
        });
    pm->saveProject(AfterSaveExit);
    // Put back before the first check, so nothing after this point meets the failing zip, neither
    // the rest of this test nor the ones that follow.
    qvdesktop::setProcessRunner(previous);

    EXPECT_EQ(readFile(form("Order.qv")), original);
    // Exiting here would lose the edits, as they are not in the file.
    EXPECT_EQ(gui.count("exit"), 0u);
    EXPECT_EQ(gui.count("thereisChanges"), 0u);
    EXPECT_EQ(gui.count("cleanRecentsMenu"), 0u);
    EXPECT_EQ(pm->settingsAdapter()->numRecentProjects(), recents);
    EXPECT_TRUE(pm->isThereChanges());
    // The file system shows the cause once; the project core says the save
    // did not happen.
    EXPECT_EQ(recorders.errors().size(), 1u);
    EXPECT_EQ(gui.count("displayAlert"), 1u);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(tmp.file("forms")))
        left.push_back(entry.path().filename().string());
    // Order.qv being alone in the folder shows that the failed save left no half-written archive
    // or scratch file beside it.
    EXPECT_EQ(left, std::vector<std::string>{"Order.qv"});
}

TEST_F(RealProjectTest, SaveIntoAFolderThatIsGoneKeepsTheProjectWhereItWas)
{
    saved("Order.qv");
    const std::string original = readFile(form("Order.qv"));
    gui.clear();

    // The panel's answer names a folder that does not exist. The save must neither create it nor
    // take over the new name before the write has succeeded, and the new-project action must not
    // run.
    pm->saveProjectOK(wx(tmp.file("gone/Copy.qv")), "Copy.qv", AfterSaveNewProject);

    EXPECT_FALSE(fs::exists(tmp.file("gone")));
    EXPECT_EQ(readFile(form("Order.qv")), original);
    EXPECT_EQ(recorders.errors().size(), 1u);
    EXPECT_EQ(gui.count("setWinTitle"), 0u);
    EXPECT_EQ(pm->projectName(false), "Order");

    // The next plain save goes to the project's own file.
    gui.setAnswer("getHtml", "<form>again</form>");
    pm->saveProject(AfterSaveNothing);
    EXPECT_EQ(member(form("Order.qv"), "container.data"), "<form>again</form>");
}

// ---------------------------------------------------------------------------
// Saves and opens that could not write everything, and what the user keeps

// The names in a folder, links not followed; a scratch file or folder left
// behind would show here.
using qvtest::namesIn;

// A picture of `size` bytes that does not pack into less.
std::string pictureBytes(size_t size)
{
    // Begins with the eight-byte PNG signature, so a size below eight still returns those eight
    // bytes.
    std::string bytes = "\x89PNG\r\n\x1A\n";
    // A fixed start value gives the same bytes on each call, which lets the tests compare a stored
    // picture with a second call instead of keeping a copy. It must not be zero, because the
    // shifts and XORs below would then produce nothing but zeros.
    std::uint32_t x = 2463534242u;
    while (bytes.size() < size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes.push_back(static_cast<char>(x & 0xFF));
    }
    return bytes;
}

TEST_F(RealProjectTest, APictureTheDiskCannotTakeFailsTheSaveAndKeepsTheFile)
{
    saved("Order.qv");
    const std::string original = readFile(form("Order.qv"));
    const int recents = pm->settingsAdapter()->numRecentProjects();
    // 3 << 20 is 3,145,728 bytes, three times the limit of 1 << 20 set below. As the bytes do not
    // compress, an archive holding them cannot fit under the limit either.
    writeFile(workDir() + "/common/images/big.png", pictureBytes(3 << 20));
    pm->pushUndo("<form>with a big picture</form>");
    gui.clear();

    {
        // The limit lasts until the end of this block, so it covers the save and not the checks or
        // the second save.
        qvplatformtest::ScopedFileSizeLimit cap(1 << 20);
        pm->saveProject(AfterSaveExit);
    }

    EXPECT_EQ(readFile(form("Order.qv")), original);
    ASSERT_EQ(gui.count("displayAlert"), 1u);
    EXPECT_EQ(gui.lastCall("displayAlert").args[0],
              "Your form could not be saved. The project file has not been changed.");
    ASSERT_EQ(recorders.errors().size(), 1u);
    // The error must name the picture, so that the user knows which file would not fit.
    EXPECT_TRUE(recorders.errors()[0].Contains("big.png")) << recorders.errors()[0];
    EXPECT_EQ(gui.count("exit"), 0u);
    EXPECT_EQ(gui.count("thereisChanges"), 0u);
    EXPECT_EQ(pm->settingsAdapter()->numRecentProjects(), recents);
    EXPECT_TRUE(pm->isThereChanges());

    // Room again: the same save goes through, with the picture.
    pm->saveProject(AfterSaveNothing);
    EXPECT_EQ(member(form("Order.qv"), "common/images/big.png"), pictureBytes(3 << 20));
}

TEST_F(RealProjectTest, AnOpenAfterTheCacheFolderWasRemovedBringsThePicturesAndTheEditorPageBack)
{
    writeFile(workDir() + "/common/images/photo.png", pictureBytes(5000));
    // Picture names are joined with a bar in this answer.
    gui.setAnswer("getImagesApplied", "photo.png|image_default.png");
    saved("Order.qv");
    // The project is closed before the folder goes, so the picture has to come back out of the
    // archive and cannot simply have stayed open.
    pm->newProject();
    // A cleaning tool empties the cache folder while the application runs.
    fs::remove_all(tmp.file("cache"));
    gui.clear();

    pm->openProjectOK(wx(form("Order.qv")), "Order.qv", false);

    EXPECT_EQ(gui.count("displayAlert"), 0u);
    EXPECT_TRUE(recorders.errors().empty());
    EXPECT_EQ(gui.lastCall("setHtml").args, Args{html});
    EXPECT_EQ(readFile(workDir() + "/common/images/photo.png"), pictureBytes(5000));
    EXPECT_TRUE(fs::exists(workDir() + "/settings.json"));
    // The loaded page is still on the screen; a reload of it finds its files.
    EXPECT_EQ(readFile(workDir() + "/Quorvel.html"), readFile(resources + "/Quorvel.html"));
    EXPECT_EQ(qvplatformtest::treeOf(workDir() + "/editordata/runtime"),
              qvplatformtest::treeOf(resources + "/common"));
    std::vector<std::string> editorData = qvplatformtest::treeOf(workDir() + "/editordata");
    // The runtime part comes from the resources' common folder and has been compared just above.
    // What is left must match the staged editordata folder alone.
    std::erase_if(editorData, [](const std::string& item) { return item.starts_with("runtime/"); });
    EXPECT_EQ(editorData, qvplatformtest::treeOf(resources + "/editordata"));

    // A save straight after the open shows that the rebuilt working folder is complete enough to
    // make a full archive again.
    pm->saveProject(AfterSaveNothing);
    EXPECT_EQ(member(form("Order.qv"), "common/images/photo.png"), pictureBytes(5000));
}

// The counterpart of the test above: here the project is still open when the folder goes, and no
// open comes in between to restore its pictures. Writing an archive now would replace a complete
// file with one that lacks photo.png.
TEST_F(RealProjectTest, ASaveAfterTheCacheFolderWasRemovedKeepsTheFileAndSaysWhy)
{
    writeFile(workDir() + "/common/images/photo.png", pictureBytes(5000));
    saved("Order.qv");
    const std::string original = readFile(form("Order.qv"));
    pm->pushUndo("<form>edited</form>");
    fs::remove_all(tmp.file("cache"));
    gui.clear();

    pm->saveProject(AfterSaveNothing);

    EXPECT_EQ(readFile(form("Order.qv")), original);
    ASSERT_EQ(gui.count("displayAlert"), 1u);
    const wxString alert = gui.lastCall("displayAlert").args[0];
    EXPECT_TRUE(alert.Contains("no longer in the application's working folder")) << alert;
    EXPECT_TRUE(pm->isThereChanges());
}

TEST_F(RealProjectTest, AFormWithU0000IsSavedAndOpenedByteForByte)
{
    wxString withNul = "<form><p>before";
    // Appended as a character, because a string literal handed over as a plain C string would end
    // at the zero.
    withNul += wxUniChar(0);
    withNul += wx("after caf\xC3\xA9</p></form>");
    gui.setAnswer("getHtml", withNul);
    saved("Order.qv");

    // An array keeps the zero in the middle, and sizeof counts it. Taking one off below removes
    // the terminator that the compiler adds; building the string from a bare pointer would stop
    // after "before".
    const char expected[] = "<form><p>before\0after caf\xC3\xA9</p></form>";
    EXPECT_EQ(member(form("Order.qv"), "container.data"),
              std::string(expected, sizeof expected - 1));

    pm->newProject();
    gui.clear();
    pm->openProjectOK(wx(form("Order.qv")), "Order.qv", false);
    ASSERT_EQ(gui.count("setHtml"), 1u);
    EXPECT_EQ(gui.lastCall("setHtml").args[0], withNul);
    // The length is compared as well, so that a text cut short at the zero shows up plainly.
    EXPECT_EQ(gui.lastCall("setHtml").args[0].length(), withNul.length());
}

struct FileModeCase {
    unsigned mode;
    // Whether a plain save may write a file with this mode.
    bool replaced;
};

std::ostream& operator<<(std::ostream& out, const FileModeCase& c)
{
    // Octal, so that a case reads like the argument of chmod: 0640 is printed as 640.
    return out << std::oct << c.mode;
}

class FileModeTest : public RealProjectTest, public ::testing::WithParamInterface<FileModeCase> {};

// Replacing a file by renaming another over it depends on the folder's permissions and not on the
// file's. A read-only project in a writable folder is therefore kept only if the save looks at the
// mode itself.
TEST_P(FileModeTest, IsKeptAndAReadOnlyFileIsNotReplaced)
{
    saved("Order.qv");
    const std::string path = form("Order.qv");
    ASSERT_EQ(0, ::chmod(path.c_str(), GetParam().mode));
    const std::string original = readFile(path);
    gui.setAnswer("getHtml", "<form>changed</form>");
    gui.clear();

    pm->saveProject(AfterSaveNothing);

    struct stat st;
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    // The mask removes the file type from st_mode: a regular file with 0100640 gives 0640. A save
    // that creates a new file would otherwise tend to show up here with default permissions.
    EXPECT_EQ(GetParam().mode, st.st_mode & 07777);
    if (GetParam().replaced) {
        EXPECT_EQ(member(path, "container.data"), "<form>changed</form>");
        EXPECT_EQ(gui.count("displayAlert"), 0u);
        return;
    }
    EXPECT_EQ(readFile(path), original);
    ASSERT_EQ(gui.count("displayAlert"), 1u);
    EXPECT_TRUE(gui.lastCall("displayAlert").args[0].Contains("\"Order.qv\" is read-only"))
        << gui.lastCall("displayAlert").args[0];
    // After the refusal the save panel opens with the current name, so the user can store the
    // edits elsewhere. The action, here "0", goes along with it.
    EXPECT_EQ(gui.lastCall("displaySaveProject").args, (Args{"Order.qv", "0"}));
    EXPECT_EQ(gui.count("thereisChanges"), 0u);
}

// The first two modes have the owner's write bit and the last two lack it, which is what decides
// between replacing and refusing.
INSTANTIATE_TEST_SUITE_P(Modes, FileModeTest,
                         ::testing::Values(FileModeCase{0600, true}, FileModeCase{0640, true},
                                           FileModeCase{0444, false}, FileModeCase{0400, false}));

TEST_F(RealProjectTest, AProjectReachedThroughALinkIsSavedWhereItIs)
{
    // The project lives in a synced folder; the forms folder links to it.
    const std::string synced = tmp.file("synced");
    fs::create_directories(synced);
    pm->saveProjectOK(wx(synced + "/Order.qv"), "Order.qv", AfterSaveNothing);
    // A neighbour of the real file, there to show that the save touches nothing else in that
    // folder.
    writeFile(synced + "/decoy.qv", "a decoy");
    // The target is relative to the folder of the link, so it leads from forms to synced. Code
    // that resolved it against the current directory would miss the file.
    fs::create_symlink("../synced/Order.qv", form("Order.qv"));
    pm->newProject();

    pm->openProjectOK(wx(form("Order.qv")), "Order.qv", false);
    EXPECT_EQ(gui.lastCall("setHtml").args, Args{html});
    gui.setAnswer("getHtml", "<form>edited through the link</form>");
    pm->saveProject(AfterSaveNothing);

    // Renaming a finished archive onto the link's own path would turn the link into a regular file
    // and leave the synced copy out of date. Both the link and its target text must be as before.
    ASSERT_TRUE(fs::is_symlink(form("Order.qv")));
    EXPECT_EQ(fs::read_symlink(form("Order.qv")).string(), "../synced/Order.qv");
    EXPECT_EQ(member(synced + "/Order.qv", "container.data"),
              "<form>edited through the link</form>");
    EXPECT_EQ(readFile(synced + "/decoy.qv"), "a decoy");
    EXPECT_EQ(namesIn(synced), (std::vector<std::string>{"Order.qv", "decoy.qv"}));
    EXPECT_EQ(namesIn(tmp.file("forms")), std::vector<std::string>{"Order.qv"});
    EXPECT_EQ(recentMenu().front(), "Order.qv");
}

TEST_F(RealProjectTest, ANameOfTheLongestLengthSavesAndOpensAgain)
{
    // 252 letters and ".qv" make 255 bytes, the usual limit for one name on Linux file systems. A
    // scratch name made by adding to the project's name would be too long to create.
    const std::string name = std::string(252, 'n') + ".qv";
    saved(name);
    pm->newProject();
    gui.clear();

    pm->openProjectOK(wx(form(name)), wx(name), false);

    EXPECT_EQ(gui.count("displayAlert"), 0u);
    EXPECT_EQ(gui.lastCall("setHtml").args, Args{html});
    EXPECT_EQ(pm->projectName(false), wx(std::string(252, 'n')));
    EXPECT_EQ(namesIn(tmp.file("forms")), std::vector<std::string>{name});
}

// ---------------------------------------------------------------------------
// Change detection

TEST_F(RealProjectTest, UndoPastTheSavePointCountsAsAChange)
{
    // A is pushed before the save and B after it. The first undo returns B and reaches the save
    // point; the second returns nothing and asks, through revertUndoBeforeSave, whether to go
    // further back. When revertBeforeSave agrees, A goes to the page by doUndo. The document is
    // then older than the file, so it counts as changed although no undo step is left.
    pm->pushUndo("<form>A</form>");
    saved("Order.qv");
    EXPECT_FALSE(pm->isThereChanges());
    // A save clears the changed state but keeps the undo steps.
    EXPECT_TRUE(pm->isThereUndo());

    pm->pushUndo("<form>B</form>");
    EXPECT_EQ(pm->undo(), "<form>B</form>");
    EXPECT_EQ(pm->undo(), "");
    EXPECT_EQ(gui.count("revertUndoBeforeSave"), 1u);
    pm->revertBeforeSave();
    EXPECT_EQ(gui.lastCall("doUndo").args, Args{"<form>A</form>"});
    EXPECT_TRUE(pm->isThereChanges());

    saved("Order.qv");
    EXPECT_FALSE(pm->isThereChanges());
    // A was used up by the step past the save point, and the new save adds no step of its own.
    EXPECT_FALSE(pm->isThereUndo());
}

} // namespace
