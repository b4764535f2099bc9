// The listing parser's one look at the local disk: where a name from a
// remote listing may be written. Apart from the parsing, which reads text
// only, so that the parsers' fuzz targets link without the job records.

#include "FolderHelper.h"
#include "FolderHelperPrivate.h"
#include "FtpWorkerMessages.h"

#include <wx/translation.h>

#include <cstdlib>
#include <string>

#include <sys/stat.h>

using folderhelper::printable;

bool FolderHelper::LocalPathInside(const wxString& folder, const wxString& relative, wxString& path,
                                   wxString& problem)
{
    if (!FtpFileInfo::IsSafeRelativePath(relative)) {
        problem = wxString::Format(
            _("The name \"%s\" would lead out of the folder \"%s\"; nothing was written."),
            printable(relative), folder);
        return false;
    }
    wxString joined = folder;
    if (!joined.EndsWith("/"))
        joined += "/";
    joined += relative;

    // The part of the path that exists may pass through symbolic links:
    // resolved, it must still lie inside the resolved folder.
    const std::string folderBytes = ftpWorkerMsg::LocalPathToBytes(folder);
    char* realFolder = realpath(folderBytes.empty() ? "." : folderBytes.c_str(), nullptr);
    if (!realFolder) {
        problem =
            wxString::Format(_("The folder \"%s\" cannot be used: it does not exist."), folder);
        return false;
    }
    std::string root = realFolder;
    free(realFolder);
    if (root != "/")
        root += "/";

    std::string existing = ftpWorkerMsg::LocalPathToBytes(joined);
    while (!existing.empty() && existing.back() == '/')
        existing.pop_back();
    struct stat info;
    while (!existing.empty() && lstat(existing.c_str(), &info) != 0) {
        const size_t slash = existing.rfind('/');
        existing = slash == std::string::npos ? std::string() : existing.substr(0, slash);
    }
    bool inside = false;
    if (!existing.empty()) {
        if (char* resolved = realpath(existing.c_str(), nullptr)) {
            const std::string real = std::string(resolved) + "/";
            free(resolved);
            inside = real.compare(0, root.size(), root) == 0;
        }
    }
    if (!inside) {
        problem = wxString::Format(
            _("The name \"%s\" would lead out of the folder \"%s\"; nothing was written."),
            printable(relative), folder);
        return false;
    }
    path = joined;
    return true;
}
