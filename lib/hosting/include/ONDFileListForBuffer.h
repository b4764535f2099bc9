#pragma once
// Upload fill of one in-memory text: the sync request's item text becomes a
// file named by the last part of the request's target path, whose folder
// part becomes the target path. Threading as ONDFileList.

#include "ONDFileListFromFolder.h"

class ONDFileListForBuffer : public ONDFileListFromFolder {
public:
    using ONDFileListFromFolder::ONDFileListFromFolder;
    ~ONDFileListForBuffer() override;

    void FillList(const wxString& text, const wxString& base) override;
};
