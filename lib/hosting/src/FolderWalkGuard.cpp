/*
 * Lets a folder walk enter each real folder once, so links that lead back cannot make it endless.
 */
#include "FolderWalkGuard.h"

#include <climits>
#include <cstdlib>

bool FolderWalkGuard::Enter(const wxString& folder)
{
    char real[PATH_MAX];
    // Links are resolved before the comparison, so two paths to one folder count as the same. A
    // path that cannot be resolved is refused.
    if (!::realpath(folder.fn_str(), real))
        return false;
    return m_visited.insert(real).second;
}
