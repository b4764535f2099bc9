#include "ONDFileListForFile.h"

ONDFileListForFile::~ONDFileListForFile() = default;

void ONDFileListForFile::FillList(const wxString&, const wxString&) {}
