/*
 * Builds an upload list from a tab-separated mix of files and folders. A folder is added as an
 * item and then walked by HandleFolder, which reads the source path from the request. Files are
 * added directly, after a check for repeated names. The pieces are full paths or are joined to the
 * source path, depending on fullPaths, and the table is built last.
 */
#include "ONDFileListFromMixedSource.h"

#include "SSyncData.h"

#include <wx/filefn.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <set>

ONDFileListFromMixedSource::~ONDFileListFromMixedSource() = default;

void ONDFileListFromMixedSource::FillList(const wxString& /*text*/, const wxString& /*base*/)
{
    totalSize = 0;
    Locker locker(*this);
    // After this reset one walk guard serves all the pieces, so a folder reached through two of
    // them is walked only the first time.
    ResetWalk();
    if (!syncData) {
        CalculateCummulative();
        return;
    }
    const wxString filter = ArchiveFilter();
    std::set<wxString> names;
    // Empty pieces, as from two tabs in a row, are skipped by this mode.
    wxStringTokenizer pieces(syncData->source, "\t", wxTOKEN_STRTOK);
    while (pieces.HasMoreTokens()) {
        const wxString piece = pieces.GetNextToken();
        wxString filePath;
        if (syncData->fullPaths) {
            if (wxDirExists(piece)) {
                wxFileName folder = wxFileName::DirName(piece);
                AddFileItem(new FileItem(UniqueId(), folder, FT_FOLDER, std::string()));
                const wxString last =
                    folder.GetDirs().empty() ? wxString() : folder.GetDirs().Last();
                folder.RemoveLastDir();
                // HandleFolder starts from sourcePath, so the parent has to be stored before the
                // call. For "/home/a" that is "/home/", and "a" is walked below it. The request
                // keeps the changed path afterwards.
                syncData->sourcePath = folder.GetPath(wxPATH_GET_SEPARATOR);
                HandleFolder(last, wxString());
                continue;
            }
            filePath = piece;
        } else {
            // Joined as plain text, so sourcePath must already end with a separator.
            const wxString joined = syncData->sourcePath + piece;
            if (wxDirExists(joined)) {
                auto* folder =
                    new FileItem(UniqueId(), wxFileName::DirName(joined), FT_FOLDER, std::string());
                // A listed folder of several levels sits in its parent, as its
                // content (walked below) sits in it.
                wxString parent = piece;
                parent.Replace("\\", "/");
                // Trailing separators go first, or the cut below would return the folder itself.
                // "a/b/" gives the parent "a", while "b" gives an empty one and so the relative
                // path "/".
                while (parent.EndsWith("/"))
                    parent.RemoveLast();
                parent = parent.BeforeLast('/');
                folder->SetRelPath(parent, wxString());
                AddFileItem(folder);
                HandleFolder(piece, wxString());
                continue;
            }
            filePath = joined;
        }
        auto* item = new FileItem(UniqueId(), wxFileName(filePath), FT_FILE, std::string());
        // Only the file name is compared, so "x/a.txt" and "y/a.txt" collide. The later one is
        // dropped unless the copy option is set. Files found by walking a folder are not entered
        // in this set.
        if (!names.insert(item->GetFullName()).second) {
            if ((syncData->options & SYNC_OPT_COPY_WHEN_EXISTS) == 0) {
                delete item;
                continue;
            }
            item->uploadName = "new name";
        }
        MarkArchive(item, filter);
        AddFileItem(item);
        // A file that cannot be examined reports -1 and is counted as 0, as in the cumulative
        // table.
        totalSize += std::max<int64_t>(0, item->GetSize());
    }
    CalculateCummulative();
}
