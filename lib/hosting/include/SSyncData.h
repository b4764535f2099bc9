#pragma once
// A synchronisation request of the hosting client: what moves between which
// local and remote folders, and how. The client keeps a copy of the running
// sync's request; the file list fills read it (and two of them rewrite a
// path in it) while the sync starts.

#include <wx/string.h>

#include <cstdint>

// Bits of SSyncData::options.
enum ESyncOptions : int {
    SYNC_OPT_REASON_ONE = 0x1,       // close with reason 1 (else 4); ask for hashes
    SYNC_OPT_DOWNLOAD = 0x2,         // a download instead of an upload
    SYNC_OPT_COPY_WHEN_EXISTS = 0x4, // duplicate names get an upload name
    SYNC_OPT_HASH_UTF8 = 0x8000      // the flag given to FileItem::GetHash
};

struct SSyncData {
    int64_t accountId = -1; // 0 or less: resolved from the path
    int options = 0;
    int sourceKind = 0;
    wxString source; // paths, a buffer's text, a JSON list or a name
    bool fullPaths = false;
    wxString sourcePath; // local folder of an upload, remote folder of a download
    wxString destPath;   // remote folder of an upload, local folder of a download
    wxString extensions; // the archive extension, lower case, trimmed
    uint64_t requestId = 0;
};
