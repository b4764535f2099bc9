#include "ONDFileListForJson.h"

ONDFileListForJson::~ONDFileListForJson() = default;

void ONDFileListForJson::FillList(const wxString&, const wxString&) {}
