#include "EmailAddresses.h"

#include <wx/arrstr.h>

#include <algorithm>

namespace qvsettings {

namespace {

// Characters a "." of the pattern does not match: the line terminators of
// the regular-expression engine the rules were written for.
bool isLineBreak(wxUniChar c)
{
    switch (c.GetValue()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isBlank(wxUniChar c)
{
    const wxUniChar::value_type v = c.GetValue();
    return v == ' ' || v == '\t' || v == 0xA0 || v == 0x1680 || (v >= 0x2000 && v <= 0x200A) ||
           v == 0x202F || v == 0x205F || v == 0x3000;
}

bool isAsciiLetter(wxUniChar c)
{
    const wxUniChar::value_type v = c.GetValue();
    return (v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z');
}

wxString trimmed(const wxString& text, bool (*drop)(wxUniChar))
{
    size_t begin = 0;
    size_t end = text.length();
    while (begin < end && drop(text[begin]))
        ++begin;
    while (end > begin && drop(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool isSpaceOrNewline(wxUniChar c)
{
    return isBlank(c) || isLineBreak(c);
}

bool contains(const std::vector<wxString>& names, const wxString& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

bool matchesAddressPattern(const wxString& text)
{
    // Matched by hand rather than by a regular-expression engine: the
    // engines at hand recurse once per character on ".+" and a pasted page
    // of text would overflow the stack.
    for (wxUniChar c : text)
        if (isLineBreak(c))
            return false;
    // The letters at the end contain no dot, so the pattern's dot is the
    // last one of the text.
    const int dot = text.Find('.', true);
    if (dot == wxNOT_FOUND)
        return false;
    const size_t last = static_cast<size_t>(dot);
    const size_t letters = text.length() - last - 1;
    if (letters < 2)
        return false;
    for (size_t i = last + 1; i < text.length(); ++i)
        if (!isAsciiLetter(text[i]))
            return false;
    // "@" with at least one character before it and one between it and the
    // dot.
    for (size_t at = 1; at + 2 <= last; ++at)
        if (text[at] == '@')
            return true;
    return false;
}

bool isValidEmailText(const wxString& text, const std::vector<wxString>& contactListNames,
                      const std::vector<wxString>& emailNames, bool checkEmail, bool checkFormat,
                      bool checkComma)
{
    if (text.empty())
        return true;
    wxString list = text;
    list.Replace(";", ",");
    const wxArrayString parts = wxSplit(list, ',', '\0');
    if (parts.size() >= 2 && !checkComma)
        return false;

    for (const wxString& raw : parts) {
        const wxString part = trimmedSpaceAndNewlines(raw);
        if (part.StartsWith("[") && part.EndsWith("]") && part.length() >= 2) {
            const wxString name = part.Mid(1, part.length() - 2);
            if (name.empty() || contains(contactListNames, name) ||
                (checkEmail && contains(emailNames, name)))
                continue;
            return false;
        }
        const int open = part.Find('<');
        const int close = part.Find('>');
        if (checkFormat && open != wxNOT_FOUND && close != wxNOT_FOUND) {
            // A ">" before the first "<" leaves no address between them.
            if (close < open)
                return false;
            const size_t from = static_cast<size_t>(open) + 1;
            const wxString inside = part.Mid(from, static_cast<size_t>(close) - from);
            if (!matchesAddressPattern(trimmedSpaceAndNewlines(inside)))
                return false;
            continue;
        }
        if (!matchesAddressPattern(part))
            return false;
    }
    return true;
}

wxString trimmedSpaceAndNewlines(const wxString& text)
{
    return trimmed(text, isSpaceOrNewline);
}

wxString trimmedBlanks(const wxString& text)
{
    return trimmed(text, isBlank);
}

std::vector<wxString> splitAtBlanks(const wxString& text)
{
    std::vector<wxString> names;
    for (const wxString& part : wxSplit(text, ' ', '\0'))
        if (!part.empty())
            names.push_back(part);
    return names;
}

} // namespace qvsettings
