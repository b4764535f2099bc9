#include "ONDFileListForDownload.h"

ONDFileListForDownload::~ONDFileListForDownload() = default;

void ONDFileListForDownload::FillList(const wxString&, const wxString&) {}

bool ONDFileListForDownload::IsSafeRemoteName(const wxString&)
{
    return false;
}
