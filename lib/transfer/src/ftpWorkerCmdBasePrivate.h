#pragma once
// What the sources of the command base share and nobody else uses.

#include <curl/curl.h>

#include <string>

#include <wx/strconv.h>
#include <wx/string.h>

namespace cmdbase {

inline std::string toUtf8(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

// Bytes from libcurl (error texts, reply lines): UTF-8 when they are, else
// one character per byte.
inline wxString fromCurlText(const char* data, size_t length)
{
    wxString text = wxString::FromUTF8(data, length);
    if (text.empty() && length != 0)
        text = wxString(data, wxConvISO8859_1, length);
    return text;
}

inline bool isHttpScheme(const wxString& address)
{
    return address.Left(4).Lower() == "http";
}

// The marker record of one home-folder lookup.
struct PwdMarker {
    const char* marker = "";
    bool found = false;
    std::string captured;
};

} // namespace cmdbase
