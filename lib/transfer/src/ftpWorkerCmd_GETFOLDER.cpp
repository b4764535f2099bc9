#include "ftpWorkerCmd_GETFOLDER.h"

#include "FolderHelper.h"
#include "TransferLocalFiles.h"
#include "TransferTrace.h"
#include "ftpWorkerCmdBasePrivate.h"

#include <wx/intl.h>

#include <cerrno>

#include <sys/stat.h>

ftpWorkerCmdGetFolder::ftpWorkerCmdGetFolder(FtpCurlInfo* curlInfo) : FolderDownloadWalk(curlInfo)
{
}

ftpWorkerCmdGetFolder::~ftpWorkerCmdGetFolder() = default;

bool ftpWorkerCmdGetFolder::Exec()
{
    m_job->bytesTotal = m_job->bytesTotal.load() + 1;
    m_job->startTime = wxDateTime::UNow();
    const wxString folder = FolderAddress(*m_job);
    if (!GetContent(folder, m_job->localPath)) {
        EndStoppedWalk(folder);
        return false;
    }

    // A header-only request on the job's folder ends the job with the
    // server's answer.
    if (!ftpWorkerCmdBase::Exec())
        return false;
    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, m_quoteList);
    curl_easy_setopt(h, CURLOPT_URL, cmdbase::toUtf8(BuildUrl(m_job->remoteUrl)).c_str());
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    m_replies.clear();
    m_result = PerformRequest();
    if (m_result != CURLE_OK) {
        if (m_result == CURLE_QUOTE_ERROR)
            GetFtpErrorCodeFromHeaders(&m_job->text);
        else
            TW_TRACE(TS_WARNING, wxString::Format("Curl returned error code %d for job %zu.",
                                                  m_result, m_job->jobNumber));
        return false;
    }
    m_job->bytesDone = m_job->bytesDone.load() + 1;
    if (!ProgressUpdateNotifier()) {
        m_result = CURLE_ABORTED_BY_CALLBACK;
        return false;
    }
    RefreshListingAfterChange();
    // What was not downloaded is what a person must hear of.
    NameSkipped();
    return true;
}

bool ftpWorkerCmdGetFolder::GetContent(const wxString& remoteFolder, const wxString& localFolder)
{
    m_localRoot = localFolder;
    return Walk(
        remoteFolder,
        {_("Failed to get directory listing of remote folder %s"),
         [this](const wxString&, const wxString& relative) { return MakeLocalFolder(relative); },
         [this](const wxString& folder, const wxString& relative, const FtpFileInfo& entry) {
             return QueueFile(folder, relative, entry);
         }});
}

bool ftpWorkerCmdGetFolder::MakeLocalFolder(const wxString& relative)
{
    std::string root = ftpWorkerMsg::LocalPathToBytes(m_localRoot);
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    wxString path = m_localRoot;
    if (!relative.empty()) {
        wxString problem;
        if (!FolderHelper::LocalPathInside(m_localRoot, relative, path, problem)) {
            TW_TRACE(TS_WARNING, problem);
            Fail(problem, CURLE_WRITE_ERROR);
            return false;
        }
    }
    struct stat info;
    // The job's folder itself is the user's (its parent must be there); the
    // folders below it are made from it, none through a symbolic link.
    if (relative.empty() && !(stat(root.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) &&
        mkdir(root.c_str(), 0777) != 0 &&
        !(errno == EEXIST && stat(root.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
        TW_TRACE(TS_WARNING, wxString::Format("Could not create target folder %s.", path));
        Fail(wxString::Format(_("Failed to create local folder %s"), path), CURLE_WRITE_ERROR);
        return false;
    }
    transferfiles::Problem problem = transferfiles::Problem::None;
    if (relative.empty() ||
        transferfiles::MakeFoldersBelow(root, ftpWorkerMsg::LocalPathToBytes(relative), &problem))
        return true;
    if (problem == transferfiles::Problem::Outside) {
        const wxString text = wxString::Format(
            _("The name \"%s\" would lead out of the folder \"%s\"; nothing was written."),
            relative, m_localRoot);
        TW_TRACE(TS_WARNING, text);
        Fail(text, CURLE_WRITE_ERROR);
        return false;
    }
    TW_TRACE(TS_WARNING, wxString::Format("Could not create target folder %s.", path));
    Fail(wxString::Format(_("Failed to create local folder %s"), path), CURLE_WRITE_ERROR);
    return false;
}

bool ftpWorkerCmdGetFolder::QueueFile(const wxString& remoteFolder, const wxString& relative,
                                      const FtpFileInfo& entry)
{
    wxString path;
    wxString problem;
    if (!FolderHelper::LocalPathInside(m_localRoot, relative + entry.name, path, problem)) {
        TW_TRACE(TS_WARNING, problem);
        Fail(problem, CURLE_WRITE_ERROR);
        return false;
    }
    ftpWorkerMsg* job = NewFileJob(TaskGetFile, remoteFolder, entry);
    // The worker looks at the local target first when the engine asks
    // for that.
    job->confirm = ConfirmCheck;
    job->localPath = path;
    // A link put into the local tree after this look is refused when the
    // file is written: the download opens the folders below this one
    // without following links.
    job->localRoot = m_localRoot;
    job->fileTime = entry.modTime;
    return Queue(job);
}

int64_t ftpWorkerCmdGetFolder::FreeBytesForFiles()
{
    return transferfiles::FreeBytesAt(ftpWorkerMsg::LocalPathToBytes(m_localRoot));
}
