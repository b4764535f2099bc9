/*
 * Turns a JSON listing of remote files and folders into download items with local paths below
 * destPath. Each entry passes a type check and a name check before its path is joined to the
 * destination. Size, time, permissions and hash come from the listing, since the local file may
 * not exist yet. The sizes are summed along the way, and the cumulative table is built from them
 * at the end.
 */
#include "ONDFileListForDownload.h"

#include "FileItemDL.h"
#include "ONDJsonParser.h"
#include "ONDJsonValues.h"
#include "SSyncData.h"

#include <wx/log.h>
#include <wx/tokenzr.h>

ONDFileListForDownload::~ONDFileListForDownload() = default;

wxString ONDFileListForDownload::BelowRoot(const wxString& name)
{
    // A leading "/" names the sync's root, not the root of the disk.
    return name.StartsWith("/") ? name.substr(1) : name;
}

// Accepts "a/b.txt" and "/a/b.txt", and refuses "../b.txt", "a//b" and "a/". BelowRoot removes a
// single "/", so "//a" still has an empty first component and fails. The JSON fill applies the
// same test to its downloads.
bool ONDFileListForDownload::IsSafeRemoteName(const wxString& listed)
{
    const wxString name = BelowRoot(listed);
    // A zero character would end the path early in C calls, and a backslash can act as a separator
    // on some systems, so neither may occur in a name.
    if (name.empty() || name.find(wxUniChar(0)) != wxString::npos ||
        name.find('\\') != wxString::npos)
        return false;
    // Every component must be a real name: an empty one (from "//", a
    // leading or a trailing "/") or a "." or ".." would let the joined path
    // mean something else than the folders it seems to name.
    wxStringTokenizer parts(name, "/", wxTOKEN_RET_EMPTY_ALL);
    while (parts.HasMoreTokens()) {
        const wxString part = parts.GetNextToken();
        if (part.empty() || part == "." || part == "..")
            return false;
    }
    return true;
}

void ONDFileListForDownload::FillList(const wxString& text, const wxString& /*base*/)
{
    Locker locker(*this);
    totalSize = 0;
    // Text passed by the caller takes precedence over the request's source.
    const wxString json = !text.empty() ? text : (syncData ? syncData->source : wxString());
    ONDJsonParser parser;
    Json::Value entries;
    // The list is expected under "response". If that root cannot be set but the parser holds valid
    // JSON, "files" is looked up in the root it has.
    if (json.StartsWith("{") && parser.SetRoot("response", json))
        entries = ondjson::member(parser.GetRoot(), "files");
    else if (parser.IsValid())
        entries = ondjson::member(parser.GetRoot(), "files");
    const wxString target = syncData ? syncData->destPath : wxString();

    // A missing or malformed list is treated as an empty one, so the table is still rebuilt with a
    // total of 0.
    if (!entries.isArray())
        entries = Json::Value(Json::arrayValue);
    int counted = 0;
    for (const Json::Value& entry : entries) {
        ++counted;
        if (counted % 50 == 0)
            wxLogDebug("Processed %d entries", counted);
        const wxString listed = ondjson::text(entry, "name");
        const wxString name = BelowRoot(listed);
        const wxString kindText = ondjson::text(entry, "type");
        if (kindText != "file" && kindText != "dir") {
            wxLogDebug("Skipped a download entry of type \"%s\"", kindText);
            continue;
        }
        // The test gets the name as listed and runs before any path is built from it.
        if (!IsSafeRemoteName(listed)) {
            wxLogWarning("Refused the download entry \"%s\": its name would leave the "
                         "destination folder.",
                         listed);
            continue;
        }
        const wxString folder = name.Contains("/") ? name.BeforeLast('/') : wxString();
        wxFileName local = wxFileName::DirName(target);
        wxStringTokenizer parts(name, "/", wxTOKEN_RET_EMPTY_ALL);
        wxString last;
        // Every component but the last becomes a directory. With "a/b/c.txt" the loop appends "a"
        // and "b" and leaves "c.txt" in last, which then becomes the file name, or one more
        // directory for a "dir" entry.
        while (parts.HasMoreTokens()) {
            last = parts.GetNextToken();
            if (parts.HasMoreTokens())
                local.AppendDir(last);
        }
        EFileType kind = FT_FILE;
        if (kindText == "file") {
            local.SetFullName(last);
            wxLogDebug("adding: %s", last);
        } else {
            local.AppendDir(last);
            kind = FT_FOLDER;
        }
        auto* item = new FileItemDL(UniqueId(), local, kind, std::string());
        // For "a/b/c.txt" the folder is "a/b", so the relative path becomes "/a/b/".
        item->SetRelPath(folder, wxString());
        int32_t number = 0;
        if (ondjson::int32(entry, "size", number))
            item->size = number;
        int32_t seconds = 0;
        ondjson::int32(entry, "mtime", seconds); // a missing time is the epoch
        // A value of -1 stands for no time and leaves modTime unset. wxDateTime takes
        // milliseconds, hence the factor of 1000.
        if (seconds != -1)
            item->modTime = wxDateTime(wxLongLong(seconds) * 1000);
        const Json::Value& permissions = ondjson::member(entry, "permissions");
        // Permissions may come as text or as a number; the number 644 is stored as "644".
        if (permissions.isString() || permissions.isIntegral())
            item->perms = permissions.asString();
        const Json::Value& digest = ondjson::member(entry, "hash");
        // Kept apart from the item's own hash, so that GetHash does not return the server's value
        // as that of the local file.
        if (digest.isString())
            item->serverHash = digest.asString();
        AddFileItem(item);
        totalSize += item->size;
    }
    CalculateCummulative();
}
