/*
 * Makes a list of one buffer item out of the request's source text. The item's name comes from the
 * last part of destPath, and its size is that of the UTF-8 form.
 */
#include "ONDFileListForBuffer.h"

#include "SSyncData.h"

ONDFileListForBuffer::~ONDFileListForBuffer() = default;

void ONDFileListForBuffer::FillList(const wxString& /*text*/, const wxString& /*base*/)
{
    Locker locker(*this);
    if (!syncData)
        return;
    const wxFileName target(syncData->destPath, wxPATH_UNIX);
    // The request itself is changed: "/www/a.txt" leaves "/www" as destPath, and "a.txt" becomes
    // the item's name.
    syncData->destPath = target.GetPath(wxPATH_NO_SEPARATOR, wxPATH_UNIX);
    wxFileName name;
    name.SetFullName(target.GetFullName());
    auto* item = new FileItem(UniqueId(), name, FT_BUFFER, std::string());
    item->buffer = syncData->source;
    MarkArchive(item, ArchiveFilter());
    AddFileItem(item);
    totalSize = item->GetSize();
    CalculateCummulative();
}
