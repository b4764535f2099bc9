#pragma once
// The address rules of the e-mail panels: which texts the "To", "CC",
// "BCC" and "From" fields accept. Pure functions, no state.

#include <wx/string.h>

#include <vector>

namespace qvsettings {

// Whether the whole text matches the address pattern
// ".+@.+\.[A-Za-z]{2}[A-Za-z]*": at least one character, "@", at least one
// character, a dot, then two or more Latin letters; no character of the
// text is a line break.
bool matchesAddressPattern(const wxString& text);

// Whether a field's text passes. The text is split at "," and ";" (more
// than one part only when `checkComma`); each part, trimmed, is a field
// reference "[name]" (valid when the name is empty, a contact-list field,
// or, with `checkEmail`, an e-mail field), or, with `checkFormat`, a name
// followed by an address in angle brackets, or an address. An empty text is
// valid; an empty part is not.
bool isValidEmailText(const wxString& text, const std::vector<wxString>& contactListNames,
                      const std::vector<wxString>& emailNames, bool checkEmail, bool checkFormat,
                      bool checkComma);

// The text without white space and line breaks at both ends.
wxString trimmedSpaceAndNewlines(const wxString& text);
// The text without blanks and tabs (and other spaces) at both ends; line
// breaks stay.
wxString trimmedBlanks(const wxString& text);
// The text's parts between single blanks, empty parts left out.
std::vector<wxString> splitAtBlanks(const wxString& text);

} // namespace qvsettings
