#pragma once
// The transfer engine's worker. The pool starts one when work is queued and
// no idle worker can take it; the worker takes jobs from its slot's private
// list or from the queue, runs each through the command of its task on the
// thread's libcurl session, retries once after a connection problem with the
// server limited to one connection, and ends after 20 idle waits of 75 ms.
// No second try for a job the user paused or cancelled meanwhile (it stays
// paused or cancelled) nor for one whose command says the request must not
// go twice (a POST that reached the server, a server too slow or too large).
//
// A queued job without an event handler and without a completion callback
// leaves the engine's jobs map when a worker takes it and is deleted by the
// worker after its run: nobody can ask for it, so its creator reads what it
// needs (its number) before handing it to the engine.
//
// A job runs through the command its task's row in the task table names
// (TransferTasks.h) for its protocol; one without a command there fails as
// an unknown task.

#include "ftpWorkerThreadPool.h"

#include <string>

class FtpCurlInfo;
class ftpWorkerCmdBase;

class FtpWorkerThread : public ThreadPoolWorker {
public:
    FtpWorkerThread(ThreadPoolMsg* slot, ThreadExitCallback onExit, void* onExitData);
    ~FtpWorkerThread() override;

    // The cbMustEnd every command of the thread gets: the slot was asked to
    // end or the thread's destruction was requested.
    static bool MustEndCallBack(void* thread);

    // Idle waits before a worker without work ends, and the length of one.
    static constexpr int kIdleCycles = 20;
    static constexpr int kIdleWaitMs = 75;
    // Pause after each job.
    static constexpr int kPauseAfterJobMs = 100;

protected:
    ExitCode Serve() override;
    void OnExit() override;

    // Takes the next job into m_currentJob; false when there is none.
    bool FindJob();
    void doTransfer();
    // True when the job's result was no connection error; otherwise the job
    // is queued once more on a single connection to its server, or fails
    // (with the failure the command kept back, when it ran one).
    bool ConnectionErrorHandler(ftpWorkerCmdBase* command = nullptr);

private:
    // Logs an end request; true when the thread must stop at once.
    bool CheckEnd();
    // The target check of a job the engine wants confirmed; false when the
    // job must not run now.
    bool CheckConflict();
    // A remote target, through the information command; false when the
    // job failed or went back to the queue.
    bool CheckRemoteTarget();
    void RunCommand();

    FtpCurlInfo* m_curlInfo;
    int m_idleCycles = 0;
    std::string m_userAgent;
    int m_lastServer = -1;
    // The running job went back to the queue for a second try.
    bool m_queuedAgain = false;
};
