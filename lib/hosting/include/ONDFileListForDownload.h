#pragma once
// Fill from one page of a folder-download reply: the listed remote files and
// folders as FileItemDL items whose local paths lie below the sync request's
// target folder. A name with a ".." or "." component, an absolute name
// or an empty component (as in "a//b" or "a/") is refused, so nothing of the
// reply can point outside the target folder. Threading as ONDFileList.

#include "ONDFileList.h"

class ONDFileListForDownload : public ONDFileList {
public:
    using ONDFileList::ONDFileList;
    ~ONDFileListForDownload() override;

    // text: the reply, or empty for the sync request's item text.
    void FillList(const wxString& text, const wxString& base) override;

    // Whether a remote name may be used below the target folder: after one
    // leading "/" (the sync's root) it is one or more real components, with
    // no "." or "..", no empty component, no NUL and no backslash.
    static bool IsSafeRemoteName(const wxString& name);
    // The name without the leading "/" that stands for the sync's root.
    static wxString BelowRoot(const wxString& name);
};
