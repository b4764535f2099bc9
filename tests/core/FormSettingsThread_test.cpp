// The hosting adapter reads the form's uid on the transfer worker thread
// while the main thread goes on reading and writing settings documents.
// Run under ThreadSanitizer, this shows whether the uid is guarded.

#include "FormSettingsAdapter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace {

TEST(FormSettingsThread, UidCanBeReadWhileTheMainThreadReadsAndWrites)
{
    FormSettingsAdapter adapter;
    const wxString key = "5f2b9c0e7a1d4e3f8b6c2a9d0e1f3a4b";
    const std::set<wxString> givenUids = {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                                          "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"};

    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> oddValues{0};
    std::thread worker([&] {
        // Bounded: stops when the main thread is done or after many reads.
        for (int i = 0; i < 200000 && !done.load(); ++i) {
            const wxString uid = adapter.getUID();
            ++reads;
            const bool known = uid.empty() || uid.length() == 32;
            if (!known)
                ++oddValues;
        }
    });

    for (int round = 0; round < 200; ++round) {
        // A document with a uid, one without (the next write makes one),
        // and the writes that keep or create it.
        const wxString& given = round % 2 ? *givenUids.begin() : *givenUids.rbegin();
        adapter.initSettings("{\"build_version\":6000,\"uid\":\"" + given + "\"}", key, "6000");
        adapter.getSettings("Threaded", key, "6000", false);
        adapter.initSettings("{}", key, "6000");
        adapter.getSettings("Threaded", key, "6000", true);
        EXPECT_EQ(adapter.getUID().length(), 32u);
    }
    done = true;
    worker.join();

    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(oddValues.load(), 0);
}

} // namespace
