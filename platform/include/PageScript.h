#pragma once
// Texts crossing between the application and the editor page's script.
//
// Arguments never become script syntax: each one is written as a JSON string
// literal, so quotes, backslashes, line ends, "</script>" and characters
// outside the basic plane reach the page as they were. Answers travel back
// the same way, as the JSON text of a string, which also carries what a
// plain UTF-8 conversion would lose (a lone surrogate half).
//
// Everything here works on UTF-8 bytes and needs no window: the page caller
// and the native channel build on it.

#include <string>
#include <vector>

namespace qvdesktop {

// Appends `utf8` to `out` as a JSON string literal, quotes included.
// Quotes, backslashes and control characters are escaped, and so are U+2028
// and U+2029: JSON allows them raw, script parsers before 2019 take them as
// line ends. Every other character is copied as it is.
void appendJsonString(std::string& out, const std::string& utf8);
std::string jsonString(const std::string& utf8);

// Reads the JSON string literal that starts at `pos` (which must be at its
// opening quote), stores its text as UTF-8 in `out` and moves `pos` past the
// closing quote. Escaped surrogate pairs are joined; a lone surrogate half
// becomes U+FFFD. False, with `pos` unchanged, for anything malformed.
bool readJsonString(const std::string& json, size_t& pos, std::string& out);

// The whole of `json` is one JSON string literal (blanks around it allowed).
bool readJsonStringText(const std::string& json, std::string& out);

// The whole of `json` is a JSON array of string literals, e.g.
// ["pushUndo_","state"]. False for any other shape.
bool readJsonStringArray(const std::string& json, std::vector<std::string>& out);

// A name a page call may use: an ASCII script identifier (letters, digits,
// "_" and "$", not starting with a digit).
bool isScriptIdentifier(const std::string& name);

// Script texts of page calls. Their value is the JSON text of a string:
// undefined and null give "", a string is itself, any other value its text
// (an object its JSON form). readJsonStringText decodes it.
//
// `function(args...)`: the function must be a script identifier.
std::string callScript(const std::string& function, const std::vector<std::string>& utf8Args);
// The value of a script expression such as "js_get_html()".
std::string evaluateScript(const std::string& expression);

// "file://" address of a folder, ending in "/", with every byte outside the
// unreserved characters and "/" percent-encoded. `folder` is an absolute
// path in the file system's own bytes.
std::string fileUrlForFolder(const std::string& folder);

} // namespace qvdesktop
