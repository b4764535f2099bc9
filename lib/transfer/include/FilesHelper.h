#pragma once
// The local side of a file-transfer client: lists a local folder as bare
// names or as the same directory entries (FtpFileInfo) the remote listing
// parser produces, and writes a text to a file.
//
// Local names are file-system bytes: they are read and passed on in the
// engine's form for local paths (ftpWorkerMsg::LocalPathFromBytes), so a
// name that is no UTF-8 comes back to the file system unchanged.
//
// No state and no lock of its own. parseLocal pauses the trace log's output
// while it works (one such pause at a time in the library); getDirListing
// reports a missing or unreadable folder through TransferMessageBox.

#include "FtpFileInfo.h"

#include <wx/arrstr.h>
#include <wx/string.h>

class FilesHelper {
public:
    // Appends the names of folder's entries (in the order the file system
    // gives them) to names, which is not cleared. flags are the base
    // library's folder flags (wxDIR_FILES, wxDIR_DIRS, wxDIR_HIDDEN,
    // wxDIR_DOTDOT, wxDIR_NO_FOLLOW). An empty folder is the current one.
    static bool getDirListing(wxString folder, wxArrayString& names, int flags);
    // Appends one entry per file and folder of folder ("." and ".." never):
    // folders get "d---------" and the base library's invalid size, files
    // their size; every entry its modification time.
    static bool parseLocal(const wxString& folder, FileInfoList& entries, bool showHidden);
    // Writes text as UTF-8 to the file. An existing file is replaced only by
    // a complete new one (written beside it, then renamed over it), so a
    // failure leaves it as it was.
    static bool saveBufferToFile(wxString fileName, wxString text);
};
