#pragma once
// The transfer engine a client owns (or derives from): the jobs map holding
// every submitted job record, the thread pool with its queue, and the
// operations to add, find, pause, resume, cancel and clean up jobs.
//
// One recursive lock, engineMutex, guards the jobs map, the queue table, the
// thread list and the engine's flags. No event is posted and no completion
// callback runs while it is held: state changes made under the lock are
// announced by the thread that made them once it has let go of the lock, so
// a callback may call back into the engine or wait for another thread.
//
// A derived client that overrides a virtual operation must call
// ReleaseThreads(false) in its own destructor, so that no worker calls into
// a half-destroyed object. The destructor (like ReleaseThreads) returns only
// once every worker thread has ended completely, so the process may end
// right after it.
//
// The user's pause and cancel win over the engine's own decisions: a job
// paused or cancelled while its request fails is not tried again, a finished
// job is not resumed.

#include "FtpWorkerMessages.h"

#include <wx/datetime.h>
#include <wx/event.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ThreadPool;
class ThreadPoolMsg;
class ThreadPoolWorker;
typedef void (*ThreadExitCallback)(size_t slotId, void* data);

// The engine's recursive lock. Announcements of the thread holding it wait
// until the thread lets go of it.
class EngineMutex {
public:
    EngineMutex() : m_mutex(wxMUTEX_RECURSIVE) {}
    EngineMutex(const EngineMutex&) = delete;
    EngineMutex& operator=(const EngineMutex&) = delete;

    void Lock()
    {
        m_mutex.Lock();
        ftpWorkerMsg::HoldAnnouncements();
    }
    // Takes the lock only when it is free (or already this thread's).
    bool TryLock()
    {
        if (m_mutex.TryLock() != wxMUTEX_NO_ERROR)
            return false;
        ftpWorkerMsg::HoldAnnouncements();
        return true;
    }
    void Unlock()
    {
        const bool lastLock = ftpWorkerMsg::ReleaseHold();
        m_mutex.Unlock();
        if (lastLock)
            ftpWorkerMsg::DeliverHeldAnnouncements();
    }

private:
    wxMutex m_mutex;
};

class EngineLocker {
public:
    explicit EngineLocker(EngineMutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~EngineLocker() { m_mutex.Unlock(); }
    EngineLocker(const EngineLocker&) = delete;
    EngineLocker& operator=(const EngineLocker&) = delete;

private:
    EngineMutex& m_mutex;
};

// Limits every request of the engine's workers runs under, so that a server
// that stops answering, answers at a trickle or without end cannot hold a
// worker for ever. Copied by each worker when it starts; tests shorten them.
struct FtpTransferLimits {
    long connectTimeoutSec = 30; // establishing the connection
    long lowSpeedBytes = 1;      // a request moving fewer bytes per second...
    long lowSpeedTimeSec = 60;   // ...for this long ends with a time-out
    // A request has to move minAverageBytesPerSec on average over every
    // stretch of averageWindowSec it runs (time paused by the user left out),
    // or it ends with a time-out: a server sending or taking a byte now and
    // then passes the low-speed check, never this one.
    long minAverageBytesPerSec = 1024;
    long averageWindowSec = 60;
    // A request without a large body of its own in either direction (a POST
    // whose reply is kept in memory) ends with a time-out after this long.
    long requestTimeoutSec = 300;
    // Reply bodies kept in memory (reply texts, attachments without a local
    // path) may not grow past this; a larger one fails the job.
    size_t maxReplyBytes = 8 * 1024 * 1024;
    // A download whose server names no size could send without end: a
    // local file may not grow past this many bytes (0: no limit of the
    // caller's), nor take more than the disk had free when it began.
    uint64_t maxDownloadBytes = 0;
    // A folder download (an FTP folder walk, a hosting service's folder)
    // takes at most this many files and folders from its listings, and
    // their sizes may add up to no more than maxFolderBytes (0: no limit of
    // the caller's) nor the space its local disk had free when it began.
    size_t maxFolderEntries = 100000;
    uint64_t maxFolderBytes = 0;
    // Downloads receive at most this many bytes per second; 0: as fast as
    // they come. Tests slow a download down with it to act on it halfway.
    long maxReceiveBytesPerSec = 0;
};

// Statistics of the jobs map.
struct FtpInfo {
    size_t queuedCount = 0;
    size_t activeCount = 0;
    size_t pausedCount = 0;
    size_t completedCount = 0;
    size_t failedCount = 0;
    size_t jobCount = 0;
    double uploadSpeed = 0;
    double downloadSpeed = 0;
    uint64_t uploadBytesDone = 0;
    uint64_t downloadBytesDone = 0;
    uint64_t uploadBytesTotal = 0;
    uint64_t downloadBytesTotal = 0;
    bool valid = false;
    wxDateTime lastRefresh;

    // False when less than ms milliseconds passed since lastRefresh;
    // otherwise lastRefresh becomes now.
    bool needsRefresh(int ms);
};

class FtpWorkerEngine : public wxEvtHandler {
public:
    // The argument has no effect.
    explicit FtpWorkerEngine(int unused = 0);
    ~FtpWorkerEngine() override;
    FtpWorkerEngine(const FtpWorkerEngine&) = delete;
    FtpWorkerEngine& operator=(const FtpWorkerEngine&) = delete;

    // Whether a worker must check the job's target before running it; the
    // engine answers false.
    virtual bool NeedsConfirmation(ftpWorkerMsg* job);
    // Handler of twEVT_WORKER_ASKCONFIRM; the engine does nothing.
    virtual void OnAskConfirm(wxThreadEvent& event);
    // Creates the (not yet started) worker thread of a new pool slot, handing
    // it the slot and the exit callback with its data; null when there is
    // none to create, which fails the work that waits for it. The engine's
    // workers run jobs through libcurl (FtpWorkerThread).
    virtual ThreadPoolWorker* CreateWorkerThread(ThreadPoolMsg* slot, ThreadExitCallback onExit,
                                                 void* exitData);

    // Stops the worker threads and waits until they have ended completely
    // (with recreate a fresh pool follows; queued jobs stay in the map,
    // unqueued). Jobs held by workers are silenced and cancelled, every job
    // is silenced when no new pool follows, and the waiter-release callback
    // runs before the engine waits. Call it on the owner's thread, never from
    // a worker or a callback.
    void ReleaseThreads(bool recreate);
    void deleteJobMessageMap();

    // Takes ownership of job and queues it (unless mapOnly). A number already
    // in use is replaced by a fresh one: read the number from the record
    // afterwards. The engine lock is taken in any case (it is recursive).
    void AddJob(ftpWorkerMsg* job, bool lockEngine, bool mapOnly);
    ftpWorkerMsg* GetMsgByNumber(size_t jobNumber, bool* parked = nullptr);
    // Deletes the job, hands it back (keepRecord) or, while a worker holds
    // it, parks it for a later call. A paused job a worker holds is
    // cancelled first (silently), so that the worker lets go of it. True
    // unless parked.
    bool SafeCleanUp(size_t jobNumber, bool keepRecord, bool force);
    // Erases the number from the map without deleting the record; with
    // record given, only when the number belongs to that record (a private
    // job may carry the number of a real one).
    void RemoveJobFromMap(size_t jobNumber, const ftpWorkerMsg* record = nullptr);
    bool SafeRestoreJob(size_t jobNumber);
    // Cancels an unfinished job, also one parked while a worker holds it.
    // A file download's temporary file goes with it (a running download's
    // worker removes it as its request stops).
    void CancelJob(size_t jobNumber, bool cleanUp);
    void CancelAllJobs();
    void SilenceAllJobs();
    bool PauseJob(size_t jobNumber);
    // Queues a job no worker holds again, or lets the worker holding a
    // paused job go on with it. A finished (or parked) job stays as it is:
    // false.
    bool ResumeJob(size_t jobNumber);
    size_t PauseAllJobs(bool pause);
    // Cleans the job up when the status event reports a final state.
    void CleanUp(size_t jobNumber, const wxThreadEvent& statusEvent);

    bool AddJobToQ(ftpWorkerMsg* job);
    bool GetFromQ(size_t* jobNumber, ConfirmType confirm);
    void RemoveFromQ(size_t jobNumber);
    size_t GetJobQueueCount(bool runnableOnly);
    size_t GetActiveJobCount();
    void ResetConnections(int serverId);

    void SetMaxThreadNumber(size_t n);
    int SetThreadNumber(int serverId, int allowed);
    void SetCancelAllCallback(bool (*callback)(void*), void* data);
    // Called (without the lock) when the threads are released, so that a
    // worker waiting for the owner's thread is let go.
    void SetReleaseWaitersCallback(void (*callback)(void*), void* data);
    bool IsCancelled();
    bool SetTransferExtensions(const std::vector<wxString>& patterns);

    size_t EraseClientJobs(size_t clientId, long subClientId);
    size_t SearchJobQonClientId(size_t clientId);
    bool ExistsClientIDInQueue(size_t clientId, size_t exceptJob);

    bool GetInfoQ(FtpInfo* info, bool throttle);

    // The user text for a libcurl result code, ending in " [code]".
    static wxString ErrorMessage(int code);
    static wxString GetProtocolDescription(EFtpWorkerProtocols protocol);
    static wxString GetProtocolStrForURL(EFtpWorkerProtocols protocol);
    static int GetProtocolsCount();

    EngineMutex engineMutex;
    std::map<size_t, ftpWorkerMsg*> jobs_map;
    std::atomic<size_t> lastClientId{0};
    int loopDepth = 0;
    std::atomic<bool> cancelAllPending{false};
    bool (*cancelAllCallback)(void*) = nullptr;
    void* cancelAllData = nullptr;
    int currentServerId = -1;
    bool keepCurrentServer = false;
    ThreadPool* pool = nullptr;
    ftpWorkerCallback defaultCallback = nullptr;
    std::map<size_t, ftpWorkerMsg*> parkedJobs;
    // Creators take a number with nextJobNumber++ (atomic: some do it
    // without the lock).
    std::atomic<size_t> nextJobNumber{0};
    std::string userAgent;
    // Set by the owner before it queues work.
    FtpTransferLimits transferLimits;

private:
    void (*releaseWaitersCallback)(void*) = nullptr;
    void* releaseWaitersData = nullptr;
};
