#pragma once
// The items of one hosting synchronisation, in the order they were added,
// with the byte totals the client's progress reports are made of.
//
// Threading: the list has a recursive lock of its own. The operations
// marked "locks" take it for their whole run; a fill holds it from start to
// end. The other operations (the counts, the cumulative table, the finds,
// RemoveFileItem) do not lock: callers that need a consistent view, or that
// walk or change items themselves, hold Lock()/Unlock() (or a Locker)
// around their work. The hosting adapter fills a list on the main thread
// before the sync starts; the reply handlers work on it on the transfer
// engine's worker thread.

#include "DownloadBound.h"
#include "FileItem.h"

#include <wx/string.h>
#include <wx/thread.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

class Ondo;
struct SSyncData;

class ONDFileList {
public:
    typedef std::list<FileItem*> ItemList;
    typedef ItemList::iterator Position;

    // Holds the list's lock for its own life.
    class Locker {
    public:
        explicit Locker(ONDFileList& list) : m_list(list) { m_list.Lock(); }
        ~Locker() { m_list.Unlock(); }
        Locker(const Locker&) = delete;
        Locker& operator=(const Locker&) = delete;

    private:
        ONDFileList& m_list;
    };

    // The client that made the list and the sync request the fills read
    // (the client's own copy of it); either may be null for a list filled
    // from outside.
    explicit ONDFileList(Ondo* owner = nullptr, SSyncData* request = nullptr);
    virtual ~ONDFileList();
    ONDFileList(const ONDFileList&) = delete;
    ONDFileList& operator=(const ONDFileList&) = delete;

    // Fills the list from the text (or the sync request) below the base
    // folder; this plain list's version does nothing.
    virtual void FillList(const wxString& text, const wxString& base);

    // The next item id of the process; the first is 1.
    static uint64_t UniqueId();

    void Lock();
    void Unlock();

    // Takes ownership and appends (locks).
    void AddFileItem(FileItem* item);
    // Rebuilds the cumulative table from totalSize and the items.
    void CalculateCummulative();
    // All items, or only those without error, reason code or severity.
    size_t GetCount(bool pendingOnly = false) const;
    // Bytes of the items already finished (removed).
    int64_t GetCumulativeUploadedCount() const;

    // Items in fromState get the job number and, when toState is not 0,
    // that state (locks).
    void UpdateJobNumbers(EFileItemState fromState, size_t job, EFileItemState toState);
    void SetOriginalJobNumbers(size_t job);                                          // locks
    void UpdateStateAndError(size_t job, EFileItemState newState, int32_t newError); // locks
    void SetErrorById(uint64_t itemId, int32_t newError);                            // locks
    void SetError(size_t job, int32_t newError);                                     // locks
    void SetReasonById(uint64_t itemId, int32_t code, int32_t severity,
                       const wxString& text); // locks
    void SetReasonByJob(size_t job, int32_t code, int32_t severity,
                        const wxString& text); // locks
    // "Warning" or "Error", then the item's quoted name and the reason text;
    // empty for an item without a reason (locks).
    wxString GetReasonDescr(uint64_t itemId);

    // The first item with that id or job number.
    bool FindFileItemById(uint64_t itemId, Position& position);
    bool FindFileItemByJob(size_t job, Position& position);
    bool RemoveFileItemById(uint64_t itemId); // locks
    bool RemoveFileItemByJob(size_t job);     // locks
    // Deletes the item; a finished file or buffer moves the cumulative index.
    void RemoveFileItem(Position position);
    // Deletes every item (locks); totalSize and the table stay.
    void Release();

    Ondo* client;
    SSyncData* syncData;
    int64_t totalSize = 0;
    int64_t cumulativeIndex = 0;
    ItemList items;
    std::vector<int64_t> cumulativeSizes;
    // A folder download's entries and bytes so far, over all its pages.
    FolderBound folderBound;

private:
    wxMutex m_mutex{wxMUTEX_RECURSIVE};
};
