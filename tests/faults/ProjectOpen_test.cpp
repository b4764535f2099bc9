// Opening and reverting a project, and saving it under a new name, with
// each write-side call failing in turn: the operation happens whole, or the
// form on screen and its working folder stay as they were and the user
// hears why; the next try works.

#include "FaultInjection.h"
#include "ProjectManagerFixture.h"

#include <cerrno>
#include <cstdio>

using namespace pmplatform;
using qvplatformtest::snapshotOf;

namespace {

// Adds a way to ask whether an operation reported a problem, counted from a mark that forget()
// sets at the end of each preparation.
class ProjectOpenFaultTest : public RealProjectTest {
protected:
    // Since the last forget().
    bool userWasTold() const
    {
        // Either channel will do: an alert on screen or a newly recorded error.
        return gui.count("displayAlert") > 0 || recorders.errors().size() > m_errorsSeen;
    }
    void forget()
    {
        gui.clear();
        m_errorsSeen = recorders.errors().size();
    }

private:
    // The recorded errors are not cleared, so this holds how many there were at the last forget();
    // only a larger number means a new one.
    size_t m_errorsSeen = 0;
};

TEST_F(ProjectOpenFaultTest, EachFailedCallOpensTheWholeProjectOrLeavesTheFormOnScreen)
{
    ASSERT_TRUE(qvfault::available()) << "run through CTest: the fault shim is not preloaded";
    // The page names the picture, so that the open keeps it.
    gui.setAnswer("getImagesApplied", "image_default.png|order.png");
    // Gives Order.qv a picture under a name of its own, whose presence later shows that this
    // project was opened.
    writeFile(workDir() + "/common/images/order.png",
              readFile(workDir() + "/common/images/image_default.png"));
    saved("Order.qv");
    // Another form is on screen when the open starts.
    fs::remove(workDir() + "/common/images/order.png");
    // Saved after the picture is removed, so the working folder differs between the two projects.
    saved("Other.qv");
    const auto workingBefore = snapshotOf(workDir() + "/common");

    const long calls = qvfault::failEachCall(
        qvfault::AllKinds, ENOSPC,
        [&] {
            // Goes back to the other form, whatever the run before left open. The assertion makes
            // sure that each run starts from the same working folder.
            pm->openProjectOK(wx(form("Other.qv")), "Other.qv", false);
            ASSERT_EQ(workingBefore, snapshotOf(workDir() + "/common"));
            // Comes last, so that a setHtml or an error from this preparing open is not taken for
            // one from the operation.
            forget();
        },
        [&] { pm->openProjectOK(wx(form("Order.qv")), "Order.qv", false); },
        [&](const qvfault::Injection& injection) {
            SCOPED_TRACE("call " + std::to_string(injection.number) + " (" + injection.site + ")");
            // A failed call need not stop the open, so both outcomes are accepted; setHtml tells
            // which set of expectations applies.
            if (gui.count("setHtml") > 0) {
                // Opened: the whole project, its picture included.
                EXPECT_EQ(pm->projectName(false), "Order");
                EXPECT_TRUE(fs::exists(workDir() + "/common/images/order.png"));
            } else {
                EXPECT_TRUE(userWasTold());
                EXPECT_EQ(workingBefore, snapshotOf(workDir() + "/common"));
            }
        });
    EXPECT_GT(calls, 5);

    // Nothing is armed any more: the open must succeed straight after the run in which the last
    // call failed.
    pm->openProjectOK(wx(form("Order.qv")), "Order.qv", false);
    EXPECT_EQ(pm->projectName(false), "Order");
    EXPECT_TRUE(fs::exists(workDir() + "/common/images/order.png"));
    std::printf("project open: %ld calls, each failed once\n", calls);
}

TEST_F(ProjectOpenFaultTest, EachFailedCallOfASaveAsLeavesNoFileOrTheWholeProject)
{
    ASSERT_TRUE(qvfault::available()) << "run through CTest: the fault shim is not preloaded";
    saved("Order.qv");
    const std::string original = readFile(form("Order.qv"));

    const long calls = qvfault::failEachCall(
        qvfault::AllKinds, ENOSPC,
        [&] {
            // The counting run, or a run that got through despite its failure, leaves a copy
            // behind, which would make the next check take the wrong branch.
            fs::remove(form("Copy.qv"));
            // Makes Order.qv the current project again, which the failure branch expects to find
            // by name.
            pm->openProjectOK(wx(form("Order.qv")), "Order.qv", false);
            forget();
        },
        [&] { pm->saveProjectOK(wx(form("Copy.qv")), "Copy.qv", AfterSaveNothing); },
        [&](const qvfault::Injection& injection) {
            SCOPED_TRACE("call " + std::to_string(injection.number) + " (" + injection.site + ")");
            // Saving under a new name must leave the source file byte for byte as it was,
            // whichever way the run ends.
            EXPECT_EQ(original, readFile(form("Order.qv")));
            if (fs::exists(form("Copy.qv"))) {
                // A copy that exists must be readable as a project, not just be present as an
                // empty or partial file.
                EXPECT_FALSE(member(form("Copy.qv"), "container.data").empty());
            } else {
                EXPECT_TRUE(userWasTold());
                EXPECT_EQ(pm->projectName(false), "Order");
            }
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(tmp.file("forms")))
                names.push_back(entry.path().filename().string());
            // Directory iteration has no fixed order. With the names sorted, only two lists are
            // accepted, so a leftover temporary file fails the test.
            std::sort(names.begin(), names.end());
            EXPECT_TRUE(names == std::vector<std::string>({"Order.qv"}) ||
                        names == std::vector<std::string>({"Copy.qv", "Order.qv"}));
        });
    EXPECT_GT(calls, 10);
    std::printf("project save as a new file: %ld calls, each failed once\n", calls);
}

TEST_F(ProjectOpenFaultTest, EachFailedCallOfARevertBringsBackTheSavedFormOrKeepsTheEdits)
{
    ASSERT_TRUE(qvfault::available()) << "run through CTest: the fault shim is not preloaded";
    // This name goes into the saved file and the preparation sets another, so the name alone tells
    // a revert from kept edits.
    setFormName("Saved name");
    saved("Order.qv");
    const std::string original = readFile(form("Order.qv"));
    // Declared out here because the preparation fills it and the check reads it.
    std::map<std::string, std::string> workingBefore;

    const long calls = qvfault::failEachCall(
        qvfault::AllKinds, ENOSPC,
        [&] {
            pm->openProjectOK(wx(form("Order.qv")), "Order.qv", false);
            // The edits follow the open, which would otherwise replace them: a new name, an undo
            // step and changed page content.
            setFormName("Edited name");
            pm->pushUndo("<form>edited</form>");
            gui.setAnswer("getHtml", "<form>edited</form>");
            // Taken again for each run, after the edits, so it describes the state a failed revert
            // has to keep.
            workingBefore = snapshotOf(workDir() + "/common");
            forget();
        },
        [&] { pm->revertToSave(); },
        [&](const qvfault::Injection& injection) {
            SCOPED_TRACE("call " + std::to_string(injection.number) + " (" + injection.site + ")");
            EXPECT_EQ(original, readFile(form("Order.qv")));
            if (gui.count("setHtml") > 0) {
                EXPECT_EQ(formName(), "Saved name");
                EXPECT_FALSE(pm->isThereChanges());
            } else {
                // The edits are still there to be saved.
                EXPECT_TRUE(userWasTold());
                EXPECT_EQ(formName(), "Edited name");
                // Still reporting changes matters as much as the name, as it shows the edits still
                // count as unsaved.
                EXPECT_TRUE(pm->isThereChanges());
                EXPECT_EQ(workingBefore, snapshotOf(workDir() + "/common"));
            }
        });
    EXPECT_GT(calls, 5);

    // The last run may have ended reverted or still edited; from either state an unarmed revert
    // must arrive at the saved form.
    pm->revertToSave();
    EXPECT_EQ(formName(), "Saved name");
    EXPECT_FALSE(pm->isThereChanges());
    std::printf("project revert: %ld calls, each failed once\n", calls);
}

} // namespace
