#include "ONDJsonParser.h"

#include <wx/log.h>

#include <exception>
#include <memory>

bool ONDJsonParser::Parse(const std::string& text)
{
    if (DoParse(text))
        return true;
    wxLogWarning("Failed to parse message: %s", wxString::FromUTF8(errors));
    return false;
}

bool ONDJsonParser::DoParse(const std::string& text)
{
    root = Json::Value();
    currentRoot = &root;
    errors.clear();
    valid = false;
    if (text.empty())
        return false;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const std::exception& problem) {
        // Nesting beyond the reader's depth limit is reported by throwing.
        parsed = false;
        errors = problem.what();
    }
    valid = parsed && root.size() > 0;
    // A reader that gives up keeps what it had read until then: nothing of
    // a reply that could not be read may be selected and acted upon.
    if (!valid)
        root = Json::Value();
    return valid;
}

int ONDJsonParser::GetMsgId() const
{
    if (!valid || !root.isObject() || !root.isMember("response"))
        return -1;
    const Json::Value& response = root["response"];
    if (!response.isObject() || !response.isMember("message_id"))
        return -1;
    const Json::Value& id = response["message_id"];
    return id.isInt() ? id.asInt() : -1;
}

bool ONDJsonParser::SetRoot(const char* key)
{
    if (currentRoot->isObject() && currentRoot->isMember(key)) {
        currentRoot = &(*currentRoot)[key];
        return true;
    }
    currentRoot = &root;
    return false;
}

bool ONDJsonParser::SetRoot(const char* key, const wxString& reply)
{
    if (!reply.StartsWith("{")) {
        // Nothing of an earlier reply may pass for this one.
        root = Json::Value();
        currentRoot = &root;
        errors.clear();
        valid = false;
        return false;
    }
    // Replies are UTF-8; the worker sets no locale that could say otherwise.
    const wxScopedCharBuffer bytes = reply.utf8_str();
    if (!DoParse(std::string(bytes.data(), bytes.length())))
        return false;
    return SetRoot(key);
}

Json::Value ONDJsonParser::GetRoot() const
{
    return *currentRoot;
}

bool ONDJsonParser::GetErrorMessages(std::string& out) const
{
    if (valid) {
        out.clear();
        return false;
    }
    out = errors;
    return true;
}
