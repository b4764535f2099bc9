#pragma once
// Reads the hosting service's replies: one JSON object whose "response"
// member holds the reply (or "headers" for a reply that came as an
// attachment). Texts are read as UTF-8. Used on one thread at a time.

#include <json/json.h>
#include <wx/string.h>

#include <string>

class ONDJsonParser {
public:
    ONDJsonParser() = default;
    // The current root points into the parser's own document.
    ONDJsonParser(const ONDJsonParser&) = delete;
    ONDJsonParser& operator=(const ONDJsonParser&) = delete;

    // DoParse, logging "Failed to parse message: %s" on failure.
    bool Parse(const std::string& text);
    // True when the text parsed to an object with at least one member; the
    // current root becomes the whole document.
    bool DoParse(const std::string& text);
    // "message_id" of "response"; -1 when invalid or absent.
    int GetMsgId() const;
    // Makes the member the current root when the current root has it; else
    // goes back to the whole document and returns false.
    bool SetRoot(const char* key);
    // Parses a reply that begins with "{" and selects the member.
    bool SetRoot(const char* key, const wxString& reply);
    Json::Value GetRoot() const;
    // False with out emptied after a good parse; else the reader's messages.
    bool GetErrorMessages(std::string& out) const;
    bool IsValid() const { return valid; }

private:
    bool valid = false;
    Json::Value root;
    const Json::Value* currentRoot = &root;
    std::string errors;
};
