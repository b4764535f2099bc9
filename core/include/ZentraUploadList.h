#pragma once
// The walk that turns a publish or automated-export folder into the items of
// a hosting upload: every folder and file below the upload folder, each with
// its kind, its remote folder, its permission text and, for the resources
// the service keeps itself (server scripts and the shared script, style,
// font and image files), the version key the manifest carries in place of a
// content digest.
//
// Threading: runs on the thread that fills the list before the sync starts;
// it takes the list's lock for each item it adds and nothing else.

#include <wx/string.h>

#include <vector>

class ONDFileList;

// What the walk needs from the project and the adapter, read once before it
// starts so the walk itself touches neither.
struct ZentraUploadNames {
    wxString projectName;         // the form's folder on the service (ZentraFormFolder.h)
    wxString applicationLanguage; // the folder "language.dat.php" goes to
    int resourcesVersion = 0;
    std::vector<wxString> sharedFiles; // compared case-sensitively
};

// The 34 file names the service shares between all forms, in the order the
// adapter keeps them.
std::vector<wxString> ZentraSharedFileNames();

// Adds one item per entry below `folder` (recursively) to `list`, relative to
// `root`. False when there is no list or `folder` cannot be opened.
bool ZentraFillUploadList(ONDFileList* list, const wxString& folder, const wxString& root,
                          const ZentraUploadNames& names);
