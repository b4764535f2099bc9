#include "ONDFileList.h"

ONDFileList::ONDFileList(Ondo* owner, SSyncData* request) : client(owner), syncData(request) {}
ONDFileList::~ONDFileList() = default;
void ONDFileList::FillList(const wxString&, const wxString&) {}
uint64_t ONDFileList::UniqueId()
{
    return 0;
}
void ONDFileList::Lock() {}
void ONDFileList::Unlock() {}
void ONDFileList::AddFileItem(FileItem*) {}
void ONDFileList::CalculateCummulative() {}
size_t ONDFileList::GetCount(bool) const
{
    return 0;
}
int64_t ONDFileList::GetCumulativeUploadedCount() const
{
    return 0;
}
void ONDFileList::UpdateJobNumbers(EFileItemState, size_t, EFileItemState) {}
void ONDFileList::SetOriginalJobNumbers(size_t) {}
void ONDFileList::UpdateStateAndError(size_t, EFileItemState, int32_t) {}
void ONDFileList::SetErrorById(uint64_t, int32_t) {}
void ONDFileList::SetError(size_t, int32_t) {}
void ONDFileList::SetReasonById(uint64_t, int32_t, int32_t, const wxString&) {}
void ONDFileList::SetReasonByJob(size_t, int32_t, int32_t, const wxString&) {}
wxString ONDFileList::GetReasonDescr(uint64_t)
{
    return wxString();
}
bool ONDFileList::FindFileItemById(uint64_t, Position&)
{
    return false;
}
bool ONDFileList::FindFileItemByJob(size_t, Position&)
{
    return false;
}
bool ONDFileList::RemoveFileItemById(uint64_t)
{
    return false;
}
bool ONDFileList::RemoveFileItemByJob(size_t)
{
    return false;
}
void ONDFileList::RemoveFileItem(Position) {}
void ONDFileList::Release() {}
