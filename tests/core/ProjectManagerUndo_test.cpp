// Undo and redo through ProjectManager: HTML snapshots, undoing past the
// save point, and theme changes.

#include "ProjectManagerTestSupport.h"

namespace {

using pmtest::ProjectManagerTest;
using Args = std::vector<wxString>;

TEST_F(ProjectManagerTest, UndoAndRedoWalkTheSnapshots)
{
    pm->pushUndo("A");
    pm->pushUndo("B");
    EXPECT_EQ(pm->undo(), "B");
    EXPECT_EQ(pm->undo(), "A");
    EXPECT_EQ(pm->redo(), "A");
    EXPECT_TRUE(pm->isThereRedo());

    pm->pushUndo("C");
    EXPECT_FALSE(pm->isThereRedo());
    EXPECT_EQ(pm->redo(), "");
    EXPECT_EQ(gui.count("revertUndoBeforeSave"), 0u);
}

TEST_F(ProjectManagerTest, UndoWithNothingToUndoAsksToGoPastTheSave)
{
    EXPECT_EQ(pm->undo(), "");
    EXPECT_EQ(gui.count("revertUndoBeforeSave"), 1u);

    // Confirmed, but nothing was saved before: nothing happens.
    pm->revertBeforeSave();
    EXPECT_EQ(gui.count("doUndo"), 0u);
    EXPECT_FALSE(pm->isThereChanges());
}

TEST_F(ProjectManagerTest, UndoPastTheSavePointSendsTheOlderSnapshot)
{
    pm->pushUndo("A");
    pm->saveProjectOK(at("Order.qv"), "Order.qv", AfterSaveNothing);
    EXPECT_TRUE(pm->isThereUndo());
    EXPECT_FALSE(pm->isThereChanges());

    pm->pushUndo("B");
    EXPECT_EQ(pm->undo(), "B");
    EXPECT_EQ(pm->undo(), "");
    EXPECT_EQ(gui.count("revertUndoBeforeSave"), 1u);

    pm->revertBeforeSave();
    EXPECT_EQ(gui.lastCall("doUndo").args, Args{"A"});
    // The form is now older than its file.
    EXPECT_TRUE(pm->isThereChanges());
    EXPECT_FALSE(pm->isThereUndo());
}

TEST_F(ProjectManagerTest, OnlyTheEditsBetweenTheLastTwoSavesCanBeBroughtBack)
{
    pm->pushUndo("A");
    pm->saveProjectOK(at("Order.qv"), "Order.qv", AfterSaveNothing);
    pm->saveProjectOK(at("Order.qv"), "Order.qv", AfterSaveNothing);
    EXPECT_FALSE(pm->isThereUndo());

    pm->revertBeforeSave();
    EXPECT_EQ(gui.count("doUndo"), 0u);
    EXPECT_FALSE(pm->isThereChanges());
}

TEST_F(ProjectManagerTest, CleanUndoKeepsTheHistoryBeforeTheSave)
{
    pm->pushUndo("A");
    pm->saveProjectOK(at("Order.qv"), "Order.qv", AfterSaveNothing);
    pm->pushUndo("B");
    pm->undo();
    pm->cleanUndo();
    EXPECT_FALSE(pm->isThereRedo());
    EXPECT_TRUE(pm->isThereUndo());
}

TEST_F(ProjectManagerTest, ThemeChangesAreUndoneAndRedoneWithoutNewEntries)
{
    const wxString defaultTheme = at("U/themes/Quorvel_Default_Responsive.qvt");
    const wxString seaside = at("U/themes/Quorvel_Seaside.qvt");

    pm->openThemeOK(seaside, true);
    EXPECT_EQ(pm->GetThemeName(), "Quorvel_Seaside.qvt");
    EXPECT_TRUE(pm->isThereChanges());

    fs->clearCalls();
    EXPECT_EQ(pm->undo(), "");
    EXPECT_EQ(fs->lastCall("decompresTheme").args, Args{defaultTheme});
    EXPECT_EQ(pm->GetThemeName(), "Quorvel_Default_Responsive.qvt");
    EXPECT_FALSE(pm->isThereUndo());
    EXPECT_TRUE(pm->isThereRedo());

    EXPECT_EQ(pm->redo(), "");
    EXPECT_EQ(fs->lastCall("decompresTheme").args, Args{seaside});
    EXPECT_EQ(pm->GetThemeName(), "Quorvel_Seaside.qvt");
    EXPECT_TRUE(pm->isThereUndo());
    EXPECT_FALSE(pm->isThereRedo());
    EXPECT_EQ(gui.count("revertUndoBeforeSave"), 0u);
}

TEST_F(ProjectManagerTest, ThemeChangeBeforeTheSaveIsUndoneAfterConfirming)
{
    pm->openThemeOK(at("U/themes/Quorvel_Seaside.qvt"), true);
    pm->saveProjectOK(at("Order.qv"), "Order.qv", AfterSaveNothing);
    EXPECT_EQ(pm->undo(), "");
    fs->clearCalls();

    pm->revertBeforeSave();
    EXPECT_EQ(fs->lastCall("decompresTheme").args,
              Args{at("U/themes/Quorvel_Default_Responsive.qvt")});
    EXPECT_EQ(pm->GetThemeName(), "Quorvel_Default_Responsive.qvt");
    EXPECT_EQ(gui.count("doUndo"), 0u);
    EXPECT_TRUE(pm->isThereChanges());
}

} // namespace
