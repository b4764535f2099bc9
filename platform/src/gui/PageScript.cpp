/*
 * Converts between UTF-8 strings and the texts exchanged with a page: JSON strings, flat arrays of
 * them, short scripts and folder URLs. The JSON readers accept only the narrow forms needed here
 * and change their outputs only on success, so a caller has nothing to undo after a failed read.
 * The script builders wrap an expression so that its value comes back as one JSON string, the form
 * readJsonStringText decodes.
 */
#include "PageScript.h"

#include <cstdint>

namespace qvdesktop {

namespace {

const char kHex[] = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, unsigned unit)
{
    out += "\\u";
    out += kHex[(unit >> 12) & 0xF];
    out += kHex[(unit >> 8) & 0xF];
    out += kHex[(unit >> 4) & 0xF];
    out += kHex[unit & 0xF];
}

// Encodes one code point in one to four bytes. U+20AC takes the three-byte branch: 0xE0 | 0x02,
// 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC. Surrogates have no valid UTF-8 form and must be
// resolved beforehand, as readJsonString does.
void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Reads four hex digits of either case without moving pos; "00e9" gives 0xE9. After a failure unit
// may hold a partial value, so it counts only when the result is true.
bool readHex4(const std::string& s, size_t pos, unsigned& unit)
{
    if (pos + 4 > s.size())
        return false;
    unit = 0;
    for (size_t i = pos; i < pos + 4; ++i) {
        char c = s[i];
        unit <<= 4;
        if (c >= '0' && c <= '9')
            unit |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            unit |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            unit |= static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
    }
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void skipBlanks(const std::string& s, size_t& pos)
{
    while (pos < s.size() && isBlank(s[pos]))
        ++pos;
}

} // namespace

// Appends the quoted text to what out already holds, in a form that serves both as JSON and as a
// script string literal. The text a"b is written as "a\"b".
void appendJsonString(std::string& out, const std::string& utf8)
{
    out.reserve(out.size() + utf8.size() + 2);
    out += '"';
    const size_t n = utf8.size();
    for (size_t i = 0; i < n; ++i) {
        // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for negative values below 0x20
        // and escaped.
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            // Other control characters must be escaped in JSON. The two separators handled next
            // may stand raw in JSON, but older script engines end the line at them inside a string
            // literal.
            if (c < 0x20) {
                appendUnicodeEscape(out, c);
            } else if (c == 0xE2 && i + 2 < n && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
                       (static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ||
                        static_cast<unsigned char>(utf8[i + 2]) == 0xA9)) {
                // U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR.
                appendUnicodeEscape(out, static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? 0x2028
                                                                                         : 0x2029);
                // Skips two of the three bytes; the loop's own step skips the other.
                i += 2;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

std::string jsonString(const std::string& utf8)
{
    std::string out;
    appendJsonString(out, utf8);
    return out;
}

// Reads one quoted string starting exactly at pos and moves pos past the closing quote. It works
// on i and text, so a failure leaves pos and out as they were.
bool readJsonString(const std::string& json, size_t& pos, std::string& out)
{
    size_t i = pos;
    if (i >= json.size() || json[i] != '"')
        return false;
    ++i;
    std::string text;
    while (i < json.size()) {
        const unsigned char c = static_cast<unsigned char>(json[i]);
        if (c == '"') {
            pos = i + 1;
            out.swap(text);
            return true;
        }
        // JSON does not allow a raw control character inside a string, so the whole read fails.
        if (c < 0x20)
            return false;
        if (c != '\\') {
            text += static_cast<char>(c);
            ++i;
            continue;
        }
        if (i + 1 >= json.size())
            return false;
        const char e = json[i + 1];
        i += 2;
        switch (e) {
        case '"':
            text += '"';
            break;
        case '\\':
            text += '\\';
            break;
        case '/':
            text += '/';
            break;
        case 'b':
            text += '\b';
            break;
        case 'f':
            text += '\f';
            break;
        case 'n':
            text += '\n';
            break;
        case 'r':
            text += '\r';
            break;
        case 't':
            text += '\t';
            break;
        case 'u': {
            unsigned unit = 0;
            if (!readHex4(json, i, unit))
                return false;
            i += 4;
            uint32_t cp = unit;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                unsigned low = 0;
                if (i + 1 < json.size() && json[i] == '\\' && json[i + 1] == 'u' &&
                    readHex4(json, i + 2, low) && low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    i += 6;
                } else {
                    // A high half without its low half becomes U+FFFD. i stays where it is, so
                    // whatever follows is read on its own.
                    cp = 0xFFFD;
                }
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                cp = 0xFFFD;
            }
            appendUtf8(text, cp);
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

// Accepts a single string with blanks around it; anything else after the closing quote makes the
// read fail.
bool readJsonStringText(const std::string& json, std::string& out)
{
    size_t pos = 0;
    skipBlanks(json, pos);
    std::string text;
    if (!readJsonString(json, pos, text))
        return false;
    skipBlanks(json, pos);
    if (pos != json.size())
        return false;
    out.swap(text);
    return true;
}

// Accepts a flat list of strings; a number or a nested list fails the whole read. [] succeeds with
// an empty list, so a caller that needs an item must check for one, as NativeChannel::answer does.
bool readJsonStringArray(const std::string& json, std::vector<std::string>& out)
{
    size_t pos = 0;
    skipBlanks(json, pos);
    if (pos >= json.size() || json[pos] != '[')
        return false;
    ++pos;
    std::vector<std::string> items;
    skipBlanks(json, pos);
    if (pos < json.size() && json[pos] == ']') {
        ++pos;
    } else {
        for (;;) {
            std::string item;
            skipBlanks(json, pos);
            if (!readJsonString(json, pos, item))
                return false;
            items.push_back(std::move(item));
            skipBlanks(json, pos);
            if (pos >= json.size())
                return false;
            if (json[pos] == ',') {
                // The next round demands another string, so a trailing comma as in ["a",] is
                // refused.
                ++pos;
                continue;
            }
            if (json[pos] != ']')
                return false;
            ++pos;
            break;
        }
    }
    skipBlanks(json, pos);
    if (pos != json.size())
        return false;
    out.swap(items);
    return true;
}

// Accepts ASCII letters, digits, _ and $, with no digit in front: "$f1" passes, while "1f", "a.b"
// and the empty name do not.
bool isScriptIdentifier(const std::string& name)
{
    if (name.empty())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

namespace {

// Wraps an expression so that the script's value is the JSON text of a
// string. The line feed keeps a trailing line comment of the expression from
// swallowing the closing parenthesis.
std::string answerAsJsonText(const std::string& expression)
{
    std::string s;
    // The extra 200 bytes leave room for the wrapper text around the expression.
    s.reserve(expression.size() + 200);
    s += "(function(){var r=(";
    s += expression;
    // The value becomes a string whatever its type: null and undefined give '', 5 gives '5', an
    // object gives its JSON text. The ||'' covers an object for which JSON.stringify yields
    // undefined.
    s += "\n);return JSON.stringify(r===undefined||r===null?'':"
         "typeof r==='string'?r:"
         "typeof r==='object'?(JSON.stringify(r)||''):String(r));})()";
    return s;
}

} // namespace

// Builds a call such as f("a","b"). The function name is inserted unquoted, so it must be checked
// first, as PageCaller::tryCall does. The arguments reach the page as strings, even when they hold
// digits.
std::string callScript(const std::string& function, const std::vector<std::string>& utf8Args)
{
    std::string call = function;
    call += '(';
    for (size_t i = 0; i < utf8Args.size(); ++i) {
        if (i)
            call += ',';
        appendJsonString(call, utf8Args[i]);
    }
    call += ')';
    return answerAsJsonText(call);
}

std::string evaluateScript(const std::string& expression)
{
    return answerAsJsonText(expression);
}

std::string fileUrlForFolder(const std::string& folder)
{
    std::string url = "file://";
    for (const char byte : folder) {
        const auto c = static_cast<unsigned char>(byte);
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                          c == '/';
        if (keep) {
            url += byte;
        } else {
            url += '%';
            url += "0123456789ABCDEF"[c >> 4];
            url += "0123456789ABCDEF"[c & 0xF];
        }
    }
    // Relative addresses resolve against the part up to the last slash, so without a final one the
    // last folder would drop out. The prefix keeps back() valid for an empty folder.
    if (url.back() != '/')
        url += '/';
    return url;
}

} // namespace qvdesktop
