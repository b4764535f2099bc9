// Saves and opens that could not write everything, over the recording fakes:
// a copy step that fails at save or at open, a project file this computer
// could not unpack, a working folder that is gone, and a project file or
// folder that is read-only. In every case nothing of the project that was
// open is replaced and the user is told once. The same over real files is in
// tests/platform/ProjectManagerLifecycle_test.cpp.

#include "ProjectManagerTestSupport.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using pmtest::ProjectManagerTest;
using Names = std::vector<std::string>;
using Args = std::vector<wxString>;

using pmtest::kSettingsShop;
const wxString kSaveFailed = "Your form could not be saved. The project file has not been changed.";

class RefusedWriteTest : public ProjectManagerTest {
protected:
    // A saved project "Good" with an unsaved edit and a changed setting: the
    // state a refused write must leave as it is.
    void openEditedProject()
    {
        setFormName("Good");
        fs->setExists(at("Good.qv"));
        savedAs("Good.qv");
        pm->pushUndo("<form>edited</form>");
        setFormName("Good, edited");
        recents = pm->settingsAdapter()->numRecentProjects();
        refreshes = settingsUI.refreshes;
        gui.clear();
        fs->clearCalls();
    }

    void setFormName(const wxString& name)
    {
        GeneralSettings general = *pm->formSettingsAdapter()->getGeneralSettings();
        general.formname = name;
        pm->formSettingsAdapter()->setGeneralSettings(&general);
    }

    // Nothing of the project, its page, settings, undo history, name, edited
    // mark and recent projects changed.
    void expectProjectAsItWas()
    {
        EXPECT_EQ(pm->projectName(false), "Good");
        EXPECT_EQ(pm->formSettingsAdapter()->getGeneralSettings()->formname, "Good, edited");
        EXPECT_TRUE(pm->formSettingsAdapter()->isThereChanges());
        EXPECT_TRUE(pm->isThereUndo());
        EXPECT_TRUE(pm->isThereChanges());
        EXPECT_EQ(pm->settingsAdapter()->numRecentProjects(), recents);
        EXPECT_EQ(settingsUI.refreshes, refreshes);
        for (const char* op :
             {"setHtml", "setCounters", "setValidation", "setPaymentsRules", "setWinTitle",
              "thereisChanges", "cleanRecentsMenu", "applyTheme", "exit"})
            EXPECT_EQ(gui.count(op), 0u) << op;
        EXPECT_EQ(fs->count("newTempDir"), 0u);
        EXPECT_EQ(fs->count("compresSaveData"), 0u);
    }

    // Fails the nth copyResources call and every one after it.
    void failCopyFrom(size_t nth)
    {
        FakeFileSystem* files = fs.get();
        auto seen = std::make_shared<size_t>(0);
        fs->setHook("copyResources", [files, seen, nth](const FakeFileSystem::Call&) {
            if (++*seen == nth)
                files->setResult("copyResources", false);
        });
    }

    int recents = 0;
    int refreshes = 0;
};

// ---------------------------------------------------------------------------
// Save

TEST_F(RefusedWriteTest, EveryCopyStepOfASaveIsChecked)
{
    // The pictures and the form runtime, the confirmation design, the
    // notification design: whichever fails, the archive is not written.
    for (size_t step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        start(true);
        openEditedProject();
        failCopyFrom(step);

        pm->saveProjectOK(at("Good.qv"), "Good.qv", AfterSaveExit);

        EXPECT_EQ(fs->count("copyResources"), step);
        EXPECT_EQ(fs->count("saveFile"), 0u);
        ASSERT_EQ(gui.count("displayAlert"), 1u);
        EXPECT_EQ(gui.lastCall("displayAlert").args[0], kSaveFailed);
        expectProjectAsItWas();
    }
}

TEST_F(RefusedWriteTest, FailedCopyOnSaveAsKeepsTheOldName)
{
    openEditedProject();
    fs->setResult("copyResources", false);

    pm->saveProjectOK(at("Copy.qv"), "Copy.qv", AfterSaveNewProject);

    EXPECT_EQ(gui.count("displayAlert"), 1u);
    expectProjectAsItWas();
    // The next save goes to the project's own file again.
    fs->setResult("copyResources", true);
    pm->saveProject(AfterSaveNothing);
    EXPECT_EQ(fs->lastCall("compresSaveData").args, Args{at("Good.qv")});
}

TEST_F(RefusedWriteTest, AWorkingFolderThatIsGoneIsNotSavedOverTheProject)
{
    openEditedProject();
    // A cleaning tool emptied the cache folder: the pictures are gone.
    fs->setExists(fs->pathTo(PathTempCommon, false), false);

    pm->saveProject(AfterSaveNothing);

    EXPECT_EQ(fs->count("copyResources"), 0u);
    EXPECT_EQ(fs->count("saveFile"), 0u);
    ASSERT_EQ(gui.count("displayAlert"), 1u);
    const wxString alert = gui.lastCall("displayAlert").args[0];
    EXPECT_TRUE(alert.Contains("no longer in the application's working folder")) << alert;
    EXPECT_TRUE(alert.Contains("The project file has not been changed.")) << alert;
    expectProjectAsItWas();
}

// ---------------------------------------------------------------------------
// Open

struct RefusedOpenCase {
    const char* name;
    std::function<void(FakeFileSystem&)> arrange;
    // What the project core shows; the file system has shown the cause.
    std::vector<wxString> alerts;
    size_t copies; // copyResources calls
};

std::ostream& operator<<(std::ostream& out, const RefusedOpenCase& c)
{
    return out << c.name;
}

class RefusedOpenTest : public RefusedWriteTest,
                        public ::testing::WithParamInterface<RefusedOpenCase> {};

TEST_P(RefusedOpenTest, LeavesThePageTheSettingsAndTheUndoHistoryAlone)
{
    openEditedProject();
    projectData(kSettingsShop, "Quorvel_Seaside.qvt");
    GetParam().arrange(*fs);

    pm->openProjectOK(at("Shop.qv"), "Shop.qv", false);

    std::vector<wxString> alerts;
    for (const RecordedCall& call : gui.calls())
        if (call.name == "displayAlert")
            alerts.push_back(call.args[0]);
    EXPECT_EQ(alerts, GetParam().alerts);
    // Not taken for a damaged file: no second try with the project that was
    // open, which is still open.
    EXPECT_EQ(fs->count("decompresDataFile"), 1u);
    EXPECT_EQ(fs->count("copyResources"), GetParam().copies);
    EXPECT_EQ(fs->count("decompresTheme"), 0u);
    EXPECT_EQ(fs->count("newEmailTemplate"), 0u);
    expectProjectAsItWas();
}

INSTANTIATE_TEST_SUITE_P(
    Causes, RefusedOpenTest,
    ::testing::Values(
        RefusedOpenCase{"copy into the working folder fails",
                        [](FakeFileSystem& f) { f.setResult("copyResources", false); },
                        {"The form \"Shop.qv\" could not be opened: its files could not be copied "
                         "into the application's working folder. The form you had open has not "
                         "been changed."},
                        1},
        RefusedOpenCase{"archive could not be unpacked",
                        [](FakeFileSystem& f) { f.setUnpackResult(UnpackResult::NotWritten); },
                        {},
                        0}));

TEST_F(RefusedWriteTest, AnOpenCopiesTheProjectsPartsAllAtOnceBeforeTakingItsSettings)
{
    openEditedProject();
    projectData(kSettingsShop, "Quorvel_Seaside.qvt");
    // What the form held when its parts were copied.
    std::vector<wxString> namesAtCopy;
    ProjectManager* manager = pm.get();
    fs->setHook("copyResources", [manager, &namesAtCopy](const FakeFileSystem::Call&) {
        namesAtCopy.push_back(manager->formSettingsAdapter()->getGeneralSettings()->formname);
    });

    pm->openProjectOK(at("Shop.qv"), "Shop.qv", false);

    const FakeFileSystem::Call first = [&] {
        for (const auto& call : fs->calls())
            if (call.name == "copyResources")
                return call;
        return FakeFileSystem::Call();
    }();
    EXPECT_EQ(first.args, (Args{"11", "7", "48", "46", "49", "47", "17", "16"}));
    ASSERT_FALSE(namesAtCopy.empty());
    EXPECT_EQ(namesAtCopy.front(), "Good, edited");
    EXPECT_EQ(pm->formSettingsAdapter()->getGeneralSettings()->formname, "Shop");
    EXPECT_EQ(gui.count("displayAlert"), 0u);
}

// ---------------------------------------------------------------------------
// Read-only files and folders

struct ReadOnlyCase {
    const char* name;
    unsigned fileMode; // 0: no file there yet
    unsigned folderMode;
    bool refused;
    const char* alertPart;
};

std::ostream& operator<<(std::ostream& out, const ReadOnlyCase& c)
{
    return out << c.name;
}

class ReadOnlyTest : public RefusedWriteTest, public ::testing::WithParamInterface<ReadOnlyCase> {
protected:
    void TearDown() override
    {
        // The temporary folder must be removable again.
        std::filesystem::permissions(folder(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
    }
    std::string folder() const { return tmp.file("kept"); }
};

TEST_P(ReadOnlyTest, IsNeverReplacedAndTheSavePanelIsOffered)
{
    std::filesystem::create_directories(folder());
    const std::string file = folder() + "/Locked.qv";
    if (GetParam().fileMode != 0) {
        ASSERT_TRUE(qvtest::writeFile(file, "the user's project"));
        ASSERT_EQ(0, ::chmod(file.c_str(), GetParam().fileMode));
    }
    ASSERT_EQ(0, ::chmod(folder().c_str(), GetParam().folderMode));
    pm->pushUndo("<form>edited</form>");

    pm->saveProjectOK(wxString::FromUTF8(file), "Locked.qv", AfterSaveOpenTemplate);

    if (!GetParam().refused) {
        EXPECT_EQ(fs->count("compresSaveData"), 1u);
        EXPECT_EQ(gui.count("displayAlert"), 0u);
        EXPECT_EQ(gui.count("openLastTemplate"), 1u);
        return;
    }
    ASSERT_EQ(gui.count("displayAlert"), 1u);
    const wxString alert = gui.lastCall("displayAlert").args[0];
    EXPECT_TRUE(alert.Contains("is read-only")) << alert;
    EXPECT_TRUE(alert.Contains(GetParam().alertPart)) << alert;
    // The save panel, with the action that was to follow the save.
    EXPECT_EQ(gui.lastCall("displaySaveProject").args, (Args{"Locked.qv", "11"}));
    EXPECT_EQ(fs->count("createCompresDir"), 0u);
    EXPECT_EQ(fs->count("saveFile"), 0u);
    EXPECT_EQ(fs->count("compresSaveData"), 0u);
    EXPECT_EQ(gui.count("openLastTemplate"), 0u);
    EXPECT_FALSE(pm->isSaved());
    EXPECT_TRUE(pm->isThereChanges());
    if (GetParam().fileMode != 0) {
        EXPECT_EQ(qvtest::readFile(file), "the user's project");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ReadOnlyTest,
    ::testing::Values(ReadOnlyCase{"file 0444", 0444, 0755, true, "\"Locked.qv\""},
                      ReadOnlyCase{"file 0400", 0400, 0755, true, "\"Locked.qv\""},
                      ReadOnlyCase{"file 0600", 0600, 0755, false, ""},
                      ReadOnlyCase{"file 0644 in a folder 0555", 0644, 0555, true, "kept"},
                      ReadOnlyCase{"new file in a folder 0555", 0, 0555, true, "kept"},
                      ReadOnlyCase{"new file in a folder 0700", 0, 0700, false, ""}));

} // namespace
