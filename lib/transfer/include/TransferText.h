#pragma once
// Text from the bytes a server sent (listings, replies, error lines).
//
// The base library's UTF-8 decoder takes sequences that are no Unicode text
// (surrogates, values past U+10FFFF) and makes characters of them that the
// library cannot encode again: the first conversion back to UTF-8 fails an
// assertion and loses the text. So bytes are read as UTF-8 only when they
// are well-formed UTF-8; otherwise one character per byte, so that every
// byte still reaches the caller. Plain functions, safe on any thread.

#include <wx/string.h>

#include <cstddef>

namespace transfertext {

// Whether the bytes are well-formed UTF-8 (Unicode's table 3-7: no
// overlong forms, no surrogates, nothing past U+10FFFF).
bool IsWellFormedUtf8(const char* data, std::size_t length);

// Whether every character of the text is a Unicode scalar value (no
// surrogate, nothing past U+10FFFF), so that the text can be encoded again.
bool IsEncodable(const wxString& text);

// The bytes as UTF-8 when well-formed, else as Latin-1 (one character per
// byte).
wxString FromReplyBytes(const char* data, std::size_t length);

} // namespace transfertext
