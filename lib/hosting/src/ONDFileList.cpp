/*
 * Keeps the items of a transfer in order, finds them by id or job number and works out how many
 * bytes are done. The derived lists fill it: they add items, set totalSize and then call
 * CalculateCummulative. As finished items are removed, an index moves back through the table built
 * there, and GetCumulativeUploadedCount reads the total at that place. The list owns its items and
 * deletes them on removal or release. Methods that change items take the lock themselves.
 */
#include "ONDFileList.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <atomic>

namespace {

// The bytes an item adds to the totals: a file that can no longer be
// examined adds nothing rather than taking a byte away.
int64_t countedBytes(const FileItem* item)
{
    return std::max<int64_t>(0, item->GetSize());
}

// Files and buffers are what is transferred, so only they have places in the
// cumulative table.
bool isTransferred(const FileItem* item)
{
    return item->type == FT_FILE || item->type == FT_BUFFER;
}

} // namespace

ONDFileList::ONDFileList(Ondo* owner, SSyncData* request) : client(owner), syncData(request) {}

ONDFileList::~ONDFileList()
{
    Release();
}

void ONDFileList::FillList(const wxString& /*text*/, const wxString& /*base*/) {}

// Counts across all lists, starting at 1, so that 0 stays free for items made without an id of
// their own.
uint64_t ONDFileList::UniqueId()
{
    // The adapter draws ids on the main thread while a handler may fill a
    // download list on the worker, so the counter is atomic.
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

// Must be re-entrant on one thread: the fills hold a Locker while AddFileItem takes another one.
void ONDFileList::Lock()
{
    m_mutex.Lock();
}

void ONDFileList::Unlock()
{
    m_mutex.Unlock();
}

// Takes ownership of the item, which is later deleted by RemoveFileItem or Release. Null is
// ignored.
void ONDFileList::AddFileItem(FileItem* item)
{
    if (!item)
        return;
    Locker locker(*this);
    items.push_back(item);
    wxLogDebug("Added item %s to filelist, current size is: %lu", item->GetFullName(),
               static_cast<unsigned long>(items.size()));
}

// Builds the table of bytes done, from "everything" at the front to "nothing" at the back. Sizes
// 10, 20 and 30 with a totalSize of 60 give 60, 30, 10, 0, and the index starts on the last entry.
// Removing the first item moves it to 10, the next to 30, the last to 60. The figures fit only if
// items leave in list order. Call it after the fill is complete.
void ONDFileList::CalculateCummulative()
{
    cumulativeSizes.clear();
    cumulativeSizes.push_back(totalSize);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!isTransferred(*it))
            continue;
        cumulativeSizes.push_back(cumulativeSizes.back() - countedBytes(*it));
        wxLogDebug("Position: %lu - value: %ld, file: %s",
                   static_cast<unsigned long>(cumulativeSizes.size() - 1),
                   static_cast<long>(cumulativeSizes.back()), (*it)->GetFullName());
    }
    cumulativeIndex = static_cast<int64_t>(cumulativeSizes.size()) - 1;
}

// A pending item has neither an error nor a reason code nor a severity. No lock is taken here.
size_t ONDFileList::GetCount(bool pendingOnly) const
{
    if (!pendingOnly)
        return items.size();
    return static_cast<size_t>(std::count_if(items.begin(), items.end(), [](const FileItem* item) {
        return item->error == 0 && item->reasonCode == 0 && item->reasonSeverity == 0;
    }));
}

int64_t ONDFileList::GetCumulativeUploadedCount() const
{
    // The index is -1 or beyond the table when there is nothing to read, and the count is then 0.
    if (cumulativeIndex < 0 || static_cast<uint64_t>(cumulativeIndex) >= cumulativeSizes.size())
        return 0;
    return cumulativeSizes[static_cast<size_t>(cumulativeIndex)];
}

void ONDFileList::UpdateJobNumbers(EFileItemState fromState, size_t job, EFileItemState toState)
{
    Locker locker(*this);
    for (FileItem* item : items) {
        if (item->state != fromState)
            continue;
        // The job number changes even when the state does not: FIS_NEW as the target means that
        // the state is to stay.
        item->jobNumber = job;
        if (toState != FIS_NEW)
            item->SetState(toState, 0);
    }
}

void ONDFileList::SetOriginalJobNumbers(size_t job)
{
    Locker locker(*this);
    for (FileItem* item : items)
        item->originalJobNumber = job;
}

// Reaches every item of the job, unlike SetError and SetReasonByJob, which stop at the first
// match. A newError of 0 keeps the errors the items already have.
void ONDFileList::UpdateStateAndError(size_t job, EFileItemState newState, int32_t newError)
{
    Locker locker(*this);
    for (FileItem* item : items)
        if (item->jobNumber == job)
            item->SetState(newState, newError);
}

void ONDFileList::SetErrorById(uint64_t itemId, int32_t newError)
{
    Locker locker(*this);
    Position position;
    if (FindFileItemById(itemId, position))
        (*position)->SetError(newError);
}

void ONDFileList::SetError(size_t job, int32_t newError)
{
    Locker locker(*this);
    Position position;
    if (FindFileItemByJob(job, position))
        (*position)->SetError(newError);
}

void ONDFileList::SetReasonById(uint64_t itemId, int32_t code, int32_t severity,
                                const wxString& text)
{
    Locker locker(*this);
    Position position;
    if (FindFileItemById(itemId, position))
        (*position)->SetReason(code, severity, text);
}

void ONDFileList::SetReasonByJob(size_t job, int32_t code, int32_t severity, const wxString& text)
{
    Locker locker(*this);
    Position position;
    if (FindFileItemByJob(job, position))
        (*position)->SetReason(code, severity, text);
}

// Gives a line such as: Warning "a.txt": text. Severity 1 reads as a warning and other values as
// an error. The result is empty if no item with this id has a reason code.
wxString ONDFileList::GetReasonDescr(uint64_t itemId)
{
    Locker locker(*this);
    for (const FileItem* item : items) {
        if (item->id != itemId || item->reasonCode == 0)
            continue;
        const wxString word =
            item->reasonSeverity == 1 ? wxGetTranslation("Warning") : wxGetTranslation("Error");
        return word + " \"" + item->GetFullName() + "\": " + item->reasonText;
    }
    return wxString();
}

// Takes no lock. The caller must hold it for as long as it uses the position, since adding or
// removing items can invalidate it.
bool ONDFileList::FindFileItemById(uint64_t itemId, Position& position)
{
    position = std::find_if(items.begin(), items.end(),
                            [itemId](const FileItem* item) { return item->id == itemId; });
    return position != items.end();
}

bool ONDFileList::FindFileItemByJob(size_t job, Position& position)
{
    position = std::find_if(items.begin(), items.end(),
                            [job](const FileItem* item) { return item->jobNumber == job; });
    return position != items.end();
}

bool ONDFileList::RemoveFileItemById(uint64_t itemId)
{
    Locker locker(*this);
    Position position;
    if (!FindFileItemById(itemId, position))
        return false;
    RemoveFileItem(position);
    return true;
}

bool ONDFileList::RemoveFileItemByJob(size_t job)
{
    Locker locker(*this);
    Position position;
    if (!FindFileItemByJob(job, position))
        return false;
    RemoveFileItem(position);
    return true;
}

void ONDFileList::RemoveFileItem(Position position)
{
    if (position == items.end())
        return;
    // A finished buffer counts like a finished file: both have a place in
    // the table, and the uploaded count would stall behind a buffer
    // otherwise.
    if (isTransferred(*position))
        --cumulativeIndex;
    // The item is deleted before its slot is erased, because the list holds plain pointers.
    // Pointers to the item that are kept elsewhere are dangling from here on.
    delete *position;
    items.erase(position);
}

void ONDFileList::Release()
{
    Locker locker(*this);
    for (FileItem* item : items)
        delete item;
    items.clear();
}
