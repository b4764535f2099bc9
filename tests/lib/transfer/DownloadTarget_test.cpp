// The local side of a download: the temporary file beside the target, what
// a commit, a discard and a kept file leave behind, where a continued
// download picks up, and the links and odd files it refuses to write
// through. Real files in a temporary folder.

#include "DownloadTarget.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using transferfiles::DownloadTarget;
using transferfiles::Problem;

namespace {

bool exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

class DownloadTargetTest : public testing::Test {
protected:
    std::string path(const std::string& name) const { return dir.path() + "/" + name; }
    qvtest::TempDir dir;
};

} // namespace

TEST_F(DownloadTargetTest, TheTargetKeepsItsContentUntilTheCommit)
{
    const std::string target = path("report.txt");
    ASSERT_TRUE(qvtest::writeFile(target, "old content"));
    chmod(target.c_str(), 0640);
    DownloadTarget download;
    ASSERT_TRUE(download.Prepare(target));
    EXPECT_EQ(path(".report.txt.qvpart"), download.temporaryPath());
    ASSERT_TRUE(download.OpenFresh());
    ASSERT_TRUE(download.Write("new ", 4));
    ASSERT_TRUE(download.Write("content", 7));
    EXPECT_EQ("old content", qvtest::readFile(target));
    ASSERT_TRUE(download.Commit());
    EXPECT_EQ("new content", qvtest::readFile(target));
    EXPECT_FALSE(exists(download.temporaryPath()));
    struct stat info;
    ASSERT_EQ(0, stat(target.c_str(), &info));
    EXPECT_EQ(0640u, info.st_mode & 07777) << "the replaced file keeps its mode";
}

TEST_F(DownloadTargetTest, DiscardAndKeepLeaveTheTargetAsItWas)
{
    const std::string target = path("a.bin");
    ASSERT_TRUE(qvtest::writeFile(target, "before"));
    {
        DownloadTarget download;
        ASSERT_TRUE(download.Prepare(target));
        ASSERT_TRUE(download.OpenFresh());
        download.Write("partial", 7);
        download.Keep();
        EXPECT_EQ("partial", qvtest::readFile(download.temporaryPath()));
        EXPECT_EQ(7, download.TemporarySize());
    }
    EXPECT_EQ("before", qvtest::readFile(target));
    EXPECT_TRUE(exists(DownloadTarget::TemporaryPathFor(target)))
        << "a kept file outlives the object";

    DownloadTarget again;
    ASSERT_TRUE(again.Prepare(target));
    ASSERT_TRUE(again.OpenFresh());
    again.Write("x", 1);
    again.Discard();
    EXPECT_FALSE(exists(DownloadTarget::TemporaryPathFor(target)));
    EXPECT_EQ(-1, again.TemporarySize());
    EXPECT_EQ("before", qvtest::readFile(target));
}

TEST_F(DownloadTargetTest, AContinuedDownloadStartsWhereItsFilesEnd)
{
    struct Case {
        const char* name;
        const char* target;    // content of the target, null: none
        const char* temporary; // content of the temporary file, null: none
        int64_t from;
        int64_t position;
        const char* result; // the committed file after "XY" is written
    };
    const Case cases[] = {
        {"the temporary file, at its end", "old target", "01234", -1, 5, "01234XY"},
        {"a copy of the target when there is no temporary file", "01234", nullptr, -1, 5,
         "01234XY"},
        {"nothing there: from the beginning", nullptr, nullptr, -1, 0, "XY"},
        {"a position inside cuts the rest away", nullptr, "0123456789", 4, 4, "0123XY"},
        {"a position beyond the end continues at the end", nullptr, "012", 10, 3, "012XY"},
        {"a position in a copy of the target", "0123456789", nullptr, 2, 2, "01XY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = path("file.dat");
        unlink(target.c_str());
        unlink(DownloadTarget::TemporaryPathFor(target).c_str());
        if (c.target) {
            ASSERT_TRUE(qvtest::writeFile(target, c.target));
        }
        if (c.temporary) {
            ASSERT_TRUE(qvtest::writeFile(DownloadTarget::TemporaryPathFor(target), c.temporary));
        }
        DownloadTarget download;
        ASSERT_TRUE(download.Prepare(target));
        int64_t position = -7;
        ASSERT_TRUE(download.OpenToResume(c.from, &position));
        EXPECT_EQ(c.position, position);
        if (c.target) {
            EXPECT_EQ(c.target, qvtest::readFile(target)) << "the target is only read";
        }
        ASSERT_TRUE(download.Write("XY", 2));
        ASSERT_TRUE(download.Commit());
        EXPECT_EQ(c.result, qvtest::readFile(target));
    }
}

TEST_F(DownloadTargetTest, NothingIsWrittenThroughALinkUnderTheTemporaryName)
{
    const std::string target = path("t.txt");
    const std::string elsewhere = path("elsewhere.txt");
    ASSERT_TRUE(qvtest::writeFile(elsewhere, "not yours"));
    ASSERT_EQ(0, symlink(elsewhere.c_str(), DownloadTarget::TemporaryPathFor(target).c_str()));

    // Continuing does not count the link as a partial file: it starts
    // afresh, with a file of its own in place of the link.
    DownloadTarget resumed;
    ASSERT_TRUE(resumed.Prepare(target));
    int64_t position = -1;
    ASSERT_TRUE(resumed.OpenToResume(-1, &position));
    EXPECT_EQ(0, position);
    resumed.Write("abc", 3);
    resumed.Keep();
    struct stat info;
    ASSERT_EQ(0, lstat(DownloadTarget::TemporaryPathFor(target).c_str(), &info));
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ("not yours", qvtest::readFile(elsewhere));
    ASSERT_EQ(0, unlink(DownloadTarget::TemporaryPathFor(target).c_str()));
    ASSERT_EQ(0, symlink(elsewhere.c_str(), DownloadTarget::TemporaryPathFor(target).c_str()));

    // A fresh start replaces the link by a file of its own.
    DownloadTarget fresh;
    ASSERT_TRUE(fresh.Prepare(target));
    ASSERT_TRUE(fresh.OpenFresh());
    ASSERT_TRUE(fresh.Write("mine", 4));
    ASSERT_TRUE(fresh.Commit());
    EXPECT_EQ("mine", qvtest::readFile(target));
    EXPECT_EQ("not yours", qvtest::readFile(elsewhere));
}

TEST_F(DownloadTargetTest, ALinkedTargetStaysALinkAndAFolderIsRefused)
{
    const std::string real = path("real.txt");
    const std::string link = path("link.txt");
    ASSERT_TRUE(qvtest::writeFile(real, "old"));
    ASSERT_EQ(0, symlink(real.c_str(), link.c_str()));
    DownloadTarget download;
    ASSERT_TRUE(download.Prepare(link));
    ASSERT_TRUE(download.OpenFresh());
    download.Write("new", 3);
    ASSERT_TRUE(download.Commit());
    struct stat info;
    ASSERT_EQ(0, lstat(link.c_str(), &info));
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ("new", qvtest::readFile(real));

    ASSERT_EQ(0, mkdir(path("folder").c_str(), 0755));
    DownloadTarget folder;
    EXPECT_FALSE(folder.Prepare(path("folder")));
    EXPECT_EQ(Problem::NotRegular, folder.problem());

    DownloadTarget missingParent;
    ASSERT_TRUE(missingParent.Prepare(path("no/such/file.txt")));
    EXPECT_FALSE(missingParent.OpenFresh());
    EXPECT_EQ(Problem::CannotCreate, missingParent.problem());
}
