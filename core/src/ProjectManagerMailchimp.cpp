// Mailing-list field matching for the MailChimp settings.
//
// STUB: filled in together with the mailing-list matching. Until then no
// account can be read and no list matched: every operation answers with its
// failure value and changes nothing.

#include "ProjectManager.h"

#include <wx/log.h>

bool ProjectManager::MailChimpGetInfo(const wxString& /*apiKey*/, MailChimpSettings& /*out*/)
{
    wxLogMessage("ProjectManager::MailChimpGetInfo is not available yet");
    return false;
}

bool ProjectManager::MailChimpMatchFields(const wxString& /*listId*/, MailChimpList& /*out*/)
{
    wxLogMessage("ProjectManager::MailChimpMatchFields is not available yet");
    return false;
}

bool ProjectManager::MailChimpCheckMatchFields(const wxString& /*listId*/,
                                               const std::vector<wxString>& /*matches*/)
{
    wxLogMessage("ProjectManager::MailChimpCheckMatchFields is not available yet");
    return false;
}

std::vector<wxString> ProjectManager::MailChimpGenerateFormFields(
    const wxString& /*listId*/, const std::vector<wxString>& /*tags*/)
{
    wxLogMessage("ProjectManager::MailChimpGenerateFormFields is not available yet");
    return {};
}
