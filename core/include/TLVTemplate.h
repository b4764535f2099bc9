#pragma once
// One email template of the user's template folders, as the file system lists
// it for the email-template adapter.

#include <wx/string.h>

struct TLVTemplate {
    // The adapter's map makes an empty record for a key it does not hold.
    TLVTemplate() = default;
    TLVTemplate(const wxString& filePath, const wxString& displayName, bool archive, bool bundled)
        : path(filePath), name(displayName), isFromTLV(archive), fromBundle(bundled)
    {
    }

    wxString path;           // full path of the archive or HTML file
    wxString name;           // display name; the key when the name file is empty
    bool isFromTLV = false;  // an email template archive (".qve"), not plain HTML
    bool fromBundle = false; // the application ships a file of the same name
};
