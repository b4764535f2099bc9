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
    m_result = CURLE_OK;
    return true;
}

bool ftpWorkerCmdGetFolderZip::GetContent(const wxString& remoteFolder)
{
    return GetContentAt(remoteFolder, 0);
}

bool ftpWorkerCmdGetFolderZip::GetContentAt(const wxString& remoteFolder, int depth)
{
    if (TooDeep(depth, remoteFolder))
        return false;
    FileInfoList entries;
    if (!ListFolder(remoteFolder, entries,
                    _("Failed to parse directory listing for remote folder %s")))
        return false;
    m_job->stream->AddFolder(remoteFolder);
    if (entries.empty()) {
        TW_TRACE(TS_VERBOSE, wxString::Format("Folder %s is empty, nothing to do here.",
                                              MaskCredentials(remoteFolder)));
        return true;
    }
    m_job->bytesTotal = m_job->bytesTotal.load() + static_cast<double>(entries.size());
    if (!ProgressUpdateNotifier()) {
        Stopped();
        return false;
    }

    for (const FtpFileInfo& entry : entries) {
        if (Stopped())
            return false;
        if (!Walkable(entry, remoteFolder))
            continue;
        const wxString sub = remoteFolder + "/" + entry.name;
        if (entry.isDir) {
            if (!GetContentAt(sub, depth + 1)) {
                TW_TRACE(TS_WARNING,
                         wxString::Format("Failed to get contents of %s", MaskCredentials(sub)));
                if (!Stopped())
                    Fail(wxString::Format(_("Failed to get contents of folder %s"),
                                          MaskCredentials(sub)));
                return false;
            }
            continue;
        }
        if (!Queue(NewFileJob(TaskGetZipStream, remoteFolder, entry)))
            return false;
    }
    return true;
}
