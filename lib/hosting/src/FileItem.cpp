#include "FileItem.h"

FileItem::FileItem() = default;

FileItem::FileItem(uint64_t itemId, const wxFileName& name, EFileType kind,
                   const std::string& permissions)
    : fileName(name), type(kind), perms(permissions), id(itemId)
{
}

FileItem::~FileItem() = default;

void FileItem::SetRelPath(const wxString&, const wxString&) {}
void FileItem::SetHash(const std::string&) {}
const std::string& FileItem::GetHash(bool)
{
    return hash;
}
bool FileItem::CalculateMD5()
{
    return false;
}
std::string FileItem::CalculateMD5(const wxString&)
{
    return std::string();
}
void FileItem::CalculateMD5Buffer(bool) {}
std::string FileItem::GetBufferBytes() const
{
    return std::string();
}
wxString FileItem::GetFullName() const
{
    return fileName.GetFullName();
}
wxString FileItem::GetExt(bool) const
{
    return fileName.GetExt();
}
bool FileItem::FileExists() const
{
    return false;
}
int64_t FileItem::GetSize() const
{
    return 0;
}
int64_t FileItem::GetModificationTime() const
{
    return 0;
}
bool FileItem::IsWritable() const
{
    return perms == "0666";
}
void FileItem::SetState(EFileItemState newState, int32_t)
{
    state = newState;
}
void FileItem::SetError(int32_t newError)
{
    error = newError;
}
void FileItem::SetReason(int32_t, int32_t, const wxString&) {}
int32_t FileItem::GetReason(int32_t&, wxString&) const
{
    return reasonCode;
}
