// What every reply handler shares: taking a reply, the base validation, the
// error list and texts, feedback about an item and queuing an upload.

#include "ONDRespHandler.h"

#include "FileItem.h"
#include "FtpWorkerEngine.h"
#include "ONDFileList.h"
#include "Ondo.h"

#include <wx/intl.h>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>

ONDRespHandler::~ONDRespHandler() = default;

// The current time in whole seconds since 1970, or -1 when it does not fit below the largest
// signed 32-bit value; 2147483647 itself already gives -1.
int64_t ONDRespHandler::FeedbackNow()
{
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
    return seconds < 0 || seconds >= 2147483647LL ? -1 : seconds;
}

// Has to succeed before the other methods are used, since they rely on the client and the response
// set here. The texts and errors of an earlier reply are dropped first. When a common field is
// missing, the client keeps its present session id.
bool ONDRespHandler::Init(Ondo* client, const Json::Value& response)
{
    m_errorText.clear();
    m_errors.clear();
    m_result.clear();
    m_client = client;
    m_response = response;
    if (!response.isObject() || !response.isMember("status") || !response.isMember("session_id")) {
        m_errorText = "The message does not contain all expected common fields.";
        return false;
    }
    client->SetSessionId(MemberText(response, "session_id"));
    return true;
}

wxString ONDRespHandler::GetResultString()
{
    return m_result;
}

// Accepts nothing but the string "success" as status. Otherwise the error text comes from the
// reply's error list, or is a general sentence when the reply has no such array. Derived handlers
// call this first and then test their own fields, so that the service's errors take precedence
// over a missing field.
bool ONDRespHandler::ValidateMsg()
{
    // ReadErrors appends, so validating twice would otherwise list each error twice.
    m_errors.clear();
    const Json::Value& status = m_response["status"];
    if (status.isString() && status.asString() == "success")
        return true;
    if (!ReadErrors(m_response, m_errors, m_errorText))
        m_errorText = "The message status field reported a failure.";
    return false;
}

bool ONDRespHandler::GetError(wxString& out)
{
    // The error list ends every line with a line feed; without the trim the last one would end up
    // in the message shown. A text of nothing but white space counts as no error.
    m_errorText.Trim(true);
    out = m_errorText;
    return !out.empty();
}

bool ONDRespHandler::HasErrorCode(int32_t code) const
{
    for (const SResponseError& error : m_errors)
        if (error.code == code)
            return true;
    return false;
}

wxString ONDRespHandler::GetFirstServerErrorText() const
{
    if (m_errors.empty())
        return wxString();
    return wxString::FromUTF8(m_errors.front().description.data(),
                              m_errors.front().description.size());
}

// 0 stands for no error, but an entry whose code is missing or not numeric also reads as 0, so the
// number alone does not tell the two apart.
int32_t ONDRespHandler::GetFirstServerErrorCode() const
{
    return m_errors.empty() ? 0 : m_errors.front().code;
}

// Removes the item and takes the client's count of files left from the list again, so that the two
// stay in step. When the item is not found, the count is untouched and the error text names the
// id.
bool ONDRespHandler::RemoveItemFromListById(uint64_t itemId)
{
    ONDFileList* list = m_client->m_fileList;
    if (list && list->RemoveFileItemById(itemId)) {
        m_client->m_filesLeft = static_cast<int64_t>(list->GetCount(true));
        return true;
    }
    m_errorText = wxString::Format("Could not locate file item with id \"%u\" for deletion.",
                                   static_cast<unsigned>(itemId));
    return false;
}

// Describes the item that belongs to this handler's job. False, with out unchanged, when there is
// no list or no item carries the job number.
bool ONDRespHandler::MakeJsonFeedback(const std::string& action, Json::Value& out)
{
    ONDFileList* list = m_client->m_fileList;
    ONDFileList::Position position;
    if (!list || !list->FindFileItemByJob(m_jobNumber, position))
        return false;
    FileItem* item = *position;
    out["action"] = action;
    out["path"] = std::string(item->relPath.utf8_str());
    out["name"] = std::string(item->GetFullName().utf8_str());
    out["size"] = static_cast<Json::Int>(item->GetSize());
    out["date"] = static_cast<Json::Int>(item->GetModificationTime());
    out["zentra_account"] = static_cast<Json::Int64>(m_client->m_syncData.accountId);
    // An item sent under another name also reports where its source lies and which name it was
    // given.
    if (!item->uploadName.empty()) {
        out["source_path"] = std::string(item->fileName.GetPath(wxPATH_GET_VOLUME).utf8_str());
        out["uploaded_name"] = item->uploadName;
    }
    return true;
}

// Turns a listed item into an upload job. The checks run from the item to the address, the source
// and the engine, and each failure leaves an error text and the item's state unchanged. A folder
// has no content to send: it is taken off the list, and that counts as success.
bool ONDRespHandler::SubmitItemForUpload(uint64_t itemId, const std::string& uploadUrl)
{
    ONDFileList* list = m_client->m_fileList;
    if (!list) {
        m_errorText = wxString::Format("Could not locate file item with id %zu in file list.",
                                       static_cast<size_t>(itemId));
        return false;
    }
    // The list is locked before the engine, the same order as in the folder download; taking them
    // the other way round elsewhere could deadlock.
    ONDFileList::Locker listLock(*list);
    ONDFileList::Position position;
    if (!list->FindFileItemById(itemId, position)) {
        m_errorText = wxString::Format("Could not locate file item with id %zu in file list.",
                                       static_cast<size_t>(itemId));
        return false;
    }
    FileItem* item = *position;
    if (item->type == FT_FOLDER)
        return RemoveItemFromListById(itemId);
    const wxString fullPath = item->fileName.GetFullPath();
    if (uploadUrl.empty()) {
        m_errorText = wxString::Format(
            _("Upload request for file: \"%s\" failed because target url is empty."), fullPath);
        return false;
    }
    const wxString address = wxString::FromUTF8(uploadUrl.data(), uploadUrl.size());
    if (!m_client->IsTrustedServiceUrl(address)) {
        // The address would receive the user's credentials.
        m_errorText = wxString::Format(_("Upload request for file: \"%s\" failed because its "
                                         "target url is not on the service's host."),
                                       fullPath);
        return false;
    }
    // A buffer item carries its content in memory, so there is no source file to look for.
    if (item->type != FT_BUFFER && !item->FileExists()) {
        m_errorText = wxString::Format(
            _("Source file: \"%s\" has disappeared since preparing the manifest."), fullPath);
        return false;
    }

    FtpWorkerEngine* engine = m_client->m_ftpworker;
    if (!engine) {
        m_errorText = Ondo::GetErrorText(OND_NOTCONNECTED);
        return false;
    }
    const wxString remote = m_client->BuildUrl(address, wxString(), true);
    EngineLocker engineLock(engine->engineMutex);
    auto* job = new ftpWorkerMsg(engine->nextJobNumber++, nullptr, FtpOptPassive);
    job->confirm = ConfirmNone;
    job->clientId = item->originalJobNumber;
    job->subClientId = m_requestId;
    job->protocol = remote.Lower().StartsWith("https://") ? ProtocolHttps : ProtocolHttp;
    job->setRemoteUrl(remote);
    const int64_t size = item->GetSize();
    // fileSize is unsigned: a negative size would turn into an enormous one.
    job->fileSize = static_cast<wxULongLong_t>(size < 0 ? 0 : size);
    job->bytesTotal = static_cast<double>(size);
    job->bytesDone = 0;
    job->switches = m_client->m_switches;
    job->serverId = m_client->m_config.serverId;
    job->userData = m_client;
    job->callback = &Ondo::OnFtpFeedbackCB;
    FtpOptionFlags options = FtpOptPassive;
    if (item->type == FT_BUFFER) {
        job->text = item->buffer;
        job->task = TaskPutBuffer;
        job->localPath.clear();
        options |= FtpOptUtf8;
    } else {
        job->task = TaskPutFile;
        job->localPath = fullPath;
        // wxDateTime counts in milliseconds, hence the factor 1000. At -1 the job's fileTime is
        // left as it was.
        const int64_t seconds = item->GetModificationTime();
        if (seconds != -1)
            job->fileTime = wxDateTime(wxLongLong(seconds * 1000));
    }
    if (!m_client->m_config.cleanUpFileJobs)
        options |= FtpOptClientMark;
    job->options = options;
    engine->AddJob(job, true, false);
    // The number the engine gave the job, now that it holds it.
    item->jobNumber = job->jobNumber;
    // Number and state are both set before the locks are released, so whoever takes the list lock
    // next sees them together.
    item->SetState(FIS_UPLOADING, 0);
    return true;
}
