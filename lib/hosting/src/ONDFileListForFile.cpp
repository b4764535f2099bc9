#include "ONDFileListForFile.h"

#include "SSyncData.h"

ONDFileListForFile::~ONDFileListForFile() = default;

void ONDFileListForFile::FillList(const wxString& /*text*/, const wxString& /*base*/)
{
    if (!syncData)
        return;
    // The name may carry folders of its own ("a/b.txt"), so the path is put
    // together as text and then taken apart.
    const wxString folder = wxFileName::DirName(syncData->sourcePath).GetPath(wxPATH_GET_SEPARATOR);
    const EFileType kind = syncData->destPath.empty() ? FT_BUFFER : FT_FILE;
    AddFileItem(new FileItem(0, wxFileName(folder + syncData->source), kind, "0666"));
}
