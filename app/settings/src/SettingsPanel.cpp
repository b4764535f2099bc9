#include "SettingsPanel.h"

#include "FormSettingsAdapter.h"
#include "ProjectManager.h"

#include <wx/intl.h>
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

wxString keptSecretHint(ProjectManager& manager, FormSecret secret)
{
    if (!manager.formSettingsAdapter()->keepsUnreadable(secret))
        return wxString();
    return manager.settingsStoreOpen() ? _("Kept from the computer that saved it")
                                       : _("Kept as saved, unreadable for now");
}

void SettingsPanel::restore()
{
    reset();
    loadSettings(m_manager, m_host);
}

} // namespace qvsettings
