/*
 * Walks a remote folder and passes what it finds to the job's stream receiver, with no local
 * folder involved. Exec checks for the receiver before the walk starts, because the folder
 * callback uses it unchecked. GetContent gives Walk two callbacks: folders are announced to the
 * receiver at once, while each file becomes a queued TaskGetZipStream job.
 */
#include "ftpWorkerCmd_GETFOLDERZIP.h"

#include "StreamObject.h"
#include "TransferTrace.h"

#include <wx/intl.h>

ftpWorkerCmdGetFolderZip::ftpWorkerCmdGetFolderZip(FtpCurlInfo* curlInfo)
    : FolderDownloadWalk(curlInfo)
{
}

ftpWorkerCmdGetFolderZip::~ftpWorkerCmdGetFolderZip() = default;

bool ftpWorkerCmdGetFolderZip::Exec()
{
    m_job->bytesTotal = m_job->bytesTotal.load() + 1;
    // The file jobs copied from this one run without a look at a target.
    m_job->confirm = ConfirmNone;
    m_job->startTime = wxDateTime::UNow();
    if (!m_job->stream) {
        TW_TRACE(TS_ERROR, wxString::Format("Job %zu downloads a folder without a receiver.",
                                            m_job->jobNumber));
        m_result = -1;
        m_failureText = _("The folder download has no receiver for its files; nothing was "
                          "downloaded.");
        m_noRetry = true;
        return false;
    }
    const wxString folder = FolderAddress(*m_job);
    if (!GetContent(folder)) {
        EndStoppedWalk(folder);
        return false;
    }
    // No closing request follows the walk, so success is set here by hand.
    m_result = CURLE_OK;
    NameSkipped();
    return true;
}

bool ftpWorkerCmdGetFolderZip::GetContent(const wxString& remoteFolder)
{
    return Walk(remoteFolder,
                {_("Failed to parse directory listing for remote folder %s"),
                 [this](const wxString& folder, const wxString&) {
                     // This callback reports success every time, whereas the file callback below
                     // passes on the answer of Queue.
                     m_job->stream->AddFolder(folder);
                     return true;
                 },
                 [this](const wxString& folder, const wxString&, const FtpFileInfo& entry) {
                     return Queue(NewFileJob(TaskGetZipStream, folder, entry));
                 }});
}
