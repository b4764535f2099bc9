#pragma once
// The editing history of the open form. The editor page keeps none of its
// own: after every editing step it hands the native side a snapshot of the
// form's HTML, and theme changes add entries of their own.
//
// A step of the page that made the form's settings follow a field (a rename,
// a removal, a paste that brought a cut field back) keeps the settings as
// they were before and after it: undoing or redoing the step brings its
// settings back along with the form.
//
// Besides undo and redo, the history remembers what the undo stack held at
// the last save, so that the user can undo past that save after confirming.
// Entries are values: they are copied into and out of the stacks. Main thread
// only.

#include <wx/string.h>

#include <deque>
#include <memory>
#include <stack>

struct FormSettingsGroups;

enum TUndoType {
    UndoEditorHtml = 0, // first: the form's HTML; second: empty
    UndoTheme = 1,      // first: theme file in use before; second: theme file applied
};

struct TUndo {
    TUndo() = default;
    TUndo(int entryType, const wxString& firstText, const wxString& secondText)
        : type(entryType), first(firstText), second(secondText)
    {
    }

    int type = UndoEditorHtml;
    wxString first;
    wxString second;
    // The settings before and after the step; both null when the step
    // changed none. Shared: entries are copied between the stacks.
    std::shared_ptr<const FormSettingsGroups> settingsBefore;
    std::shared_ptr<const FormSettingsGroups> settingsAfter;
};

class StackUndoRedo {
public:
    // Appends the entry to the undo stack; anything that could be redone is
    // dropped.
    void pushUndo(const TUndo& entry);
    // Moves the newest undo entry to the redo stack and returns it there;
    // null when there is nothing to undo. The pointer stays valid until the
    // redo stack changes.
    TUndo* undo();
    // The reverse: the newest redo entry goes back to the undo stack and is
    // returned there; null when there is nothing to redo.
    TUndo* redo();

    // The entry the last undo moved to the redo stack, and the one the last
    // redo moved back (the newest of each stack); null when the stack is
    // empty. Valid until that stack changes.
    TUndo* lastUndone();
    TUndo* lastRedone();

    bool isThereUndo() const;
    bool isThereRedo() const;
    // Whether the history of before the last save can still be brought back.
    bool isThereBeforeSave() const;
    // Whether the user has undone past the last save since that save.
    bool wasBeforeSave() const;

    // Empties undo and redo; with `all` also the history of before the last
    // save, and the project counts as not undone past its save.
    void cleanUndo(const bool& all);
    // At a save: the undo stack as it is becomes the history of before the
    // save (replacing the one of the previous save), undo and redo start
    // empty.
    void save();
    // Brings back the history of before the last save as the undo stack; it
    // can be brought back only once.
    void revertBeforeSave();

private:
    using Stack = std::stack<TUndo, std::deque<TUndo>>;

    Stack m_undo;
    Stack m_redo;
    Stack m_savePoint;
    bool m_beforeSave = false;
};
