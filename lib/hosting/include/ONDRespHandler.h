#pragma once
// The base of the hosting client's reply handlers. The client owns one
// object of each handler class and hands it every reply of its kind: it
// writes the job number and the request id, then calls Init with the reply
// object ("response"), then DoIt, then reads the result text and the error
// text. Init resets everything that belongs to one reply.
//
// Threading: handlers run only inside the client's reply handling, under the
// client lock, one reply at a time. They take no lock of their own; file
// list operations take the list's lock.

#include <json/json.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Ondo;

// One entry of a reply's "errors".
struct SResponseError {
    int32_t code = 0;
    int32_t severity = 0;
    std::string description;       // UTF-8
    std::string descriptionLocale; // UTF-8
};

class ONDRespHandler {
public:
    ONDRespHandler() = default;
    virtual ~ONDRespHandler();
    ONDRespHandler(const ONDRespHandler&) = delete;
    ONDRespHandler& operator=(const ONDRespHandler&) = delete;

    // Resets the handler and takes the reply; false (with the error text)
    // when "status" or "session_id" is missing. Stores the session id.
    bool Init(Ondo* client, const Json::Value& response);
    virtual bool DoIt() = 0;
    virtual wxString GetResultString();
    // The base rule: "status" "success" passes; otherwise the errors are
    // collected into the error list and the error text.
    virtual bool ValidateMsg();
    // The error text without trailing white space (also trimmed in place);
    // true when there is one.
    bool GetError(wxString& out);

    bool HasErrorCode(int32_t code) const;
    wxString GetFirstServerErrorText() const;
    int32_t GetFirstServerErrorCode() const;
    // Removes the item from the client's list and recounts the items left.
    bool RemoveItemFromListById(uint64_t itemId);
    // Describes the item of the reply's job for the output callback.
    bool MakeJsonFeedback(const std::string& action, Json::Value& out);
    // Queues the upload job of one item to the address (UTF-8).
    bool SubmitItemForUpload(uint64_t itemId, const std::string& uploadUrl);

    // The compact JSON text (members in name order, a line feed at the end).
    static std::string WriteCompact(const Json::Value& value);
    // A reply member as text, an integer, or an unsigned integer; absent or
    // of another type gives empty text or 0.
    static std::string MemberText(const Json::Value& object, const char* key);
    static int64_t MemberInt(const Json::Value& object, const char* key);
    // The reply's "errors" appended to the list, and their text, one
    // "<code> - <description>" line each (entries that are no object are
    // left out); false when the reply has no list of errors.
    static bool ReadErrors(const Json::Value& response, std::vector<SResponseError>& errors,
                           wxString& text);
    // Seconds since 1970 for feedback, -1 outside the 32-bit range.
    static int64_t FeedbackNow();

    Json::Value m_response;
    std::vector<SResponseError> m_errors;
    wxString m_errorText;
    Ondo* m_client = nullptr;
    size_t m_jobNumber = 0;
    int64_t m_requestId = 0;
    wxString m_result;
};
