// The temporary file a file download keeps beside its local file
// (".name.qvpart") outlives no cancel: the engine removes it when it cancels
// the job, one job or all of them, whether the job waited paused or queued.
// A job that is not cancelled keeps it, and files beside the local paths of
// other tasks stay. Real files in a temporary folder; the engine's workers
// take no job.

#include "DownloadTarget.h"
#include "TestSupport.h"
#include "TransferTestSupport.h"

#include <memory>
#include <string>

#include <sys/stat.h>

using namespace transfertest;

namespace {

bool exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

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
    // A job of the task to the local file name, in the given state, with a
    // temporary file beside the local file as a download leaves it.
    ftpWorkerMsg* jobWithPartial(TaskType task, const std::string& name, StateType state)
    {
        ftpWorkerMsg* job = newJob(engine->nextJobNumber++, -1, task);
        job->protocol = ProtocolFtp;
        job->setLocalPathBytes(dir.file(name));
        EXPECT_TRUE(qvtest::writeFile(partialOf(name), "the first bytes"));
        engine->AddJob(job, true, state != StateQueued);
        job->state = state;
        return job;
    }
    std::string partialOf(const std::string& name)
    {
        return transferfiles::DownloadTarget::TemporaryPathFor(dir.file(name));
    }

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
