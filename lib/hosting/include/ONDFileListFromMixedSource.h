#pragma once
// Upload fill from the sync request's tab-separated list of files and
// folders (full paths, or paths below the source folder); folders are walked
// like ONDFileListFromFolder does. A file whose name was listed before is
// dropped, or given an upload name when the request asks for copies.
// Threading as ONDFileList: the fill holds the list's lock and may rewrite
// the request's source folder.

#include "ONDFileListFromFolder.h"

class ONDFileListFromMixedSource : public ONDFileListFromFolder {
public:
    using ONDFileListFromFolder::ONDFileListFromFolder;
    ~ONDFileListFromMixedSource() override;

    void FillList(const wxString& text, const wxString& base) override;
};
