#include "ONDFileListForBuffer.h"

ONDFileListForBuffer::~ONDFileListForBuffer() = default;

void ONDFileListForBuffer::FillList(const wxString&, const wxString&) {}
