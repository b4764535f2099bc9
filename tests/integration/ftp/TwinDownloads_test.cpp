// Two downloads to one local file, driven by the engine's pause, resume and
// cancel while both have bytes on their way, against each real server: each
// writes, commits and removes only a temporary file of its own, so the one
// that completes is whole and the cancelled one leaves nothing. Threaded:
// also run under the thread sanitizer, and meant to hold on a loaded
// machine: the test waits for what the engine announces and the files
// hold, never for a time.

#include "DownloadsFixture.h"

using namespace downloads;
using ftpcommands::Server;

namespace {

// The twin's remote file: other bytes, so that a byte of it in the other
// download's file would show, and so many that it is still on its way when
// it is cancelled, even where libcurl lets it catch up at once on the rate
// of the seconds a loaded machine took to connect.
const size_t kLargerFile = 4 * kSlowFile;

class TwinDownloads : public SlowDownloads {};

} // namespace

TEST_P(TwinDownloads, EachCompletesWholeOrLeavesNothing)
{
    // A is paused halfway; B, to the same local file, starts; A is resumed
    // and B cancelled while both have bytes on their way.
    prepareSlowDownload();
    ASSERT_TRUE(peer->server().addFile("dl/larger.bin", randomBytes(kLargerFile, 12)));
    ftpWorkerMsg* a = getJob(TaskGetFile, "dl/", "big.bin", target);
    engine->AddJob(a, true, false);
    const size_t first = a->jobNumber;
    ASSERT_TRUE(waitFor([&] { return halfway(); })) << operations();
    ASSERT_TRUE(engine->PauseJob(first));
    ASSERT_TRUE(watch->waitState(first, StatePaused));
    // From the announcement on its file stands still: its worker holds the
    // transfer, the file open, and writes nothing more until the resume.
    const std::string kept = qvtest::readFile(temporaryOf(target));
    ASSERT_GE(kept.size(), static_cast<size_t>(kHalfway));

    ftpWorkerMsg* b = getJob(TaskGetFile, "dl/", "larger.bin", target);
    engine->AddJob(b, true, false);
    const size_t second = b->jobNumber;
    ASSERT_TRUE(waitFor([&] {
        for (const std::string& file : temporariesOf(target))
            if (sizeOf(file) >= kHalfway && qvtest::readFile(file).size() != kept.size())
                return true;
        return false;
    })) << operations();
    bool aIntact = false;
    for (const std::string& file : temporariesOf(target))
        aIntact = aIntact || qvtest::readFile(file) == kept;
    EXPECT_TRUE(aIntact) << "B left A's bytes alone";

    ASSERT_TRUE(engine->ResumeJob(first));
    engine->CancelJob(second, false);
    peers::JobWatch::Outcome outcome;
    ASSERT_TRUE(watch->waitFinal(first, &outcome));
    waitQuiet();
    ASSERT_EQ(StateCompleted, outcome.state) << utf8(outcome.text) << operations();
    EXPECT_EQ(StateCancelled, b->state.load());
    EXPECT_EQ(content.size(), qvtest::readFile(target).size());
    EXPECT_EQ(sha256(content), sha256(qvtest::readFile(target))) << "A completed whole";
    EXPECT_TRUE(temporariesOf(target).empty());
    expectNoPassword(outcome.text);
}

INSTANTIATE_TEST_SUITE_P(Servers, TwinDownloads,
                         testing::Values(Server::FtpPassive, Server::ExplicitTls, Server::Proftpd,
                                         Server::Sftp),
                         rowName);
