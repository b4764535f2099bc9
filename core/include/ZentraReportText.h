#pragma once
// What the publish window is told when a transfer to the hosting service
// ends without success: a heading that names what happened, and the lines
// of the service's or the connection's own words made readable. The
// hosting adapter's reports pass through here; nothing here reaches the
// client or a window by itself.
//
// Free of any state: pure functions of the texts, safe on any thread.

#include <wx/string.h>

#include <vector>

// What ended a transfer.
enum class ZentraFailure {
    Connection,   // no answer could be had: the request failed on its way
    ServiceError, // the service answered, with an error or a page instead of a reply
    NoAnswer,     // the service stopped answering in the middle of the exchange
    FileRefused,  // the service did not take one file of the form
    FilesRefused, // nor several
};

// The progress message of the publish window for a failure.
wxString ZentraFailureHeading(ZentraFailure failure);

// Whether the client's text of a failed request or reply tells of an
// answer of the service (an error reply, an HTTP status, a web page, an
// answer that fits no step) rather than of a request that got none.
bool ZentraTextIsServiceAnswer(const wxString& text);

// The lines of a report as the window lists them: a web page becomes one
// line with its HTTP status and its title instead of its markup; other
// texts give their non-empty lines.
std::vector<wxString> ZentraReadableLines(const wxString& text);

// Whether a line of the client names one file of the upload ("Error
// \"name\": ..." or "Warning \"name\": ..."). Such lines are listed from
// the upload's own file list instead, by their place in the form.
bool ZentraIsFileLine(const wxString& line);

// The error codes of a text of the service's error lines ("<code> - <what>",
// one per line), in order.
std::vector<long> ZentraErrorCodes(const wxString& text);

// A file's path within the form: its folder in the remote tree
// ("/<project>/qvapp/api/") without the form's own folder, and its name
// ("qvapp/api/index.php").
wxString ZentraPathWithinForm(const wxString& folder, const wxString& name,
                              const wxString& project);
