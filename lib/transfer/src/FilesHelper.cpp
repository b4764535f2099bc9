/*
 * Lists local folders and saves text to local files. getDirListing collects the names that its
 * wxDIR flags allow; parseLocal takes those names and examines each one again under the folder to
 * fill in type, time and size. getDirListing itself shows the user a message box when a folder
 * cannot be listed, so parseLocal only traces that failure. Paths are converted to bytes for each
 * system call, while saving goes through transferfiles::Replacement and commits only after the
 * whole text is written.
 */
#include "FilesHelper.h"

#include "FtpWorkerMessages.h"
#include "TransferLocalFiles.h"
#include "TransferLogPause.h"
#include "TransferMessageBox.h"
#include "TransferTrace.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/translation.h>

#include <memory>
#include <string>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// The caption of the listing's message boxes: the name of the maker's
// file-transfer program these helpers were first written for.
const char kListingCaption[] = "Tarnwick Portwell";

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

} // namespace

bool FilesHelper::getDirListing(wxString folder, wxArrayString& names, int flags)
{
    if (folder.empty())
        folder = wxGetCwd();
    const std::string bytes = ftpWorkerMsg::LocalPathToBytes(folder);
    struct stat info;
    // stat follows links, so a link to a folder is accepted as that folder.
    if (stat(bytes.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        TransferMessageBox::Show(
            wxString::Format(wxGetTranslation("The folder \"%s\" has not been found."), folder),
            wxGetTranslation(kListingCaption), TransferMessageBox::IconError);
        return false;
    }
    std::unique_ptr<DIR, DirCloser> dir(opendir(bytes.c_str()));
    if (!dir) {
        TransferMessageBox::Show(
            wxString::Format(wxGetTranslation("The folder \"%s\" could not be opened."), folder),
            wxGetTranslation("Error"), TransferMessageBox::IconError);
        return false;
    }
    TW_TRACE(TS_MESSAGE, wxString::Format("Opened root=\"%s\", flags=\"%d\")", folder, flags));

    // back() is valid here because stat fails on an empty path, which has already returned.
    const std::string prefix = bytes.back() == '/' ? bytes : bytes + "/";
    const bool debug = twDebugLoggingOn();
    while (const struct dirent* item = readdir(dir.get())) {
        const std::string name = item->d_name;
        // "." and ".." depend on wxDIR_DOTDOT alone; wxDIR_HIDDEN governs the other names that
        // begin with a dot.
        const bool dots = name == "." || name == "..";
        if (dots && !(flags & wxDIR_DOTDOT))
            continue;
        if (!dots && name[0] == '.' && !(flags & wxDIR_HIDDEN))
            continue;
        const std::string full = prefix + name;
        struct stat entry;
        // With wxDIR_NO_FOLLOW a link to a folder is examined as the link itself and counts as a
        // file; without it, it counts as a folder.
        const int found =
            (flags & wxDIR_NO_FOLLOW) ? lstat(full.c_str(), &entry) : stat(full.c_str(), &entry);
        // A link that leads nowhere is still an entry of the folder: a file.
        const bool isFolder = found == 0 && S_ISDIR(entry.st_mode);
        // Whatever is not a folder needs wxDIR_FILES, including sockets and devices.
        if (isFolder ? !(flags & wxDIR_DIRS) : !(flags & wxDIR_FILES))
            continue;
        const wxString shown = ftpWorkerMsg::LocalPathFromBytes(name);
        // Names are added to those the caller's array already holds, in the order readdir gives
        // them, unsorted.
        names.Add(shown);
        if (debug)
            wxLogDebug("%s", shown);
    }
    return true;
}

bool FilesHelper::parseLocal(const wxString& folder, FileInfoList& entries, bool showHidden)
{
    wxArrayString names;
    // Without wxDIR_DOTDOT, "." and ".." never become entries.
    if (!getDirListing(folder, names, wxDIR_FILES | wxDIR_DIRS | (showHidden ? wxDIR_HIDDEN : 0))) {
        TW_TRACE(TS_WARNING, wxString::Format("Failed to get listing of directory: %s", folder));
        return false;
    }
    TW_TRACE(TS_MESSAGE,
             wxString::Format("Parsing directory: %s with %zu entries", folder, names.size()));

    // Entries are found under the folder followed by their name; a folder
    // given without its closing "/" still means that folder.
    wxString prefix = folder.empty() ? wxGetCwd() : folder;
    if (!prefix.EndsWith("/"))
        prefix += "/";
    TransferLogPause pause;
    for (const wxString& name : names) {
        // The entry is made before the file is examined, so one that vanished since the listing
        // still appears, with its name and an invalid size.
        entries.emplace_back();
        FtpFileInfo& entry = entries.back();
        entry.name = name;
        const std::string full = ftpWorkerMsg::LocalPathToBytes(prefix + name);
        struct stat info;
        bool known = stat(full.c_str(), &info) == 0;
        // stat has followed any link here, so a link to a folder is marked as a folder too.
        if (known && S_ISDIR(info.st_mode))
            entry.SetPerms("d---------");
        // Reached when stat fails, as for a link that leads nowhere; lstat then supplies the
        // link's own time, and S_ISLNK below can hold only in this case.
        if (!known)
            known = lstat(full.c_str(), &info) == 0;
        if (known) {
            // A modification time of 0 is taken as unset and the access time is used in its place.
            entry.modTime = wxDateTime(info.st_mtime != 0 ? info.st_mtime : info.st_atime);
            // A folder is no file: it has the base library's invalid size.
            entry.size = S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode)
                             ? wxInvalidSize.GetValue()
                             : static_cast<wxULongLong_t>(info.st_size);
        } else {
            entry.size = wxInvalidSize.GetValue();
        }
    }
    return true;
}

bool FilesHelper::saveBufferToFile(wxString fileName, wxString text)
{
    transferfiles::Replacement file;
    if (!file.Open(ftpWorkerMsg::LocalPathToBytes(wxFileName(fileName).GetFullPath())))
        return false;
    const wxScopedCharBuffer bytes = text.utf8_str();
    // The length is in UTF-8 bytes, not characters: "é" counts as 2.
    if (!file.Write(bytes.data(), bytes.length())) {
        file.Discard();
        return false;
    }
    return file.Commit();
}
