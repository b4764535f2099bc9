#pragma once
// What the FTP and the web parts of the listing parser share.

#include "FtpFileInfo.h"

#include <wx/regex.h>
#include <wx/string.h>

#include <cstdint>
#include <mutex>

namespace folderhelper {

// The expressions' flags: advanced syntax, any case, newline-sensitive.
constexpr int kRegExFlags = wxRE_ADVANCED | wxRE_ICASE | wxRE_NEWLINE;

// The base library's expression engine knows only ASCII classes, so
// [:graph:] would stop at "é" or "€" and cut a name short or miss its line.
// Lines are matched in a copy where every character past ASCII stands as
// "~" (printable, but no letter, digit or blank), and groups are read from
// the original line by position, so such characters count as printable
// wherever the expressions ask for printable text and change nothing else.
wxString foldForMatching(const wxString& line);

// Group n of the last match of re, read from the original line.
wxString group(const wxRegEx& re, const wxString& line, size_t n);

// The value of the text's leading decimal digits; 0 without any, the
// largest value when they overflow.
uint64_t leadingNumber(const wxString& text);

// Held while a listing's date is made: local dates go through the C
// library's time-zone state, which parses on several workers at once would
// share.
std::mutex& dateLock();

// The text with control characters shown as "?", for log lines about
// hostile names.
wxString printable(const wxString& text);

} // namespace folderhelper
