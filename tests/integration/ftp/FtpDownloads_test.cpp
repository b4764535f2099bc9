// File downloads against each real server: new files of every kind (a "%"
// in the name too) arrive byte-identical; a file that was there keeps its content until the
// download is complete, through a pause, a cancel and a failure; a paused or
// broken-off download continues from what its temporary file holds, and a
// failed one leaves no temporary file behind; a download into memory
// becomes the job's text. The password shows in no log and no text.

#include "DownloadsFixture.h"
#include "ftpWorkerCmd_GET.h"

#include <atomic>
#include <thread>

#include <unistd.h>

using namespace downloads;
using ftpcommands::Server;

namespace {

class FileDownloads : public SlowDownloads {};

} // namespace

TEST_P(FileDownloads, NewFilesArriveByteIdentical)
{
    struct File {
        std::string name;
        std::string bytes;
    };
    const std::vector<File> files = {
        {"empty.bin", ""},
        {"few.txt", "a few bytes\n"},
        {"several-mb.bin", randomBytes(5 * 1024 * 1024 + 17, 3)},
        {"with blank.txt", "a name with a blank\n"},
        {"\xE2\x82\xAC price.txt", "euro\n"},
        // A "%" is a character of the name, not an escape.
        {"a%41 100%.txt", "percent\n"},
        {"Gr\xC3\xB6\xC3\x9F"
         "e \xC3\xB1"
         "and\xC3\xBA.bin",
         randomBytes(4096, 5)},
    };
    for (const File& file : files)
        ASSERT_TRUE(peer->server().addFile("dl/" + file.name, file.bytes)) << file.name;

    for (const File& file : files) {
        SCOPED_TRACE(file.name);
        ftpWorkerMsg* job = getJob(TaskGetFile, "dl/", file.name, local.file(file.name));
        const auto outcome = run(job);
        ASSERT_EQ(StateCompleted, outcome.state) << utf8(outcome.text) << operations();
        EXPECT_TRUE(exists(local.file(file.name)));
        EXPECT_EQ(sha256(file.bytes), sha256(qvtest::readFile(local.file(file.name))));
        EXPECT_FALSE(exists(temporaryOf(local.file(file.name))));
        expectNoPassword(outcome.text);
    }
    EXPECT_EQ(0u, temporaryFiles(local.path()));
}

TEST_P(FileDownloads, AnExistingFileKeepsItsContentWhilePausedAndIsReplacedWhenComplete)
{
    prepareSlowDownload();
    ftpWorkerMsg* job = getJob(TaskGetFile, "dl/", "big.bin", target);
    engine->AddJob(job, true, false);
    const size_t number = job->jobNumber;
    ASSERT_TRUE(waitFor([&] { return halfway(); })) << operations();
    ASSERT_TRUE(engine->PauseJob(number));
    ASSERT_TRUE(watch->waitState(number, StatePaused));

    // Paused halfway: the old file as it was, the new bytes beside it.
    EXPECT_EQ(sha256("the old content\n"), sha256(qvtest::readFile(target)));
    const std::string partial = qvtest::readFile(temporaryOf(target));
    EXPECT_GE(partial.size(), static_cast<size_t>(kHalfway));
    EXPECT_LT(partial.size(), content.size());
    EXPECT_TRUE(content.compare(0, partial.size(), partial) == 0) << "the start of the file";

    ASSERT_TRUE(engine->ResumeJob(number));
    peers::JobWatch::Outcome outcome;
    ASSERT_TRUE(watch->waitFinal(number, &outcome));
    ASSERT_EQ(StateCompleted, outcome.state) << utf8(outcome.text) << operations();
    EXPECT_EQ(sha256(content), sha256(qvtest::readFile(target)));
    EXPECT_FALSE(exists(temporaryOf(target)));
    expectNoPassword(outcome.text);
}

TEST_P(FileDownloads, ACancelRemovesOnlyTheTemporaryFile)
{
    prepareSlowDownload();
    ftpWorkerMsg* job = getJob(TaskGetFile, "dl/", "big.bin", target);
    engine->AddJob(job, true, false);
    const size_t number = job->jobNumber;
    ASSERT_TRUE(waitFor([&] { return halfway(); })) << operations();
    engine->CancelJob(number, false);
    waitQuiet();
    EXPECT_EQ(StateCancelled, job->state.load());
    EXPECT_EQ(sha256("the old content\n"), sha256(qvtest::readFile(target)));
    EXPECT_FALSE(exists(temporaryOf(target)));
    expectNoPassword(job->text);
}

TEST_P(FileDownloads, AFailedDownloadLeavesTheOldFileByteIdentical)
{
    // Nothing to download at all.
    ASSERT_TRUE(peer->server().addFolder("dl"));
    const std::string kept = local.file("kept.txt");
    const std::string old = randomBytes(3000, 17);
    ASSERT_TRUE(qvtest::writeFile(kept, old));
    ftpWorkerMsg* missing = getJob(TaskGetFile, "dl/", "missing.txt", kept);
    auto outcome = run(missing);
    EXPECT_EQ(StateFailed, outcome.state);
    EXPECT_FALSE(outcome.text.empty());
    EXPECT_EQ(sha256(old), sha256(qvtest::readFile(kept)));
    EXPECT_FALSE(exists(temporaryOf(kept)));
    expectNoPassword(outcome.text);

    // The remote file is cut short and locked halfway through the
    // transfer: neither the transfer nor its second try can complete. (Larger
    // than loopback's socket buffers can hold at their largest, 32 MB to
    // receive and 4 MB to send here: with a smaller file the server could
    // have handed all of it to the kernel before the cut, and the download
    // then completes.)
    prepareSlowDownload(32 * kSlowFile);
    ftpWorkerMsg* job = getJob(TaskGetFile, "dl/", "big.bin", target);
    engine->AddJob(job, true, false);
    const size_t number = job->jobNumber;
    ASSERT_TRUE(waitFor([&] { return halfway(); })) << operations();
    ASSERT_EQ(0, truncate(remote("dl/big.bin").c_str(), kHalfway / 2));
    ASSERT_EQ(0, chmod(remote("dl/big.bin").c_str(), 0));
    ASSERT_TRUE(watch->waitFinal(number, &outcome));
    waitQuiet();
    EXPECT_EQ(StateFailed, outcome.state) << operations();
    EXPECT_EQ(sha256("the old content\n"), sha256(qvtest::readFile(target)));
    EXPECT_FALSE(exists(temporaryOf(target))) << "the failed download's bytes are gone";
    expectNoPassword(outcome.text);
}

TEST_P(FileDownloads, AResumeContinuesFromWhatTheLocalFileHolds)
{
    const std::string bytes = randomBytes(700000, 23);
    ASSERT_TRUE(peer->server().addFile("dl/resumed.bin", bytes));
    const std::string file = local.file("resumed.bin");
    const size_t already = 300000;
    ASSERT_TRUE(qvtest::writeFile(file, bytes.substr(0, already)));
    // A temporary file of an earlier run under the old fixed name is nobody's
    // download now: it is neither continued nor removed.
    const std::string stale = local.file(".resumed.bin.qvpart");
    ASSERT_TRUE(qvtest::writeFile(stale, "stale bytes"));

    ftpWorkerMsg* job = getJob(TaskGetFile, "dl/", "resumed.bin", file);
    job->resumePos = -1;
    const auto outcome = run(job);
    ASSERT_EQ(StateCompleted, outcome.state) << utf8(outcome.text) << operations();
    EXPECT_EQ(sha256(bytes), sha256(qvtest::readFile(file)));
    EXPECT_EQ(std::vector<std::string>{stale}, temporariesOf(file));
    EXPECT_EQ("stale bytes", qvtest::readFile(stale));
    const std::string resumed = peer->sftp()
                                    ? "bytes read " + std::to_string(bytes.size() - already)
                                    : "REST " + std::to_string(already);
    EXPECT_TRUE(sawOperation(resumed)) << operations();
    expectNoPassword(outcome.text);
}

TEST_P(FileDownloads, ADownloadStoppedWhilePausedIsResumedFromWhereItStopped)
{
    prepareSlowDownload();
    ftpWorkerMsg* job = getJob(TaskGetFile, "dl/", "big.bin", target);
    // The engine's shutdown stops a paused download: run here on a session
    // of the test's own, with a thread that is told to end.
    std::atomic<bool> end{false};
    FtpCurlInfo session(nullptr);
    session.m_limits.maxReceiveBytesPerSec = kSlowRate;
    std::thread worker([&] {
        ftpWorkerCmdGet command(&session);
        command.AutoExec(
            job, [](void* flag) { return static_cast<std::atomic<bool>*>(flag)->load(); }, &end,
            std::string());
    });
    const bool reached = waitFor([&] { return halfway(); });
    job->setState(StatePaused);
    end = true;
    worker.join();
    ASSERT_TRUE(reached) << operations();

    EXPECT_EQ(StatePaused, job->state.load());
    EXPECT_EQ(sha256("the old content\n"), sha256(qvtest::readFile(target)));
    const long long kept = sizeOf(temporaryOf(target));
    ASSERT_GE(kept, kHalfway) << "the paused download keeps its bytes";
    EXPECT_EQ(kept, job->resumePos) << "the resume starts behind them";

    // Resumed through the engine.
    job->state = StateQueued;
    session.CleanUp();
    const auto outcome = run(job);
    ASSERT_EQ(StateCompleted, outcome.state) << utf8(outcome.text) << operations();
    EXPECT_EQ(sha256(content), sha256(qvtest::readFile(target)));
    EXPECT_FALSE(exists(temporaryOf(target)));
    if (!peer->sftp()) {
        EXPECT_TRUE(sawOperation("REST " + std::to_string(kept))) << operations();
    }
    expectNoPassword(outcome.text);
}

TEST_P(FileDownloads, ADownloadIntoMemoryBecomesTheJobsText)
{
    const std::string text = "Gr\xC3\xBC\xC3\x9F"
                             "e, \xE2\x82\xAC 5\nline two\n";
    ASSERT_TRUE(peer->server().addFile("dl/note.txt", text));
    ftpWorkerMsg* job = getJob(TaskGetBuffer, "dl/", "note.txt");
    auto outcome = run(job);
    ASSERT_EQ(StateCompleted, outcome.state) << utf8(outcome.text) << operations();
    EXPECT_EQ(text, utf8(outcome.text));
    EXPECT_TRUE(outcome.options & FtpOptUtf8);

    ftpWorkerMsg* kept = getJob(TaskGetBuffer, "dl/", "note.txt");
    kept->options |= FtpOptKeepBuffer;
    kept->text = "as it was";
    outcome = run(kept);
    ASSERT_EQ(StateCompleted, outcome.state) << utf8(outcome.text);
    EXPECT_EQ("as it was", utf8(outcome.text));
    EXPECT_EQ(text, outcome.memory);

    ftpWorkerMsg* missing = getJob(TaskGetBuffer, "dl/", "missing.txt");
    outcome = run(missing);
    EXPECT_EQ(StateFailed, outcome.state);
    expectNoPassword(outcome.text);
}

TEST_P(FileDownloads, AStreamDownloadHandsTheFileToTheReceiver)
{
    const std::string bytes = randomBytes(200000, 29);
    ASSERT_TRUE(peer->server().addFile("dl/a b.bin", bytes));
    RecordingStream stream;
    for (TaskType task : {TaskGetStream, TaskGetZipStream}) {
        ftpWorkerMsg* job = getJob(task, "dl/", "a b.bin");
        job->stream = &stream;
        const auto outcome = run(job);
        ASSERT_EQ(StateCompleted, outcome.state) << utf8(outcome.text) << operations();
        expectNoPassword(outcome.text);
    }
    const auto items = stream.items();
    ASSERT_EQ(2u, items.size());
    for (const auto& item : items) {
        EXPECT_FALSE(item.folder);
        EXPECT_EQ(peer->folderUrl("dl/") + "a b.bin", item.name);
        EXPECT_EQ(sha256(bytes), sha256(item.bytes));
    }

    const auto asked = [&] {
        size_t count = 0;
        for (const std::string& line : peer->operations())
            if (line.find("a b.bin") != std::string::npos)
                ++count;
        return count;
    };
    const size_t before = asked();
    ftpWorkerMsg* lost = getJob(TaskGetStream, "dl/", "a b.bin");
    const auto outcome = run(lost);
    EXPECT_EQ(StateFailed, outcome.state) << "a stream download needs a receiver";
    EXPECT_EQ(before, asked()) << "nothing was asked of the server" << operations();
}

INSTANTIATE_TEST_SUITE_P(Servers, FileDownloads,
                         testing::Values(Server::FtpPassive, Server::FtpActive, Server::ExplicitTls,
                                         Server::ImplicitTls, Server::Proftpd, Server::Sftp),
                         rowName);
