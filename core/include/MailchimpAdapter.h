#pragma once
// Reads a MailChimp account for the mailing-list settings: its lists with
// their merge fields and interest groups, under the account's API key,
// through the service's API 3.0 (HTTPS GET only).
//
// The key is only ever sent to the data centre it names, and only when that
// name is plain ([a-z0-9]+); every request is bounded by a connect and a
// total time-out because somebody waits for the reading: the Mailing Lists
// panel, on the main thread. The key is never logged.
//
// Threading: one reading at a time, on any thread (the application reads on
// a thread of its own, BackgroundMailingListReader); it touches no GUI. The
// configuration is set while no reading runs.

#include "FormSettings.h"
#include "IMailingListReader.h"

#include <wx/string.h>

#include <string>
#include <vector>

namespace Json {
class Value;
}

class MailchimpAdapter : public IMailingListReader {
public:
    // Where and how the service is reached, for the whole process. The
    // tests point the domain at their stand-in and trust its CA through the
    // bundle; verification itself is never switched off.
    struct Config {
        wxString apiDomain = "api.mailchimp.com"; // may carry ":port"
        wxString
            caBundle; // empty: the engine's bundle beside the executable, else the system's store
        long connectTimeoutSec = 10;
        long totalTimeoutSec = 30;
    };
    static Config config();
    static void setConfig(const Config& config);

    MailchimpAdapter();
    ~MailchimpAdapter() override;
    MailchimpAdapter(const MailchimpAdapter&) = delete;
    MailchimpAdapter& operator=(const MailchimpAdapter&) = delete;

    // Fills `out` with the key and the account's lists; false when the
    // account cannot be read (lists read before a failing one stay in `out`).
    bool GetSettings(const wxString& apiKey, MailChimpSettings& out) override;

    // The server address ("https://<dc>.<domain>") the key names; false
    // when the key has no "-" or its data-centre code is not [a-z0-9]+.
    static bool GetMCServer(const wxString& apiKey, wxString& server);

    static wxString GetMCListQuery();
    static wxString GetMCFieldsQuery(const wxString& listId);
    static wxString GetMCGroupingsQuery(const wxString& listId);
    static wxString GetMCInterestsQuery(const wxString& listId, const wxString& categoryId);

    // The reading steps, public so that they can be checked on their own.
    bool ParseLists(const wxString& apiKey, const wxString& reply, MailChimpSettings& settings);
    bool GetFields(const wxString& apiKey, const wxString& listId,
                   std::vector<MailChimpFields>& fields);
    static bool ParseFields(const wxString& reply, std::vector<MailChimpFields>& fields);
    bool ParseGroupings(const wxString& apiKey, const wxString& reply, const wxString& listId,
                        std::vector<MailChimpFields>& fields);
    bool GetGroupingInterest(const wxString& apiKey, const wxString& listId,
                             const wxString& categoryId, MailChimpFields& record);
    static bool ParseInterests(const wxString& reply, MailChimpFields& record);

private:
    bool DoQuery(const wxString& server, const wxString& pathWithQuery, const wxString& apiKey,
                 wxString& reply);
};
