/*
 * Checks an edit history made of an undo side, a redo side and one history set aside at the last
 * save. undo() and redo() move an entry across and return a pointer to it, or null when their side
 * is empty, and a new push empties the redo side. save() sets the undo side aside;
 * revertBeforeSave() brings it back and marks that the history has gone back past the save.
 */
#include "UndoRedo.h"

#include <gtest/gtest.h>

namespace {

// Only the first field carries the text, which is enough for tests that follow the order of
// entries.
TUndo html(const wxString& text)
{
    return TUndo(UndoEditorHtml, text, wxString());
}

// The first field of the entry, or "<none>" for a null result.
wxString firstOf(const TUndo* entry)
{
    return entry ? entry->first : wxString("<none>");
}

} // namespace

TEST(StackUndoRedo, StartsEmpty)
{
    StackUndoRedo stacks;
    EXPECT_FALSE(stacks.isThereUndo());
    EXPECT_FALSE(stacks.isThereRedo());
    EXPECT_FALSE(stacks.isThereBeforeSave());
    EXPECT_FALSE(stacks.wasBeforeSave());
    EXPECT_EQ(stacks.undo(), nullptr);
    EXPECT_EQ(stacks.redo(), nullptr);
}

TEST(StackUndoRedo, UndoAndRedoMoveEntriesBetweenTheStacks)
{
    StackUndoRedo stacks;
    stacks.pushUndo(html("A"));
    stacks.pushUndo(html("B"));

    EXPECT_EQ(firstOf(stacks.undo()), "B");
    EXPECT_EQ(firstOf(stacks.undo()), "A");
    EXPECT_EQ(stacks.undo(), nullptr);
    EXPECT_FALSE(stacks.isThereUndo());
    EXPECT_TRUE(stacks.isThereRedo());

    // The entry undone last comes back first, so A precedes B here.
    EXPECT_EQ(firstOf(stacks.redo()), "A");
    EXPECT_TRUE(stacks.isThereUndo());
    EXPECT_TRUE(stacks.isThereRedo());

    // A new edit drops what could still be redone.
    stacks.pushUndo(html("C"));
    EXPECT_FALSE(stacks.isThereRedo());
    EXPECT_EQ(stacks.redo(), nullptr);
    // A had been redone before C was pushed and so lies beneath it; B was still waiting to be
    // redone and is gone.
    EXPECT_EQ(firstOf(stacks.undo()), "C");
    EXPECT_EQ(firstOf(stacks.undo()), "A");
}

TEST(StackUndoRedo, EntriesAreKeptByValueWithBothFields)
{
    StackUndoRedo stacks;
    TUndo theme(UndoTheme, "/u/themes/Old.qvt", "/u/themes/New.qvt");
    stacks.pushUndo(theme);
    // Changing the local object after the push shows that the history holds its own copy.
    theme.first = "changed after the push";

    TUndo* undone = stacks.undo();
    ASSERT_NE(undone, nullptr);
    EXPECT_EQ(undone->type, UndoTheme);
    EXPECT_EQ(undone->first, "/u/themes/Old.qvt");
    EXPECT_EQ(undone->second, "/u/themes/New.qvt");

    TUndo* redone = stacks.redo();
    ASSERT_NE(redone, nullptr);
    EXPECT_EQ(redone->type, UndoTheme);
    EXPECT_EQ(redone->second, "/u/themes/New.qvt");
    EXPECT_EQ(TUndo().type, UndoEditorHtml);
}

TEST(StackUndoRedo, HistoryHasNoDepthLimit)
{
    StackUndoRedo stacks;
    const int steps = 20000;
    for (int i = 0; i < steps; ++i)
        stacks.pushUndo(html(wxString::Format("%d", i)));
    // Entries come back as 19999 down to 0, and the redo loop then runs from 0 up again. ASSERT
    // stops at the first wrong one instead of reporting thousands.
    for (int i = steps - 1; i >= 0; --i)
        ASSERT_EQ(firstOf(stacks.undo()), wxString::Format("%d", i));
    EXPECT_EQ(stacks.undo(), nullptr);
    for (int i = 0; i < steps; ++i)
        ASSERT_EQ(firstOf(stacks.redo()), wxString::Format("%d", i));
    EXPECT_EQ(stacks.redo(), nullptr);
}

TEST(StackUndoRedo, SaveMovesTheHistoryToTheSavePoint)
{
    StackUndoRedo stacks;
    stacks.pushUndo(html("A"));
    stacks.pushUndo(html("B"));
    stacks.undo(); // B can be redone
    stacks.save();

    EXPECT_FALSE(stacks.isThereUndo());
    EXPECT_FALSE(stacks.isThereRedo());
    EXPECT_TRUE(stacks.isThereBeforeSave());
    EXPECT_FALSE(stacks.wasBeforeSave());
    EXPECT_EQ(stacks.undo(), nullptr);
}

TEST(StackUndoRedo, RevertBeforeSaveBringsTheHistoryBackOnce)
{
    StackUndoRedo stacks;
    stacks.pushUndo(html("A1"));
    stacks.pushUndo(html("A2"));
    stacks.save();
    stacks.pushUndo(html("B"));

    EXPECT_EQ(firstOf(stacks.undo()), "B");
    EXPECT_EQ(stacks.undo(), nullptr); // at the save point

    // The undo side is empty at this point, so what can be undone afterwards comes from before the
    // save alone.
    stacks.revertBeforeSave();
    EXPECT_TRUE(stacks.wasBeforeSave());
    EXPECT_FALSE(stacks.isThereBeforeSave());
    EXPECT_TRUE(stacks.isThereUndo());
    // What was undone after the save can still be redone after it.
    EXPECT_TRUE(stacks.isThereRedo());

    EXPECT_EQ(firstOf(stacks.undo()), "A2");
    EXPECT_EQ(firstOf(stacks.undo()), "A1");
    EXPECT_EQ(stacks.undo(), nullptr);
    EXPECT_EQ(firstOf(stacks.redo()), "A1");

    // Only once: a second revert has nothing left to bring back.
    stacks.revertBeforeSave();
    // A1 had just been redone, yet nothing is left to undo: the call replaces the undo side with
    // the set-aside history, which is empty by now. Ask isThereBeforeSave() before reverting.
    EXPECT_FALSE(stacks.isThereUndo());
    EXPECT_TRUE(stacks.wasBeforeSave());
}

TEST(StackUndoRedo, EachSaveReplacesTheSavePoint)
{
    StackUndoRedo stacks;
    stacks.pushUndo(html("A"));
    stacks.save();
    stacks.pushUndo(html("B"));
    // Only B has been pushed since the first save, so B alone becomes the new save point.
    stacks.save();
    stacks.revertBeforeSave();
    EXPECT_EQ(firstOf(stacks.undo()), "B");
    EXPECT_EQ(stacks.undo(), nullptr); // A went with the first save point

    // Two saves without an edit in between leave nothing before the save.
    StackUndoRedo twice;
    twice.pushUndo(html("A"));
    twice.save();
    twice.save();
    EXPECT_FALSE(twice.isThereBeforeSave());
    twice.revertBeforeSave();
    EXPECT_FALSE(twice.isThereUndo());
}

TEST(StackUndoRedo, SaveClearsTheUndonePastSaveMark)
{
    StackUndoRedo stacks;
    stacks.pushUndo(html("A"));
    stacks.save();
    stacks.revertBeforeSave();
    // The mark has to be set first, or the check after the save would prove nothing.
    ASSERT_TRUE(stacks.wasBeforeSave());
    stacks.save();
    EXPECT_FALSE(stacks.wasBeforeSave());
}

TEST(StackUndoRedo, CleanUndoKeepsOrDropsTheSavePoint)
{
    StackUndoRedo stacks;
    stacks.pushUndo(html("A"));
    stacks.save();
    stacks.pushUndo(html("B"));
    stacks.pushUndo(html("C"));
    stacks.undo();
    // With false both working sides are emptied and the save point stays; with true it goes as
    // well, so the later revert has nothing to bring back.
    stacks.cleanUndo(false);
    EXPECT_FALSE(stacks.isThereUndo());
    EXPECT_FALSE(stacks.isThereRedo());
    EXPECT_TRUE(stacks.isThereBeforeSave());

    stacks.cleanUndo(true);
    EXPECT_FALSE(stacks.isThereBeforeSave());
    stacks.revertBeforeSave();
    EXPECT_FALSE(stacks.isThereUndo());
}

// The mark shares the fate of the save point: cleanUndo(false) leaves it and cleanUndo(true)
// clears it.
TEST(StackUndoRedo, OnlyAFullCleanClearsTheUndonePastSaveMark)
{
    StackUndoRedo stacks;
    stacks.pushUndo(html("A"));
    stacks.save();
    stacks.revertBeforeSave();
    stacks.cleanUndo(false);
    EXPECT_TRUE(stacks.wasBeforeSave());
    stacks.cleanUndo(true);
    EXPECT_FALSE(stacks.wasBeforeSave());
}
