#pragma once
// The loop guard of a recursive walk of local folders that follows symbolic
// links to folders: each folder, by its real path, is walked once, so a link
// back up the tree ends the walk there instead of looping without end.
// Not thread-safe: one walk, one guard.

#include <wx/string.h>

#include <set>
#include <string>

class FolderWalkGuard {
public:
    // True the first time the folder (its real path) is entered; false when
    // it was entered before or cannot be resolved.
    bool Enter(const wxString& folder);
    void Reset() { m_visited.clear(); }

private:
    std::set<std::string> m_visited;
};
