#pragma once
// The name of a published form's folder on the hosting service, and the
// address that names it.
//
// One name serves every request and page that names the folder: the check
// for a form already there, the upload's remote paths (and so the manifest),
// the embed code, the result window's address, the confirmation page and an
// automated export's pages. It is the project's name in Unicode's composed
// form (NFC), so that a name a file manager wrote decomposed ("e" and a
// combining acute) names the same folder as the one typed on a keyboard; in
// an address it is percent-encoded byte for byte (encodeUrlChars), which is
// what a web server decodes back to the folder's name.
//
// Forms published before the folder was named so were uploaded under the
// project's name exactly as its file is named; where that differs from the
// composed form, it is the second place a form of this project may be.
//
// Nothing here keeps state: any thread may call these functions.

#include <wx/string.h>

#include <vector>

// The text in Unicode's composed normal form (NFC). A text that is not
// valid Unicode comes back unchanged.
wxString ZentraComposedName(const wxString& text);

// The folder of the form of the project named `projectName` (the project
// file's name without its extension).
wxString ZentraFormFolderName(const wxString& projectName);

// The folders a form of this project may already have, in the order they are
// looked at: the folder name above, then the project's name as its file is
// named when that differs. Empty for an empty name.
std::vector<wxString> ZentraFormFolderCandidates(const wxString& projectName);

// The address of the folder below an account's forms address (which ends
// with "/"): the forms address, the folder's name percent-encoded and "/".
wxString ZentraFormFolderAddress(const wxString& formsAddress, const wxString& folder);
