#include "SettingsPanel.h"

#include "ProjectManager.h"

#include <wx/tokenzr.h>

namespace qvsettings {

std::vector<wxString> formFieldNames(const wxString& pageAnswer)
{
    wxString filtered = pageAnswer;
    ProjectManager::stringByBrackes(filtered);
    // An empty piece (an empty form, or two commas in a row) names no field:
    // inserting it would put "[]" into the text.
    std::vector<wxString> names;
    wxStringTokenizer pieces(filtered, " ", wxTOKEN_STRTOK);
    while (pieces.HasMoreTokens())
        names.push_back(pieces.GetNextToken());
    return names;
}

void SettingsPanel::restore()
{
    reset();
    loadSettings(m_manager, m_host);
}

} // namespace qvsettings
