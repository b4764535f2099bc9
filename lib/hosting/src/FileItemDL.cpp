/*
 * Answers with the size field, where the base class would examine the disk or the buffer.
 */
#include "FileItemDL.h"

FileItemDL::~FileItemDL() = default;

int64_t FileItemDL::GetSize() const
{
    return size;
}
