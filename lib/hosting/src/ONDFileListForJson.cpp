/*
 * Builds the list from a JSON description of files, buffers, folders and resources, for uploads as
 * well as downloads. Local paths are put together from the request's source path, the base folder
 * and the entry's name. The download option decides which item class is made and whether names are
 * checked first. Entries keep their order, and the cumulative table is built once all of them are
 * added.
 */
#include "ONDFileListForJson.h"

#include "FileItemDL.h"
#include "ONDFileListForDownload.h"
#include "ONDJsonParser.h"
#include "ONDJsonValues.h"
#include "SSyncData.h"

#include <wx/log.h>
#include <wx/tokenzr.h>

#include <algorithm>

namespace {

// Empty parts are skipped, so "a//b/" appends "a" and "b", and an empty path appends nothing.
void appendComponents(wxFileName& folder, const wxString& path)
{
    wxStringTokenizer parts(path, "/", wxTOKEN_STRTOK);
    while (parts.HasMoreTokens())
        folder.AppendDir(parts.GetNextToken());
}

} // namespace

ONDFileListForJson::~ONDFileListForJson() = default;

void ONDFileListForJson::FillList(const wxString& text, const wxString& base)
{
    Locker locker(*this);
    const wxString json = !text.empty() ? text : (syncData ? syncData->source : wxString());
    ONDJsonParser parser;
    // The list may stand at the top under "files" or inside "response". If neither is found, the
    // return leaves items, total and table as they were.
    if (!json.StartsWith("{") || !parser.SetRoot("files", json)) {
        if (!parser.IsValid() || !parser.SetRoot("response") || !parser.SetRoot("files"))
            return;
    }
    const Json::Value entries = parser.GetRoot();
    if (!entries.isArray())
        return;

    wxString filter;
    if (syncData) {
        // Lower case and trimmed, to match what GetExt(true) returns: " ZIP " becomes "zip". An
        // empty filter marks nothing.
        filter = syncData->extensions.Lower();
        filter.Trim(true).Trim(false);
    }
    const bool download = syncData && (syncData->options & SYNC_OPT_DOWNLOAD) != 0;
    wxFileName root =
        wxFileName::DirName(syncData ? syncData->sourcePath : wxString(), wxPATH_UNIX);
    appendComponents(root, base);

    for (const Json::Value& entry : entries) {
        const wxString name = ondjson::text(entry, "name");
        const wxString kindText = ondjson::text(entry, "type");
        // Stays in force for any type not recognised below. Such an entry uses its name as the
        // path, without the root in front.
        EFileType kind = FT_RESOURCE;
        wxFileName local;
        wxString folder;
        bool binary = false;
        if (kindText == "file" || kindText == "buffer" || kindText == "dir") {
            // Names of a download become local paths below the destination,
            // so they are held to what the download fill accepts.
            if (download && !ONDFileListForDownload::IsSafeRemoteName(name)) {
                wxLogWarning("Refused the download entry \"%s\": its name would leave the "
                             "destination folder.",
                             name);
                continue;
            }
        }
        if (kindText == "file" || kindText == "buffer") {
            kind = kindText == "file" ? FT_FILE : FT_BUFFER;
            // With source path "/src", base "x" and name "a/b.txt", the local path becomes
            // "/src/x/a/b.txt" and folder becomes "a". SetRelPath later turns that into "/x/a/".
            const wxFileName listed(name, wxPATH_UNIX);
            local = root;
            for (const wxString& dir : listed.GetDirs())
                local.AppendDir(dir);
            local.SetFullName(listed.GetFullName());
            folder = listed.GetPath(wxPATH_NO_SEPARATOR, wxPATH_UNIX);
            binary = ondjson::text(entry, "mode") == "binary";
        } else if (kindText == "dir") {
            kind = FT_FOLDER;
            // Read as a directory, so the last component counts as a folder and not as a file
            // name. For "a/b/c" the loop below leaves out "c" and gives the parent "a/b".
            const wxFileName listed = wxFileName::DirName(name);
            local = root;
            for (const wxString& dir : listed.GetDirs())
                local.AppendDir(dir);
            const wxArrayString& dirs = listed.GetDirs();
            for (size_t i = 0; i + 1 < dirs.size(); ++i)
                folder += (i == 0 ? "" : "/") + dirs[i];
        } else {
            local = wxFileName(name);
        }

        // A download item reports the listed size, while a plain file item is measured on disk.
        FileItem* item = download ? new FileItemDL() : new FileItem();
        item->id = UniqueId();
        item->type = kind;
        item->fileName = local;
        const Json::Value& writable = ondjson::member(entry, "writable");
        // Only the number 1 makes the item writable; otherwise its permissions stay as
        // constructed.
        if (writable.isIntegral() && writable.asLargestInt() == 1)
            item->perms = "0666";
        int32_t listedSize = 0;
        // A listed size goes into the total as given. Without one the item is measured, and the -1
        // of an unreadable file counts as 0. Folders without a size add nothing.
        if (ondjson::int32(entry, "size", listedSize)) {
            item->size = listedSize;
            totalSize += listedSize;
        } else if (kind != FT_FOLDER) {
            totalSize += std::max<int64_t>(0, item->GetSize());
        }
        item->SetRelPath(folder, base);
        if (kind != FT_FOLDER && !filter.empty() && item->GetExt(true) == filter)
            item->flags |= FileItem::FLAG_ARCHIVE;
        if (binary)
            item->flags |= FileItem::FLAG_BINARY;
        AddFileItem(item);
    }
    CalculateCummulative();
}
