#pragma once
// The engine's unit tests' fixture: an engine of test workers (passive ones
// keep their slots and never run a job) and the announcements it made.

#include "TransferTestSupport.h"

#include <memory>
#include <vector>

namespace transfertest {

class Engine : public TraceFixture {
protected:
    void TearDown() override
    {
        engine.reset();
        TraceFixture::TearDown();
    }
    // Passive workers keep their slots and never run a job, so queued jobs
    // stay queued.
    void start(bool passive = true)
    {
        control.passive = passive;
        engine = std::make_unique<TestEngine>(control);
    }
    ftpWorkerMsg* add(int serverId = -1, ConfirmType confirm = ConfirmNone,
                      CallbackLog* callbacks = nullptr)
    {
        ftpWorkerMsg* job = newJob(engine->nextJobNumber++, serverId, TaskPutBuffer, confirm);
        if (callbacks) {
            job->callback = &CallbackLog::callback;
            job->userData = callbacks;
        }
        engine->AddJob(job, true, false);
        return job;
    }
    std::vector<StateType> statesOf(CallbackLog& from, size_t jobNumber)
    {
        std::vector<StateType> states;
        for (const auto& [number, state] : from.snapshot())
            if (number == jobNumber)
                states.push_back(state);
        return states;
    }

    WorkerControl control;
    // Outlives the engine: its workers may still be announcing when a test's
    // body ends.
    CallbackLog log;
    std::unique_ptr<TestEngine> engine;
};

} // namespace transfertest
