#include "MailchimpAdapter.h"

#include <wx/log.h>

MailchimpAdapter::MailchimpAdapter() = default;

MailchimpAdapter::~MailchimpAdapter() = default;

bool MailchimpAdapter::GetSettings(const wxString& /*apiKey*/, MailChimpSettings& /*out*/)
{
    wxLogMessage("The MailChimp account cannot be read: this build has no client for it.");
    return false;
}
