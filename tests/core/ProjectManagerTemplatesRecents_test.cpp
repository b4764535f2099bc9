// ProjectManager's templates and recent projects over the recording fakes:
// a template opens as a new form and is flagged in its menu; a recent project
// whose file is gone is reported and dropped; files from the desktop wait for
// the page; revert reopens only the saved file.

#include "ProjectManagerTestSupport.h"

#include <string>
#include <vector>

namespace {

using pmtest::ProjectManagerTest;
using Names = std::vector<std::string>;
using Args = std::vector<wxString>;

// ---------------------------------------------------------------------------
// Templates

struct TemplateCase {
    // Serves both as the last part of the path and as the name handed to openProjectOK. Its
    // spelling and letter case decide the outcome.
    const char* fileName;
    // Expected twice: as is_present in the payment settings once the template is open, and as the
    // "true" or "false" flag in the templates menu.
    bool payments;
};

std::ostream& operator<<(std::ostream& out, const TemplateCase& c)
{
    // GoogleTest prints a parameter through this operator, so a failing case shows its template's
    // file name instead of raw bytes.
    return out << c.fileName;
}

class TemplateTest : public ProjectManagerTest,
                     public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(TemplateTest, OpensAsANewFormWithPaymentsForTheFivePaymentTemplates)
{
    // A saved project is open first. Without it, the checks below for no name and not saved would
    // also hold for a manager that had kept its old state.
    fs->setExists(at("Order.qv"));
    savedAs("Order.qv");
    // A template's own settings are not read, readable or not.
    projectData("{ damaged", "Quorvel_Seaside.qvt");
    const wxString path = at("U/Templates/") + GetParam().fileName;

    pm->openProjectOK(path, GetParam().fileName, true);

    EXPECT_EQ(gui.count("displayAlert"), 0u);
    // The page comes from the archive's container, so it loads although the settings text beside
    // it is not JSON.
    EXPECT_EQ(gui.lastCall("setHtml").args, Args{html});
    // The title carries the template's path, yet projectName stays empty: the path is for show and
    // does not become the file to save to.
    EXPECT_EQ(gui.lastCall("setWinTitle").args, (Args{"new form", path}));
    EXPECT_FALSE(pm->isSaved());
    EXPECT_EQ(pm->projectName(false), "");
    EXPECT_EQ(pm->formSettingsAdapter()->getPaymentSettings()->is_present, GetParam().payments);
    EXPECT_EQ(pm->formSettingsAdapter()->getGeneralSettings()->formname, "");
    // savedAs cleared the recorded calls, so zero here means that opening the template itself
    // added nothing to the recents menu.
    EXPECT_EQ(gui.count("projectToRecentsMenu"), 0u);
}

TEST_P(TemplateTest, IsFlaggedInTheTemplatesMenu)
{
    const wxString path = at("U/Templates/") + GetParam().fileName;
    fs->setTemplatesInfo({{path, "A tooltip"}});
    pm->loadTemplates();
    EXPECT_EQ(gui.lastCall("templateToTemplatesMenu").args,
              (Args{path, "A tooltip", GetParam().payments ? "true" : "false"}));
}

// "t-shirt order.qv" differs from a payment template only in letter case and must come out false,
// so the names are compared exactly. "Contact Form.qv" is the ordinary template without payments.
INSTANTIATE_TEST_SUITE_P(Templates, TemplateTest,
                         ::testing::Values(TemplateCase{"Event Registration.qv", true},
                                           TemplateCase{"Magazine Subscription.qv", true},
                                           TemplateCase{"Online Payment Form.qv", true},
                                           TemplateCase{"T-Shirt Order.qv", true},
                                           TemplateCase{"Membership Form.qv", true},
                                           TemplateCase{"t-shirt order.qv", false},
                                           TemplateCase{"Contact Form.qv", false}));

// ---------------------------------------------------------------------------
// Recent projects, pending files, revert

TEST_F(ProjectManagerTest, RecentProjectWhoseFileIsGoneIsReportedAndDropped)
{
    fs->setExists(at("Gone.qv"));
    savedAs("Gone.qv");
    // Kept as a copy, because the id is needed again after openProject has dropped the entry.
    const RecentProject record = pm->settingsAdapter()->recentProjects().back();
    fs->setExists(at("Gone.qv"), false);

    pm->openProject(record.IDProject);

    EXPECT_EQ(gui.count("displayNotExistsProject"), 1u);
    EXPECT_EQ(fs->count("decompresDataFile"), 0u);
    // An IDProject of -1 is how the store answers for an id it does not hold, so this shows the
    // entry is gone from the store and not just from the menu.
    EXPECT_EQ(pm->settingsAdapter()->projectById(record.IDProject).IDProject, -1);
    EXPECT_EQ(gui.count("cleanRecentsMenu"), 1u);
}

TEST_F(ProjectManagerTest, RecentsMenuListsNewestFirstAndForgetsMissingFiles)
{
    for (const char* name : {"One.qv", "Two.qv", "Three.qv"}) {
        fs->setExists(at(name));
        savedAs(name);
    }
    // Two.qv was saved between the others, so dropping it must leave the order of its neighbours
    // alone: Three.qv, then One.qv.
    fs->setExists(at("Two.qv"), false);

    pm->loadRecentProjects();

    std::vector<wxString> listed;
    for (const RecordedCall& call : gui.calls())
        if (call.name == "projectToRecentsMenu")
            listed.push_back(call.args[0]);
    EXPECT_EQ(listed, (std::vector<wxString>{"Three.qv", "One.qv"}));
    // Three saves less one missing file leaves 2: building the menu also removes the entry from
    // the store.
    EXPECT_EQ(pm->settingsAdapter()->numRecentProjects(), 2);
}

TEST_F(ProjectManagerTest, RecentProjectOpensByItsId)
{
    projectData(kSettingsShop, "Quorvel_Seaside.qvt");
    fs->setExists(at("Shop.qv"));
    savedAs("Shop.qv");
    // Leaves Shop.qv first, so the name "Shop" checked at the end can only come from opening it
    // again.
    pm->newProject();
    const int id = pm->settingsAdapter()->recentProjects().back().IDProject;
    pm->openProject(id);
    EXPECT_EQ(fs->lastCall("decompresDataFile").args, Args{at("Shop.qv")});
    EXPECT_EQ(pm->projectName(false), "Shop");
}

TEST_F(ProjectManagerTest, FileFromTheDesktopOpensOnceThePageHasLoaded)
{
    projectData(kSettingsShop, "Quorvel_Seaside.qvt");
    // With no file waiting this call must do nothing. The second of the two calls in a row below
    // checks the same once the waiting file has been used up.
    pm->processFileFromFileManager();
    EXPECT_EQ(fs->count("decompresDataFile"), 0u);

    pm->fileFromFileManager(at("Early.qv"), "Early.qv");
    pm->fileFromFileManager(at("Late.qv"), "Late.qv"); // the later one wins
    pm->processFileFromFileManager();
    pm->processFileFromFileManager();
    EXPECT_EQ(fs->count("decompresDataFile"), 1u);
    EXPECT_EQ(fs->lastCall("decompresDataFile").args, Args{at("Late.qv")});
}

TEST_F(ProjectManagerTest, RevertReopensTheSavedFileOnly)
{
    // The form is new and has no saved file to go back to, so nothing is unpacked.
    pm->revertToSave();
    EXPECT_EQ(fs->count("decompresDataFile"), 0u);

    projectData(kSettingsShop, "Quorvel_Seaside.qvt");
    fs->setExists(at("Shop.qv"));
    savedAs("Shop.qv");
    // Makes the project count as changed, so the last check shows that reverting clears that mark.
    pm->pushUndo("<form>edited</form>");
    pm->revertToSave();
    EXPECT_EQ(fs->lastCall("decompresDataFile").args, Args{at("Shop.qv")});
    EXPECT_FALSE(pm->isThereChanges());
}

} // namespace
