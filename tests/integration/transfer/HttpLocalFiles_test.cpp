// The local files of HTTP jobs against the hostile server: an attachment
// replaces the file the user keeps only when the reply is a success (an
// empty one makes an empty file), a FIFO
// as source or target fails the job instead of holding the worker, an upload
// sends exactly the length it announced and fails when its source changed
// meanwhile (also with its size and time kept), and local names are the
// file system's bytes.

#include "HttpTransferFixture.h"

#include <gtest/gtest.h>
#include <wx/strconv.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace httptest;
using peers::HostileServer;

namespace fs = std::filesystem;

class LocalFiles : public HttpTransfer {
protected:
    void SetUp() override
    {
        HttpTransfer::SetUp();
        ASSERT_TRUE(server.start());
    }
    std::string url(const std::string& path) const { return local(server.port()) + path; }
    // The names in the folder, sorted.
    static std::vector<std::string> names(const std::string& folder)
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    HostileServer server;
    qvtest::TempDir folder;
};

// ---------------------------------------------------------------------------
// Attachments

TEST_F(LocalFiles, AttachmentReplacesTheLocalFileOnlyWhenTheReplyIsASuccess)
{
    const std::string target = folder.file("export.zip");
    struct Case {
        const char* name;
        std::string path;
        const char* switches;
        StateType state;
        std::string content; // of the local file afterwards
    };
    const Case cases[] = {
        {"error status with an attachment", "/attachment?status=500&name=export.zip", "",
         StateFailed, "precious"},
        {"not found with an attachment", "/attachment?status=404", "", StateFailed, "precious"},
        {"redirect not followed", "/redirect?to=/echo", "", StateFailed, "precious"},
        // The redirect's disposition is no part of the final answer, which
        // is a plain reply for the job's text.
        {"redirect followed to a plain reply", "/redirect?code=307&to=/echo", "--head",
         StateCompleted, "precious"},
        {"success", "/attachment?name=export.zip&body=new%20archive", "", StateCompleted,
         "new archive"},
        {"success with an empty body", "/attachment?name=export.zip&bytes=0", "", StateCompleted,
         ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(qvtest::writeFile(target, "precious"));
        chmod(target.c_str(), 0640);
        ftpWorkerMsg* job = postJob(ProtocolHttp, url(c.path), "message", "{}");
        job->switches = c.switches;
        job->localPath = wxString::FromUTF8(target);
        const JobWatch::Outcome outcome = run(job);
        EXPECT_EQ(c.state, outcome.state) << c.name << ": " << outcome.text;
        EXPECT_EQ(c.content, qvtest::readFile(target)) << c.name;
        EXPECT_EQ(std::vector<std::string>{"export.zip"}, names(folder.path()))
            << c.name << ": no file left behind";
        struct stat info;
        ASSERT_EQ(0, stat(target.c_str(), &info));
        EXPECT_EQ(0640u, info.st_mode & 0777) << c.name << ": the file keeps its permissions";
        if (c.state == StateFailed && std::string(c.name) != "redirect not followed") {
            EXPECT_TRUE(outcome.text.Contains("attachment body"))
                << c.name << ": the server's reply is in the text: " << outcome.text;
        }
        if (std::string(c.switches) == "--head") {
            EXPECT_EQ("message=%7B%7D", utf8(outcome.text));
            EXPECT_FALSE(outcome.options & FtpOptAttachmentToFile);
        }
    }

    // An empty attachment for a file that is not there yet: the job that
    // reports the file saved has made it.
    const std::string fresh = folder.file("fresh.zip");
    ftpWorkerMsg* job =
        postJob(ProtocolHttp, url("/attachment?name=fresh.zip&bytes=0"), "message", "{}");
    job->localPath = wxString::FromUTF8(fresh);
    const JobWatch::Outcome outcome = run(job);
    EXPECT_EQ(StateCompleted, outcome.state) << outcome.text;
    EXPECT_TRUE(outcome.options & FtpOptAttachmentToFile);
    EXPECT_TRUE(fs::is_regular_file(fresh));
    EXPECT_EQ("", qvtest::readFile(fresh));
    EXPECT_EQ((std::vector<std::string>{"export.zip", "fresh.zip"}), names(folder.path()));
}

TEST_F(LocalFiles, AttachmentThroughASymbolicLinkReplacesTheFileItLeadsTo)
{
    const std::string real = folder.file("real.zip");
    const std::string link = folder.file("link.zip");
    ASSERT_TRUE(qvtest::writeFile(real, "old"));
    ASSERT_EQ(0, symlink(real.c_str(), link.c_str()));
    ftpWorkerMsg* job = postJob(ProtocolHttp, url("/attachment?body=fresh"), "message", "{}");
    job->localPath = wxString::FromUTF8(link);
    EXPECT_EQ(StateCompleted, run(job).state);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ("fresh", qvtest::readFile(real));
}

// ---------------------------------------------------------------------------
// FIFOs

TEST_F(LocalFiles, FifoAsSourceOrTargetFailsTheJobInsteadOfHoldingTheWorker)
{
    const std::string fifo = folder.file("pipe");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    struct Case {
        const char* name;
        TaskType task;
        int result;
        int rescueFlags; // opens the other end should the worker hang
    };
    const Case cases[] = {
        {"attachment target", TaskPost, 23, O_RDONLY | O_NONBLOCK},
        {"upload source", TaskPutFile, 26, O_WRONLY | O_NONBLOCK},
    };
    for (const Case& c : cases) {
        ftpWorkerMsg* job =
            c.task == TaskPost
                ? postJob(ProtocolHttp, url("/attachment?name=x.zip"), "message", "{}")
                : newJob(TaskPutFile, ProtocolHttp, url("/echo/"));
        job->remoteName = "x.zip";
        job->localPath = wxString::FromUTF8(fifo);
        engine->AddJob(job, true, false);
        JobWatch::Outcome outcome;
        const bool ended = watch->waitFinal(job->jobNumber, &outcome);
        if (!ended) {
            // Let the hanging worker go, so that the engine can end.
            const int other = open(fifo.c_str(), c.rescueFlags);
            ADD_FAILURE() << c.name << ": the worker hangs on the FIFO";
            ASSERT_TRUE(watch->waitFinal(job->jobNumber, &outcome));
            if (other >= 0)
                close(other);
            continue;
        }
        EXPECT_EQ(StateFailed, outcome.state) << c.name;
        EXPECT_EQ(c.result, outcome.resultCode) << c.name;
        EXPECT_TRUE(outcome.text.Contains("is not a regular file"))
            << c.name << ": " << outcome.text;
        struct stat info;
        ASSERT_EQ(0, lstat(fifo.c_str(), &info));
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << c.name << ": the FIFO is left as it is";
    }
    EXPECT_EQ(std::vector<std::string>{"pipe"}, names(folder.path()));
    EXPECT_EQ(0u, server.count("PUT ")) << "nothing was uploaded";
}

// ---------------------------------------------------------------------------
// Uploads

TEST_F(LocalFiles, FileThatGrowsDuringTheUploadSendsExactlyItsAnnouncedLength)
{
    const std::string path = folder.file("growing.log");
    const size_t size = 4 * 1024 * 1024;
    ASSERT_TRUE(qvtest::writeFile(path, patternBytes(size, 9)));
    ftpWorkerMsg* job = newJob(TaskPutFile, ProtocolHttp, url("/hold/grow/"));
    job->localPath = wxString::FromUTF8(path);
    job->remoteName = "growing.log";
    job->serverId = 61;
    engine->AddJob(job, true, false);
    const size_t number = job->jobNumber;
    // The server holds the body back; meanwhile the file grows.
    ASSERT_TRUE(waitUntil([&] { return server.count("PUT /hold/grow/") == 1; }));
    {
        FILE* file = fopen(path.c_str(), "ab");
        ASSERT_NE(nullptr, file);
        const std::string more(1024 * 1024, 'G');
        fwrite(more.data(), 1, more.size(), file);
        fclose(file);
    }
    ASSERT_TRUE(server.get("/_release?name=grow"));
    JobWatch::Outcome outcome;
    ASSERT_TRUE(watch->waitFinal(number, &outcome));
    std::string line;
    ASSERT_TRUE(server.waitEvent("hold body", &line));
    EXPECT_EQ("hold body " + std::to_string(size) + " extra 0", line)
        << "nothing beyond the announced length";
    EXPECT_EQ(StateFailed, outcome.state) << outcome.text;
    EXPECT_EQ(26, outcome.resultCode);
    EXPECT_TRUE(outcome.text.Contains("changed while it was being uploaded")) << outcome.text;
    ASSERT_TRUE(waitUntil([&] { return engine->GetActiveJobCount() == 0; }));
    EXPECT_EQ(1u, server.count("PUT /hold/grow/")) << "not tried again";
}

TEST_F(LocalFiles, ASourceChangedWithItsSizeAndTimeKeptFailsTheUpload)
{
    const size_t size = 4 * 1024 * 1024;
    const struct {
        const char* name;
        bool renamedOver; // else rewritten in place
    } cases[] = {
        {"rewritten", false},
        {"replaced", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(std::string(c.name) + ".bin");
        ASSERT_TRUE(qvtest::writeFile(path, patternBytes(size, 9)));
        struct stat before;
        ASSERT_EQ(0, stat(path.c_str(), &before));
        const std::string gate = std::string("/hold/") + c.name + "/";
        ftpWorkerMsg* job = newJob(TaskPutFile, ProtocolHttp, url(gate));
        job->localPath = wxString::FromUTF8(path);
        job->remoteName = wxString::FromUTF8(std::string(c.name) + ".bin");
        engine->AddJob(job, true, false);
        const size_t number = job->jobNumber;
        // The server holds the body back; meanwhile the file gets other
        // bytes of the same size, and its modification time back.
        ASSERT_TRUE(waitUntil([&] { return server.count("PUT " + gate) == 1; }));
        std::string changed = patternBytes(size, 10);
        if (c.renamedOver) {
            const std::string beside = path + ".new";
            ASSERT_TRUE(qvtest::writeFile(beside, changed));
            ASSERT_EQ(0, rename(beside.c_str(), path.c_str()));
        } else {
            FILE* file = fopen(path.c_str(), "r+b");
            ASSERT_NE(nullptr, file);
            ASSERT_EQ(size, fwrite(changed.data(), 1, changed.size(), file));
            fclose(file);
        }
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        struct stat after;
        // The clock that stamps the change moves in steps: the time is put
        // back until the change time shows the writing.
        ASSERT_TRUE(waitUntil([&] {
            return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 &&
                   stat(path.c_str(), &after) == 0 &&
                   (after.st_ctim.tv_sec != before.st_ctim.tv_sec ||
                    after.st_ctim.tv_nsec != before.st_ctim.tv_nsec);
        }));
        ASSERT_EQ(before.st_size, after.st_size);
        ASSERT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
        ASSERT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
        ASSERT_TRUE(server.get(std::string("/_release?name=") + c.name));
        JobWatch::Outcome outcome;
        ASSERT_TRUE(watch->waitFinal(number, &outcome));
        EXPECT_EQ(StateFailed, outcome.state) << outcome.text;
        EXPECT_TRUE(outcome.text.Contains("changed while it was being uploaded")) << outcome.text;
    }
}

TEST_F(LocalFiles, LocalNamesAreTheFileSystemsBytes)
{
    // Two files the base library's file-name conversion cannot tell apart:
    // it reads the Latin-1 byte 0xE9 as "é" and writes "é" as UTF-8.
    const std::string latin1 = folder.file("caf\xE9.txt");
    const std::string utf8Name = folder.file("caf\xC3\xA9.txt");
    ASSERT_TRUE(qvtest::writeFile(latin1, "the latin-1 file"));
    ASSERT_TRUE(qvtest::writeFile(utf8Name, "the utf-8 file"));
    const wxMBConvUTF8 bytes(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    struct Case {
        std::string path;
        const char* content;
    };
    for (const Case& c : {Case{latin1, "the latin-1 file"}, Case{utf8Name, "the utf-8 file"}}) {
        ftpWorkerMsg* job = newJob(TaskPutFile, ProtocolHttp, url("/echo/"));
        // The documented form of a path's bytes in the job's text.
        job->localPath = wxString(c.path.c_str(), bytes);
        job->remoteName = "cafe.txt";
        const JobWatch::Outcome outcome = run(job);
        EXPECT_EQ(StateCompleted, outcome.state) << outcome.text;
        EXPECT_EQ(c.content, utf8(outcome.text));
    }

    // An attachment lands under exactly the bytes it was given.
    const std::string target = folder.file("r\xE9ponse.bin");
    ftpWorkerMsg* post = postJob(ProtocolHttp, url("/attachment?body=saved"), "message", "{}");
    post->setLocalPathBytes(target);
    EXPECT_EQ(StateCompleted, run(post).state);
    EXPECT_EQ("saved", qvtest::readFile(target));
}

} // namespace
