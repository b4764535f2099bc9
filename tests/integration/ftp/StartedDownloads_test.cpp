// The user's cancel that reaches a download as its worker starts it: over
// SFTP while the worker looks up the home folder the address begins with,
// over FTP before the request. The job ends cancelled, not failed, with
// nothing written beside its local file and the local file as it was.
// Threaded: also run under the thread sanitizer.

#include "DownloadsFixture.h"

#include <atomic>

using namespace downloads;
using ftpcommands::Server;

namespace {

// Cancels the job through the engine from its own announcement that its
// worker started it (on the worker's thread, so the cancel comes before
// anything else the worker does), and hands every call on to the test's
// watch.
struct CancelWhenStarted {
    FtpWorkerEngine* engine = nullptr;
    void (*watchCallback)(size_t, void*) = nullptr;
    void* watchData = nullptr;
    std::atomic<bool> cancelled{false};

    void take(ftpWorkerMsg* job)
    {
        watchCallback = job->callback.load();
        watchData = job->userData;
        job->userData = this;
        job->callback = &CancelWhenStarted::callback;
    }
    static void callback(size_t jobNumber, void* data)
    {
        auto* self = static_cast<CancelWhenStarted*>(data);
        ftpWorkerMsg* job = self->engine->GetMsgByNumber(jobNumber);
        if (job && job->state.load() == StateStarted && !self->cancelled.load()) {
            self->engine->CancelJob(jobNumber, false);
            self->cancelled = true;
        }
        self->watchCallback(jobNumber, self->watchData);
    }
};

class StartedDownloads : public Downloads {};

} // namespace

TEST_P(StartedDownloads, ACancelAsTheWorkerStartsEndsCancelled)
{
    ASSERT_TRUE(peer->server().addFile("dl/a.bin", randomBytes(100000, 5)));
    const std::string target = local.file("a.bin");
    ASSERT_TRUE(qvtest::writeFile(target, "the old content\n"));
    ftpWorkerMsg* job = getJob(TaskGetFile, "dl/", "a.bin", target);
    CancelWhenStarted cancel;
    cancel.engine = engine.get();
    cancel.take(job);
    engine->AddJob(job, true, false);
    ASSERT_TRUE(waitFor([&] { return cancel.cancelled.load(); }));
    waitQuiet();
    EXPECT_EQ(StateCancelled, job->state.load()) << utf8(job->text) << operations();
    EXPECT_EQ("the old content\n", qvtest::readFile(target));
    EXPECT_TRUE(temporariesOf(target).empty());
    expectNoPassword(job->text);
}

INSTANTIATE_TEST_SUITE_P(Servers, StartedDownloads,
                         testing::Values(Server::FtpPassive, Server::ExplicitTls, Server::Proftpd,
                                         Server::Sftp),
                         rowName);
