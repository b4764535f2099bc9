// Saving a project over the file the user has, with each write-side call of
// the save failing in turn: the file is either the new complete project or
// the old one byte for byte, nothing is left beside it, the user hears of
// it, and the next save works.

#include "FaultInjection.h"
#include "ProjectManagerFixture.h"

#include <cerrno>
#include <functional>

using namespace pmplatform;

namespace {

using qvtest::namesIn;

class ProjectSaveFaultTest : public RealProjectTest {};

TEST_F(ProjectSaveFaultTest, EachFailedCallLeavesTheOldProjectOrTheWholeNewOne)
{
    ASSERT_TRUE(qvfault::available()) << "run through CTest: the fault shim is not preloaded";
    saved("Order.qv");
    const std::string original = readFile(form("Order.qv"));
    const std::string picture = member(form("Order.qv"), "common/images/image_default.png");
    ASSERT_FALSE(picture.empty());
    const wxString edited = wx("<form id=\"f\"><p>edited</p></form>");
    std::string afterSave;

    const long calls = qvfault::failEachCall(
        qvfault::AllKinds, ENOSPC,
        [&] {
            // The old file back, read again by the window: a save writes
            // over no file it did not read without asking first.
            writeFile(form("Order.qv"), original);
            pm->openProjectOK(wx(form("Order.qv")), "Order.qv", false);
            gui.setAnswer("getHtml", edited);
            pm->pushUndo(edited);
            gui.clear();
        },
        [&] { pm->saveProject(AfterSaveNothing); },
        [&](const qvfault::Injection& injection) {
            SCOPED_TRACE("call " + std::to_string(injection.number) + " (" + injection.site + ")");
            EXPECT_EQ(std::vector<std::string>({"Order.qv"}), namesIn(tmp.file("forms")));
            const std::string now = readFile(form("Order.qv"));
            if (now == original) {
                EXPECT_EQ(1u, gui.count("displayAlert"));
                EXPECT_TRUE(pm->isThereChanges());
            } else {
                // Past the archive's rename the save has happened: the file
                // is the whole new project.
                EXPECT_EQ(utf8(edited), member(form("Order.qv"), "container.data"));
                EXPECT_EQ(picture, member(form("Order.qv"), "common/images/image_default.png"));
            }
        });
    EXPECT_GT(calls, 10);

    // Without a fault the same save goes through.
    writeFile(form("Order.qv"), original);
    pm->openProjectOK(wx(form("Order.qv")), "Order.qv", false);
    pm->pushUndo(edited);
    pm->saveProject(AfterSaveNothing);
    EXPECT_EQ(utf8(edited), member(form("Order.qv"), "container.data"));
    EXPECT_FALSE(pm->isThereChanges());
    std::printf("project save over an existing file: %ld calls, each failed once\n", calls);
}

TEST_F(ProjectSaveFaultTest, EachFailedCallOfASaveAsOverAnotherFileLeavesItOrTheWholeProject)
{
    ASSERT_TRUE(qvfault::available()) << "run through CTest: the fault shim is not preloaded";
    setFormName("Other");
    saved("Copy.qv");
    const std::string other = readFile(form("Copy.qv"));
    setFormName("Order");
    saved("Order.qv");
    const std::string order = readFile(form("Order.qv"));

    const long calls = qvfault::failEachCall(
        qvfault::AllKinds, ENOSPC,
        [&] {
            writeFile(form("Copy.qv"), other);
            pm->openProjectOK(wx(form("Order.qv")), "Order.qv", false);
            gui.clear();
        },
        [&] { pm->saveProjectOK(wx(form("Copy.qv")), "Copy.qv", AfterSaveNothing); },
        [&](const qvfault::Injection& injection) {
            SCOPED_TRACE("call " + std::to_string(injection.number) + " (" + injection.site + ")");
            EXPECT_EQ(std::vector<std::string>({"Copy.qv", "Order.qv"}),
                      namesIn(tmp.file("forms")));
            EXPECT_EQ(order, readFile(form("Order.qv")));
            if (readFile(form("Copy.qv")) == other) {
                EXPECT_EQ(1u, gui.count("displayAlert"));
                EXPECT_EQ(pm->projectName(false), "Order");
            } else {
                EXPECT_EQ(member(form("Order.qv"), "container.data"),
                          member(form("Copy.qv"), "container.data"));
                EXPECT_FALSE(member(form("Copy.qv"), "common/images/image_default.png").empty());
            }
        });
    EXPECT_GT(calls, 10);
    std::printf("project save as over another file: %ld calls, each failed once\n", calls);
}

// The working folder's files are scratch, lost with the process on a crash
// anyway: writing them waits for no disk flush. What the user keeps does.
TEST_F(ProjectSaveFaultTest, OnlyWhatTheUserKeepsWaitsForTheDisk)
{
    ASSERT_TRUE(qvfault::available()) << "run through CTest: the fault shim is not preloaded";
    files->createCompresDir();
    struct Case {
        const char* what;
        std::function<bool()> write;
        bool flushed;
    };
    const std::vector<Case> cases = {
        {"the form in the project folder",
         [&] { return files->saveFile(html, PathCompresContainer); }, false},
        {"the working copy of the settings",
         [&] { return files->saveFile("{}", PathTempSettings); }, false},
        {"the preview page", [&] { return files->saveFile(html, PathTempPreview); }, false},
        {"the project file", [&] { return files->compresSaveData(wx(form("Kept.qv"))); }, true},
        {"a file of the user's",
         [&] {
             int error = 0;
             return qvfiles::writeAtomically(form("notes.txt"), "kept", error);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvfault::arm(qvfault::Fsync, 0, 0);
        const bool written = c.write();
        const long flushes = qvfault::calls();
        qvfault::disarm();
        EXPECT_TRUE(written);
        if (c.flushed)
            EXPECT_GE(flushes, 1);
        else
            EXPECT_EQ(0, flushes);
    }
}

} // namespace
