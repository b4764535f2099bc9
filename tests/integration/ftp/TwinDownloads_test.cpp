// Two downloads to one local file, driven by the engine's pause, resume and
// cancel while both have bytes on their way, against each real server: each
// writes, commits and removes only a temporary file of its own, so the one
// that completes is whole and the cancelled one leaves nothing. Threaded:
// also run under the thread sanitizer.

#include "DownloadsFixture.h"

using namespace downloads;
using ftpcommands::Server;

namespace {

const size_t kSlowFile = 2 * 1024 * 1024;
// Slow enough to act on a download halfway, fast enough to end soon.
const long kSlowRate = 512 * 1024;
const long long kHalfway = 64 * 1024;

class TwinDownloads : public Downloads {
protected:
    void prepareSlowDownload()
    {
        engine->transferLimits.maxReceiveBytesPerSec = kSlowRate;
        content = randomBytes(kSlowFile, 11);
        ASSERT_TRUE(peer->server().addFile("dl/big.bin", content));
        target = local.file("big.bin");
        ASSERT_TRUE(qvtest::writeFile(target, "the old content\n"));
    }
    bool halfway() { return sizeOf(temporaryOf(target)) >= kHalfway; }

    std::string content;
    std::string target;
};

} // namespace

TEST_P(TwinDownloads, EachCompletesWholeOrLeavesNothing)
{
    // A is paused halfway; B, to the same local file, starts; A is resumed
    // and B cancelled while both have bytes on their way.
    prepareSlowDownload();
    ftpWorkerMsg* a = getJob(TaskGetFile, "dl/", "big.bin", target);
    engine->AddJob(a, true, false);
    const size_t first = a->jobNumber;
    ASSERT_TRUE(waitFor([&] { return halfway(); })) << operations();
    ASSERT_TRUE(engine->PauseJob(first));
    ASSERT_TRUE(watch->waitState(first, StatePaused));
    // Its worker holds it, the transfer standing still, the file open.
    const std::string kept = qvtest::readFile(temporaryOf(target));
    ASSERT_GE(kept.size(), static_cast<size_t>(kHalfway));

    ftpWorkerMsg* b = getJob(TaskGetFile, "dl/", "big.bin", target);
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
