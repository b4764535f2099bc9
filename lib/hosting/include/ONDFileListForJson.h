#pragma once
// Fill from a JSON file list ({"files":[...]} or the same under
// "response"): files, buffers, folders and resources below the source
// folder and the base. Adds to totalSize without resetting it. For a
// download the names must stay below the destination: entries with "..", an
// absolute name or an empty component are refused. Threading as ONDFileList.

#include "ONDFileList.h"

class ONDFileListForJson : public ONDFileList {
public:
    using ONDFileList::ONDFileList;
    ~ONDFileListForJson() override;

    // text: the JSON list, or empty for the sync request's item text.
    void FillList(const wxString& text, const wxString& base) override;
};
