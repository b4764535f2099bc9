// The reply handlers of the remote-file operations and of folder downloads.

#include "ONDRespHandlersRemoteFiles.h"

#include "FileItem.h"
#include "FtpWorkerEngine.h"
#include "ONDFileList.h"
#include "ONDFileListForDownload.h"
#include "ONDJsonParser.h"
#include "ONDMsgFactory.h"
#include "Ondo.h"
#include "TransferLocalFiles.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

#include <vector>

namespace {

// More pages than any folder the service holds would need: a reply that
// names more is taken for a confused service.
constexpr int64_t kMaxDownloadPages = 100000;

wxString fromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

// The request sent under the job, parsed; an empty object when it cannot be.
Json::Value sentRequest(Ondo* client, size_t job)
{
    // DoParse instead of Parse keeps an unreadable request out of the log; callers see an empty
    // object and manage without its values.
    ONDJsonParser parser;
    if (!parser.DoParse(client->GetSendMsg(job)))
        return Json::Value(Json::objectValue);
    return parser.GetRoot();
}

// The "/"-separated components of a path; false when one would leave the
// folder it is joined to.
bool components(const wxString& path, wxArrayString& parts)
{
    parts.clear();
    // This mode skips empty parts, so "/a//b/" gives a and b, and an empty path gives no parts and
    // true. After false, parts holds just the components before the refused one.
    for (const wxString& part : wxStringTokenize(path, "/", wxTOKEN_STRTOK)) {
        if (part == "." || part == "..")
            return false;
        parts.push_back(part);
    }
    return true;
}

// Creates each missing folder of parts below root (one level at a time, none
// through a symbolic link: one already in the destination, or put there
// meanwhile, cannot lead the new folders out of it); false, with the folder
// that failed, when one cannot be made.
bool makeFolders(const wxString& root, const wxArrayString& parts, wxString& failed)
{
    // The parts are joined again, so a and b become "a/b", because the callee wants the path below
    // root as one text and does the checking of each level itself.
    wxString relative;
    for (const wxString& part : parts)
        relative += (relative.empty() ? "" : "/") + part;
    transferfiles::Problem problem = transferfiles::Problem::None;
    if (transferfiles::MakeFoldersBelow(ftpWorkerMsg::LocalPathToBytes(root),
                                        ftpWorkerMsg::LocalPathToBytes(relative), &problem))
        return true;
    if (problem == transferfiles::Problem::Outside)
        wxLogWarning(_("The name \"%s\" would lead out of the folder \"%s\"; nothing was "
                       "written."),
                     relative, root);
    // This is the whole path asked for, not the level at which the work stopped.
    failed = root + "/" + relative;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------

bool ONDRespHandler_DirListing::ValidateMsg()
{
    // The base check comes first, so that a failed request is reported with the service's own
    // errors and not as a missing field.
    if (!ONDRespHandler::ValidateMsg())
        return false;
    if (!m_response.isMember("files")) {
        m_errorText = "Missing \"files\" field.";
        return false;
    }
    return true;
}

// Hands the reply itself to the caller as the result, written as compact JSON, after adding the
// account the listing was asked for.
bool ONDRespHandler_DirListing::DoIt()
{
    if (!ValidateMsg())
        return false;
    if (!m_response["files"].isArray()) {
        m_errorText = "Missing \"files\" field or the field isn't an array.";
        return false;
    }
    // The account is taken from the request sent under this job. If that text cannot be read, the
    // listing is still delivered, just without this addition.
    const Json::Value request = sentRequest(m_client, m_jobNumber);
    if (request.isObject() && !request.empty())
        m_response["zentra_account"] = request["zentra_account"];
    m_result = fromUtf8(WriteCompact(m_response));
    for (const Json::Value& file : m_response["files"])
        wxLogDebug("%s", fromUtf8(MemberText(file, "name")));
    return true;
}

// The reply has nothing to carry out or report; its status alone decides.
bool ONDRespHandler_GetFile::DoIt()
{
    return ValidateMsg();
}

namespace {

// Feedback of a delete, move or make-folder reply, from the request sent.
bool fileOperationFeedback(ONDRespHandler& handler, const char* action)
{
    if (!handler.ValidateMsg())
        return false;
    const Json::Value request = sentRequest(handler.m_client, handler.m_jobNumber);
    // The service has confirmed the operation, so an unreadable request does not make it a
    // failure; there is merely no feedback, and the result stays empty.
    if (!request.isObject() || !request.isMember("path"))
        return true;
    Json::Value feedback(Json::objectValue);
    feedback["action"] = action;
    feedback["path"] = ONDRespHandler::MemberText(request, "path");
    feedback["zentra_account"] =
        static_cast<Json::Int64>(ONDRespHandler::MemberInt(request, "zentra_account"));
    const std::string kind = action;
    if (kind == "move")
        feedback["new_path"] = ONDRespHandler::MemberText(request, "new_path");
    // The default applies when the request has no "mode" at all; one with an empty mode is
    // reported as empty.
    if (kind == "mkdir")
        feedback["mode"] =
            request.isMember("mode") ? ONDRespHandler::MemberText(request, "mode") : "777";
    const std::string text = ONDRespHandler::WriteCompact(feedback);
    handler.m_result = wxString::FromUTF8(text.data(), text.size());
    return true;
}

} // namespace

bool ONDRespHandler_Delete::DoIt()
{
    return fileOperationFeedback(*this, "delete");
}

bool ONDRespHandler_AfterMove::DoIt()
{
    return fileOperationFeedback(*this, "move");
}

bool ONDRespHandler_AfterMakeDir::DoIt()
{
    return fileOperationFeedback(*this, "mkdir");
}

// ---------------------------------------------------------------------------

bool ONDRespHandler_FolderDownload::ValidateMsg()
{
    if (!ONDRespHandler::ValidateMsg())
        return false;
    if (!m_response.isMember("files")) {
        m_errorText = "Missing \"files\" field.";
        return false;
    }
    return true;
}

// Handles one page of a folder listing. Its entries are added to the client's list, measured
// against the download's bounds, and then carried out: folders are made at once, files are queued
// for download or dropped when up to date. Last comes the request for the next page, or the end of
// this folder. A return of false stops the work where it is; folders made and downloads queued
// until then remain.
bool ONDRespHandler_FolderDownload::DoIt()
{
    if (!ValidateMsg())
        return false;
    Ondo& client = *m_client;
    const SSyncData& sync = client.m_syncData;
    const wxString target = sync.destPath;
    // Mkdir without further flags makes one level, so the parent of the target has to exist.
    if (!wxFileName::DirExists(target) && !wxFileName::Mkdir(target, wxS_DIR_DEFAULT)) {
        m_errorText = _("Failed to create the target folder on the local machine: ") + target;
        return false;
    }
    FtpWorkerEngine* engine = client.m_ftpworker;
    ftpWorkerMsg* job = engine ? engine->GetMsgByNumber(m_jobNumber) : nullptr;
    // The job holds the reply text that FillList reads below, so without it there is nothing to
    // process.
    if (!job)
        return false;
    // Created by the first page and used again by the later ones, so that entries, totals and
    // bounds add up over the whole download.
    if (!client.m_fileList)
        client.m_fileList = new ONDFileListForDownload(&client, &client.m_syncData);
    ONDFileList* list = client.m_fileList;

    // The folder this page belongs to; its path below the sync's remote
    // folder is where the page's items go.
    ONDFileList::Position position;
    // An item carrying this job's number is the folder the page was requested for; when there is
    // none, the page is handled as the top folder.
    FileItem* folderItem = list->FindFileItemByJob(m_jobNumber, position) ? *position : nullptr;
    wxString relative;
    wxString folderPath;
    if (folderItem) {
        folderPath = folderItem->fileName.GetFullPath(wxPATH_UNIX);
        const wxArrayString dirs = folderItem->fileName.GetDirs();
        // As many leading directories are skipped as the remote source path has components. With
        // "/site/www" as the source and a folder "/site/www/img/icons", two of four are skipped
        // and relative becomes "img/icons".
        wxArrayString remote;
        components(sync.sourcePath, remote);
        for (size_t i = remote.size(); i < dirs.size(); ++i)
            relative += (relative.empty() ? "" : "/") + dirs[i];
    } else {
        // The path is needed again for the next page's request; relative stays empty, which puts
        // the entries directly into the target.
        folderPath = fromUtf8(MemberText(sentRequest(m_client, m_jobNumber), "path"));
    }

    list->FillList(job->text, relative);
    client.m_bytesTotal = list->totalSize;
    client.m_filesTotal = client.m_filesLeft = static_cast<int64_t>(list->GetCount(false));
    client.CallOutputCB(11, 0);

    ONDFileList::Locker listLock(*list);
    // The ids are collected before anything is done, because the work below removes items from the
    // list, which must not happen while this loop walks over it. An item with job number 0 has no
    // job yet, which is how the entries to handle are told from the rest.
    std::vector<uint64_t> fresh;
    int64_t freshBytes = 0;
    for (FileItem* item : list->items) {
        if (item->jobNumber != 0)
            continue;
        fresh.push_back(item->id);
        // Folders count as entries but add no bytes.
        if (item->type == FT_FILE)
            freshBytes += item->size;
    }
    // A page that takes the download past its bounds is taken no further:
    // nothing of it is made or fetched.
    if (!list->folderBound.Started()) {
        const FtpTransferLimits& limits = engine->transferLimits;
        list->folderBound.Start(limits.maxFolderEntries, limits.maxFolderBytes,
                                transferfiles::FreeBytesAt(ftpWorkerMsg::LocalPathToBytes(target)));
    }
    if (!list->folderBound.Take(fresh.size(), freshBytes)) {
        m_errorText = list->folderBound.Text();
        wxLogWarning("%s", m_errorText);
        return false;
    }

    if (!fresh.empty()) {
        // The downloads of one page share this number.
        const size_t clientId = ++engine->lastClientId;
        for (uint64_t id : fresh) {
            if (!list->FindFileItemById(id, position))
                continue;
            FileItem* item = *position;
            // A folder is finished once it exists locally, so its item leaves the list without a
            // job.
            if (item->type == FT_FOLDER) {
                wxArrayString parts;
                wxString failed;
                if (!components(item->relPath, parts)) {
                    m_errorText = _("Failed to create a folder on the local machine: ") +
                                  item->fileName.GetFullPath();
                    return false;
                }
                // The name is added after the components were checked, so it needs its own test
                // for "." and ".." below. With relPath "img/icons" and the name "small", the parts
                // are img, icons and small.
                parts.push_back(item->GetFullName());
                if (item->GetFullName() == ".." || item->GetFullName() == "." ||
                    !makeFolders(target, parts, failed)) {
                    m_errorText = _("Failed to create a folder on the local machine: ") +
                                  item->fileName.GetFullPath();
                    return false;
                }
                if (!list->RemoveFileItemById(id)) {
                    m_errorText = wxString::Format("Could not locate folder-item in file list "
                                                   "with id \"%u\" for deletion.",
                                                   static_cast<unsigned>(id));
                    return false;
                }
            } else if (item->type == FT_FILE) {
                // The transfer is skipped when the local file exists and its hash equals the one
                // the service named. An entry without a server hash cannot be compared and is
                // fetched in any case.
                if (item->FileExists() && !item->serverHash.empty() &&
                    item->serverHash == item->GetHash(true)) {
                    wxLogMessage("File is up-to-date: %s.", item->fileName.GetFullPath());
                    // Read before the removal, since the item may be gone afterwards.
                    const int64_t size = item->GetSize();
                    if (!list->RemoveFileItemById(id)) {
                        m_errorText = wxString::Format("Could not locate file-item in file list "
                                                       "with id \"%u\" for deletion.",
                                                       static_cast<unsigned>(id));
                        return false;
                    }
                    client.m_filesLeft = static_cast<int64_t>(list->GetCount(true));
                    // The skipped bytes count as done, so that progress moves on as if the file
                    // had been fetched; the values of the current file are reset because no
                    // transfer is running for it.
                    client.m_bytesDone += size;
                    client.m_fileBytesDone = 0;
                    client.m_fileBytes = 0;
                    client.m_currentFile.clear();
                    client.CallOutputCB(11, 0);
                    continue;
                }
                wxString local;
                // A positive result is the number of the queued job, 0 means that an empty local
                // file was enough and no job is needed, and a negative one is an error code.
                const OND_RESULTCODE result = client.GetFile(id, &local);
                if (result > 0) {
                    // The job is looked up again under the engine's lock and may no longer be
                    // there, hence the test for null.
                    EngineLocker engineLock(engine->engineMutex);
                    if (ftpWorkerMsg* download =
                            engine->GetMsgByNumber(static_cast<size_t>(result)))
                        download->clientId = clientId;
                } else if (result == 0) {
                    client.NotifyCreatedLocalEmptyFile(id, local);
                } else {
                    m_errorText = wxString::Format("Could not schedule download job: %d - %s",
                                                   result, Ondo::GetErrorText(result));
                    return false;
                }
            }
        }
    } else {
        // Nothing new on the page, as with an empty folder: the folder itself is made and reported
        // as added, since no file in it would do so.
        wxArrayString parts;
        wxString failed;
        if (!components(relative, parts) || !makeFolders(target, parts, failed)) {
            m_errorText = _("Failed to create a folder on the local machine: ") + failed;
            return false;
        }
        wxFileName local = wxFileName::DirName(target);
        for (const wxString& part : parts)
            local.AppendDir(part);
        Json::Value feedback(Json::objectValue);
        feedback["action"] = "add";
        // The path ends with a separator and already includes the folder, which is why "name" is
        // empty.
        feedback["path"] = std::string(local.GetPath(wxPATH_GET_SEPARATOR).utf8_str());
        feedback["name"] = "";
        feedback["folder"] = 1;
        feedback["size"] = 0;
        feedback["date"] = static_cast<Json::Int64>(FeedbackNow());
        feedback["zentra_account"] = static_cast<Json::Int64>(sync.accountId);
        client.ReportOutput(10, static_cast<size_t>(sync.requestId),
                            fromUtf8(WriteCompact(feedback)));
    }

    const Json::Value& pagination = m_response["pagination"];
    // A reply without pagination counts as complete: both numbers are 0 and no further page is
    // asked for.
    const int64_t page = pagination.isObject() ? MemberInt(pagination, "page") : 0;
    const int64_t pages = pagination.isObject() ? MemberInt(pagination, "total_pages") : 0;
    if (pagination.isObject()) {
        // Each reply must be the page asked for, and there is a last one:
        // a service that repeats a page, or names pages without end, would
        // otherwise be asked for ever.
        const Json::Value request = sentRequest(m_client, m_jobNumber);
        // A request without a page number stands for the first page.
        const int64_t asked = request.isMember("page") ? MemberInt(request, "page") : 1;
        if (page != asked || pages > kMaxDownloadPages) {
            m_errorText =
                wxString::Format(_("The service answered the folder download with page "
                                   "%lld of %lld when page %lld was asked for."),
                                 static_cast<long long>(page), static_cast<long long>(pages),
                                 static_cast<long long>(asked));
            return false;
        }
    }
    // Page 2 of 5 leads to a request for page 3; page 5 of 5 ends the folder.
    if (pagination.isObject() && page < pages) {
        if (!client.m_msgFactory)
            return false;
        // Path, account and hash choice stay the same from page to page; only the page number goes
        // up.
        const OND_RESULTCODE sent = client.SendMsgBuffer(
            client.m_msgFactory->MakeDownloadFolderMsg(sync.accountId, folderPath,
                                                       (sync.options & SYNC_OPT_REASON_ONE) != 0,
                                                       static_cast<int>(page + 1)),
            OND_MSG_FOLDER_DOWNLOAD, ONDS_IDLE, static_cast<int64_t>(sync.requestId), wxString(), 1,
            0);
        if (sent < 0) {
            m_errorText =
                _("Failed to submit a job to get the next page of the folder download manifest.");
            return false;
        }
        // The next page finds its folder by its own job.
        if (folderItem && list->FindFileItemById(folderItem->id, position))
            folderItem->jobNumber = static_cast<size_t>(sent);
    } else if (folderItem) {
        // With its last page read, the folder has nothing more to wait for and leaves the list.
        list->RemoveFileItemById(folderItem->id);
    }
    return true;
}
