// The local side of a download: the temporary file of its own beside the
// target, what a commit, a discard and a kept file leave behind, where a
// continued download picks up, two downloads to one target that never touch
// each other's file, and the links and odd files it refuses to write
// through, also below a download's root folder. Real files in a temporary
// folder.

#include "DownloadTarget.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using transferfiles::DownloadTarget;
using transferfiles::KeptFile;
using transferfiles::Problem;

namespace {

using qvtest::exists;

class DownloadTargetTest : public testing::Test {
protected:
    std::string path(const std::string& name) const { return dir.path() + "/" + name; }
    // The names in the folder that are temporary files of downloads.
    std::vector<std::string> temporaries(const std::string& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 7 && name.compare(name.size() - 7, 7, ".qvpart") == 0)
                names.push_back(name);
        }
        return names;
    }
    // A download to target that wrote bytes and was paused: what its job
    // keeps.
    KeptFile paused(const std::string& target, const std::string& bytes,
                    const std::string& root = std::string())
    {
        DownloadTarget download;
        EXPECT_TRUE(download.Prepare(target, root));
        EXPECT_TRUE(download.OpenFresh());
        EXPECT_TRUE(download.Write(bytes.data(), bytes.size()));
        download.Keep();
        return download.Kept();
    }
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
    ASSERT_TRUE(download.OpenFresh());
    const std::string temporary = download.temporaryPath();
    EXPECT_EQ(0u, temporary.rfind(path(".report.txt."), 0)) << temporary;
    EXPECT_EQ(path(".report.txt.").size() + 8 + 7, temporary.size()) << temporary;
    ASSERT_TRUE(download.Write("new ", 4));
    ASSERT_TRUE(download.Write("content", 7));
    EXPECT_EQ("old content", qvtest::readFile(target));
    ASSERT_TRUE(download.Commit());
    EXPECT_EQ("new content", qvtest::readFile(target));
    EXPECT_FALSE(exists(temporary));
    struct stat info;
    ASSERT_EQ(0, stat(target.c_str(), &info));
    EXPECT_EQ(0640u, info.st_mode & 07777) << "the replaced file keeps its mode";
}

TEST_F(DownloadTargetTest, DiscardAndKeepLeaveTheTargetAsItWas)
{
    const std::string target = path("a.bin");
    ASSERT_TRUE(qvtest::writeFile(target, "before"));
    const KeptFile kept = paused(target, "partial");
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ("partial", qvtest::readFile(kept.path())) << "a kept file outlives the object";
    EXPECT_EQ("before", qvtest::readFile(target));

    // The job that kept it gives it up: it goes with the discard.
    DownloadTarget again;
    ASSERT_TRUE(again.Prepare(target, std::string(), kept));
    again.Discard();
    EXPECT_FALSE(exists(kept.path()));
    EXPECT_EQ(-1, again.TemporarySize());
    EXPECT_EQ("before", qvtest::readFile(target));
    EXPECT_TRUE(temporaries(dir.path()).empty());
}

TEST_F(DownloadTargetTest, AContinuedDownloadStartsWhereItsFilesEnd)
{
    struct Case {
        const char* name;
        const char* target; // content of the target, null: none
        const char* kept;   // content of the file the paused download kept, null: none
        int64_t from;
        int64_t position;
        const char* result; // the committed file after "XY" is written
    };
    const Case cases[] = {
        {"the kept file, at its end", "old target", "01234", -1, 5, "01234XY"},
        {"a copy of the target when nothing was kept", "01234", nullptr, -1, 5, "01234XY"},
        {"nothing there: from the beginning", nullptr, nullptr, -1, 0, "XY"},
        {"a position inside cuts the rest away", nullptr, "0123456789", 4, 4, "0123XY"},
        {"a position beyond the end continues at the end", nullptr, "012", 10, 3, "012XY"},
        {"a position in a copy of the target", "0123456789", nullptr, 2, 2, "01XY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = path("file.dat");
        unlink(target.c_str());
        if (c.target) {
            ASSERT_TRUE(qvtest::writeFile(target, c.target));
        }
        const KeptFile kept = c.kept ? paused(target, c.kept) : KeptFile();
        DownloadTarget download;
        ASSERT_TRUE(download.Prepare(target, std::string(), kept));
        int64_t position = -7;
        ASSERT_TRUE(download.OpenToResume(c.from, &position));
        EXPECT_EQ(c.position, position);
        if (c.target) {
            EXPECT_EQ(c.target, qvtest::readFile(target)) << "the target is only read";
        }
        ASSERT_TRUE(download.Write("XY", 2));
        ASSERT_TRUE(download.Commit());
        EXPECT_EQ(c.result, qvtest::readFile(target));
        EXPECT_TRUE(temporaries(dir.path()).empty());
    }
}

TEST_F(DownloadTargetTest, TwoDownloadsToOneTargetNeverTouchEachOthersFile)
{
    const std::string target = path("twin.bin");
    // A is paused with its first bytes.
    const KeptFile a = paused(target, "AAAA");

    // B, to the same target, starts, writes and is cancelled: its own file
    // goes, A's stays as A left it.
    {
        DownloadTarget b;
        ASSERT_TRUE(b.Prepare(target));
        int64_t position = -1;
        ASSERT_TRUE(b.OpenToResume(-1, &position)) << "B keeps nothing of its own";
        EXPECT_EQ(0, position);
        ASSERT_TRUE(b.Write("bbbbbbbb", 8));
        EXPECT_NE(a.path(), b.temporaryPath());
        b.Discard();
    }
    EXPECT_EQ("AAAA", qvtest::readFile(a.path()));

    // A second twin that never got to write (queued, or its login failed)
    // has nothing of its own to remove.
    {
        DownloadTarget c;
        ASSERT_TRUE(c.Prepare(target));
        c.Discard();
    }
    EXPECT_EQ("AAAA", qvtest::readFile(a.path()));

    // A goes on in its own file and completes whole.
    DownloadTarget resumed;
    ASSERT_TRUE(resumed.Prepare(target, std::string(), a));
    int64_t position = 0;
    ASSERT_TRUE(resumed.OpenToResume(4, &position));
    EXPECT_EQ(4, position);
    ASSERT_TRUE(resumed.Write("aaaa", 4));
    ASSERT_TRUE(resumed.Commit());
    EXPECT_EQ("AAAAaaaa", qvtest::readFile(target));
    EXPECT_TRUE(temporaries(dir.path()).empty());
}

TEST_F(DownloadTargetTest, AKeptFileThatIsNoLongerItsOwnIsNeitherContinuedNorRemoved)
{
    const std::string target = path("t.txt");
    const std::string elsewhere = path("elsewhere.txt");
    ASSERT_TRUE(qvtest::writeFile(elsewhere, "not yours"));
    const struct {
        const char* name;
        bool link; // a link under the kept name; otherwise another file
    } cases[] = {{"another file under its name", false}, {"a link under its name", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KeptFile kept = paused(target, "mine so far");
        ASSERT_EQ(0, unlink(kept.path().c_str()));
        if (c.link) {
            ASSERT_EQ(0, symlink(elsewhere.c_str(), kept.path().c_str()));
        } else {
            ASSERT_TRUE(qvtest::writeFile(kept.path(), "somebody else's"));
        }

        // The resume starts over in a file of its own.
        DownloadTarget resumed;
        ASSERT_TRUE(resumed.Prepare(target, std::string(), kept));
        int64_t position = -1;
        ASSERT_TRUE(resumed.OpenToResume(11, &position));
        EXPECT_EQ(0, position);
        EXPECT_NE(kept.path(), resumed.temporaryPath());
        ASSERT_TRUE(resumed.Write("whole", 5));
        ASSERT_TRUE(resumed.Commit());
        EXPECT_EQ("whole", qvtest::readFile(target));

        // Removing what the job kept leaves the name's new file alone.
        DownloadTarget::RemoveKept(kept);
        EXPECT_TRUE(exists(kept.path()));
        EXPECT_EQ("not yours", qvtest::readFile(elsewhere));
        ASSERT_EQ(0, unlink(kept.path().c_str()));
    }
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

TEST_F(DownloadTargetTest, BelowItsRootADownloadLandsInsideOrNowhere)
{
    const std::string root = path("dest");
    const std::string outside = path("outside");
    ASSERT_EQ(0, mkdir(root.c_str(), 0755));
    ASSERT_EQ(0, mkdir(outside.c_str(), 0755));
    ASSERT_TRUE(qvtest::writeFile(outside + "/victim.txt", "precious"));

    // Missing folders are made inside.
    {
        DownloadTarget download;
        ASSERT_TRUE(download.Prepare(root + "/a/b/new.txt", root));
        ASSERT_TRUE(download.OpenFresh());
        download.Write("new", 3);
        ASSERT_TRUE(download.Commit());
        EXPECT_EQ("new", qvtest::readFile(root + "/a/b/new.txt"));
    }

    struct Case {
        const char* name;
        const char* link;   // below the root
        const char* points; // where it leads
        const char* file;   // the target below the root
    };
    const Case cases[] = {
        {"a folder on the way", "a", "../outside", "a/victim.txt"},
        {"a folder further down", "a/b", "../../outside", "a/b/victim.txt"},
        {"the target itself", "a/victim.txt", "../outside/victim.txt", "a/victim.txt"},
        {"a link that leads inside", "c", "a", "c/x.txt"},
    };
    const auto reset = [&] {
        std::filesystem::remove_all(root + "/a");
        std::filesystem::remove_all(root + "/c");
        std::filesystem::create_directories(root + "/a/b");
    };
    const auto placeLink = [&](const Case& c) {
        std::filesystem::remove_all(root + "/" + c.link);
        return symlink(c.points, (root + "/" + c.link).c_str()) == 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Placed before the download looks: refused at once.
        reset();
        ASSERT_TRUE(placeLink(c));
        DownloadTarget early;
        EXPECT_FALSE(early.Prepare(root + "/" + c.file, root));
        EXPECT_EQ(Problem::Outside, early.problem());

        // Placed between its look and its write: the file lands inside, or
        // nowhere.
        reset();
        DownloadTarget late;
        ASSERT_TRUE(late.Prepare(root + "/" + c.file, root));
        ASSERT_TRUE(placeLink(c));
        if (late.OpenFresh()) {
            late.Write("attack", 6);
            late.Commit();
        }
        EXPECT_EQ("precious", qvtest::readFile(outside + "/victim.txt"));
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(outside))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(std::vector<std::string>{"victim.txt"}, names);
    }

    DownloadTarget climbing;
    EXPECT_FALSE(climbing.Prepare(root + "/../outside/victim.txt", root));
    EXPECT_EQ(Problem::Outside, climbing.problem());
}
