#pragma once
// Fill of a single file: the source folder joined with the sync request's
// item text, with id 0 (the client finds it again by job number 0). Builds
// no cumulative table; locks only inside AddFileItem.

#include "ONDFileList.h"

class ONDFileListForFile : public ONDFileList {
public:
    using ONDFileList::ONDFileList;
    ~ONDFileListForFile() override;

    void FillList(const wxString& text, const wxString& base) override;
};
