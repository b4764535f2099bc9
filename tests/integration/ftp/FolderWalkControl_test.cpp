// The user's pause, resume and cancel of a folder download or a folder
// removal reach the walk's nested requests against the real servers: a job
// paused in the middle of its walk goes on when it is resumed, and one
// cancelled while paused lets its worker go for the next job (the engine
// runs one worker, so a worker held for ever would stop everything).
// Threaded: also run under the thread sanitizer.

#include "DownloadsFixture.h"

#include <condition_variable>
#include <mutex>

using namespace downloads;
using ftpcommands::Server;

namespace {

// Pauses its job at the job's first progress announcement (the walk has
// listed the job's folder and is about to go into the folders below it),
// and records the final state.
class PauseInTheWalk {
public:
    explicit PauseInTheWalk(FtpWorkerEngine& engine) : m_engine(engine) {}

    void watch(ftpWorkerMsg* job)
    {
        job->callback = &PauseInTheWalk::callback;
        job->userData = this;
    }
    bool waitFinal(StateType* state, wxString* text)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        if (!m_changed.wait_for(guard, std::chrono::seconds(60), [&] { return m_final; }))
            return false;
        *state = m_state;
        *text = m_text;
        return true;
    }

private:
    static void callback(size_t number, void* data)
    {
        auto* self = static_cast<PauseInTheWalk*>(data);
        ftpWorkerMsg* job = self->m_engine.GetMsgByNumber(number);
        if (!job)
            return;
        const StateType state = job->state.load();
        if (state == StateTransferring && !self->m_paused.exchange(true))
            self->m_engine.PauseJob(number);
        std::lock_guard<std::mutex> guard(self->m_lock);
        if (state >= StateCompleted && !self->m_final) {
            self->m_final = true;
            self->m_state = state;
            self->m_text = job->text;
        }
        self->m_changed.notify_all();
    }

    FtpWorkerEngine& m_engine;
    std::atomic<bool> m_paused{false};
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_final = false;
    StateType m_state = StateQueued;
    wxString m_text;
};

class FolderWalkControl : public Downloads {
protected:
    void addTree()
    {
        for (const char* folder : {"a", "b", "c", "d"})
            ASSERT_TRUE(peer->server().addFile(std::string("site/") + folder + "/f.txt",
                                               std::string(folder) + "\n"));
    }
    ftpWorkerMsg* walkJob(TaskType task)
    {
        ftpWorkerMsg* job = newJob(task, *peer);
        job->remoteName = "site";
        if (task == TaskGetFolder)
            job->setLocalPathBytes(local.file("dl"));
        return job;
    }
    // Queues the job and waits until the walk has paused it.
    void startAndPause(ftpWorkerMsg* job)
    {
        engine->AddJob(job, true, false);
        ASSERT_TRUE(waitFor([&] {
            EngineLocker lock(engine->engineMutex);
            return job->state.load() == StatePaused;
        }));
    }
};

const TaskType kWalks[] = {TaskGetFolder, TaskRemoveFolderContent};

} // namespace

TEST_P(FolderWalkControl, AWalkPausedOnItsWayGoesOnWhenResumed)
{
    addTree();
    for (const TaskType task : kWalks) {
        SCOPED_TRACE(task == TaskGetFolder ? "folder download" : "folder removal");
        PauseInTheWalk pausing(*engine);
        ftpWorkerMsg* job = walkJob(task);
        pausing.watch(job);
        startAndPause(job);
        ASSERT_TRUE(engine->ResumeJob(job->jobNumber));
        StateType state = StateQueued;
        wxString text;
        ASSERT_TRUE(pausing.waitFinal(&state, &text))
            << "the resumed walk never ended" << operations();
        EXPECT_EQ(StateCompleted, state) << utf8(text);
        waitQuiet();
        if (task == TaskGetFolder) {
            for (const char* folder : {"a", "b", "c", "d"})
                EXPECT_EQ(std::string(folder) + "\n",
                          qvtest::readFile(local.file(std::string("dl/") + folder + "/f.txt")))
                    << folder;
        } else {
            EXPECT_FALSE(exists(remote("site"))) << operations();
        }
        expectNoPassword(text);
    }
}

TEST_P(FolderWalkControl, AWalkCancelledWhilePausedLetsItsWorkerGo)
{
    for (const TaskType task : kWalks) {
        SCOPED_TRACE(task == TaskGetFolder ? "folder download" : "folder removal");
        addTree();
        PauseInTheWalk pausing(*engine);
        ftpWorkerMsg* job = walkJob(task);
        pausing.watch(job);
        startAndPause(job);
        engine->CancelJob(job->jobNumber, false);

        // One worker only: the listing runs once the cancelled walk let go.
        ASSERT_TRUE(peer->server().addFile("other/x.txt", "x\n"));
        const auto listed = run(newJob(TaskList, *peer, "other/"));
        EXPECT_EQ(StateCompleted, listed.state) << utf8(listed.text);
        EXPECT_NE(std::string::npos, utf8(listed.text).find("x.txt"));
        waitQuiet();
        EXPECT_EQ(StateCancelled, job->state.load());
        EXPECT_EQ(0u, engine->GetActiveJobCount());
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, FolderWalkControl,
                         testing::Values(Server::FtpPassive, Server::Sftp), rowName);
