#pragma once
// An item of a download: its size is the one the remote listing gave, since
// the local file is not there yet (or is about to be replaced).
// Threading as FileItem.

#include "FileItem.h"

class FileItemDL : public FileItem {
public:
    using FileItem::FileItem;
    ~FileItemDL() override;
    FileItemDL(const FileItemDL&) = default;
    FileItemDL& operator=(const FileItemDL&) = default;

    // The listing's size.
    int64_t GetSize() const override;
};
