// Replacing the project's parts in the working folder all at once: whichever
// write, folder creation or rename fails, every destination is as it was and
// no copy is left beside it.

#include "FaultInjection.h"
#include "FileOps.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// Every item below `root` with its content, folders as "/".
std::map<std::string, std::string> contentOf(const std::string& root)
{
    // Keys are paths relative to `root` and the map keeps them sorted, so two snapshots compare
    // equal whatever order the directory iterator returns. A leftover copy shows up as an extra
    // key, a lost item as a missing one.
    std::map<std::string, std::string> items;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(entry.path(), root).string();
        items[rel] = entry.is_directory() ? "/" : qvtest::readFile(entry.path().string());
    }
    return items;
}

TEST(ReplaceByCopies, EachFailedCallLeavesEveryDestinationAsItWas)
{
    ASSERT_TRUE(qvfault::available());
    qvtest::TempDir tmp;
    const std::string work = tmp.file("work");
    const std::string unpacked = tmp.file("work/compres");
    // Each pair is source, then destination. Together they cover a folder that replaces a folder,
    // one with no destination yet, a single file, and a source that does not exist.
    const std::vector<qvfiles::CopyPair> pairs = {
        {unpacked + "/common", work + "/common"},
        {unpacked + "/notification", work + "/notification"},
        {unpacked + "/settings.json", work + "/settings.json"},
        {unpacked + "/autoresponse", work + "/autoresponse"}, // not in the project
    };
    auto arrange = [&] {
        // The unpacked tree lies inside `work`, so this clears sources and destinations alike and
        // nothing from the previous run survives into the next.
        fs::remove_all(work);
        fs::create_directories(work + "/common/images");
        fs::create_directories(work + "/autoresponse");
        fs::create_directories(unpacked + "/common/images");
        fs::create_directories(unpacked + "/notification");
        ASSERT_TRUE(qvtest::writeFile(work + "/common/images/old.png", "old"));
        ASSERT_TRUE(qvtest::writeFile(work + "/autoresponse/email.html", "old thanks"));
        ASSERT_TRUE(qvtest::writeFile(work + "/settings.json", "{\"old\":1}"));
        ASSERT_TRUE(
            qvtest::writeFile(unpacked + "/common/images/new.png", std::string(200000, 'n')));
        ASSERT_TRUE(qvtest::writeFile(unpacked + "/notification/email.html", "new notice"));
        ASSERT_TRUE(qvtest::writeFile(unpacked + "/settings.json", "{\"new\":1}"));
    };
    arrange();
    // Every arrange() builds the same tree, so this one snapshot serves all runs. It includes the
    // unpacked sources, which must also come through a failed call unchanged.
    const std::map<std::string, std::string> before = contentOf(work);

    for (int error : {ENOSPC, EIO}) {
        bool replaced = false;
        qvfiles::CopyFailure failure;
        const long total = qvfault::failEachCall(
            qvfault::AllKinds, error, arrange,
            [&] {
                // Cleared for each run, so that an error number kept from an earlier one cannot
                // satisfy the check below.
                failure = qvfiles::CopyFailure();
                replaced = qvfiles::replaceByCopies(pairs, {work}, failure);
            },
            [&](const qvfault::Injection& injection) {
                SCOPED_TRACE("call " + std::to_string(injection.number) + " (" + injection.site +
                             ")");
                EXPECT_TRUE(injection.fired);
                // There is no branch for success here: any single failed call must make the whole
                // replacement fail and report the injected error number.
                EXPECT_FALSE(replaced);
                EXPECT_EQ(error, failure.error);
                EXPECT_EQ(before, contentOf(work));
            });
        // The lower bound keeps the loop from passing with hardly any calls exercised.
        EXPECT_GE(total, 9) << "folders, files and renames";
    }

    arrange();
    qvfiles::CopyFailure failure;
    ASSERT_TRUE(qvfiles::replaceByCopies(pairs, {work}, failure));
    EXPECT_EQ(std::string(200000, 'n'), qvtest::readFile(work + "/common/images/new.png"));
    // The folder is replaced, not merged: a file only the old one had is gone.
    EXPECT_FALSE(fs::exists(work + "/common/images/old.png"));
    EXPECT_EQ("new notice", qvtest::readFile(work + "/notification/email.html"));
    EXPECT_EQ("{\"new\":1}", qvtest::readFile(work + "/settings.json"));
    // A missing source removes its destination.
    EXPECT_FALSE(fs::exists(work + "/autoresponse"));
}

} // namespace
