// A program that runs one job through a real engine and ends the process
// right after destroying the engine, while its worker is still ending.
// EngineExit_test.cpp starts it again and again: a worker that outlives the
// engine's destructor crashes the process only now and then, and the thread
// sanitizer reports the race on every run it happens in.
//
//   transfer_exit_child [microseconds to wait between the job's end and the
//                        engine's destruction]

#include "FtpWorkerEngine.h"
#include "FtpWorkerMessages.h"
#include "TraceSystem.h"

#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

struct Finished {
    FtpWorkerEngine* engine = nullptr;
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;

    static void callback(size_t jobNumber, void* data)
    {
        auto* self = static_cast<Finished*>(data);
        ftpWorkerMsg* job = self->engine->GetMsgByNumber(jobNumber);
        if (!job || job->state.load() < StateCompleted)
            return;
        {
            std::lock_guard<std::mutex> guard(self->lock);
            self->done = true;
        }
        self->changed.notify_all();
    }
};

} // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    if (!init.IsOk())
        return 2;
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxLog::SetLogLevel(wxLOG_Warning);
    // The trace lines go nowhere (no file), as in the tests.
    TraceSystem::GetInstance()->Init(false, nullptr, "Quorvel exit test", wxString(), true, false,
                                     false, false);
    const long wait = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    // Outlives the engine: the worker may still be in its callback when the
    // job's end wakes this thread.
    Finished finished;
    {
        FtpWorkerEngine engine;
        finished.engine = &engine;
        auto* job = new ftpWorkerMsg(engine.nextJobNumber++, nullptr, FtpOptPassive);
        job->task = TaskPost;
        job->protocol = ProtocolHttps;
        // Nobody listens on the discard port of the loopback: refused at once.
        job->remoteUrl = "https://127.0.0.1:9/";
        job->confirm = ConfirmNone;
        job->callback = &Finished::callback;
        job->userData = &finished;
        engine.AddJob(job, true, false);
        std::unique_lock<std::mutex> guard(finished.lock);
        if (!finished.changed.wait_for(guard, std::chrono::seconds(60),
                                       [&] { return finished.done; }))
            return 3;
        guard.unlock();
        std::this_thread::sleep_for(std::chrono::microseconds(wait));
    }
    TraceSystem::ReleaseInstance();
    return 0;
}
