#include "ONDFileListFromFolder.h"

ONDFileListFromFolder::~ONDFileListFromFolder() = default;

void ONDFileListFromFolder::FillList(const wxString&, const wxString&) {}

void ONDFileListFromFolder::HandleFolder(const wxString&, const wxString&) {}

wxString ONDFileListFromFolder::ArchiveFilter() const
{
    return wxString();
}

void ONDFileListFromFolder::MarkArchive(FileItem*, const wxString&) const {}

void ONDFileListFromFolder::Walk(const wxFileName&, const wxString&, const wxString&) {}
