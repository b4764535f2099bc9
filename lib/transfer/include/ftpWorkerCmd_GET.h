#pragma once
// Downloads one remote file (FTP, FTPS, SFTP) into the job's local file.
//
// The bytes go to a temporary file beside the local file (DownloadTarget),
// which replaces the local file only once the transfer succeeded: a file
// that was there before stays untouched until that rename. A cancelled
// download removes its temporary file; one that stops while the job is
// paused keeps it, and the job's resumePos then points behind what it holds,
// so that the resumed job continues from there. A download that fails keeps
// it only while the worker may try the job again; once the job ends failed
// the temporary file goes (JobLeft).
//
// A server that names no size could send without end: the local file grows
// no further than the size a folder's listing gave it (listedSize), the
// caller's limit (FtpTransferLimits::maxDownloadBytes) and the free space
// the disk had when the download began. Past any of them the download stops,
// the job fails with a text that says which, and the temporary file goes. A
// file whose size is known beforehand (a binary download's listed size, or
// the size the job was given from a listing) and passes one of them is not
// asked for at all; one whose size the server names as its first bytes come
// is refused before any of them is written.
//
// Resume (binary transfers only): resumePos -1 continues from what is there
// (the temporary file, else a copy of the local file), a byte position from
// that byte. ASCII transfers always start at the beginning.

#include "DownloadBound.h"
#include "DownloadTarget.h"
#include "ftpWorkerCmdBase.h"

class ftpWorkerCmdGet : public ftpWorkerCmdBase {
public:
    explicit ftpWorkerCmdGet(FtpCurlInfo* curlInfo);
    ~ftpWorkerCmdGet() override;

    bool Exec() override;
    // Download speed and size into the job after a success, then the base
    // feedback.
    bool GetFeedback() override;
    // A job that ended failed or cancelled never continues from the
    // temporary file: it is removed. A paused job keeps it.
    void JobLeft() override;
    void BuildQuoteCommandSFTP() override;
    void BuildQuoteCommand() override;

    // Traces the remote file time the server reported; the local file keeps
    // the time of its writing.
    void SetModTime();

    // The folder address the remote file is asked for under: remoteUrl,
    // with a "/" added when remoteName follows and the address has none.
    static wxString DownloadBase(const ftpWorkerMsg& job);
    // The whole remote address, not percent-encoded.
    static wxString DownloadAddress(const ftpWorkerMsg& job);

    // Applies the engine's limit on the receive rate of downloads
    // (FtpTransferLimits) to the session's next request.
    static void LimitReceiveRate(FtpCurlInfo* session);

    // libcurl's write callback; the data is the command.
    static size_t WriteTargetCallback(char* data, size_t size, size_t count, void* command);

private:
    // What happens to the temporary file once the request is over.
    void FinishTarget(bool binary);
    // Fails the job without a request when the local file cannot take the
    // download.
    void RefuseTarget();

    // After a download stopped at a bound: its result and text.
    void ReportOverBound();

    transferfiles::DownloadTarget m_target;

    DownloadBound m_bound;
    // The size the server named for the transfer has been looked at.
    bool m_announcedSizeSeen = false;
};
