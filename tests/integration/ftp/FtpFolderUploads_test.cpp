// Folder uploads against each real server: a nested local tree goes up byte
// for byte (one upload job per file), with hidden entries only when the job
// asks for them, without following a symbolic link that leads back up the
// tree, and without the things that are no files (a FIFO).

#include "FtpUploadsFixture.h"

#include <gtest/gtest.h>

#include <map>

#include <dirent.h>
#include <unistd.h>

using namespace ftpuploads;

namespace {

// Path (relative to root) to digest of every regular file below root, and
// "/" for each folder; links are not followed.
void collect(const std::string& root, const std::string& relative,
             std::map<std::string, std::string>& found)
{
    const std::string folder = relative.empty() ? root : root + "/" + relative;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = relative.empty() ? name : relative + "/" + name;
        struct stat info;
        if (lstat((root + "/" + path).c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            found[path + "/"] = "folder";
            collect(root, path, found);
        } else if (S_ISREG(info.st_mode)) {
            found[path] = digestOf(root + "/" + path);
        }
    }
    closedir(dir);
}

class FolderUploads : public Uploads {
protected:
    // The local tree: files of every kind at three levels, an empty folder,
    // hidden entries, a link back up the tree, a link to a file and a FIFO.
    std::string makeTree()
    {
        const std::string top = localFolder() + "/tree";
        for (const char* folder : {"", "/sub", "/sub/deeper", "/empty", "/.hidden folder"})
            EXPECT_EQ(0, mkdir((top + folder).c_str(), 0755)) << folder;
        local("tree/a.txt", "alpha\n");
        local("tree/Grüße € ñ.txt", "unicode\n");
        local("tree/empty file", "");
        local("tree/sub/several MB.bin", pattern(3 * 1024 * 1024 + 5, 12));
        local("tree/sub/deeper/y.txt", "why\n");
        local("tree/.hidden.txt", "hidden\n");
        local("tree/.hidden folder/z.txt", "zed\n");
        EXPECT_EQ(0, symlink("..", (top + "/sub/deeper/loop").c_str()));
        EXPECT_EQ(0, symlink("a.txt", (top + "/link to a.txt").c_str()));
        EXPECT_EQ(0, mkfifo((top + "/fifo").c_str(), 0600));
        return top;
    }
    // Runs the folder job and every upload it queued; the folder job's
    // outcome.
    JobWatch::Outcome runFolder(const std::string& top, FtpOptionFlags options,
                                std::vector<wxString>& texts)
    {
        ftpWorkerMsg* job = newJob(TaskPutFolder, *peer, "dir/");
        job->options |= options;
        job->setLocalPathBytes(top);
        job->remoteName = "up";
        folderJob = job;
        const JobWatch::Outcome outcome = run(job);
        texts.push_back(outcome.text);
        EXPECT_TRUE(waitQuiet());
        std::vector<size_t> uploads;
        {
            EngineLocker lock(engine->engineMutex);
            for (const auto& [number, record] : engine->jobs_map)
                if (record->task == TaskPutFile)
                    uploads.push_back(number);
        }
        for (const size_t number : uploads) {
            JobWatch::Outcome sub;
            EXPECT_TRUE(watch->waitFinal(number, &sub));
            EXPECT_EQ(StateCompleted, sub.state) << sub.remoteName << ": " << sub.text;
            texts.push_back(sub.text);
        }
        uploadCount = uploads.size();
        return outcome;
    }

    ftpWorkerMsg* folderJob = nullptr;
    size_t uploadCount = 0;
};

} // namespace

TEST_P(FolderUploads, ANestedTreeGoesUpByteForByteWithoutHiddenEntries)
{
    const std::string top = makeTree();
    std::vector<wxString> texts;
    const JobWatch::Outcome outcome = runFolder(top, 0, texts);
    ASSERT_EQ(StateCompleted, outcome.state) << outcome.text << dump();

    std::map<std::string, std::string> expected = {
        {"a.txt", digestOf(top + "/a.txt")},
        {"Grüße € ñ.txt", digestOf(top + "/Grüße € ñ.txt")},
        {"empty file", digestOf(top + "/empty file")},
        {"link to a.txt", digestOf(top + "/a.txt")},
        {"sub/", "folder"},
        {"sub/several MB.bin", digestOf(top + "/sub/several MB.bin")},
        {"sub/deeper/", "folder"},
        {"sub/deeper/y.txt", digestOf(top + "/sub/deeper/y.txt")},
        {"empty/", "folder"},
    };
    std::map<std::string, std::string> found;
    collect(remote("up"), "", found);
    EXPECT_EQ(expected, found) << dump();
    EXPECT_EQ(6u, uploadCount);
    // Folders handled below the top, and files queued.
    EXPECT_EQ(3.0, folderJob->sizeTransferred.load());
    EXPECT_EQ(6.0, folderJob->bytesDone.load());
    expectNoPassword(texts);
}

TEST_P(FolderUploads, HiddenEntriesGoUpWhenTheJobAsksForThem)
{
    const std::string top = makeTree();
    std::vector<wxString> texts;
    const JobWatch::Outcome outcome = runFolder(top, FtpOptShowHidden, texts);
    ASSERT_EQ(StateCompleted, outcome.state) << outcome.text << dump();
    std::map<std::string, std::string> found;
    collect(remote("up"), "", found);
    EXPECT_EQ(digestOf(top + "/.hidden.txt"), found[".hidden.txt"]) << dump();
    EXPECT_EQ(digestOf(top + "/.hidden folder/z.txt"), found[".hidden folder/z.txt"]) << dump();
    EXPECT_EQ(8u, uploadCount);
    EXPECT_EQ(0u, found.count("sub/deeper/loop/")) << "the link back up is not followed";
    expectNoPassword(texts);
}

TEST_P(FolderUploads, ALocalFolderThatIsNotThereFailsBeforeAnythingIsMade)
{
    std::vector<wxString> texts;
    const JobWatch::Outcome outcome = runFolder(localFolder() + "/not there", 0, texts);
    EXPECT_EQ(StateFailed, outcome.state);
    EXPECT_EQ(CURLE_READ_ERROR, outcome.resultCode);
    EXPECT_FALSE(exists(remote("up")));
    EXPECT_EQ(0u, uploadCount);
    expectNoPassword(texts);
}

TEST_P(FolderUploads, ALocalNameIsOneSegmentOfTheRemoteFolder)
{
    // Made by the test beside the target: a folder upload that took
    // "%2e%2e" for ".." would write over it.
    ASSERT_TRUE(peer->server().addFile("dir/a_keep.txt", "keep\n"));
    const std::string top = localFolder() + "/tree";
    for (const char* folder : {"", "/%2e%2e", "/%41b", "/x%2f..%2f..%2fa"})
        ASSERT_EQ(0, mkdir((top + folder).c_str(), 0755)) << folder;
    local("tree/%2e%2e/a_keep.txt", "overwritten\n");
    local("tree/%41b/b.txt", "bee\n");
    local("tree/%41b/a%41.txt", "a percent\n");
    local("tree/x%2f..%2f..%2fa/c.txt", "sea\n");
    local("tree/100%.txt", "percent\n");

    std::vector<wxString> texts;
    const JobWatch::Outcome outcome = runFolder(top, 0, texts);
    EXPECT_EQ("keep\n", qvtest::readFile(remote("a_keep.txt"))) << dump();
    // Every name that is a name inside the folder went up as it is; the
    // others stayed, and the job says so.
    std::map<std::string, std::string> found;
    collect(remote("up"), "", found);
    const std::map<std::string, std::string> expected = {
        {"%41b/", "folder"},
        {"%41b/b.txt", digestOf(top + "/%41b/b.txt")},
        {"%41b/a%41.txt", digestOf(top + "/%41b/a%41.txt")},
        {"100%.txt", digestOf(top + "/100%.txt")},
    };
    EXPECT_EQ(expected, found) << dump();
    EXPECT_EQ(StateFailed, outcome.state) << dump();
    EXPECT_EQ(CURLE_URL_MALFORMAT, outcome.resultCode);
    EXPECT_NE(wxString::npos, outcome.text.find("was not uploaded")) << outcome.text;
    for (const std::string& op : peer->operations())
        EXPECT_EQ(std::string::npos, op.find("a_keep")) << op;
    expectNoPassword(texts);
}

INSTANTIATE_TEST_SUITE_P(Servers, FolderUploads,
                         testing::Values(Server::FtpPassive, Server::ExplicitTls,
                                         Server::ImplicitTls, Server::Proftpd, Server::Sftp),
                         rowName);
