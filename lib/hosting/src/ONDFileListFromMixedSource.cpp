#include "ONDFileListFromMixedSource.h"

ONDFileListFromMixedSource::~ONDFileListFromMixedSource() = default;

void ONDFileListFromMixedSource::FillList(const wxString&, const wxString&) {}
