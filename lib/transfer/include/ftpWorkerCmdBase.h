#pragma once
// One libcurl request of a transfer job.
//
// Every job runs as one command object on a worker thread. The command base
// prepares the thread's easy handle for the job (user agent, time-outs,
// authentication, certificate checks, allowed schemes, FTPS and SFTP
// settings, proxy, data-connection mode), installs the callbacks, and turns
// the libcurl result into the job's final state and user text. Commands run
// nested helper commands on the same handle.
//
// Every request runs under the engine's limits (FtpTransferLimits): connect
// time-out, libcurl's low-speed check, a minimum average pace over a window,
// an overall length where the command sets one, and a bound on the reply
// kept in memory. Local files are opened by their native bytes, without
// blocking, and only when they are regular files.
//
// Addresses: paths are percent-encoded from their UTF-8 bytes, keeping the
// unreserved characters of RFC 3986 and "/"; an escape that is already there
// ("%" and two hexadecimal digits) in an address is kept, so an address is
// never encoded twice. A name joined onto an address (a job's remoteName, a
// listed or local name) is no address: its "%" is encoded too. Hosts and
// ports are never encoded. Addresses written to the log show their
// credentials as "***:***".

#include "FtpWorkerEngine.h"
#include "FtpWorkerMessages.h"

#include <curl/curl.h>
#include <wx/datetime.h>
#include <wx/ffile.h>
#include <wx/string.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>

class ThreadPoolMsg;

namespace transferfiles {
class UploadSource;
}

// Asked with the thread's data whether the command must stop.
typedef bool (*cbMustEnd)(void* threadData);

// A worker thread's libcurl session: the easy handle, kept between the jobs
// of one server so that the connection is reused.
class FtpCurlInfo {
public:
    explicit FtpCurlInfo(ThreadPoolMsg* pool);
    ~FtpCurlInfo();
    FtpCurlInfo(const FtpCurlInfo&) = delete;
    FtpCurlInfo& operator=(const FtpCurlInfo&) = delete;

    // Creates the handle when there is none.
    void Init();
    // Back to libcurl's defaults (the connection stays open); forgets a
    // forced data-connection mode.
    void Reset();
    // Destroys the handle, closing its connections.
    void CleanUp();
    // Runs the request; on an FTP data-connection failure with the mode
    // fallback option it tries once more in the other mode.
    CURLcode Perform();

    // The handle for setting an option or reading information, created when
    // needed; the session is no longer clean afterwards. Null only when no
    // handle can be created.
    CURL* Handle();
    bool IsClean() const { return m_clean; }
    bool HasHandle() const { return m_curl != nullptr; }

    // How the upload source of the running request starts over (for a
    // second try of the same request); cleared by Reset. Without one a
    // request that reached the server (its request line or any byte of its
    // body) is not tried again.
    void SetRewind(bool (*rewind)(void*), void* data);

    CURL* m_curl = nullptr;
    bool m_clean = true;
    bool m_useTempName = false;  // the running job's FtpOptTempName
    bool m_modeFallback = false; // the running job's FtpOptModeFallback
    bool m_passiveForced = false;
    bool m_activeForced = false;
    ThreadPoolMsg* m_pool;
    FtpTransferLimits m_limits; // copied from the engine by the worker

private:
    bool CanRetry();

    bool (*m_rewind)(void*) = nullptr;
    void* m_rewindData = nullptr;
};

// The local file of a download or upload, opened by the data callbacks on
// first use, by the bytes of its name (ftpWorkerMsg::LocalPathToBytes) and
// only when it is a regular file (or, for a download, new).
class FtpFile {
public:
    FtpFile() = default;
    ~FtpFile();
    FtpFile(const FtpFile&) = delete;
    FtpFile& operator=(const FtpFile&) = delete;

    wxString m_fileName;
    wxFFile m_file;
    ftpWorkerMsg* m_job = nullptr;
};

// The bytes of a text being uploaded.
struct UploadBuffer {
    UploadBuffer() = default;
    ~UploadBuffer();
    UploadBuffer(const UploadBuffer&) = delete;
    UploadBuffer& operator=(const UploadBuffer&) = delete;

    // Converts the text (UTF-8 with the job's FtpOptUtf8, else the C
    // library's locale encoding); false when a non-empty text cannot be
    // converted.
    bool setBuffer(const wxString& text, ftpWorkerMsg* job);
    // Reading starts again at the first byte.
    void Rewind();

    std::string m_bytes;
    const char* m_readPos = nullptr;
    uint64_t m_bytesLeft = 0;
    ftpWorkerMsg* m_job = nullptr;
    // As MemoryClass::holdWhilePaused, for the blocks read from the buffer.
    std::function<bool()> holdWhilePaused;
};

// The FTP replies of a request, their texts by reply code, and the password
// of the job's address, which a server may repeat in a reply (a "530" that
// echoes it): a reply is written anywhere only with it masked.
class FtpReplies : public std::map<int, wxString> {
public:
    using std::map<int, wxString>::map;
    using std::map<int, wxString>::operator=;
    // The text with the secret masked (SecretRedaction.h).
    wxString Redacted(const wxString& text) const;
    void clear()
    {
        std::map<int, wxString>::clear();
        unfinished.clear();
    }

    wxString secret;
    // The lines of the reply being received, until its last one.
    wxString unfinished;
};

class FtpCurlCommands {
public:
    // Whether the switch text holds the switch.
    static bool HasSwitch(const wxString& switches, const wxString& sw);

    wxString m_switches;
};

class ftpWorkerCmdBase : public FtpCurlCommands {
public:
    explicit ftpWorkerCmdBase(FtpCurlInfo* curlInfo);
    virtual ~ftpWorkerCmdBase();
    ftpWorkerCmdBase(const ftpWorkerCmdBase&) = delete;
    ftpWorkerCmdBase& operator=(const ftpWorkerCmdBase&) = delete;

    // Prepares the handle for the job (a null job keeps the present one);
    // the job becomes StateStarted. Callers without a thread pass a null
    // callback and null data.
    bool Init(ftpWorkerMsg* job, cbMustEnd mustEnd, void* threadData, const std::string& userAgent);
    // Init, Exec and (unless the thread must end) GetFeedback and CleanUp.
    bool AutoExec(ftpWorkerMsg* job, cbMustEnd mustEnd, void* threadData,
                  const std::string& userAgent);

    // Runs the request; false only for a failure after which the worker
    // looks for a connection problem.
    virtual bool Exec();
    // Whether a failure with this libcurl result may be tried once more on
    // a fresh connection: not when the request itself, the local side or the
    // server's answer is the problem, nor after the user's cancel.
    static bool IsConnectionError(int resultCode);
    // Gives the job its final state and user text; false when the thread
    // must end (nothing changed then).
    virtual bool GetFeedback();
    // Run by a worker that tries a job once more after a connection error:
    // such a failure is not given to the job by GetFeedback, which keeps
    // its text instead, so that the job is announced failed only once, when
    // no second try follows (FailDeferred), and its text is never written
    // after that announcement.
    void DeferConnectionFailure();
    // Fails the job with the kept text (unless the user paused or cancelled
    // it meanwhile); false when nothing was kept. Call with the engine lock
    // held, so that no pause or cancel comes in between.
    bool FailDeferred();
    // Run by the worker once it lets go of the job for good (no second try
    // follows), with the engine lock held: what the command kept for a
    // later try of the job goes when the job ended failed or cancelled.
    virtual void JobLeft();
    virtual void BuildQuoteCommandSFTP();
    virtual void BuildQuoteCommand();

    void CleanUp();
    bool MustEnd();
    ETransferType GetTransferMode();
    // The SFTP home folder without leading and trailing "/"; empty when it
    // could not be found.
    wxString GetPwdTilde();
    // The first collected reply code of 400 or more, -1 when none; text
    // receives "[code] reply".
    int GetFtpErrorCodeFromHeaders(wxString* text = nullptr);
    void HeaderLogDump();
    // Announces progress at most every 300 ms; false when the caller must
    // stop.
    bool ProgressUpdateNotifier();

    // Nested requests on this command's session, for the same job.
    // The listing of the job's folder (path, when given, is listed instead:
    // a name inside it) into listing, or into the job's text without one;
    // the listing's result code, 0 before Init.
    int GetDirListing(wxString* listing, const wxString& path);
    // The job's remote target: a conflict status (ftpWorkerMsg), 0 when the
    // command cannot be prepared.
    int RemoteFileInfo(bool forUpload);
    // Whether a name can travel inside an FTP command or an SFTP quote
    // command: no line break and no NUL, which would end the command and
    // start one of the name's choosing.
    static bool IsSendableName(const wxString& name);
    // An SFTP quote argument: in double quotes, with '"' and '\' escaped
    // by a backslash as libcurl's parser reads them.
    static wxString SftpQuoted(const wxString& path);

    // libcurl callbacks.
    static int ProgressCallback(void* command, curl_off_t dlTotal, curl_off_t dlNow,
                                curl_off_t ulTotal, curl_off_t ulNow);
    static size_t WriteHeaderCallback(char* data, size_t size, size_t count, void* replies);
    static int WriteVerboseCallback(CURL* handle, curl_infotype type, char* data, size_t size,
                                    void* marker);
    static size_t WriteFileCallback(char* data, size_t size, size_t count, void* file);
    static size_t ReadFileCallback(char* buffer, size_t size, size_t count, void* file);
    static size_t WriteMemoryCallback(char* data, size_t size, size_t count, void* memory);
    static size_t ReadMemoryCallback(char* buffer, size_t size, size_t count, void* uploadBuffer);
    // The blocks of the file UploadFromFile sends (the command is the data);
    // a paused job's file is not read: libcurl is told to pause.
    static size_t ReadSourceCallback(char* buffer, size_t size, size_t count, void* command);
    static int SeekMemoryCallback(void* uploadBuffer, curl_off_t offset, int origin);
    static size_t BlackholeCallback(char* data, size_t size, size_t count, void* unused);
    // The SSH host key of an SFTP server, checked against the known hosts
    // (SftpKnownHosts) before any login data is sent; the command is the data.
    static int HostKeyCallback(void* command, int keyType, const char* key, size_t keyLength);

    // Addresses.
    // A path (not a host: a ":" is encoded too) percent-encoded from its
    // UTF-8 bytes; unreserved characters, "/" and existing escapes stay.
    static wxString UrlEncodePath(const wxString& path);
    // Every byte of the UTF-8 text but the unreserved characters encoded.
    static wxString UrlEncodeText(const wxString& text);
    // A user name or password for the user-information part of an address;
    // control characters are encoded too (libcurl refuses them raw).
    static wxString UrlEncodeCredential(const wxString& text);
    // The address with its path encoded (for http and https the query is
    // kept as it is); scheme, credentials, host and port unchanged.
    static wxString BuildUrl(const wxString& address);
    // The request address of a base address (a folder address ending with
    // "/", its escapes kept) and a name or path below it, as libcurl gets
    // it: the name reaches the server as it is written, a "%" in it
    // included ("a%41.txt" stays that name, never "aA.txt").
    static std::string MakeCurlUrl(const wxString& base, const wxString& path);
    void SetCurlUrl(const wxString& base, const wxString& path);
    // The address with the credentials of its user information shown as
    // "***:***"; an address without them is unchanged.
    static wxString MaskCredentials(const wxString& address);
    // A name from a listing or a local folder is one path segment, whatever
    // it looks like: escaped so that what libcurl decodes is the name itself
    // ("%" as "%25"; "%2e%2e" stays a name and is no way up).
    static wxString UrlEncodeSegment(const wxString& name);
    // folderAddress (with or without the final "/"), "/" and the name as
    // one segment.
    static wxString JoinSegment(const wxString& folderAddress, const wxString& name);
    // Whether a name may join an address as one segment: neither the name
    // nor what it decodes to (its %XX escapes resolved, as servers and
    // libcurl do) is empty, "." or "..", or holds "/", "\" or NUL.
    static bool IsSafeSegment(const wxString& name);
    // A path of an address as libcurl hands it to the server: the %XX
    // escapes decoded, the bytes read as UTF-8. The raw commands that name
    // the same place (SFTP's) must name what the address names.
    static wxString UrlDecodePath(const wxString& path);
    // The handle's effective address, credentials masked; for log lines.
    wxString GetEffectiveCurlUrl();

    // Index of needle within the first n bytes of haystack (the scan stops
    // at a zero byte): -2 for an empty text, -3 for n <= 0, -1 when not found.
    static int mStrnstr(const char* needle, const char* haystack, int n);

protected:
    // Sends the job's text from `buffer`, with the callbacks that read it,
    // seek in it and rewind it for a retry. False, result -1, when the text
    // cannot be taken.
    bool UploadFromBuffer(UploadBuffer& buffer);
    // Sends the job's local file from `source`, opened by the bytes of its
    // name and only when it is a regular file, announced with the size it
    // has now, with the callbacks that read it, seek in it and rewind it for
    // a retry. False, result CURLE_READ_ERROR, when it cannot be opened (the
    // reason in source.problem()).
    bool UploadFromFile(transferfiles::UploadSource& source);
    // The request is over: the handle lets go of the file UploadFromFile
    // handed it.
    void EndUploadFromFile();
    // The upload's speed and size so far, into the job.
    void ReadUploadFeedback();
    // Runs the request on the session, watched for its pace (and for its
    // length when m_overallLimitSec is set): a request stopped for either
    // ends as a time-out with its own text, a reply too large for the job's
    // memory as CURLE_FILESIZE_EXCEEDED; neither is tried again.
    CURLcode PerformRequest();
    // Fails the job without a request (no retry) when one of the names the
    // command sends cannot be sent (IsSendableName).
    bool RefuseUnsendable(std::initializer_list<const wxString*> names);
    // A new empty receive buffer for the job (its old one goes), bound by
    // the engine's limit on replies kept in memory; the job owns it.
    MemoryClass* NewJobMemory();
    // After a change: a fresh listing of the job's folder into its text,
    // when the job has an event handler and asks for one.
    void RefreshListingAfterChange();
    // The raw commands of the quote list in a trace line ("Quote: A | B"),
    // NOOP left out.
    void TraceQuoteList();
    // For a data callback, under the job's data gate: whether the job is
    // paused. The callback then answers CURL_WRITEFUNC_PAUSE and moves
    // nothing; libcurl keeps the data and hands it again once the job is
    // resumed (FollowPause lets the transfer go on).
    bool StandStillWhilePaused();
    // The same for a buffer's blocks: the buffer's hold takes the data gate
    // and asks StandStillWhilePaused. Only for data that libcurl moves in
    // its transfer phase, which its pause holds: over SFTP a folder's
    // listing comes in with the protocol's own requests, where a pause
    // would set the names aside and lose them once the request ends.
    void HoldWhilePaused(std::function<bool()>& hold);
    // Fails the job without a request when its remote name has a "." or
    // ".." segment (also percent-encoded): libcurl and servers resolve them,
    // and the upload would land outside the folder the job names.
    bool RefuseDotSegments();
    // The type a file or buffer transfer goes in: ASCII (text) or binary.
    // Over FTP an ASCII transfer also tells the server "TYPE A" itself, as
    // the last of the quote list's raw commands before the transfer (the
    // list goes to the session as its pre-transfer commands). False, result
    // CURLE_OUT_OF_MEMORY, when the command cannot be added.
    bool SetTransferText(bool text);

    curl_slist* m_quoteList = nullptr;
    FtpCurlInfo* m_curlInfo;
    ftpWorkerMsg* m_job = nullptr;
    int m_result = 0;
    wxString m_remotePath;
    wxString m_homePath;
    FtpFile m_localFile;
    bool m_initialized = false;
    wxDateTime m_lastProgress;
    void* m_threadData = nullptr;
    FtpReplies m_replies;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    void (ftpWorkerCmdBase::*m_quoteBuilder)() = nullptr;
    cbMustEnd m_mustEnd = nullptr;
    // A reply body the server sent with a failure; added to the user text.
    wxString m_serverReply;
    // The command's own user text of a failure (ending in " [code]"), used
    // instead of the table text of the result code.
    wxString m_failureText;
    // Added to the user text of a failure.
    wxString m_failureNote;
    // The failure must not be tried again on a fresh connection.
    bool m_noRetry = false;
    // The result code of the cause, given to a job that the command failed
    // itself (a folder walk) with its text; it stays the job's result when
    // the command then ends with result 42.
    int m_causeCode = 0;
    bool m_deferConnectionFailure = false;
    bool m_deferredFailure = false;
    wxString m_deferredText;
    // Seconds the running request may take (time paused by the user left
    // out); 0: no such limit.
    long m_overallLimitSec = 0;
    // The requests run now are a step that, once begun, runs to its end:
    // the user's pause does not hold their replies.
    bool m_runsToItsEnd = false;
    // A nested command (information, listing, delete) leaves the session
    // reset: this prepares it for this command's job again, with the
    // must-end callback and the user agent the command was given.
    bool InitAgain();
    // Removes the partial file of a cancelled upload: only the job's own
    // temporary name of an FTP, FTPS or SFTP upload that used one, never
    // the final name (that may be a file the user keeps).
    void RemoveCancelledUpload();
    std::string m_userAgent;

private:
    // Pauses and resumes the transfer with the job's paused state.
    void FollowPause();
    // The transfer stands still from now on; the pause does not count
    // against its pace.
    void NoteTransferPaused();
    // The pause is over: the time paused is left out of the pace, and
    // libcurl goes on where a data callback paused it.
    void EndTransferPause();
    // After a request that ended well while its job was paused: the reply
    // is kept, and the command goes on with it only once the job is resumed
    // (or cancelled, or the engine ends).
    void WaitForResume();
    void ApplyAllowedSchemes();
    // Whether the request has to stop for its pace or its length, given the
    // bytes it moved so far in both directions.
    bool OutOfPace(curl_off_t moved);

    bool m_transferPaused = false;
    // A data callback answered with a pause: libcurl holds that direction
    // until it is told to go on.
    bool m_curlPaused = false;
    // The file UploadFromFile hands libcurl, until EndUploadFromFile.
    transferfiles::UploadSource* m_uploadSource = nullptr;

    // The watch over the running request's pace: samples of the bytes moved
    // against the time spent unpaused.
    struct PaceSample {
        double active;
        curl_off_t moved;
    };
    enum class PaceVerdict { Fine, TooSlow, TooLong };
    struct PaceWatch {
        bool running = false;
        bool restart = true;
        std::chrono::steady_clock::time_point start;
        std::chrono::steady_clock::duration paused{};
        std::chrono::steady_clock::time_point pausedSince;
        std::deque<PaceSample> samples;
        PaceVerdict verdict = PaceVerdict::Fine;
    };
    PaceWatch m_pace;
};
