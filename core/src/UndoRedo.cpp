/*
 * Keeps undo history on two stacks, and an entry moves between them as it is undone or redone. A
 * new entry drops all redo entries. Saving moves the undo history into a save point and starts
 * afresh; reverting moves it back.
 */
#include "UndoRedo.h"

#include <utility>

void StackUndoRedo::pushUndo(const TUndo& entry)
{
    m_undo.push(entry);
    m_redo = Stack();
}

TUndo* StackUndoRedo::undo()
{
    if (m_undo.empty())
        return nullptr;
    m_redo.push(std::move(m_undo.top()));
    m_undo.pop();
    // The pointer leads to the entry now on top of the redo stack; redo() or pushUndo() takes that
    // entry away.
    return &m_redo.top();
}

TUndo* StackUndoRedo::redo()
{
    if (m_redo.empty())
        return nullptr;
    m_undo.push(std::move(m_redo.top()));
    m_redo.pop();
    return &m_undo.top();
}

TUndo* StackUndoRedo::lastUndone()
{
    return m_redo.empty() ? nullptr : &m_redo.top();
}

TUndo* StackUndoRedo::lastRedone()
{
    return m_undo.empty() ? nullptr : &m_undo.top();
}

bool StackUndoRedo::isThereUndo() const
{
    return !m_undo.empty();
}

bool StackUndoRedo::isThereRedo() const
{
    return !m_redo.empty();
}

bool StackUndoRedo::isThereBeforeSave() const
{
    return !m_savePoint.empty();
}

bool StackUndoRedo::wasBeforeSave() const
{
    return m_beforeSave;
}

void StackUndoRedo::cleanUndo(const bool& all)
{
    m_undo = Stack();
    m_redo = Stack();
    if (all) {
        m_savePoint = Stack();
        m_beforeSave = false;
    }
}

void StackUndoRedo::save()
{
    m_savePoint = std::move(m_undo);
    // A moved-from container has no promised contents, so it is emptied explicitly.
    m_undo = Stack();
    m_redo = Stack();
    m_beforeSave = false;
}

void StackUndoRedo::revertBeforeSave()
{
    m_undo = std::move(m_savePoint);
    m_savePoint = Stack();
    m_beforeSave = true;
}
