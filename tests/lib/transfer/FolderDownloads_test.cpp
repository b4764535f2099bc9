// The walk of the two folder downloads without a server: listings are
// handed in, queued file jobs are kept by the test. What is queued and
// where it lands, the folders announced to a stream, and the listings that
// must not lead anywhere: names that climb out, links, endless nesting,
// local links out of the chosen folder, and listings that fail.

#include "FtpWorkerEngine.h"
#include "StreamObject.h"
#include "TestSupport.h"
#include "TransferTestSupport.h"
#include "ftpWorkerCmd_GETFOLDER.h"
#include "ftpWorkerCmd_GETFOLDERZIP.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace transfertest;

namespace {

const char* const kRoot = "ftp://user:secret@host.example/";
const char* const kSite = "ftp://user:secret@host.example/site";

using qvtest::utf8;

std::string fileLine(const std::string& name, int size)
{
    return "-rw-r--r--    1 1000     1000     " + std::to_string(size) + " Jan 02  2019 " + name +
           "\n";
}

std::string folderLine(const std::string& name)
{
    return "drwxr-xr-x    2 1000     1000         4096 Jan 02  2019 " + name + "\n";
}

std::string linkLine(const std::string& name, const std::string& target)
{
    return "lrwxrwxrwx    1 1000     1000            6 Jan 02  2019 " + name + " -> " + target +
           "\n";
}

bool isFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// One of the folder commands, its listings given by the test and its file
// jobs kept instead of queued. Events record listings, announced folders
// and queued jobs in the order they happened.
template <class Command>
class Walk : public Command, public StreamObject {
public:
    explicit Walk(FtpCurlInfo* session) : Command(session) {}

    void AddData(const wxString& name, const char*, size_t) override
    {
        events.push_back("data " + utf8(name));
    }
    void AddFolder(const wxString& name) override { events.push_back("folder " + utf8(name)); }

    std::map<std::string, std::string> listings; // folder address -> listing
    std::map<std::string, int> failures;         // folder address -> libcurl result
    std::function<std::string(const std::string&)> anyListing;
    std::vector<std::string> events;
    std::vector<wxString> listingProxies;
    std::vector<std::unique_ptr<ftpWorkerMsg>> queued;
    std::function<void(ftpWorkerMsg*)> onQueue;
    int listed = 0;

    using Command::m_result;

protected:
    bool FetchListing(ftpWorkerMsg* copy, wxString& listing, int& result, wxString& reply) override
    {
        std::string folder = utf8(copy->remoteUrl);
        while (!folder.empty() && folder.back() == '/')
            folder.pop_back();
        ++listed;
        events.push_back("list " + folder);
        listingProxies.push_back(copy->proxy);
        result = 0;
        if (failures.count(folder)) {
            result = failures[folder];
            reply = "[550] Permission denied.";
            return true;
        }
        if (anyListing)
            listing = wxString::FromUTF8(anyListing(folder));
        else if (listings.count(folder))
            listing = wxString::FromUTF8(listings[folder]);
        return true;
    }
    void QueueJob(ftpWorkerMsg* job) override
    {
        events.push_back("queue " + utf8(job->remoteUrl) + utf8(job->remoteName));
        queued.emplace_back(job);
        if (onQueue)
            onQueue(job);
    }
};

class FolderDownloads : public TraceFixture {
protected:
    void SetUp() override
    {
        TraceFixture::SetUp();
        engine = std::make_unique<FtpWorkerEngine>();
        session = std::make_unique<FtpCurlInfo>(nullptr);
    }
    void TearDown() override
    {
        session.reset();
        engine.reset();
        TraceFixture::TearDown();
    }
    std::unique_ptr<ftpWorkerMsg> newJob(TaskType task, FtpOptionFlags options = FtpOptPassive)
    {
        auto job = std::make_unique<ftpWorkerMsg>(7, nullptr, options);
        job->task = task;
        job->protocol = ProtocolFtp;
        job->setRemoteUrl(kRoot);
        job->remoteName = "site";
        job->proxy = "http://proxy.example:3128";
        job->localPath = wxString::FromUTF8(local.path() + "/dl");
        return job;
    }
    template <class Command>
    std::unique_ptr<Walk<Command>> walkFor(ftpWorkerMsg* job)
    {
        auto walk = std::make_unique<Walk<Command>>(session.get());
        walk->m_engine = engine.get();
        EXPECT_TRUE(walk->Init(job, nullptr, nullptr, std::string()));
        return walk;
    }
    bool secretShown()
    {
        wxLog::FlushActive();
        for (const std::string& line : capture.texts())
            if (line.find("secret") != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<FtpWorkerEngine> engine;
    std::unique_ptr<FtpCurlInfo> session;
    qvtest::TempDir local;
};

} // namespace

TEST_F(FolderDownloads, ANestedTreeQueuesOneDownloadPerFileInsideTheLocalFolder)
{
    auto job = newJob(TaskGetFolder);
    auto walk = walkFor<ftpWorkerCmdGetFolder>(job.get());
    walk->listings[kSite] = fileLine("a.txt", 5) + folderLine("img") + folderLine("empty");
    walk->listings[std::string(kSite) + "/img"] = fileLine("b.png", 7);

    ASSERT_TRUE(walk->GetContent(kSite, job->localPath));
    const std::string dl = local.path() + "/dl";
    EXPECT_TRUE(isFolder(dl));
    EXPECT_TRUE(isFolder(dl + "/img"));
    EXPECT_TRUE(isFolder(dl + "/empty")) << "an empty folder is made too";

    ASSERT_EQ(2u, walk->queued.size());
    const ftpWorkerMsg& a = *walk->queued[0];
    const ftpWorkerMsg& b = *walk->queued[1];
    EXPECT_EQ(TaskGetFile, a.task);
    EXPECT_EQ(ConfirmCheck, a.confirm);
    EXPECT_EQ(dl + "/a.txt", utf8(a.localPath));
    EXPECT_EQ(std::string(kSite) + "/", utf8(a.remoteUrl));
    EXPECT_EQ("a.txt", utf8(a.remoteName));
    EXPECT_EQ(5u, a.fileSize.GetValue());
    EXPECT_TRUE(a.fileTime.IsValid());
    EXPECT_EQ(dl + "/img/b.png", utf8(b.localPath));
    EXPECT_EQ(std::string(kSite) + "/img/", utf8(b.remoteUrl));
    EXPECT_EQ(7u, b.fileSize.GetValue());
    for (const auto& queued : walk->queued)
        EXPECT_EQ("http://proxy.example:3128", utf8(queued->proxy)) << "the job's proxy stays";
    for (const wxString& proxy : walk->listingProxies)
        EXPECT_EQ("http://proxy.example:3128", utf8(proxy)) << "the job's proxy stays";
    EXPECT_EQ(4.0, job->bytesTotal.load()) << "items of the listings";
    EXPECT_EQ(StateTransferring, job->state.load()) << "announced progress, not ended";
}

TEST_F(FolderDownloads, TheZipDownloadAnnouncesEachFolderBeforeItsFiles)
{
    auto job = newJob(TaskGetFolderZip);
    auto walk = walkFor<ftpWorkerCmdGetFolderZip>(job.get());
    job->stream = walk.get();
    job->confirm = ConfirmCheck;
    walk->listings[kSite] = fileLine("a.txt", 5) + folderLine("img");
    walk->listings[std::string(kSite) + "/img"] = fileLine("b.png", 7);

    ASSERT_TRUE(walk->Exec());
    const std::string site = kSite;
    const std::vector<std::string> expected = {
        "list " + site,          "folder " + site,          "queue " + site + "/a.txt",
        "list " + site + "/img", "folder " + site + "/img", "queue " + site + "/img/b.png"};
    EXPECT_EQ(expected, walk->events);
    ASSERT_EQ(2u, walk->queued.size());
    for (const auto& queued : walk->queued) {
        EXPECT_EQ(TaskGetZipStream, queued->task);
        EXPECT_EQ(ConfirmNone, queued->confirm);
        EXPECT_EQ(static_cast<StreamObject*>(walk.get()), queued->stream);
    }
    EXPECT_EQ(0, walk->m_result);
}

TEST_F(FolderDownloads, NamesThatClimbOutAndLinksAreNeverWalked)
{
    auto job = newJob(TaskGetFolder);
    auto walk = walkFor<ftpWorkerCmdGetFolder>(job.get());
    walk->listings[kSite] = folderLine(".") + folderLine("..") + fileLine("../escape.txt", 3) +
                            fileLine("sub\\evil.txt", 3) + folderLine("a/..") +
                            linkLine("up", "..") + linkLine("loop", ".") +
                            linkLine("passwd", "/etc/passwd") + fileLine("ok.txt", 2);

    ASSERT_TRUE(walk->GetContent(kSite, job->localPath));
    ASSERT_EQ(1u, walk->queued.size());
    EXPECT_EQ("ok.txt", utf8(walk->queued[0]->remoteName));
    EXPECT_EQ(1, walk->listed) << "no link and no parent was listed";
    EXPECT_TRUE(logged("Skipping the symbolic link"));
    // Nothing appeared beside the chosen folder.
    EXPECT_FALSE(isFolder(local.path() + "/up"));
    EXPECT_NE(0, access((local.path() + "/escape.txt").c_str(), F_OK));
}

TEST_F(FolderDownloads, ALocalLinkOutOfTheChosenFolderFailsTheJob)
{
    qvtest::TempDir outside;
    const std::string dl = local.path() + "/dl";
    ASSERT_EQ(0, mkdir(dl.c_str(), 0755));
    ASSERT_EQ(0, symlink(outside.path().c_str(), (dl + "/out").c_str()));
    ASSERT_EQ(0, symlink((outside.path() + "/file.txt").c_str(), (dl + "/file.txt").c_str()));

    struct Case {
        const char* name;
        std::string listing;
        std::string subListing;
    };
    const Case cases[] = {
        {"a folder through the link", folderLine("out"), fileLine("x.txt", 3)},
        {"a file through the link", fileLine("file.txt", 3), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto job = newJob(TaskGetFolder);
        auto walk = walkFor<ftpWorkerCmdGetFolder>(job.get());
        walk->listings[kSite] = c.listing;
        walk->listings[std::string(kSite) + "/out"] = c.subListing;
        EXPECT_FALSE(walk->GetContent(kSite, job->localPath));
        EXPECT_EQ(StateFailed, job->state.load());
        EXPECT_NE(std::string::npos, utf8(job->text).find("would lead out of the folder"))
            << utf8(job->text);
        EXPECT_TRUE(walk->queued.empty());
    }
    EXPECT_NE(0, access((outside.path() + "/x.txt").c_str(), F_OK));
}

TEST_F(FolderDownloads, EndlessNestingStopsAtTheDepthLimit)
{
    auto job = newJob(TaskGetFolder);
    auto walk = walkFor<ftpWorkerCmdGetFolder>(job.get());
    walk->anyListing = [](const std::string&) { return folderLine("d") + fileLine("f.txt", 1); };

    EXPECT_FALSE(walk->GetContent(kSite, job->localPath));
    EXPECT_EQ(StateFailed, job->state.load());
    EXPECT_EQ(CURLE_FILESIZE_EXCEEDED, job->resultCode) << "the code of the bound passed";
    EXPECT_EQ(FolderDownloadWalk::kMaxDepth + 1, walk->listed);
    const std::string text = utf8(job->text);
    EXPECT_NE(std::string::npos, text.find("levels deep")) << text;
    EXPECT_NE(std::string::npos, text.find("ftp://***:***@host.example/site/d/d")) << text;
    EXPECT_EQ(std::string::npos, text.find("secret"));
    EXPECT_FALSE(secretShown());
}

TEST_F(FolderDownloads, AFailedListingFailsTheJobInsteadOfCountingAsEmpty)
{
    struct Case {
        const char* name;
        const char* failing; // below kSite
        size_t queued;       // file jobs queued before the failure
    };
    const Case cases[] = {
        {"the job's folder", "", 0},
        {"a sub-folder", "/img", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool zip : {false, true}) {
            auto job = newJob(zip ? TaskGetFolderZip : TaskGetFolder);
            auto folderWalk = walkFor<ftpWorkerCmdGetFolder>(job.get());
            auto zipWalk = walkFor<ftpWorkerCmdGetFolderZip>(job.get());
            job->stream = zipWalk.get();
            for (auto* listings : {&folderWalk->listings, &zipWalk->listings}) {
                (*listings)[kSite] = fileLine("a.txt", 5) + folderLine("img");
                (*listings)[std::string(kSite) + "/img"] = fileLine("b.png", 7);
            }
            folderWalk->failures[std::string(kSite) + c.failing] = 9;
            zipWalk->failures[std::string(kSite) + c.failing] = 9;
            const bool walked =
                zip ? zipWalk->GetContent(kSite) : folderWalk->GetContent(kSite, job->localPath);
            EXPECT_FALSE(walked);
            EXPECT_EQ(StateFailed, job->state.load());
            EXPECT_EQ(9, job->resultCode) << "the listing's own code";
            const std::string text = utf8(job->text);
            EXPECT_EQ(0u, text.rfind("Failed to get directory listing of remote folder "
                                     "ftp://***:***@host.example/site" +
                                         std::string(c.failing),
                                     0))
                << text;
            EXPECT_NE(std::string::npos, text.find("Permission denied")) << text;
            EXPECT_EQ(std::string::npos, text.find("secret"));
            EXPECT_EQ(c.queued, (zip ? zipWalk->queued : folderWalk->queued).size());
        }
    }
    EXPECT_FALSE(secretShown());
}

TEST_F(FolderDownloads, AWalkTakesNoMoreEntriesAndBytesThanItsBoundsAllow)
{
    struct Case {
        const char* name;
        size_t entries; // the most entries
        uint64_t bytes; // the most bytes, 0 for none
        size_t queued;  // file jobs queued before the walk stopped
        const char* text;
    };
    const Case cases[] = {
        {"entries", 2, 0, 0, "name more than 2 files and folders"},
        {"entries further down", 4, 0, 2, "name more than 4 files and folders"},
        {"bytes", 100, 1000, 0, "add up to more than"},
        {"within both", 100, 100000, 5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session->m_limits.maxFolderEntries = c.entries;
        session->m_limits.maxFolderBytes = c.bytes;
        auto job = newJob(TaskGetFolder);
        auto walk = walkFor<ftpWorkerCmdGetFolder>(job.get());
        walk->listings[kSite] = fileLine("a.txt", 600) + fileLine("b.txt", 600) + folderLine("sub");
        walk->listings[std::string(kSite) + "/sub"] =
            fileLine("c.txt", 1) + fileLine("d.txt", 1) + fileLine("e.txt", 1);
        const bool walked = walk->GetContent(kSite, job->localPath);
        EXPECT_EQ(c.text == nullptr, walked);
        EXPECT_EQ(c.queued, walk->queued.size());
        if (c.text) {
            EXPECT_EQ(StateFailed, job->state.load());
            EXPECT_EQ(CURLE_FILESIZE_EXCEEDED, job->resultCode);
            EXPECT_NE(std::string::npos, utf8(job->text).find(c.text)) << utf8(job->text);
        }
    }
}

TEST_F(FolderDownloads, HiddenEntriesFollowTheJobsOption)
{
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "with hidden entries" : "without hidden entries");
        const FtpOptionFlags options = hidden ? FtpOptPassive | FtpOptShowHidden : FtpOptPassive;
        auto job = newJob(TaskGetFolder, options);
        auto walk = walkFor<ftpWorkerCmdGetFolder>(job.get());
        walk->listings[kSite] = fileLine(".env", 3) + folderLine(".git") + fileLine("a.txt", 1);
        walk->listings[std::string(kSite) + "/.git"] = fileLine("HEAD", 4);
        ASSERT_TRUE(walk->GetContent(kSite, job->localPath));
        std::vector<std::string> names;
        for (const auto& queued : walk->queued)
            names.push_back(utf8(queued->remoteName));
        const std::vector<std::string> expected =
            hidden ? std::vector<std::string>{".env", "HEAD", "a.txt"}
                   : std::vector<std::string>{"a.txt"};
        EXPECT_EQ(expected, names);
    }
}

TEST_F(FolderDownloads, ACancelStopsTheWalkAtTheNextEntry)
{
    auto job = newJob(TaskGetFolder);
    auto walk = walkFor<ftpWorkerCmdGetFolder>(job.get());
    walk->listings[kSite] = fileLine("a.txt", 1) + fileLine("b.txt", 1) + fileLine("c.txt", 1);
    ftpWorkerMsg* folderJob = job.get();
    walk->onQueue = [folderJob](ftpWorkerMsg*) { folderJob->setState(StateCancelled); };
    EXPECT_FALSE(walk->GetContent(kSite, job->localPath));
    EXPECT_EQ(1u, walk->queued.size());
    EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, walk->m_result);
    EXPECT_EQ(StateCancelled, job->state.load());
    EXPECT_TRUE(logged("Aborting job due to a KILL command."));
}

TEST_F(FolderDownloads, WhatCannotBeDoneFailsTheJobWithAText)
{
    // A local folder whose parent is missing.
    auto job = newJob(TaskGetFolder);
    job->localPath = wxString::FromUTF8(local.path() + "/no/such/dl");
    auto walk = walkFor<ftpWorkerCmdGetFolder>(job.get());
    walk->listings[kSite] = fileLine("a.txt", 1);
    EXPECT_FALSE(walk->GetContent(kSite, job->localPath));
    EXPECT_EQ(StateFailed, job->state.load());
    EXPECT_EQ("Failed to create local folder " + local.path() + "/no/such/dl", utf8(job->text));
    EXPECT_TRUE(walk->queued.empty());

    // No engine to take the file jobs.
    auto lonely = newJob(TaskGetFolder);
    auto noEngine = walkFor<ftpWorkerCmdGetFolder>(lonely.get());
    noEngine->m_engine = nullptr;
    noEngine->listings[kSite] = fileLine("a.txt", 1);
    EXPECT_FALSE(noEngine->GetContent(kSite, lonely->localPath));
    EXPECT_EQ(StateFailed, lonely->state.load());
    EXPECT_FALSE(lonely->text.empty());

    // A zip download without a receiver.
    auto zip = newJob(TaskGetFolderZip);
    auto zipWalk = walkFor<ftpWorkerCmdGetFolderZip>(zip.get());
    EXPECT_FALSE(zipWalk->Exec());
    EXPECT_EQ(-1, zipWalk->m_result);
    EXPECT_EQ(0, zipWalk->listed) << "nothing is asked of the server";
}
