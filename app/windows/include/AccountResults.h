#pragma once
// The outcome of a hosting account look-up, as the hosting adapter reports
// it, and where each outcome goes: the account list to the publishing panel,
// the four failures to the sign-in sheets of the settings window.
//
// Main thread only. The adapter reports from the transfer worker; the
// platform bridge hands the report to the main thread and the worker waits
// until dispatch() has returned. The sheets never wait for the user, so the
// worker is released as soon as the sheet is up. No lock is held here.

#include <wx/string.h>

namespace qvwindows {

// The settings window's operations for the outcomes of a look-up.
class IAccountResultsTarget {
public:
    virtual ~IAccountResultsTarget() = default;
    // The sign-in worked: one line per account that holds forms, its forms
    // address, a tab and its id.
    virtual void applyAccountSuccess(const wxString& accounts) = 0;
    // The account has no forms address yet; `address` is where one is claimed.
    virtual void showZentraNoFormsAvailableMessage(const wxString& address) = 0;
    // User name and password are not known; `address` is the service's page.
    virtual void showZentraWrongAccountInfoMessage(const wxString& address) = 0;
    // The service could not be reached.
    virtual void showZentraConnectionTimeOutMessage(const wxString& address) = 0;
    // The service answered with an error of its own; `words` are its lines.
    virtual void showZentraServiceErrorMessage(const wxString& words) = 0;
};

class AccountResults {
public:
    // The codes of the hosting adapter.
    static constexpr int kSuccess = 0;
    static constexpr int kNoFormsAvailable = -1;
    static constexpr int kWrongAccountInfo = -2;
    static constexpr int kConnectionTimeOut = -3;
    static constexpr int kServiceError = -4;
    // What an unknown code leaves in the system log; nothing else happens.
    static constexpr const char* kUnknownCodeLine = "Result code unknown";

    // Hands `text` to the target's operation for `code`. False, with the
    // system-log line and nothing else, for any other code.
    static bool dispatch(int code, const wxString& text, IAccountResultsTarget& target);
};

} // namespace qvwindows
