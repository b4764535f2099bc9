#pragma once
// What the two folder downloads (ftpWorkerCmdGetFolder into a local folder,
// ftpWorkerCmdGetFolderZip into the job's StreamObject) share: the walk over
// a remote folder tree by nested listings, and the file jobs it queues with
// the engine that owns the worker.
//
// Remote listings are hostile until read. The walk never follows ".", "..",
// a name holding a separator (FolderHelper drops those, and the walk looks
// again), a name that decodes to "." or ".." ("%2e%2e"), nor a symbolic link
// (it may lead to a folder above or to itself); a name listed twice is taken
// once. A name joins an address as one segment, its "%" escaped, so an
// escape in it ("a%2fb") reaches the server as itself. Each entry left out
// gets a trace line and a line in the job's text, which names them all when
// the walk ends (completed or failed). The walk goes no deeper than kMaxDepth
// levels, and takes no more entries and bytes than the engine's limits
// allow (FolderBound). A listing that fails fails the job: a folder whose
// content is unknown is not an empty one.
//
// Every walk ends the job in a final state: completed, failed with a text
// and the result code of the cause (a listing's own code; 8 for a listing
// that cannot be read; 63 for a bound passed; 23 for a local folder that
// cannot be made), or cancelled. Addresses in trace lines and job texts show
// their credentials as "***:***". The nested listings and the queued file
// jobs keep the job's proxy.
//
// Threads: runs on its worker thread; the queued jobs are added under the
// engine's lock and may start on other workers while the walk goes on.

#include "DownloadBound.h"
#include "FtpFileInfo.h"
#include "ftpWorkerCmdBase.h"

#include <functional>
#include <vector>

class FtpWorkerEngine;

class FolderDownloadWalk : public ftpWorkerCmdBase {
public:
    // The engine is the one owning the session's pool; none for a session
    // without a pool (a file job then cannot be queued, which fails the job).
    explicit FolderDownloadWalk(FtpCurlInfo* curlInfo);
    ~FolderDownloadWalk() override;

    // Neither command sends raw commands.
    void BuildQuoteCommandSFTP() override;
    void BuildQuoteCommand() override;

    // Folder levels below the job's folder the walk goes into.
    static constexpr int kMaxDepth = 32;
    // Whether a listed name may be walked: one segment of its folder that,
    // also decoded, is not "." or "..".
    static bool IsWalkableName(const wxString& name);

    FtpWorkerEngine* m_engine = nullptr;

protected:
    // What the walk makes of the folders and files it meets; relative is a
    // folder's path below the job's folder ("" or ending with "/").
    struct WalkSteps {
        // The job's text when a listing cannot be read ("%s": the folder).
        wxString parseFailure;
        // Each folder once it is listed, before any of its entries. False
        // when the walk must stop (the job failed).
        std::function<bool(const wxString& remoteFolder, const wxString& relative)> folder;
        // Each file that may be taken. False when the walk must stop.
        std::function<bool(const wxString& remoteFolder, const wxString& relative,
                           const FtpFileInfo& entry)>
            file;
    };
    // The walk of remoteFolder (an address without the final "/") and the
    // folders below it; false when it stopped (the job failed or was
    // cancelled).
    bool Walk(const wxString& remoteFolder, const WalkSteps& steps);

    // The raw listing of a folder (the copy's remoteUrl) on this session;
    // result receives the listing's libcurl result, reply the server's
    // first error reply. False when the listing could not be prepared.
    virtual bool FetchListing(ftpWorkerMsg* copy, wxString& listing, int& result, wxString& reply);
    // Hands a file job over to the engine, which owns it from then on.
    virtual void QueueJob(ftpWorkerMsg* job);

    // The entries of a remote folder (an address without the final "/").
    // False when the walk must stop: the job failed (parseFailure is the
    // text of a listing that cannot be read), or was cancelled (m_result
    // 42).
    bool ListFolder(const wxString& remoteFolder, const wxString& relative, FileInfoList& entries,
                    const wxString& parseFailure);
    // Whether the walk may take the entry; links and unsafe names are left
    // out (with a trace line and a line of the job's text).
    bool Walkable(const FtpFileInfo& entry, const wxString& remoteFolder, const wxString& relative);
    // True when the job was cancelled or the thread has to end: traced,
    // m_result 42.
    bool Stopped();
    // The job fails with the text (followed by the entries left out so far)
    // and the result code of the cause, unless it already failed or was
    // cancelled (the first reason stays).
    void Fail(const wxString& text, int code);
    // Notes an entry of the folder at relative that the walk leaves out.
    void Skip(const wxString& relative, const FtpFileInfo& entry, const wxString& why);
    // The lines naming the entries left out; empty for none.
    wxString SkippedText() const;
    // After a walk that completed: the job's text names the entries left
    // out, when there were any.
    void NameSkipped();
    // The bytes free where the files land; -1 when unknown or not on a disk.
    virtual int64_t FreeBytesForFiles();
    // A file job for an entry of remoteFolder, copied from the job.
    ftpWorkerMsg* NewFileJob(TaskType task, const wxString& remoteFolder, const FtpFileInfo& entry);
    // Fails the job when the walk is about to go deeper than kMaxDepth.
    bool TooDeep(int depth, const wxString& remoteFolder);
    // Queues the job, or fails the walk when there is no engine to take it.
    bool Queue(ftpWorkerMsg* job);
    // The folder a job downloads: remoteUrl and remoteName joined as
    // JoinSegment joins them (the name reaches the server as it is
    // written), without the final "/".
    static wxString FolderAddress(const ftpWorkerMsg& job);
    // After a walk that stopped: a job that is neither failed nor cancelled
    // (and whose thread goes on) fails, so that it ends in a final state;
    // m_result becomes 42, which keeps that state in the feedback.
    void EndStoppedWalk(const wxString& remoteFolder);

private:
    // One folder level of the walk.
    bool WalkAt(const wxString& remoteFolder, const wxString& relative, int depth,
                const WalkSteps& steps);

    std::vector<wxString> m_skipped;
    FolderBound m_bound;
};
