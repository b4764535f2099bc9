/*
 * Turns an account result code into exactly one call on the target, handing the text on unchanged.
 */
#include "AccountResults.h"

#include "Desktop.h"

namespace qvwindows {

// Returns true when the code was known. An unknown code leaves the target untouched, logs a fixed
// line without the text, and returns false.
bool AccountResults::dispatch(int code, const wxString& text, IAccountResultsTarget& target)
{
    switch (code) {
    case kSuccess:
        target.applyAccountSuccess(text);
        return true;
    case kNoFormsAvailable:
        target.showZentraNoFormsAvailableMessage(text);
        return true;
    case kWrongAccountInfo:
        target.showZentraWrongAccountInfoMessage(text);
        return true;
    case kConnectionTimeOut:
        target.showZentraConnectionTimeOutMessage(text);
        return true;
    case kServiceError:
        target.showZentraServiceErrorMessage(text);
        return true;
    default:
        qvdesktop::systemLog(kUnknownCodeLine);
        return false;
    }
}

} // namespace qvwindows
