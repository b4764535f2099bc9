// Fuzz target for the hosting client's replies: any body the service (or
// anything answering in its place) sends to a request. The client picks the
// reply's "response" (or "headers") out of it, reads its message id, and the
// handlers read its common members and its error list.

#include "FuzzSupport.h"
#include "ONDJsonParser.h"
#include "ONDJsonValues.h"
#include "ONDRespHandler.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// What every handler reads of a reply before its own members.
void readCommonMembers(const Json::Value& reply)
{
    (void)ONDRespHandler::MemberText(reply, "session_id");
    (void)ONDRespHandler::MemberText(reply, "status");
    (void)ONDRespHandler::MemberInt(reply, "message_id");
    (void)ONDRespHandler::MemberInt(reply, "request_id");
    (void)ondjson::text(reply, "upload_url");
    std::int32_t number = 0;
    (void)ondjson::int32(reply, "size", number);

    std::vector<SResponseError> errors;
    wxString text;
    if (ONDRespHandler::ReadErrors(reply, errors, text)) {
        std::size_t objects = 0;
        for (const Json::Value& entry : reply["errors"])
            if (entry.isObject())
                ++objects;
        FUZZ_CHECK(errors.size() == objects);
    } else {
        FUZZ_CHECK(errors.empty() && text.empty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzsupport::start();
    const wxString reply = fuzzsupport::replyText(data, size);

    // As the client takes a reply to one of its requests.
    ONDJsonParser parser;
    const bool parsed = parser.SetRoot("response", reply) || parser.SetRoot("headers");
    std::string errors;
    if (parsed) {
        FUZZ_CHECK(parser.IsValid() && !parser.GetErrorMessages(errors));
        (void)parser.GetMsgId();
        readCommonMembers(parser.GetRoot());
    } else if (!parser.IsValid()) {
        FUZZ_CHECK(parser.GetErrorMessages(errors));
    }

    // As the raw bytes of a request or reply parsed whole.
    ONDJsonParser whole;
    if (whole.DoParse(fuzzsupport::bytes(data, size))) {
        FUZZ_CHECK(whole.GetRoot().size() > 0);
        readCommonMembers(whole.GetRoot());
        if (whole.SetRoot("response"))
            readCommonMembers(whole.GetRoot());
    } else {
        FUZZ_CHECK(whole.GetMsgId() == -1 && whole.GetErrorMessages(errors));
    }
    return 0;
}
