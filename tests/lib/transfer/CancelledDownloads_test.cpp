// The temporary file a paused file download keeps beside its local file
// outlives no cancel: the engine removes it when it cancels the job, one job
// or all of them, and when it lets go of the job's record. Only the job's
// own file goes: a twin download to the same local file that is cancelled
// queued leaves the other's alone. A job that is not cancelled keeps it, and
// the records of other tasks name no such file. Real files in a temporary
// folder; the engine's workers take no job.

#include "DownloadTarget.h"
#include "TestSupport.h"
#include "TransferTestSupport.h"

#include <map>
#include <memory>
#include <string>

#include <sys/stat.h>

using namespace transfertest;

namespace {

using qvtest::exists;

class CancelledDownloads : public TraceFixture {
protected:
    void SetUp() override
    {
        TraceFixture::SetUp();
        control.passive = true;
        engine = std::make_unique<TestEngine>(control);
    }
    void TearDown() override
    {
        engine.reset();
        TraceFixture::TearDown();
    }
    // A job of the task to the local file name, in the given state; with
    // kept, it keeps a temporary file beside the local file as a paused
    // download leaves it.
    ftpWorkerMsg* jobWithPartial(TaskType task, const std::string& name, StateType state,
                                 bool kept = true)
    {
        ftpWorkerMsg* job = newJob(engine->nextJobNumber++, -1, task);
        job->protocol = ProtocolFtp;
        job->setLocalPathBytes(dir.file(name));
        if (kept) {
            transferfiles::DownloadTarget download;
            EXPECT_TRUE(download.Prepare(dir.file(name)));
            EXPECT_TRUE(download.OpenFresh());
            EXPECT_TRUE(download.Write("the first bytes", 15));
            download.Keep();
            job->keptDownload = download.Kept();
            partials[name] = download.Kept().path();
        }
        engine->AddJob(job, true, state != StateQueued);
        job->state = state;
        return job;
    }
    std::string partialOf(const std::string& name) { return partials[name]; }

    std::map<std::string, std::string> partials;

    WorkerControl control;
    std::unique_ptr<TestEngine> engine;
    qvtest::TempDir dir;
};

} // namespace

TEST_F(CancelledDownloads, TheEngineRemovesTheTemporaryFileOfACancelledDownload)
{
    const struct {
        const char* name;
        TaskType task;
        StateType state;
        bool cancelled;
        bool partialLeft;
    } cases[] = {
        {"paused.bin", TaskGetFile, StatePaused, true, false},
        {"queued.bin", TaskGetFile, StateQueued, true, false},
        {"kept.bin", TaskGetFile, StatePaused, false, true},
        {"upload.bin", TaskPutFile, StatePaused, true, true},
    };
    for (const auto& c : cases) {
        ftpWorkerMsg* job = jobWithPartial(c.task, c.name, c.state);
        if (c.cancelled)
            engine->CancelJob(job->jobNumber, false);
        EXPECT_EQ(c.cancelled ? StateCancelled : c.state, job->state.load()) << c.name;
        EXPECT_EQ(c.partialLeft, exists(partialOf(c.name))) << c.name;
    }

    // All at once: the downloads' temporary files go, other files stay.
    jobWithPartial(TaskGetFile, "all-paused.bin", StatePaused);
    jobWithPartial(TaskGetFile, "all-queued.bin", StateQueued);
    jobWithPartial(TaskPutFile, "all-upload.bin", StateQueued);
    engine->CancelAllJobs();
    EXPECT_FALSE(exists(partialOf("all-paused.bin")));
    EXPECT_FALSE(exists(partialOf("all-queued.bin")));
    EXPECT_TRUE(exists(partialOf("all-upload.bin")));
}

TEST_F(CancelledDownloads, ATwinCancelledQueuedLeavesTheOthersTemporaryFile)
{
    ftpWorkerMsg* paused = jobWithPartial(TaskGetFile, "twin.bin", StatePaused);
    ftpWorkerMsg* twin = jobWithPartial(TaskGetFile, "twin.bin", StateQueued, false);
    engine->CancelJob(twin->jobNumber, true);
    EXPECT_TRUE(exists(partialOf("twin.bin"))) << "the paused job's bytes stay";
    EXPECT_EQ(StatePaused, paused->state.load());

    // Given up by its client, the paused job takes its file along.
    engine->SafeCleanUp(paused->jobNumber, false, false);
    EXPECT_FALSE(exists(partialOf("twin.bin")));
}
