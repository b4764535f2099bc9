#include "ftpWorkerCmd_PUT.h"

#include "TransferLocalFiles.h"
#include "TransferTrace.h"
#include "ftpWorkerCmdBasePrivate.h"

#include <wx/intl.h>
#include <wx/utils.h>

#include <mutex>

#include <sys/stat.h>

using cmdbase::toUtf8;

namespace {

curl_slist* append(curl_slist* list, const wxString& command)
{
    return curl_slist_append(list, toUtf8(command).c_str());
}

} // namespace

ftpWorkerCmdPut::ftpWorkerCmdPut(FtpCurlInfo* curlInfo) : ftpWorkerCmdReplace(curlInfo) {}

ftpWorkerCmdPut::~ftpWorkerCmdPut()
{
    // The handle lets go of the list first.
    CleanUp();
    curl_slist_free_all(m_postQuoteList);
}

wxString ftpWorkerCmdPut::MfmtCommand(const wxDateTime& modified, const wxString& name)
{
    return "MFMT " + modified.Format("%Y%m%d%H%M%S", wxDateTime::UTC) + " " + name;
}

wxDateTime ftpWorkerCmdPut::LocalModificationTime(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return wxDateTime();
    return wxDateTime(static_cast<time_t>(info.st_mtim.tv_sec));
}

void ftpWorkerCmdPut::BuildQuoteCommand()
{
    curl_slist_free_all(m_postQuoteList);
    m_postQuoteList = nullptr;
    // Under the temporary name the file takes its final name in a step of
    // its own (Finish), and the time follows it there.
    if (m_curlInfo->m_useTempName || !(m_job->options.load() & FtpOptSetRemoteTime))
        return;
    const wxString command = TimeCommand();
    if (!command.empty())
        m_postQuoteList = append(m_postQuoteList, command);
}

void ftpWorkerCmdPut::BuildQuoteCommandSFTP()
{
    curl_slist_free_all(m_postQuoteList);
    m_postQuoteList = nullptr;
}

wxString ftpWorkerCmdPut::TimeCommand() const
{
    const wxDateTime modified = LocalModificationTime(m_job->getLocalPathBytes());
    if (!modified.IsValid()) {
        TW_TRACE(TS_WARNING, wxString::Format("Job %zu: no modification time of \"%s\" to "
                                              "give the server.",
                                              m_job->jobNumber, m_job->localPath));
        return wxString();
    }
    TW_TRACE(TS_VERBOSE,
             wxString::Format("Update timestamp in job %zu (put): local=%s UTC, server timezone=%d",
                              m_job->jobNumber, modified.Format("%c", wxDateTime::UTC),
                              m_job->serverTimeZone));
    return MfmtCommand(modified, m_job->remoteName);
}

bool ftpWorkerCmdPut::BeginFinalStep()
{
    for (;;) {
        {
            const std::lock_guard<std::mutex> gate(m_job->DataGate());
            const StateType control = m_job->ControlState();
            if (MustEnd() || control == StateCancelled)
                return false;
            if (control != StatePaused) {
                // From here the engine's cancel only notes that it came.
                m_job->finalStepBegun = true;
                return true;
            }
        }
        wxMilliSleep(cmdbase::kPausePollMs);
    }
}

bool ftpWorkerCmdPut::Exec()
{
    // Nothing but what this run finds out is the job's text.
    m_job->text.clear();
    {
        const std::lock_guard<std::mutex> gate(m_job->DataGate());
        m_job->finalStepBegun = false;
        m_job->cancelCameLate = false;
    }
    if (!cmdbase::isFileTransferProtocol(m_job->protocol)) {
        // HTTP uploads have a command of their own; nothing else takes files.
        m_result = -1;
        m_failureText = _("Unregnized FTP job type.");
        TW_TRACE(TS_ERROR, "Undefined job type!");
        return false;
    }
    if (RefuseUnsendable({&m_job->remoteUrl, &m_job->remoteName}) || RefuseDotSegments())
        return false;
    if (m_job->conflictStatus != 4) {
        const int status = RemoteFileInfo(true);
        const int checkResult = m_job->resultCode;
        // The check ran on this session and left it reset.
        if (m_curlInfo->IsClean() && !InitAgain())
            return false;
        if (status == 1) {
            m_result = -1;
            m_failureText =
                wxString::Format(_("Could not find out whether \"%s\" is already on the server; "
                                   "nothing was uploaded."),
                                 m_job->remoteName) +
                " " + FtpWorkerEngine::ErrorMessage(checkResult);
            TW_TRACE(TS_ERROR, wxString::Format("Job %zu: the existence check failed with code %d.",
                                                m_job->jobNumber, checkResult));
            return false;
        }
    }
    if (!ftpWorkerCmdBase::Exec())
        return false;
    if (!Upload() || !Finish()) {
        TW_TRACE(TS_ERROR,
                 wxString::Format("CURL upload final result is FAILED with code %d.", m_result));
        HeaderLogDump();
        return false;
    }
    bool late = false;
    {
        const std::lock_guard<std::mutex> gate(m_job->DataGate());
        late = m_job->cancelCameLate;
    }
    if (late) {
        // The one end that happened is told: the file is in place.
        m_job->text = wxString::Format(_("The cancel came after \"%s\" was in place on the "
                                         "server: the upload is complete."),
                                       m_job->remoteName);
        TW_TRACE(TS_MESSAGE, wxString::Format("Job %zu: cancelled once its file was in place.",
                                              m_job->jobNumber));
        return true;
    }
    if (m_job->options.load() & FtpOptRefreshListing) {
        if (GetDirListing(nullptr, wxString()) != CURLE_OK)
            m_job->text.clear();
    }
    return true;
}

bool ftpWorkerCmdPut::Upload()
{
    CURL* h = m_curlInfo->Handle();
    const bool temp = m_curlInfo->m_useTempName;
    SetCurlUrl(m_job->remoteUrl, temp ? TemporaryName() : m_job->remoteName);
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, m_postQuoteList);
    curl_easy_setopt(h, CURLOPT_PREQUOTE, m_quoteList);
    if (!SetTransferText(GetTransferMode() == TransferAscii))
        return false;
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_DIRLISTONLY, 0L);

    transferfiles::UploadSource source;
    if (!UploadFromFile(source))
        return false;

    if (m_job->resumePos > 0 && m_job->resumeSource != source.Identity()) {
        // Only this job's own interrupted upload goes on, and only from the
        // file it read then: bytes of another upload or of an older state
        // of the file would end up in the user's file.
        TW_TRACE(TS_MESSAGE, wxString::Format("Job %zu: \"%s\" is not the file the interrupted "
                                              "upload read; the upload starts over.",
                                              m_job->jobNumber, m_job->localPath));
        m_job->resumePos = 0;
    }
    if (m_job->resumePos > 0 && GetTransferMode() == TransferBinary) {
        // Where the last run stopped, the server knows best: bytes counted as
        // sent may never have reached it (they were still on their way when
        // the connection ended), and going on after them would leave a hole.
        // libcurl asks the server for the size of the file being written
        // (none: from the start).
        curl_easy_setopt(h, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(-1));
        TW_TRACE(TS_VERBOSE,
                 wxString::Format("PUT resumed in job %zu from position %lld for source file "
                                  "\"%s\".",
                                  m_job->jobNumber, static_cast<long long>(m_job->resumePos),
                                  m_job->localPath));
    }

    m_job->startTime = wxDateTime::UNow();
    m_result = PerformRequest();

    if (m_result != CURLE_OK && m_result != CURLE_ABORTED_BY_CALLBACK && !source.EndedEarly()) {
        TW_TRACE(TS_WARNING, wxString::Format("Upload for job %zu failed with code %d - %s.",
                                              m_job->jobNumber, m_result, GetEffectiveCurlUrl()));
        long lastReply = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &lastReply);
        // Only the store itself refused (libcurl's upload failure, the
        // server's last word a 550): a 550 to a command after the transfer
        // comes once the file is on the server under its temporary name,
        // and sending it again would leave that copy behind.
        if (temp && m_result == CURLE_UPLOAD_FAILED && lastReply == 550) {
            // The server does not take the temporary name: the same upload
            // once more under the final name, which it overwrites; no
            // rename, no removal, no time.
            TW_TRACE(TS_WARNING, wxString::Format("Try to upload job %zu without temp file.",
                                                  m_job->jobNumber));
            m_finalNameAtOnce = true;
            curl_easy_setopt(h, CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
            // A resume offset belonged to the temporary file: taken over to
            // the final name it would append to the file that is there.
            curl_easy_setopt(h, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(0));
            SetCurlUrl(m_job->remoteUrl, m_job->remoteName);
            transferfiles::UploadSource::Rewind(&source);
            m_replies.clear();
            m_result = PerformRequest();
            if (m_result != CURLE_OK && m_result != CURLE_ABORTED_BY_CALLBACK)
                m_failureText = FailureReason(static_cast<CURLcode>(m_result)) + " " +
                                FinalNameIncomplete(wxString());
        } else {
            ExplainFailure();
        }
    }
    {
        curl_off_t speed = 0, size = 0;
        curl_easy_getinfo(h, CURLINFO_SPEED_UPLOAD_T, &speed);
        curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &size);
        m_uploadSpeed = static_cast<double>(speed);
        m_uploadSize = static_cast<double>(size);
        m_uploadMeasured = true;
    }
    EndUploadFromFile();

    m_uploadedBytes = source.size();
    // Sent were the bytes the file had when it was opened; if it changed
    // since, the server holds a mix, not the file. Under the temporary name
    // the mix never takes the final name.
    const bool changed = (m_result == CURLE_OK || source.EndedEarly()) && source.Changed();
    source.Close();
    if (changed) {
        m_result = CURLE_READ_ERROR;
        m_job->text.clear();
        TW_TRACE(TS_ERROR, wxString::Format("Job %zu: the source changed during the upload.",
                                            m_job->jobNumber));
        if (UnderTemporaryName()) {
            m_failureText =
                wxString::Format(_("\"%s\" changed while it was being uploaded; "
                                   "\"%s\" on the server was not replaced. Upload it "
                                   "again. [%d]"),
                                 m_job->localPath, m_job->remoteName, static_cast<int>(m_result));
            RemoveTemporaryFile();
        } else {
            m_failureText =
                wxString::Format(_("\"%s\" changed while it was being uploaded; the server may "
                                   "hold an incomplete copy. Upload it again. [%d]"),
                                 m_job->localPath, static_cast<int>(m_result));
        }
        m_noRetry = true;
        return false;
    }
    if (m_result == CURLE_ABORTED_BY_CALLBACK) {
        // Cancelled, or the thread has to end: a later run of the job goes
        // on from here (the server's size decides where exactly).
        m_job->resumePos = static_cast<int64_t>(m_job->bytesDone.load());
        m_job->resumeSource = source.Identity();
        TW_TRACE(TS_MESSAGE, wxString::Format("Upload for job %zu aborted by user, set resumePos "
                                              "to %f.",
                                              m_job->jobNumber, m_job->bytesDone.load()));
        if (m_finalNameAtOnce)
            m_job->text = FinalNameIncomplete(wxString());
        return false;
    }
    if (m_result != CURLE_OK && m_replies.lower_bound(500) != m_replies.end())
        // The server refused: a fresh connection would get the same answer.
        m_noRetry = true;
    return m_result == CURLE_OK;
}

bool ftpWorkerCmdPut::UnderTemporaryName() const
{
    return m_curlInfo->m_useTempName && !m_finalNameAtOnce;
}

wxString ftpWorkerCmdPut::RemoteNameOf(const wxString& name) const
{
    // Raw commands over SFTP name absolute paths.
    return m_job->protocol == ProtocolSftp ? m_remotePath + name : name;
}

wxString ftpWorkerCmdPut::TemporaryName()
{
    // Made at the job's first run and kept for its later ones: a resumed
    // upload continues its own file. Never the name of another upload to
    // the same place, whose bytes would otherwise mix with these or take
    // this job's place under its final name.
    if (m_job->uploadTempName.empty())
        m_job->uploadTempName = TemporaryNameOf(m_job->remoteName);
    return m_job->uploadTempName;
}

wxString ftpWorkerCmdPut::TemporaryNameOf(const wxString& path)
{
    return AsideNameOf(path) + ".part";
}

void ftpWorkerCmdPut::RemoveTemporaryFile()
{
    // Best effort: the file is this upload's own, and what the user keeps
    // under the final name is untouched either way.
    const int result = m_result;
    RunStep(RemoveCommands(RemoteNameOf(TemporaryName())));
    m_result = result;
}

wxString ftpWorkerCmdPut::FinalNameIncomplete(const wxString& held) const
{
    const wxString& name = m_job->remoteName;
    return wxString::Format(_("The server does not take the temporary name \"%s\", so the file "
                              "was uploaded to \"%s\" directly; the upload did not complete, and "
                              "\"%s\" on the server is incomplete%s."),
                            m_job->uploadTempName, name, name, held);
}

int64_t ftpWorkerCmdPut::StoredSize(const wxString& name)
{
    // Allowed to fail: a server without SIZE is no reason to close the
    // session. Binary type, or the size of a text would be counted in its
    // line ends on the wire.
    RunStep({"TYPE I", "*SIZE " + name});
    const auto sized = m_replies.find(213);
    long lastReply = 0;
    curl_easy_getinfo(m_curlInfo->Handle(), CURLINFO_RESPONSE_CODE, &lastReply);
    if (m_result != CURLE_OK || lastReply != 213 || sized == m_replies.end())
        return -1;
    const std::string digits = toUtf8(sized->second);
    char* end = nullptr;
    const long long size = strtoll(digits.c_str(), &end, 10);
    return end == digits.c_str() || size < 0 ? -1 : static_cast<int64_t>(size);
}

bool ftpWorkerCmdPut::Finish()
{
    const bool temp = UnderTemporaryName();
    const wxString& name = m_job->remoteName;
    const wxString written = temp ? TemporaryName() : name;
    // A server may answer a store as complete that it kept only in part
    // (a full disk, a cut connection): the size it holds decides, before
    // anything takes the final name. Binary uploads over FTP only: SFTP
    // confirms every block it writes, and a text changes its line ends.
    if (m_job->protocol != ProtocolSftp && GetTransferMode() == TransferBinary) {
        const int64_t held = StoredSize(written);
        if (held < 0) {
            // Gone, or the server will not say: what it holds under that
            // name cannot be taken for this upload.
            m_result = CURLE_UPLOAD_FAILED;
            m_noRetry = true;
            TW_TRACE(TS_ERROR, wxString::Format("Job %zu: the server did not tell the size of "
                                                "\"%s\".",
                                                m_job->jobNumber, written));
            if (temp) {
                m_failureText = wxString::Format(_("The server did not confirm the upload under "
                                                   "\"%s\" (it gave no size for it); \"%s\" on "
                                                   "the server was not replaced. Upload it again. "
                                                   "[%d]"),
                                                 written, name, m_result);
                RemoveTemporaryFile();
            } else if (m_finalNameAtOnce) {
                m_failureText = FinalNameIncomplete(_(" (the server gave no size for it)")) +
                                wxString::Format(_(" Upload it again. [%d]"), m_result);
            } else {
                m_failureText = wxString::Format(_("The server did not confirm the upload (it "
                                                   "gave no size for \"%s\"); \"%s\" on the "
                                                   "server may be incomplete. Upload it again. "
                                                   "[%d]"),
                                                 name, name, m_result);
            }
            return false;
        }
        if (static_cast<uint64_t>(held) != m_uploadedBytes) {
            m_result = CURLE_UPLOAD_FAILED;
            m_noRetry = true;
            const wxString counted = wxString::Format(
                _(" (the server holds %lld of its %llu bytes)"), static_cast<long long>(held),
                static_cast<unsigned long long>(m_uploadedBytes));
            TW_TRACE(TS_ERROR,
                     wxString::Format("Job %zu: \"%s\" on the server holds %lld of "
                                      "%llu bytes.",
                                      m_job->jobNumber, written, static_cast<long long>(held),
                                      static_cast<unsigned long long>(m_uploadedBytes)));
            if (temp) {
                m_failureText = wxString::Format(_("The upload did not arrive whole%s; \"%s\" on "
                                                   "the server was not replaced. Upload it again. "
                                                   "[%d]"),
                                                 counted, name, m_result);
                RemoveTemporaryFile();
            } else if (m_finalNameAtOnce) {
                m_failureText = FinalNameIncomplete(counted) +
                                wxString::Format(_(" Upload it again. [%d]"), m_result);
            } else {
                m_failureText = wxString::Format(_("The upload did not arrive whole%s; \"%s\" on "
                                                   "the server is incomplete. Upload it again. "
                                                   "[%d]"),
                                                 counted, name, m_result);
            }
            return false;
        }
    }
    if (!temp)
        return true;
    // A cancel that came while the file travelled is still honoured here,
    // and a paused job takes no step before it is resumed; once the final
    // step has begun it runs to its end.
    if (!BeginFinalStep()) {
        m_result = CURLE_ABORTED_BY_CALLBACK;
        return false;
    }
    const wxString target = RemoteNameOf(name);
    if (!PutInPlace({RemoteNameOf(written), target, AsideNameOf(target)}, false))
        return false;
    if (m_job->protocol == ProtocolSftp || !(m_job->options.load() & FtpOptSetRemoteTime))
        return true;
    const wxString time = TimeCommand();
    if (time.empty() || RunStep({time}) == CURLE_OK)
        return true;
    ExplainFailure();
    return false;
}

wxString ftpWorkerCmdPut::NewFileText(const wxString& name) const
{
    return wxString::Format(_("The new file is on the server as \"%s\"."), name);
}

void ftpWorkerCmdPut::ExplainFailure()
{
    if ((m_job->options.load() & FtpOptSetRemoteTime) && m_replies.count(500)) {
        m_job->text = _("The MFMT command for setting a modification time on the server is "
                        "probably not implemented. Disable this option in server settings and "
                        "try again.");
        TW_TRACE(TS_WARNING, m_job->text);
        return;
    }
    if (GetFtpErrorCodeFromHeaders(&m_job->text) != -1)
        TW_TRACE(TS_WARNING, m_job->text);
}

bool ftpWorkerCmdPut::GetFeedback()
{
    if (MustEnd())
        return false;
    if (m_uploadMeasured) {
        m_job->speed = m_uploadSpeed;
        m_job->sizeTransferred = m_uploadSize;
    }
    return ftpWorkerCmdBase::GetFeedback();
}
