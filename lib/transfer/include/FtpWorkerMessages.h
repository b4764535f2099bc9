#pragma once
// The transfer job record and what goes with it: the enumerations and option
// bits a job carries, the events by which a job's state changes are
// announced, the receive buffer and the byte-size formatter.
//
// A job record is a plain object. The worker that runs a job writes its
// progress and outcome; the engine changes states under its lock. Its one
// lock of its own, the data gate, orders a download's writes against the
// engine's pause (DataGate). The fields that both sides use while a job runs
// (the state, the option bits, the event handler, the completion callback
// and the progress counters) are atomic, so a reader on another thread
// always sees a whole value.
//
// Announcing: every state change is announced to the job's event handler (a
// queued wxThreadEvent) and then to its completion callback, on the thread
// that changed the state. While that thread holds an engine lock the
// announcement waits until the thread has let go of its last engine lock, so
// no client code ever runs under the engine's lock.

#include "ConfirmType.h"
#include "KeptFile.h"

#include <wx/datetime.h>
#include <wx/event.h>
#include <wx/longlong.h>
#include <wx/string.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class CPostParametersList;
class StreamObject; // receiver of streamed downloads, supplied by the caller
struct MemoryClass;

// The values are stored in the queue table and logged as numbers.
enum EFtpWorkerProtocols : int {
    ProtocolFtp = 0,
    ProtocolSftp = 1,
    ProtocolFtpsImplicit = 2,
    ProtocolFtpsSsl = 3,
    ProtocolFtpsTls = 4,
    ProtocolHttp = 5,
    ProtocolHttps = 6,
    ProtocolZentra = 7 // the hosting service; its jobs cannot be paused
};

// 4, 5 and 11 are not used.
enum TaskType : int {
    TaskGetFile = 0,
    TaskGetBuffer = 1,
    TaskGetStream = 2,
    TaskGetZipStream = 3,
    TaskGetFolder = 6,
    TaskGetFolderZip = 7,
    TaskFileInfo = 8,
    TaskPutFile = 9,
    TaskPutFolder = 10,
    TaskPutBuffer = 12,
    TaskMakeFolder = 13,
    TaskRename = 14,
    TaskDeleteFile = 15,
    TaskRemoveFolder = 16,
    TaskRemoveFolderContent = 17,
    TaskChmod = 18,
    TaskList = 19,
    TaskPost = 20,
    TaskHttpGet = 21,
    TaskResetConnection = 22 // private: makes a worker close its connection
};

// 5 is not used; 4, 6, 7 and 8 are final.
enum StateType : int {
    StatePaused = 0,
    StateQueued = 1,
    StateStarted = 2,
    StateTransferring = 3,
    StateCompleted = 4,
    StateFailed = 6,
    StateCancelled = 7,
    StateSkipped = 8
};

enum ETransferType : int {
    TransferAscii = 0,
    TransferBinary = 1,
    TransferAuto = 2 // resolved by file name before the request
};

// HTTP authentication kind of the request layer; larger values are ignored.
enum EHttpAuthType : int { HttpAuthAny = 0, HttpAuthBasic = 1, HttpAuthDigest = 2 };

// A set of option bits.
typedef uint32_t FtpOptionFlags;
enum : uint32_t {
    FtpOptPassive = 0x1,
    FtpOptShowHidden = 0x2,
    FtpOptSetRemoteTime = 0x4,
    FtpOptSetLocalTime = 0x8,
    FtpOptRefreshListing = 0x10,
    FtpOptTempName = 0x40,
    FtpOptWithFolders = 0x100,
    FtpOptAttachmentInMemory = 0x200,
    FtpOptAttachmentToFile = 0x400,
    FtpOptClientMark = 0x800,
    FtpOptModeFallback = 0x1000,
    FtpOptKeepBuffer = 0x2000,
    FtpOptUtf8 = 0x8000,
    FtpOptInsecure = 0x20000
};

// Completion callback of a job: job number and the job's user data.
typedef void (*ftpWorkerCallback)(size_t jobNumber, void* userData);

// The engine's events are wxThreadEvents: the base library's event made for
// crossing threads (its text is copied deeply when queued). Id 0; integer:
// the job number; extra long: the state; payload: the job record
// (ftpWorkerMsg*), which may be gone by the time the event is handled, so
// receivers look the job up again by number.
wxDECLARE_EVENT(twEVT_WORKER_STATUS, wxThreadEvent);
wxDECLARE_EVENT(twEVT_WORKER_PROGRESS, wxThreadEvent);
// Posted by a worker to the engine; integer: the job number.
wxDECLARE_EVENT(twEVT_WORKER_ASKCONFIRM, wxThreadEvent);
// Posted by the request layer; the engine itself never posts them.
wxDECLARE_EVENT(twEVT_REFRESH, wxThreadEvent);
wxDECLARE_EVENT(twEVT_UPDATE_SERVER, wxThreadEvent);

class ftpWorkerMsg {
public:
    ftpWorkerMsg(size_t jobNumber, wxEvtHandler* eventHandler, FtpOptionFlags options);
    // Copy for sub-jobs: what says what to do and whom to tell is copied, the
    // outcome (counters, times, result, texts, buffers, post fields, proxy) is
    // not.
    explicit ftpWorkerMsg(const ftpWorkerMsg* source);
    ~ftpWorkerMsg();
    ftpWorkerMsg(const ftpWorkerMsg&) = delete;
    ftpWorkerMsg& operator=(const ftpWorkerMsg&) = delete;

    // States below 5 are announced every time (progress is re-announced that
    // way); final states only when they change.
    void setState(StateType newState);
    // Announces the present state: event first, then the callback.
    void sendEvent();
    // Clears the event handler and the callback; announcements of this job
    // still waiting on the calling thread are dropped.
    void Silence();
    // Whether an announcement of this job waits or runs. The engine parks
    // such a record instead of deleting it, so a callback may look its job
    // up and read it safely; nobody may delete a record while it is
    // announced.
    bool IsBeingAnnounced() const;

    // The state that pauses or stops the work of this record: a nested
    // request's copy follows the job it works for (nestedIn), whose pause,
    // resume and cancel are the user's; any other record its own state.
    StateType ControlState() const;

    // Held by a worker while it looks at the state and writes data of this
    // job to the job's local file (or reads a block of the file it uploads),
    // and taken by the engine's pause after it set the state and before the
    // pause is announced: the block under way lands first, the next one
    // finds the job paused, so from the announcement on the file stands
    // still (and no byte more of it is read) until the job is resumed. A
    // nested request's copy shares the gate of the job it works for. Never
    // held while taking the engine's lock.
    std::mutex& DataGate() const;

    // Stores url ending with "/" ("/" for an empty one).
    void setRemoteUrl(const wxString& url);
    // Host part of remoteUrl; empty when it has none.
    wxString getServerName() const;
    // "scheme://host/path-up-to-the-last-slash" of remoteUrl, without user
    // information and without the last segment.
    wxString getTargetPath(bool unescape) const;
    // Fills targetName and targetHost for display, from the fields the
    // task's row names (TransferTasks.h).
    void getTargets();

    // Local paths are file-system bytes, which need not be UTF-8. localPath
    // holds them as UTF-8 text where they are UTF-8 and each other byte as
    // the character U+100000 plus the byte (the base library's PUA mapping
    // of invalid UTF-8), so that no byte is lost or changed on the way. The
    // engine opens local files by these bytes only, never through the base
    // library's file-name conversion (which reads 0xE9 as "é" and writes
    // "é" back as two other bytes).
    void setLocalPathBytes(const std::string& nativePath);
    std::string getLocalPathBytes() const;
    static wxString LocalPathFromBytes(const std::string& nativePath);
    static std::string LocalPathToBytes(const wxString& localPath);
    // Bytes per second since startTime; 0 below 2 ms.
    double getSpeed() const;
    wxString getSpeedS() const;

    // Announcements made while a thread holds an engine lock are kept until
    // that thread lets go of its last one. The engine's lock calls these.
    static void HoldAnnouncements();
    // Returns true when the calling thread holds no engine lock any more.
    static bool ReleaseHold();
    // Delivers what the calling thread kept; call with no engine lock held.
    static void DeliverHeldAnnouncements();

    size_t jobNumber;
    size_t clientId = 0;
    int64_t subClientId = 0;
    wxString localPath;
    wxString remoteUrl;
    int serverId = -1;
    wxString proxy;
    wxString remoteName;
    wxString switches;
    wxString text;
    StreamObject* stream = nullptr;
    std::atomic<double> bytesTotal{0};
    std::atomic<double> bytesDone{0};
    std::atomic<double> speed{0};
    std::atomic<double> sizeTransferred{0};
    std::atomic<int64_t> elapsedMs{0};
    wxDateTime startTime;
    wxDateTime fileTime; // invalid until known
    wxULongLong fileSize = 0;
    TaskType task = TaskGetFile; // every creator sets it
    std::atomic<StateType> state{StateQueued};
    ConfirmType confirm = ConfirmCheck;
    int conflictStatus =
        0; // 0 unchecked, 1 check failed, 2 absent, 3 exists, 4 exists with size and time
    int resultCode = 0; // libcurl result of the last request; -1 internal failure
    EFtpWorkerProtocols protocol = ProtocolFtp;
    int64_t resumePos = 0; // 0 from the start, -1 from the target's size, else that byte
    // The local file an interrupted upload of this job read (its identity,
    // transferfiles::UploadSource); the upload goes on from resumePos only
    // from the same, unchanged file. Not copied: a copy's upload is a new
    // one.
    std::string resumeSource;
    // The name this job's upload travels under with FtpOptTempName (in the
    // job's folder): made at its first run and kept for the later ones, so
    // that a resumed upload continues its own file and no two uploads ever
    // write one. Written by the worker running the job. Not copied.
    wxString uploadTempName;
    // Under the data gate: the worker has begun the final step of an upload
    // (its file takes its place), which runs to its end whatever the user
    // does; a cancel that comes meanwhile is only noted, and the job tells
    // in its text that it came too late. Not copied.
    bool finalStepBegun = false;
    bool cancelCameLate = false;
    std::atomic<FtpOptionFlags> options;
    ETransferType transferType = TransferBinary;
    MemoryClass* memory = nullptr;                 // owned
    CPostParametersList* postParameters = nullptr; // owned
    void* userData = nullptr;
    std::atomic<ftpWorkerCallback> callback{nullptr};
    std::atomic<wxEvtHandler*> eventHandler; // not owned
    int serverTimeZone = 0;
    wxString certInfo;
    bool deleteAfterRun = false; // private job: the worker deletes it after running it
    wxString targetName;
    wxString targetHost;
    // The size a folder's listing gave the file (-1: none): its download
    // may bring no more. Not copied.
    int64_t listedSize = -1;
    // The destination folder of the folder download this file belongs to
    // (empty: none): the folders between it and localPath are opened
    // without following a link, so the file lands inside it or nowhere
    // (transferfiles::DownloadTarget, Replacement). Not copied.
    wxString localRoot;
    // The temporary file this download keeps while it is paused, for the
    // resume; written by its worker and read by the engine's cancel, both
    // under the engine's lock. Not copied.
    transferfiles::KeptFile keptDownload;
    // A copy made for a nested request (a listing, a delete of a folder
    // walk) points at the job it works for, which outlives it; not copied.
    const ftpWorkerMsg* nestedIn = nullptr;

private:
    void announce(StateType announced);
    static void Deliver(const void* announcement);

    std::atomic<int> m_announcing{0};
    mutable std::mutex m_dataGate;
};

// A growable receive buffer. The data callbacks keep one zero byte after the
// bytes they store.
struct MemoryClass {
    MemoryClass() = default;
    ~MemoryClass();
    MemoryClass(const MemoryClass&) = delete;
    MemoryClass& operator=(const MemoryClass&) = delete;

    // Resizes data to exactly n bytes, keeping the content; false when the
    // memory cannot be had (data then stays as it was).
    bool myAlloc(size_t n);
    // Moves the bytes out as text (UTF-8, else the local code page) and frees
    // the buffer; marks the job's text as UTF-8 when it was.
    void GetBuffer(wxString* out);
    // Frees the bytes.
    void Free();

    char* data = nullptr;
    size_t size = 0;
    ftpWorkerMsg* job = nullptr;
    // The most bytes the data callbacks keep; a block past it is refused and
    // overLimit set, which ends the transfer.
    size_t limit = static_cast<size_t>(-1);
    bool overLimit = false;
    // Asked before each block: true holds it back (the job is paused), and
    // libcurl hands it again after the resume. Empty: never held.
    std::function<bool()> holdWhilePaused;
};

class twFormat {
public:
    // value (or value per second when seconds is above 1) in B, KB, MB, GB or
    // TB; empty from 1023 TB on.
    static wxString bytesToString(double value, double seconds);
};

// Whether the base library passes debug-level lines on; work done only for
// such lines is skipped otherwise.
bool twDebugLoggingOn();
