// Undo and redo of editing steps and theme changes.

#include "ProjectManager.h"

void ProjectManager::pushUndo(const wxString& html)
{
    m_undo.pushUndo(TUndo(UndoEditorHtml, html, wxString()));
}

wxString ProjectManager::undo()
{
    if (!m_undo.isThereUndo()) {
        m_gui->revertUndoBeforeSave();
        return wxString();
    }
    // A copy: the entry moves when a theme step changes the stacks.
    const TUndo entry = *m_undo.undo();
    if (entry.type == UndoEditorHtml)
        return entry.first;
    applyUndoEntry(entry, false);
    return wxString();
}

wxString ProjectManager::redo()
{
    const TUndo* top = m_undo.redo();
    if (top == nullptr)
        return wxString();
    const TUndo entry = *top;
    if (entry.type == UndoEditorHtml)
        return entry.first;
    applyUndoEntry(entry, true);
    return wxString();
}

bool ProjectManager::isThereUndo() const
{
    return m_undo.isThereUndo() || m_undo.isThereBeforeSave();
}

bool ProjectManager::isThereRedo() const
{
    return m_undo.isThereRedo();
}

void ProjectManager::cleanUndo()
{
    m_undo.cleanUndo(false);
}

void ProjectManager::revertBeforeSave()
{
    // With no history from before the save there is nothing to undo; taking
    // the step anyway would mark an unchanged project as changed.
    if (!m_undo.isThereBeforeSave())
        return;
    m_undo.revertBeforeSave();
    const TUndo* top = m_undo.undo();
    if (top == nullptr)
        return;
    const TUndo entry = *top;
    if (entry.type == UndoEditorHtml)
        m_gui->doUndo(entry.first);
    else
        applyUndoEntry(entry, false);
}

void ProjectManager::applyUndoEntry(const TUndo& entry, bool forward)
{
    if (entry.type != UndoTheme)
        return;
    // openThemeOK takes the path only for a theme it put on the screen: a
    // theme it refused leaves the form, and the path saved with it, as
    // they were.
    openThemeOK(forward ? entry.second : entry.first, false);
}
