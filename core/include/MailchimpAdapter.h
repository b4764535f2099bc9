#pragma once
// Reads a MailChimp account for the mailing-list settings: its lists with
// their merge fields and interest groups, under the account's API key.
//
// This build has no web client for MailChimp yet, so every reading fails as
// a reading without a connection does: GetSettings answers false and the
// caller shows its "could not retrieve" message. The API key is never
// logged. Main thread only.

#include "FormSettings.h"
#include "IMailingListReader.h"

#include <wx/string.h>

class MailchimpAdapter : public IMailingListReader {
public:
    MailchimpAdapter();
    ~MailchimpAdapter() override;
    MailchimpAdapter(const MailchimpAdapter&) = delete;
    MailchimpAdapter& operator=(const MailchimpAdapter&) = delete;

    // Fills `out` with the key and the account's lists; false, with `out`
    // untouched, when the account cannot be read.
    bool GetSettings(const wxString& apiKey, MailChimpSettings& out) override;
};
