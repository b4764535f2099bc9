// The hosting client's synchronisations: starting an upload or a download,
// feeding the manifest batches, fetching single files, progress and
// stopping.

#include "FileItem.h"
#include "FileItemDL.h"
#include "FolderHelper.h"
#include "FtpWorkerEngine.h"
#include "ONDFileList.h"
#include "ONDFileListForBuffer.h"
#include "ONDFileListForDownload.h"
#include "ONDFileListForFile.h"
#include "ONDFileListForJson.h"
#include "ONDFileListFromFolder.h"
#include "ONDFileListFromMixedSource.h"
#include "ONDMsgFactory.h"
#include "ONDRespHandler.h"
#include "Ondo.h"
#include "TransferLocalFiles.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

#include <cstdlib>

namespace {

// The components of a "/"-separated path; false when one of them would leave
// the folder it is joined to ("..", ".") or is empty inside the path.
bool safeComponents(const wxString& path, wxArrayString& parts)
{
    parts.clear();
    wxString text = path;
    text.Replace("\\", "/");
    if (text.StartsWith("/"))
        text = text.substr(1);
    if (text.EndsWith("/"))
        text.RemoveLast();
    if (text.empty())
        return true;
    for (const wxString& part : wxStringTokenize(text, "/", wxTOKEN_RET_EMPTY_ALL)) {
        if (part.empty() || part == "." || part == "..")
            return false;
        parts.push_back(part);
    }
    return true;
}

} // namespace

ONDFileList* Ondo::EditFileList()
{
    Guard guard(*this);
    if (m_state == ONDS_MANIFEST_SENT || m_state == ONDS_UPLOADING || m_state == ONDS_CLOSING)
        return nullptr;
    if (!m_fileList)
        m_fileList = new ONDFileList(this, &m_syncData);
    return m_fileList;
}

OND_RESULTCODE Ondo::StartSync(const SSyncData* syncData)
{
    Guard guard(*this);
    if (m_state == ONDS_IDLE || m_state == ONDS_CONNECTING || m_state == ONDS_UPLOADING)
        return OND_NOTCONNECTED;
    if (!m_msgFactory)
        return OND_NOMSGFACTORY;
    if (!syncData)
        return OND_NOFILES;
    if (syncData->accountId > 0 &&
        m_slugsMap.find(static_cast<int>(syncData->accountId)) == m_slugsMap.end())
        return OND_SLUGIDNOTFOUND;
    if (m_fileList && m_fileList->GetCount(false) > 0 && syncData->sourceKind != 6)
        return OND_PREVIOUSTRANSACTION;
    m_staleClosedFor = -1;
    if (m_interrupted && m_closeJobs.empty()) {
        // The transaction a time-out or a lost connection left open, or
        // whose close did not reach the service, is closed first, as one
        // that did not end well; its answer is of no interest. A close
        // still on its way gets there before the new manifest.
        if (SendStaleClose() >= 0)
            m_staleClosedFor = m_syncData.accountId;
    }
    m_syncData = *syncData;
    m_bytesDone = 0;
    m_fileBytes = 0;
    m_fileBytesDone = 0;
    if (m_syncData.options & SYNC_OPT_DOWNLOAD)
        return StartSyncDownload();
    return StartSyncUpload();
}

OND_RESULTCODE Ondo::StartSyncUpload()
{
    Guard guard(*this);
    const int account = GetSlugIdFromPath(m_syncData.accountId, m_syncData.destPath);
    m_syncData.accountId = account;
    if (account < 0)
        return OND_NOVALIDSLUGID;
    if (!OperationIsAllowed(OND_PERM_WRITE, account, m_syncData.destPath))
        return OND_NOTALLOWED;

    if (!m_fileList) {
        switch (m_syncData.sourceKind) {
        case 1:
            m_fileList = new ONDFileListFromFolder(this, &m_syncData);
            break;
        case 2:
            m_fileList = new ONDFileListForFile(this, &m_syncData);
            break;
        case 3:
            m_fileList = new ONDFileListFromMixedSource(this, &m_syncData);
            break;
        case 4:
            m_fileList = new ONDFileListForBuffer(this, &m_syncData);
            break;
        case 5:
            m_fileList = new ONDFileListForJson(this, &m_syncData);
            break;
        default:
            break;
        }
    }
    if (m_fileList && m_syncData.sourceKind >= 1 && m_syncData.sourceKind <= 5)
        m_fileList->FillList(wxString(), wxString());
    if (!m_fileList || m_fileList->GetCount(false) == 0)
        return OND_NOFILES;

    m_bytesTotal = m_fileList->totalSize;
    m_filesTotal = m_filesLeft = static_cast<int64_t>(m_fileList->GetCount(false));
    m_staleRetried = false;
    m_unfinished.clear();
    m_manifestJobs.clear();
    if (m_foreignTransaction) {
        // Whatever the service holds of this user's, opened by an earlier
        // run or by a manifest whose answer was given up, is closed first,
        // as one that did not end well; its answer is of no interest. The
        // new transaction's manifests would otherwise join it.
        m_foreignTransaction = false;
        if (m_staleClosedFor != account)
            SendStaleClose();
    }
    m_staleClosedFor = -1;
    return SendFirstManifest();
}

OND_RESULTCODE Ondo::SendFirstManifest()
{
    m_msgFactory->SetLastManifest(false);
    const std::string manifest =
        m_msgFactory->MakeManifestMsg(m_fileList, static_cast<size_t>(OND_MANIFEST_MAX_ITEMS),
                                      m_syncData.accountId, m_bytesTotal);
    const OND_RESULTCODE sent =
        SendMsgBuffer(manifest, OND_MSG_MANIFEST, ONDS_MANIFEST_SENT,
                      static_cast<int64_t>(m_syncData.requestId), wxString(), 1, 0);
    // Written only now that the engine has numbered the job; its reply
    // cannot be handled before, as that takes the client lock.
    const size_t job = sent >= 0 ? static_cast<size_t>(sent) : 0;
    if (sent >= 0)
        m_manifestJobs.insert(job);
    m_fileList->SetOriginalJobNumbers(job);
    m_fileList->UpdateJobNumbers(FIS_IN_MANIFEST, job, FIS_MANIFEST_SENT);
    m_uploadClientId = job;
    m_uploadClientIdSet = sent >= 0;
    return sent;
}

bool Ondo::RetryAfterStaleTransaction(size_t job, int replyId, const Json::Value& response)
{
    if (replyId != OND_REPLY_MANIFEST || m_staleRetried || m_state != ONDS_MANIFEST_SENT ||
        !m_uploadClientIdSet || job != m_uploadClientId || !m_fileList || !m_msgFactory)
        return false;
    if (response.isObject() && response["status"].isString() &&
        response["status"].asString() == "success")
        return false;
    // Error 135 has a handling of its own (the list stays as it is and the
    // transaction closes).
    if (response.isObject() && response["errors"].isArray()) {
        for (const Json::Value& error : response["errors"]) {
            const Json::Value code = error.isObject() ? error["error_code"] : Json::Value();
            const long long value = code.isIntegral() ? code.asLargestInt()
                                    : code.isString() ? std::atoll(code.asCString())
                                                      : 0;
            if (value == 135)
                return false;
        }
    }
    m_staleRetried = true;
    wxLogMessage("The service refused to open the upload transaction; a transaction it may "
                 "still hold is closed and the manifest sent again.");
    SendStaleClose();
    {
        // Every item waits for a manifest again, as at the start.
        ONDFileList::Locker listLock(*m_fileList);
        for (FileItem* item : m_fileList->items) {
            item->state = FIS_NEW;
            item->jobNumber = 0;
            item->originalJobNumber = 0;
            item->error = 0;
            item->SetReason(0, 0, wxString());
        }
    }
    m_sentMsgs.erase(job);
    SendFirstManifest();
    return true;
}

void Ondo::FillQueue(int64_t requestId)
{
    Guard guard(*this);
    if (!m_fileList || !m_msgFactory)
        return;
    ONDFileList::Locker listLock(*m_fileList);
    if (m_msgFactory->GetLastManifest())
        return;
    const std::string manifest =
        m_msgFactory->MakeManifestMsg(m_fileList, static_cast<size_t>(OND_MANIFEST_MAX_ITEMS),
                                      m_syncData.accountId, m_bytesTotal);
    const OND_RESULTCODE sent =
        SendMsgBuffer(manifest, OND_MSG_MANIFEST, ONDS_IDLE, requestId, wxString(), 1, 0);
    if (sent >= 0)
        m_manifestJobs.insert(static_cast<size_t>(sent));
    m_fileList->UpdateJobNumbers(FIS_IN_MANIFEST, sent >= 0 ? static_cast<size_t>(sent) : 0,
                                 FIS_MANIFEST_SENT);
}

OND_RESULTCODE Ondo::StartSyncDownload()
{
    Guard guard(*this);
    const int account = GetSlugIdFromPath(m_syncData.accountId, m_syncData.sourcePath);
    m_syncData.accountId = account;
    if (account < 0)
        return OND_NOVALIDSLUGID;
    if (!OperationIsAllowed(OND_PERM_READ, account, m_syncData.sourcePath))
        return OND_NOTALLOWED;
    m_filesTotal = 0;
    m_filesLeft = 0;
    m_bytesTotal = 0;
    DeleteFileList();

    const bool hashes = (m_syncData.options & SYNC_OPT_REASON_ONE) != 0;
    const int64_t requestId = static_cast<int64_t>(m_syncData.requestId);
    switch (m_syncData.sourceKind) {
    case 1:
    case 6: {
        wxString folder = m_syncData.sourcePath;
        if (!m_syncData.source.empty()) {
            if (!folder.EndsWith("/"))
                folder += "/";
            folder += m_syncData.source;
        }
        if (m_syncData.sourceKind == 1)
            m_fileList = new ONDFileListForDownload(this, &m_syncData);
        const OND_RESULTCODE sent =
            SendMsgBuffer(m_msgFactory->MakeDownloadFolderMsg(account, folder, hashes, -1),
                          OND_MSG_FOLDER_DOWNLOAD, ONDS_DOWNLOADING, requestId, wxString(), 1, 0);
        if (sent >= 0 && m_fileList) {
            // The requested folder stands in the list until its last page
            // has been handled, so that downloads finishing before the next
            // page arrives do not end the sync; its pages find it by job.
            auto* item =
                new FileItem(ONDFileList::UniqueId(), wxFileName::DirName(folder, wxPATH_UNIX),
                             FT_FOLDER, std::string());
            item->jobNumber = static_cast<size_t>(sent);
            m_fileList->AddFileItem(item);
        }
        return sent;
    }
    case 2: {
        m_fileBytesDone = m_bytesDone = 0;
        m_filesLeft = m_filesTotal = 1;
        m_fileList = new ONDFileListForFile(this, &m_syncData);
        m_fileList->FillList(wxString(), wxString());
        if (m_state != ONDS_CONNECTING)
            m_state = ONDS_DOWNLOADING;
        ONDFileList::Position position;
        if (!m_fileList->FindFileItemByJob(0, position))
            return OND_NOFILES;
        return GetFile((*position)->id, nullptr);
    }
    case 5: {
        m_fileBytesDone = m_bytesDone = 0;
        m_fileList = new ONDFileListForJson(this, &m_syncData);
        m_fileList->FillList(wxString(), wxString());
        m_filesTotal = static_cast<int64_t>(m_fileList->GetCount(false));
        if (m_state != ONDS_CONNECTING)
            m_state = ONDS_DOWNLOADING;
        OND_RESULTCODE result = -1;
        ONDFileList::Position position;
        while (m_fileList && m_fileList->FindFileItemByJob(0, position)) {
            FileItem* item = *position;
            if (item->type == FT_FILE || item->type == FT_BUFFER) {
                wxString local;
                result = GetFile(item->id, &local);
                if (result == 0) {
                    NotifyCreatedLocalEmptyFile(item->id, local);
                    result = 1;
                } else if (result < 0) {
                    return result;
                }
            } else if (item->type == FT_FOLDER) {
                result =
                    SendMsgBuffer(m_msgFactory->MakeDownloadFolderMsg(
                                      account, item->fileName.GetFullPath(wxPATH_UNIX), hashes, -1),
                                  OND_MSG_FOLDER_DOWNLOAD, ONDS_IDLE, requestId, wxString(), 1, 0);
                if (result < 0)
                    return result;
                item->jobNumber = static_cast<size_t>(result);
            } else {
                break;
            }
        }
        return result;
    }
    default:
        return -1;
    }
}

wxString Ondo::RemotePathOf(FileItem* item) const
{
    if (dynamic_cast<ONDFileListForDownload*>(m_fileList) != nullptr) {
        // Items of a folder download lie below the requested folder; their
        // file names are local paths.
        wxString folder = m_syncData.sourcePath;
        if (!m_syncData.source.empty()) {
            if (!folder.EndsWith("/"))
                folder += "/";
            folder += m_syncData.source;
        }
        if (folder.EndsWith("/"))
            folder.RemoveLast();
        return folder + item->relPath;
    }
    wxString folder = item->fileName.GetPath(wxPATH_GET_VOLUME, wxPATH_UNIX);
    if (!folder.EndsWith("/"))
        folder += "/";
    return folder;
}

OND_RESULTCODE Ondo::GetFile(uint64_t itemId, wxString* localPath)
{
    Guard guard(*this);
    if (m_state != ONDS_DOWNLOADING)
        return OND_NODOWNLOADMANIFEST;
    ONDFileList::Position position;
    if (!m_fileList || !m_fileList->FindFileItemById(itemId, position))
        return OND_NOFILES;
    FileItem* item = *position;
    const wxString remoteFolder = RemotePathOf(item);
    if (!OperationIsAllowed(OND_PERM_READ, m_syncData.accountId, remoteFolder))
        return OND_NOTALLOWED;

    wxString local;
    wxString root;
    int64_t listed = -1;
    if (item->type == FT_FILE) {
        wxArrayString parts;
        wxArrayString name;
        // Everything the service names stays below the destination folder.
        if (!safeComponents(item->relPath, parts) || !safeComponents(item->GetFullName(), name) ||
            name.size() != 1)
            return OND_NOTALLOWED;
        wxFileName target = wxFileName::DirName(m_syncData.destPath);
        wxString relative;
        for (const wxString& part : parts) {
            target.AppendDir(part);
            relative += part + "/";
        }
        target.SetFullName(item->GetFullName());
        local = target.GetFullPath();
        // A symbolic link already in the destination (the file itself, or a
        // folder on its way) must not carry the download out of it; one put
        // there later is refused when the file is written, which opens the
        // folders below the destination without following links.
        if (!wxFileName::DirExists(m_syncData.destPath))
            wxFileName::Mkdir(m_syncData.destPath, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        wxString inside;
        wxString problem;
        if (!FolderHelper::LocalPathInside(m_syncData.destPath, relative + item->GetFullName(),
                                           inside, problem)) {
            wxLogWarning("%s", problem);
            return OND_LOCALPATHOUTSIDE;
        }
        root = m_syncData.destPath;
        const std::string rootBytes = ftpWorkerMsg::LocalPathToBytes(root);
        transferfiles::Problem made = transferfiles::Problem::None;
        if (!transferfiles::MakeFoldersBelow(rootBytes, ftpWorkerMsg::LocalPathToBytes(relative),
                                             &made))
            return made == transferfiles::Problem::Outside ? OND_LOCALPATHOUTSIDE
                                                           : OND_LOCALFILEFAILED;
        const int64_t size = item->GetSize();
        // A folder download's item has the size the service listed: the
        // download may bring no more.
        if (dynamic_cast<FileItemDL*>(item))
            listed = size;
        if (size == 0) {
            // Made the way the transfer engine writes a download: a folder
            // or a FIFO in its place (which would block the open) is a
            // failure, never an empty file reported as made.
            transferfiles::Replacement empty;
            if (!empty.Open(ftpWorkerMsg::LocalPathToBytes(local), rootBytes) || !empty.Commit())
                return OND_LOCALFILEFAILED;
            if (localPath)
                *localPath = local;
            return 0;
        }
    }
    if (localPath)
        *localPath = local;
    const OND_RESULTCODE sent = SendMsgBuffer(
        m_msgFactory->MakeGetFileMsg(m_syncData.accountId, remoteFolder + item->GetFullName()),
        OND_MSG_GET_FILE, ONDS_IDLE, static_cast<int64_t>(m_syncData.requestId), local,
        (m_syncData.options & SYNC_OPT_REASON_ONE) ? 0 : 1,
        (item->flags & FileItem::FLAG_BINARY) ? uint32_t{FtpOptKeepBuffer} : uint32_t{0}, root,
        listed);
    if (sent >= 0) {
        item->jobNumber = static_cast<size_t>(sent);
        EngineLocker engineLock(m_ftpworker->engineMutex);
        if (ftpWorkerMsg* job = m_ftpworker->GetMsgByNumber(static_cast<size_t>(sent)))
            job->targetName = item->GetFullName();
    }
    return sent;
}

void Ondo::NotifyCreatedLocalEmptyFile(uint64_t itemId, const wxString& localPath)
{
    Guard guard(*this);
    const wxFileName file(localPath);
    Json::Value feedback(Json::objectValue);
    feedback["action"] = "add";
    feedback["status"] = "success";
    feedback["path"] = std::string(file.GetPath(wxPATH_GET_VOLUME).utf8_str());
    feedback["name"] = std::string(file.GetFullName().utf8_str());
    feedback["size"] = 0;
    long long date = -1;
    const wxDateTime modified = file.GetModificationTime();
    if (modified.IsValid()) {
        const long long seconds = modified.GetValue().GetValue() / 1000;
        if (seconds >= 0 && seconds < 2147483647LL)
            date = seconds;
    }
    feedback["date"] = static_cast<int>(date);
    feedback["zentra_account"] = static_cast<int>(m_syncData.accountId);
    if (m_fileList) {
        m_fileList->RemoveFileItemById(itemId);
        m_filesLeft = static_cast<int64_t>(m_fileList->GetCount(false));
    }
    const std::string text = ONDRespHandler::WriteCompact(feedback);
    ReportOutput(10, static_cast<size_t>(m_syncData.requestId),
                 wxString::FromUTF8(text.data(), text.size()));
}

OND_RESULTCODE Ondo::StopCurrentSync(bool problem, int64_t requestId)
{
    Guard guard(*this);
    if (!m_msgFactory)
        return OND_NOMSGFACTORY;
    if (m_syncData.accountId < 0 ||
        (requestId != 0 && static_cast<uint64_t>(requestId) != m_syncData.requestId))
        return 0;
    if (m_state == ONDS_MANIFEST_SENT || m_state == ONDS_UPLOADING) {
        AbortFurtherProcessing();
        SendClose(problem ? RC_PROBLEM : RC_USER_STOPPED, ONDS_CLOSING, requestId);
    } else {
        DeleteFileList();
        if (m_state == ONDS_DOWNLOADING) {
            // The downloads already queued stop too.
            CancelSentJobs(false);
            m_sentMsgs.clear();
            m_state = ONDS_CONNECTED;
        }
    }
    return 0;
}

void Ondo::OnStarted(size_t jobNumber)
{
    Guard guard(*this);
    if (!m_ftpworker || !m_fileList)
        return;
    ftpWorkerMsg* job = m_ftpworker->GetMsgByNumber(jobNumber);
    ONDFileList::Locker listLock(*m_fileList);
    ONDFileList::Position position;
    // The items of a manifest batch carry the batch's job until their own
    // upload is submitted: a started manifest sends none of their files.
    if (job && m_fileList->FindFileItemByJob(jobNumber, position) &&
        (*position)->state == FIS_UPLOADING) {
        (*position)->flags |= FileItem::FLAG_SENT;
        m_currentFile = job->localPath;
        m_fileBytesDone = 0;
        m_fileBytes = static_cast<int64_t>(job->bytesTotal.load());
    }
}

void Ondo::OnProgress(size_t jobNumber)
{
    Guard guard(*this);
    if (!m_fileList || !m_ftpworker)
        return;
    m_filesLeft = static_cast<int64_t>(m_fileList->GetCount(true));
    ftpWorkerMsg* job = m_ftpworker->GetMsgByNumber(jobNumber);
    if (job) {
        const bool fileUpload = job->task == TaskPutFile;
        const bool postToFile = job->task == TaskPost && !job->localPath.empty();
        if (fileUpload || postToFile) {
            const auto total = static_cast<int64_t>(job->bytesTotal.load());
            const auto done = static_cast<int64_t>(job->bytesDone.load());
            if (m_fileBytes == 0)
                m_fileBytes = total;
            if (m_bytesTotal == 0)
                m_bytesTotal = total;
            m_fileBytesDone = done;
            m_bytesDone = m_fileList->GetCumulativeUploadedCount() + done;
        } else if (job->task != TaskPost) {
            m_bytesDone = m_fileList->GetCumulativeUploadedCount();
        }
    }
    if (m_config.progressWithUserData)
        CallOutputCB(9, jobNumber);
    else
        // A running job's text is the worker's until the job has ended.
        ReportOutput(9, jobNumber,
                     job && job->state.load() >= StateCompleted ? job->text : wxString());
}
