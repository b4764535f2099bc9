// The list of a hosting sync: the cumulative byte table behind the progress
// reports, counts, lookups and updates by id and job number, reasons, and
// its own recursive lock used from two threads.

#include "FileItemDL.h"
#include "HostingTestSupport.h"
#include "ONDFileList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

using hostingtest::LevelCapture;
using hostingtest::utf8;

namespace {

// A download item: its size is what it is given, no file needed.
FileItem* sized(uint64_t id, EFileType type, int64_t bytes, const char* name = "f.txt")
{
    // The caller gets a bare pointer. The tests hand it straight to AddFileItem and never delete
    // it themselves.
    auto* item = new FileItemDL(id, wxFileName(name), type, "");
    item->size = bytes;
    return item;
}

// A list of FT_FILE items of the given sizes, ids 1.., totalSize their sum,
// the table built.
void fill(ONDFileList& list, const std::vector<int64_t>& sizes)
{
    // Ids start at 1 and rise with the position, so id k stands for the k-th size. The removal
    // loops and lookups by id in the tests rely on this.
    uint64_t id = 1;
    for (int64_t bytes : sizes) {
        list.AddFileItem(sized(id++, FT_FILE, bytes));
        // The total is summed here because adding an item leaves it alone: sizes 1 and 2 must give
        // exactly 3 in the release test.
        list.totalSize += bytes;
    }
    // Built once, after the last item is in, so that the table covers the whole list.
    list.CalculateCummulative();
}

TEST(CumulativeSizes, TableAndUploadedCountFollowRemovalsInListOrder)
{
    ONDFileList list;
    fill(list, {10, 20, 30});
    // Entry k is the number of bytes done while k items are still to go: 0 at index 3, 10 at index
    // 2, 30 at index 1 and 60 at index 0. The index therefore starts at the last entry and moves
    // down.
    EXPECT_EQ((std::vector<int64_t>{60, 30, 10, 0}), list.cumulativeSizes);
    EXPECT_EQ(3, list.cumulativeIndex);

    // Indexed by the number of items removed so far, which equals the id just removed: after id 2
    // the count is 10 + 20 = 30.
    const int64_t expected[] = {0, 10, 30, 60};
    EXPECT_EQ(expected[0], list.GetCumulativeUploadedCount());
    for (uint64_t id = 1; id <= 3; ++id) {
        ASSERT_TRUE(list.RemoveFileItemById(id));
        EXPECT_EQ(expected[id], list.GetCumulativeUploadedCount()) << "after removing " << id;
    }
}

// Items are given in list order with their type and size; table is the whole expected
// cumulativeSizes, including the closing 0.
struct CumulativeCase {
    const char* name;
    std::vector<std::pair<EFileType, int64_t>> items;
    std::vector<int64_t> table;
};

// GoogleTest finds this by argument lookup and shows the name when a case fails; without it the
// struct would be printed as raw bytes.
void PrintTo(const CumulativeCase& c, std::ostream* os)
{
    *os << c.name;
}

class CumulativeTable : public testing::TestWithParam<CumulativeCase> {};

TEST_P(CumulativeTable, HasAnEntryPerTransferredItemCountedFromTheEnd)
{
    ONDFileList list;
    uint64_t id = 1;
    // Ids go to folders and resources as well, although only files and buffers count towards the
    // total.
    for (const auto& [type, bytes] : GetParam().items) {
        list.AddFileItem(sized(id++, type, bytes));
        if (type == FT_FILE || type == FT_BUFFER)
            list.totalSize += bytes;
    }
    list.CalculateCummulative();
    EXPECT_EQ(GetParam().table, list.cumulativeSizes);
    // The cast keeps the subtraction signed, to match the index. A list with nothing to transfer
    // has the table {0} and so index 0.
    EXPECT_EQ(static_cast<int64_t>(GetParam().table.size()) - 1, list.cumulativeIndex);
    EXPECT_EQ(0, list.GetCumulativeUploadedCount());
}

// Folder, file of 4, resource, file of 6 gives two transferred items and so three entries: 10, 4,
// 0. Files of zero bytes still take an entry each, which keeps the index in step with the number
// of items rather than of bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, CumulativeTable,
    testing::Values(CumulativeCase{"empty", {}, {0}}, CumulativeCase{"one", {{FT_FILE, 5}}, {5, 0}},
                    CumulativeCase{"folders and resources add no entry",
                                   {{FT_FOLDER, 0}, {FT_FILE, 4}, {FT_RESOURCE, 0}, {FT_FILE, 6}},
                                   {10, 4, 0}},
                    CumulativeCase{
                        "buffers have entries", {{FT_BUFFER, 3}, {FT_FILE, 7}}, {10, 3, 0}},
                    CumulativeCase{"empty files", {{FT_FILE, 0}, {FT_FILE, 0}}, {0, 0, 0}}));

TEST(CumulativeSizes, RemovingFoldersOrResourcesDoesNotMoveTheIndexButBuffersDo)
{
    ONDFileList list;
    list.AddFileItem(sized(1, FT_FOLDER, 0));
    list.AddFileItem(sized(2, FT_BUFFER, 3));
    list.AddFileItem(sized(3, FT_RESOURCE, 0));
    list.AddFileItem(sized(4, FT_FILE, 7));
    // 3 for the buffer and 7 for the file; the folder and the resource add nothing. The table
    // becomes {10, 3, 0}.
    list.totalSize = 10;
    list.CalculateCummulative();
    ASSERT_EQ(2, list.cumulativeIndex);
    // Folder and resource go first, while both transferred items are still there, so a wrongly
    // moved index would show up as 3 bytes instead of 0.
    ASSERT_TRUE(list.RemoveFileItemById(1));
    ASSERT_TRUE(list.RemoveFileItemById(3));
    EXPECT_EQ(2, list.cumulativeIndex);
    EXPECT_EQ(0, list.GetCumulativeUploadedCount());
    ASSERT_TRUE(list.RemoveFileItemById(2)); // the buffer is done
    EXPECT_EQ(3, list.GetCumulativeUploadedCount());
    ASSERT_TRUE(list.RemoveFileItemById(4));
    EXPECT_EQ(10, list.GetCumulativeUploadedCount());
}

// CalculateCummulative is never called here, so both the count and the removal have to cope with a
// list that has no table.
TEST(CumulativeSizes, PlainListWithoutTableReportsZero)
{
    ONDFileList list;
    list.AddFileItem(sized(1, FT_FILE, 5));
    EXPECT_EQ(0, list.GetCumulativeUploadedCount());
    ASSERT_TRUE(list.RemoveFileItemById(1));
    EXPECT_EQ(0, list.GetCumulativeUploadedCount());
}

TEST(FileListRelease, EmptiesTheListButKeepsTheTotals)
{
    ONDFileList list;
    fill(list, {1, 2});
    // Only the items go. The total and the table stay as fill left them, so they can still be read
    // after the list is emptied.
    list.Release();
    EXPECT_EQ(0u, list.GetCount());
    EXPECT_EQ(3, list.totalSize);
    EXPECT_EQ((std::vector<int64_t>{3, 1, 0}), list.cumulativeSizes);
    EXPECT_FALSE(list.RemoveFileItemById(1));
}

TEST(FileListCount, PendingLeavesOutItemsWithAnErrorACodeOrASeverity)
{
    ONDFileList list;
    fill(list, {1, 1, 1, 1, 1});
    // Each of the three marks is tried alone: an error without a reason, a code with severity 0,
    // and a severity with code 0. Any one of them takes the item out of the pending count, which
    // leaves items 1 and 5.
    list.SetErrorById(2, -1);
    list.SetReasonById(3, 404, 0, "missing");
    list.SetReasonById(4, 0, 2, "severity only");
    EXPECT_EQ(5u, list.GetCount());
    EXPECT_EQ(2u, list.GetCount(true));
}

TEST(FileListReasons, DescriptionNamesTheItemWithWarningOrError)
{
    ONDFileList list;
    list.AddFileItem(sized(1, FT_FILE, 1, "a.txt"));
    list.AddFileItem(sized(2, FT_FILE, 1, "b.txt"));
    list.AddFileItem(sized(3, FT_FILE, 1, "c.txt"));
    // Severity 1 is worded as a warning and 2 as an error. Item 3 has no reason and id 99 is not
    // in the list; both give an empty text.
    list.SetReasonById(1, 411, 1, "gone");
    list.SetReasonById(2, 412, 2, "gone");
    EXPECT_EQ("Warning \"a.txt\": gone", utf8(list.GetReasonDescr(1)));
    EXPECT_EQ("Error \"b.txt\": gone", utf8(list.GetReasonDescr(2)));
    EXPECT_EQ("", utf8(list.GetReasonDescr(3)));
    EXPECT_EQ("", utf8(list.GetReasonDescr(99)));
}

TEST(FileListJobs, ManifestJobNumbersStatesAndLookupsByJob)
{
    ONDFileList list;
    fill(list, {1, 1, 1, 1});
    ONDFileList::Position position;
    for (uint64_t id : {1u, 2u}) {
        ASSERT_TRUE(list.FindFileItemById(id, position));
        (*position)->SetState(FIS_IN_MANIFEST, 0);
    }
    // Takes the items in the first state, gives them the job number and moves them to the second
    // state. Items 3 and 4 are still FIS_NEW and keep job number 0.
    list.UpdateJobNumbers(FIS_IN_MANIFEST, 42, FIS_MANIFEST_SENT);
    // Unlike the call before, this reaches every item whatever its state, so 3 and 4 get 40 too.
    list.SetOriginalJobNumbers(40);
    std::vector<std::pair<size_t, EFileItemState>> seen;
    for (const FileItem* item : list.items) {
        seen.emplace_back(item->jobNumber, item->state);
        EXPECT_EQ(40u, item->originalJobNumber);
    }
    EXPECT_EQ((std::vector<std::pair<size_t, EFileItemState>>{
                  {42, FIS_MANIFEST_SENT}, {42, FIS_MANIFEST_SENT}, {0, FIS_NEW}, {0, FIS_NEW}}),
              seen);

    // To state 0 only sets the job number.
    list.UpdateJobNumbers(FIS_NEW, 43, FIS_NEW);
    // Items 3 and 4 now share job 43, and the lookup stops at the first in list order, id 3.
    ASSERT_TRUE(list.FindFileItemByJob(43, position));
    EXPECT_EQ(3u, (*position)->id);
    EXPECT_EQ(FIS_NEW, (*position)->state);

    list.UpdateStateAndError(42, FIS_ANSWERED, 5);
    ASSERT_TRUE(list.FindFileItemByJob(42, position));
    EXPECT_EQ(FIS_ANSWERED, (*position)->state);
    EXPECT_EQ(5, (*position)->error);

    list.SetError(43, 9); // the first item of job 43 only
    list.SetReasonByJob(43, 300, 1, "why");
    ASSERT_TRUE(list.FindFileItemById(3, position));
    EXPECT_EQ(9, (*position)->error);
    EXPECT_EQ(300, (*position)->reasonCode);
    // Item 4 has the same job number, so its error of 0 proves that SetError stopped at item 3.
    ASSERT_TRUE(list.FindFileItemById(4, position));
    EXPECT_EQ(0, (*position)->error);

    // Items 1 and 2 both have job 42; one call removes just one of them.
    EXPECT_TRUE(list.RemoveFileItemByJob(42));
    EXPECT_FALSE(list.FindFileItemById(1, position));
    EXPECT_TRUE(list.FindFileItemById(2, position)); // only the first match goes
    EXPECT_FALSE(list.RemoveFileItemByJob(77));
    EXPECT_FALSE(list.FindFileItemByJob(77, position));
    EXPECT_EQ(3u, list.GetCount());
}

TEST(FileListJobs, UnknownIdsAndEmptyListsChangeNothing)
{
    ONDFileList list;
    list.SetError(1, 5);
    list.SetReasonByJob(1, 1, 1, "x");
    list.SetErrorById(1, 5);
    ONDFileList::Position position;
    // 0 is also the job number of items that have not been given one, but an empty list has none
    // to match.
    EXPECT_FALSE(list.FindFileItemByJob(0, position));
    EXPECT_FALSE(list.RemoveFileItemByJob(0));
    EXPECT_FALSE(list.RemoveFileItemById(0));
    EXPECT_EQ(0u, list.GetCount());
}

TEST(FileListItems, AddingIsLoggedAndIdsAreUniqueAndRising)
{
    LevelCapture log;
    ONDFileList list;
    list.AddFileItem(sized(ONDFileList::UniqueId(), FT_FILE, 1, "one.txt"));
    // The size in the message is taken after the item went in, hence 1 for the first.
    EXPECT_EQ(1, log.count(wxLOG_Debug, "Added item one.txt to filelist, current size is: 1"));
    const uint64_t first = ONDFileList::UniqueId();
    const uint64_t second = ONDFileList::UniqueId();
    EXPECT_GE(first, 1u);
    // Exactly one apart because nothing else draws an id between the two calls.
    EXPECT_EQ(first + 1, second);
}

TEST(FileListLock, TwoThreadsAddAndReadUnderTheListsOwnRecursiveLock)
{
    ONDFileList list;
    constexpr int kPerThread = 2000;
    std::atomic<bool> changedUnderLock{false};
    std::atomic<int> started{0};

    auto adder = [&list, &started] {
        ++started;
        for (int i = 0; i < kPerThread; ++i)
            list.AddFileItem(sized(ONDFileList::UniqueId(), FT_FILE, 1));
    };
    // Holds the lock (and takes it again inside, as a fill does) while it
    // looks twice: nothing may be added in between.
    auto reader = [&list, &changedUnderLock, &started] {
        ++started;
        for (int round = 0; round < 200; ++round) {
            ONDFileList::Locker outer(list);
            // Reads the items directly, which is only allowed while the lock is held.
            const size_t before = list.items.size();
            list.AddFileItem(sized(ONDFileList::UniqueId(), FT_FOLDER, 0));
            list.UpdateJobNumbers(FIS_NEW, 1, FIS_NEW);
            // The reader adds one folder itself, so an addition by another thread in between would
            // make the difference 2 or more.
            if (list.items.size() != before + 1)
                changedUnderLock = true;
        }
    };
    std::thread a(adder);
    std::thread b(adder);
    std::thread c(reader);
    a.join();
    b.join();
    c.join();
    // The items are walked below without the lock; that is fine only because all three threads
    // have been joined.
    EXPECT_EQ(3, started.load());
    EXPECT_FALSE(changedUnderLock.load());
    // 2 * 2000 files from the adders and 200 folders from the reader make 4200.
    EXPECT_EQ(static_cast<size_t>(2 * kPerThread + 200), list.GetCount());
    // A set drops duplicates, so equal sizes mean that no two threads were given the same id.
    std::set<uint64_t> ids;
    for (const FileItem* item : list.items)
        ids.insert(item->id);
    EXPECT_EQ(list.GetCount(), ids.size());
}

} // namespace
