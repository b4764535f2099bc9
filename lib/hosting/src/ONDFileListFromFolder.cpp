#include "ONDFileListFromFolder.h"

#include "SSyncData.h"

#include <wx/dir.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

#include <algorithm>

namespace {

// "/"-separated folder of the components of a name past the first skip.
wxString relativeFolder(const wxFileName& folder, size_t skip)
{
    const wxArrayString& dirs = folder.GetDirs();
    wxString out;
    for (size_t i = skip; i < dirs.size(); ++i)
        out += "/" + dirs[i];
    return out.empty() ? wxString("/") : out;
}

void appendComponents(wxFileName& folder, const wxString& path)
{
    wxStringTokenizer parts(path, "/", wxTOKEN_STRTOK);
    while (parts.HasMoreTokens())
        folder.AppendDir(parts.GetNextToken());
}

} // namespace

ONDFileListFromFolder::~ONDFileListFromFolder() = default;

void ONDFileListFromFolder::FillList(const wxString& /*text*/, const wxString& /*base*/)
{
    // The item text does not select a sub-folder: the source folder itself
    // is what an upload of a folder sends.
    Locker locker(*this);
    totalSize = 0;
    ResetWalk();
    HandleFolder(wxString(), wxString());
    CalculateCummulative();
}

wxString ONDFileListFromFolder::ArchiveFilter() const
{
    if (!syncData)
        return wxString();
    wxString filter = syncData->extensions.Lower();
    filter.Trim(true).Trim(false);
    return filter;
}

void ONDFileListFromFolder::MarkArchive(FileItem* item, const wxString& filter) const
{
    if (!filter.empty() && item->GetExt(true) == filter)
        item->flags |= FileItem::FLAG_ARCHIVE;
}

void ONDFileListFromFolder::HandleFolder(const wxString& sub, const wxString& rel)
{
    if (!syncData || syncData->sourcePath.empty())
        return;
    wxFileName folder = wxFileName::DirName(syncData->sourcePath);
    const size_t rootComponents = folder.GetDirCount();
    // Both may name several levels ("a/b"): each level is one component, so
    // a listed sub-folder of any depth is walked, not the source folder.
    appendComponents(folder, sub);
    appendComponents(folder, rel);
    Walk(folder, relativeFolder(folder, rootComponents), ArchiveFilter());
}

void ONDFileListFromFolder::Walk(const wxFileName& folder, const wxString& relative,
                                 const wxString& filter)
{
    const wxString path = folder.GetPath();
    if (!m_walked.Enter(path))
        return;

    wxDir dir;
    {
        wxLogNull quiet; // a folder that cannot be read adds nothing, silently
        if (!dir.Open(path))
            return;
    }
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS); more;
         more = dir.GetNext(&name)) {
        wxFileName inner = folder;
        inner.AppendDir(name);
        if (inner.DirExists()) {
            auto* item = new FileItem(UniqueId(), inner, FT_FOLDER, std::string());
            item->SetRelPath(relative, wxString());
            AddFileItem(item);
            Walk(inner, relative == "/" ? "/" + name : relative + "/" + name, filter);
            continue;
        }
        auto* item = new FileItem(UniqueId(), wxFileName(path, name), FT_FILE, std::string());
        item->SetRelPath(relative, wxString());
        MarkArchive(item, filter);
        AddFileItem(item);
        totalSize += std::max<int64_t>(0, item->GetSize());
    }
}
