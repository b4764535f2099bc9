#pragma once
// Reads a mailing-list account: its lists with their merge fields and
// interest groups, under the account's API key. MailchimpAdapter is the
// application's reader; the project core takes another one where the account
// must not be reached over the network (its tests).

#include "FormSettings.h"

#include <wx/string.h>

class IMailingListReader {
public:
    // Fills `out` with the account's lists; false when the account cannot be
    // read (no connection, a key that names no account). Blocks the caller
    // until the account has been read. The key is never logged.
    virtual bool GetSettings(const wxString& apiKey, MailChimpSettings& out) = 0;

    virtual ~IMailingListReader() = default;
};
