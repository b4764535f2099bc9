// The hosting client's job feedback: progress, the inactivity time-out, and
// the handling of finished jobs and their replies.

#include "FtpWorkerEngine.h"
#include "ONDFileList.h"
#include "ONDJsonParser.h"
#include "ONDMsgFactory.h"
#include "ONDRespHandler.h"
#include "ONDRespHandlersSession.h"
#include "Ondo.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace ondo_registry {
extern std::mutex g_mutex;
extern std::condition_variable g_idle;
extern std::set<const Ondo*> g_live;
} // namespace ondo_registry

namespace {

// Seconds without a change of the transferred bytes of the same job after
// which the exchange counts as lost.
constexpr long long kInactivitySeconds = 15;

// libcurl's result of a request the server answered with an HTTP error
// status (CURLE_HTTP_RETURNED_ERROR).
constexpr int kHttpStatusFailure = 22;

// The watch's three values, shared by every client of the process.
struct InactivityWatch {
    std::mutex lock;
    size_t lastJob = 0;
    double lastBytes = 0;
    long long startTime = 0;
};

InactivityWatch& watch()
{
    // Made once, safely for concurrent first callers.
    static InactivityWatch values;
    static std::once_flag started;
    std::call_once(started, [] {
        values.startTime = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    });
    return values;
}

long long nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

void Ondo::OnFtpFeedbackCB(size_t jobNumber, void* data)
{
    auto* client = static_cast<Ondo*>(data);
    {
        std::lock_guard<std::mutex> registry(ondo_registry::g_mutex);
        if (!client || ondo_registry::g_live.count(client) == 0)
            return;
        ++client->m_activeCallbacks;
    }
    {
        Guard guard(*client);
        FtpWorkerEngine* engine = client->m_ftpworker;
        bool parked = false;
        ftpWorkerMsg* job = engine ? engine->GetMsgByNumber(jobNumber, &parked) : nullptr;
        if (job && !parked) {
            const StateType state = job->state.load();
            if (client->IsIgnoreJob(jobNumber, state > StateTransferring)) {
                if (state >= StateCompleted)
                    engine->SafeCleanUp(jobNumber, false, false);
            } else {
                switch (state) {
                case StateTransferring:
                    client->OnProgress(jobNumber);
                    break;
                case StateStarted:
                    client->OnStarted(jobNumber);
                    break;
                case StateQueued:
                    client->m_sentMsgs.emplace(jobNumber, std::string());
                    client->OnProgress(jobNumber);
                    break;
                default:
                    client->OnProgress(jobNumber);
                    client->OnReady(jobNumber);
                    break;
                }
            }
            // Only the service's answer to a close says that it no longer
            // holds the transaction; a close that failed leaves it to be
            // closed before the next one opens.
            if (state >= StateCompleted && client->m_closeJobs.erase(jobNumber) != 0)
                client->m_interrupted = state != StateCompleted;
            client->WatchInactivity(jobNumber, *job);
        }
    }
    std::lock_guard<std::mutex> registry(ondo_registry::g_mutex);
    --client->m_activeCallbacks;
    ondo_registry::g_idle.notify_all();
}

void Ondo::WatchInactivity(size_t jobNumber, const ftpWorkerMsg& job)
{
    // Runs on notifications only; the engine repeats the progress of a
    // running request at most every 300 ms.
    InactivityWatch& values = watch();
    std::unique_lock<std::mutex> watchLock(values.lock);
    const double bytes = job.bytesDone.load();
    const StateType now = job.state.load();
    wxLogMessage("OnFtpFeedbackCB: %zu (was %zu) in state %d, previous/current byte "
                 "counts %f/%f, timer %lld",
                 jobNumber, values.lastJob, static_cast<int>(now), values.lastBytes, bytes,
                 nowSeconds() - values.startTime);
    if (bytes == values.lastBytes && jobNumber == values.lastJob && now <= StateTransferring) {
        if (nowSeconds() - values.startTime < kInactivitySeconds || m_timedOutJob == jobNumber)
            return;
        watchLock.unlock();
        // Reported once; the silent request is given up, so that a late
        // answer cannot restart what the owner was told has ended.
        m_timedOutJob = jobNumber;
        const bool silentClose = m_closeJobs.count(jobNumber) != 0;
        CallOnFinishedCB(6, jobNumber,
                         wxString::Format(_("Communication timeout, no network activity seen "
                                            "for %d seconds."),
                                          static_cast<int>(kInactivitySeconds)));
        CancelOwnJob(jobNumber);
        m_ftpworker->SafeCleanUp(jobNumber, false, false);
        m_sentMsgs.erase(jobNumber);
        if (m_state == ONDS_MANIFEST_SENT || m_state == ONDS_UPLOADING || m_state == ONDS_CLOSING) {
            EndTransactionLocally();
            // The service is told at once that the transaction is over,
            // unless it is the close it did not answer; what it does not
            // take now is closed before the next transaction.
            if (!silentClose)
                SendStaleClose();
        } else {
            // No transaction of this client is open on the service: a silent
            // sign-in or listing leaves nothing there to close.
            OnFinishedTransaction(false, nullptr);
        }
        return;
    }
    // The watch follows every job, also while a transaction waits to be
    // closed on the service: that wait must not keep it from seeing the
    // next silence.
    if (now == StateFailed && job.resultCode == 6)
        m_interrupted = true;
    values.lastJob = jobNumber;
    values.lastBytes = bytes;
    values.startTime = nowSeconds();
}

void Ondo::CancelOwnJob(size_t job)
{
    bool sent = false;
    if (m_ftpworker) {
        const ftpWorkerMsg* record = m_ftpworker->GetMsgByNumber(job);
        sent = record && record->state.load() >= StateStarted;
        m_ftpworker->CancelJob(job, false);
    }
    // A cancelled job reports nothing more: a close among them is no longer
    // on its way.
    m_closeJobs.erase(job);
    // The service may still take a manifest given up once it was on its
    // way, and open (or go on with) a transaction after every close this
    // client sends now. One still queued never left.
    if (m_manifestJobs.erase(job) != 0 && sent)
        m_foreignTransaction = true;
}

bool Ondo::IsIgnoreJob(size_t job, bool remove)
{
    Guard guard(*this);
    const auto found = std::find(m_ignoreJobs.begin(), m_ignoreJobs.end(), job);
    if (found == m_ignoreJobs.end())
        return false;
    if (remove)
        m_ignoreJobs.erase(found);
    return true;
}

bool Ondo::IsPassthroughJob(size_t job)
{
    Guard guard(*this);
    const auto found = std::find(m_passthroughJobs.begin(), m_passthroughJobs.end(), job);
    if (found == m_passthroughJobs.end())
        return false;
    m_passthroughJobs.erase(found);
    return true;
}

bool Ondo::SelectRespHandler(int replyId)
{
    Guard guard(*this);
    m_respHandler = nullptr;
    const auto state = m_handlers.find(m_state);
    if (state == m_handlers.end())
        return false;
    const auto handler = state->second.find(replyId);
    if (handler == state->second.end())
        return false;
    m_respHandler = handler->second;
    return true;
}

void Ondo::CallOutputCB(OND_RESULTCODE kind, size_t job)
{
    Guard guard(*this);
    ReportOutput(kind, job,
                 wxString::Format("%llu", static_cast<unsigned long long>(m_syncData.requestId)));
}

void Ondo::CallOnFinishedCB(OND_RESULTCODE kind, size_t job, const wxString& text)
{
    Guard guard(*this);
    Queue(m_finishedCB, kind, job, text);
}

void Ondo::OnFinishedTransaction(bool /*success*/, ONDRespHandler* handler)
{
    Guard guard(*this);
    DeleteFileList();
    m_lastErrorCode = handler ? handler->GetFirstServerErrorCode() : 0;
    m_lastErrorText =
        handler ? std::string(handler->GetFirstServerErrorText().utf8_str()) : std::string();
    m_uploadClientIdSet = false;
    if (m_state != ONDS_CONNECTING)
        m_state = ONDS_CONNECTED;
}

bool Ondo::HandleErrorMsg(size_t job, const Json::Value& response)
{
    Guard guard(*this);
    if (response.isObject() && response["status"].isString() &&
        response["status"].asString() == "success")
        return true;
    if (!response.isObject() || !response["errors"].isArray())
        return false;
    wxString running;
    for (const Json::Value& error : response["errors"]) {
        // An entry that is no object names no error; reading a member of it
        // would throw on the worker thread.
        if (!error.isObject())
            continue;
        long long code = 0;
        const Json::Value& value = error["error_code"];
        if (value.isIntegral())
            code = value.asLargestInt();
        else if (value.isString())
            code = atoll(value.asCString());
        const std::string description = ONDRespHandler::MemberText(error, "error_description");
        running += wxString::Format("%lld - ", code) +
                   wxString::FromUTF8(description.data(), description.size()) + "\n";
        ReportConnect(4, job, running);
    }
    return true;
}

OND_RESULTCODE Ondo::SendClose(int reason, OND_CLIENT_STATE newState, int64_t requestId)
{
    if (!m_msgFactory)
        return OND_NOMSGFACTORY;
    const OND_RESULTCODE sent =
        SendMsgBuffer(m_msgFactory->MakeCloseSessionMsg(static_cast<EReasonCode>(reason)),
                      OND_MSG_CLOSE_TRANSACTION, newState, requestId, wxString(), 1, 0);
    // Until the service answers it, the transaction may still be open there.
    m_interrupted = true;
    if (sent >= 0)
        m_closeJobs.insert(static_cast<size_t>(sent));
    return sent;
}

OND_RESULTCODE Ondo::SendStaleClose()
{
    // The close goes where the transaction was opened: the API address of
    // its account, which a sign-in since may have turned away from.
    const auto account = m_slugsMap.find(static_cast<int>(m_syncData.accountId));
    if (m_syncData.accountId <= 0 || account == m_slugsMap.end()) {
        // No upload of a known account ran: nothing of ours can be open.
        m_interrupted = false;
        return OND_NOVALIDSLUGID;
    }
    const wxString address =
        wxString::FromUTF8(account->second.api_url.data(), account->second.api_url.size());
    if (!address.empty() && IsTrustedServiceUrl(address))
        m_url = BuildUrl(address, wxString(), true);
    // Closed as stopped by a problem: its files did not all arrive.
    const OND_RESULTCODE closing = SendClose(RC_PROBLEM, ONDS_IDLE, 0);
    if (closing >= 0)
        m_ignoreJobs.push_back(static_cast<size_t>(closing));
    return closing;
}

void Ondo::EndTransactionLocally()
{
    AbortFurtherProcessing();
    m_uploadClientIdSet = false;
    m_interrupted = true;
    if (m_state != ONDS_CONNECTING)
        m_state = ONDS_CONNECTED;
}

void Ondo::OnReady(size_t jobNumber)
{
    Guard guard(*this);
    if (!m_ftpworker)
        return;
    bool parked = false;
    ftpWorkerMsg* job = m_ftpworker->GetMsgByNumber(jobNumber, &parked);
    if (!job || parked || job->state.load() == StateCancelled)
        return;

    // From here the manifest batch of this job counts as answered, whatever
    // the answer is: it is handled below. One that got no answer at all
    // (not even an HTTP error status) may have been taken all the same.
    if (m_manifestJobs.erase(jobNumber) != 0 && job->state.load() >= static_cast<StateType>(5) &&
        job->resultCode != kHttpStatusFailure)
        m_foreignTransaction = true;
    const FtpOptionFlags options = job->options.load();
    const bool attachment = (options & (FtpOptAttachmentInMemory | FtpOptAttachmentToFile)) != 0;
    const wxString reply = attachment ? wxString("-attachement arrived-") : job->text;
    ReportOutput(14, jobNumber, wxString::Format("[%zu] ", jobNumber) + reply);

    bool forceCleanUp = false;
    const StateType state = job->state.load();
    if (state >= static_cast<StateType>(5)) {
        ReportOutput(4, jobNumber, job->text);
        // A download whose request failed would wait for ever for its files
        // (the reply limit and a lost connection end up here).
        if (m_state == ONDS_DOWNLOADING) {
            EndSyncOnError();
            forceCleanUp = true;
        } else if (m_state == ONDS_CLOSING && m_closeJobs.count(jobNumber) != 0) {
            // The close did not reach the service: the transaction ends
            // here, and is closed there before the next one opens.
            EndTransactionLocally();
            forceCleanUp = true;
        }
    } else if (IsPassthroughJob(jobNumber)) {
        ReportOutput(2, jobNumber, job->text);
    } else if (attachment) {
        if (m_fileList && m_fileList->RemoveFileItemByJob(jobNumber)) {
            m_filesLeft = static_cast<int64_t>(m_fileList->GetCount(true));
            m_bytesDone = m_fileList->GetCumulativeUploadedCount();
            m_fileBytes = 0;
            m_fileBytesDone = 0;
            m_currentFile.clear();
            if (m_fileList->GetCount(true) == 0) {
                DeleteFileList();
                if (m_state != ONDS_CONNECTING)
                    m_state = ONDS_CONNECTED;
            }
            CallOutputCB(8, jobNumber);
        } else if (m_jobStatusCB) {
            ReportJobStatus(static_cast<int>(job->state.load()), jobNumber, wxString());
            return;
        }
    } else {
        ONDJsonParser parser;
        const bool parsed = parser.SetRoot("response", reply) || parser.SetRoot("headers");
        if (!parsed) {
            std::string errors;
            if (reply.StartsWith("<html>") || reply.StartsWith("<!DOCTYPE")) {
                ReportOutput(5, jobNumber, reply);
                CallOnFinishedCB(
                    5, jobNumber,
                    wxString::Format(_("Server could not continue dialog, it sends: \n%s"), reply));
                AbortFurtherProcessing();
                EndSyncOnError();
                forceCleanUp = true;
            } else if (reply.empty()) {
                ReportOutput(
                    4, jobNumber,
                    wxString::Format("[%zu] Message could not be parsed because it is empty.",
                                     jobNumber));
            } else if (parser.GetErrorMessages(errors)) {
                const wxString why = wxString::FromUTF8(errors.data(), errors.size());
                ReportOutput(
                    4, jobNumber,
                    wxString::Format("[%zu] Message could not be parsed: %s", jobNumber, why));
                wxLogError("%s", RedactSecrets(why + "\n" + reply));
            } else {
                ReportOutput(4, jobNumber,
                             wxString::Format("Message did not contain \"response\" object or "
                                              "could not be parsed.\n %s",
                                              reply));
            }
            if (InSync()) {
                EndSyncOnError();
                forceCleanUp = true;
            }
        } else {
            const Json::Value found = parser.GetRoot();
            const int replyId = parser.GetMsgId();
            const int64_t requestId = job->subClientId;
            if (replyId == -1) {
                const bool failure = !found.isObject() || !found["status"].isString() ||
                                     found["status"].asString() != "success";
                // Inside a sync the error ends it; it is reported as one.
                const bool inSync = InSync();
                if (!HandleErrorMsg(jobNumber, found))
                    ReportOutput(
                        inSync ? 4 : 3, jobNumber,
                        wxString::Format("[%zu] Unhandled server error message: ", jobNumber) +
                            reply);
                if (failure && inSync) {
                    EndSyncOnError();
                    forceCleanUp = true;
                }
            } else if (RetryAfterStaleTransaction(jobNumber, replyId, found)) {
                forceCleanUp = true;
            } else if (!SelectRespHandler(replyId)) {
                // While the transaction is closing, late answers of the
                // uploads it cancelled have no handler and are harmless.
                const bool ends = InSync() && m_state != ONDS_CLOSING;
                ReportOutput(ends ? 4 : 3, jobNumber,
                             wxString::Format(_("Received a message from the server with id %d, "
                                                "the client has not defined a handler for this "
                                                "message in state %d."),
                                              replyId, static_cast<int>(m_state)));
                wxLogWarning("%s",
                             RedactSecrets(wxString::Format("No handler for msg %d in state "
                                                            "%d. Message:\n",
                                                            replyId, static_cast<int>(m_state)) +
                                           reply));
                if (ends) {
                    EndSyncOnError();
                    forceCleanUp = true;
                }
            } else {
                ONDRespHandler* handler = m_respHandler;
                handler->m_jobNumber = jobNumber;
                handler->m_requestId = requestId;
                if (handler->Init(this, found) && handler->DoIt())
                    AfterHandled(jobNumber, requestId);
                wxString error;
                if (handler->GetError(error)) {
                    ReportOutput(4, jobNumber, error);
                    if (m_state == ONDS_DOWNLOADING) {
                        // The downloads already queued stop with it.
                        EndSyncOnError();
                    } else if (m_state == ONDS_MANIFEST_SENT || m_state == ONDS_UPLOADING) {
                        CancelSentJobs(true);
                        SendClose(RC_PROBLEM, ONDS_CLOSING, requestId);
                    }
                }
            }
        }
    }

    // Clean-up.
    if (forceCleanUp || !(job->options.load() & FtpOptClientMark))
        m_ftpworker->SafeCleanUp(jobNumber, false, false);
    m_sentMsgs.erase(jobNumber);
}

void Ondo::AfterHandled(size_t jobNumber, int64_t requestId)
{
    const wxString result = m_respHandler ? m_respHandler->GetResultString() : wxString();
    switch (m_state) {
    case ONDS_READY:
        m_state = ONDS_CONNECTED;
        ReportConnect(0, jobNumber, result);
        return;
    case ONDS_DOWNLOADING:
        if (m_fileList && m_fileList->GetCount(false) > 0)
            return;
        if (m_fileList) {
            DeleteFileList();
            m_filesLeft = 0;
            m_bytesDone = m_bytesTotal;
            CallOutputCB(11, 0);
        }
        m_state = ONDS_CONNECTED;
        return;
    case ONDS_MANIFEST_SENT:
    case ONDS_UPLOADING: {
        const bool fromManifest = m_state == ONDS_MANIFEST_SENT;
        if (fromManifest) {
            ReportTransaction(0, jobNumber, result);
            if (m_state != ONDS_CONNECTING)
                m_state = ONDS_UPLOADING;
        }
        // What this reply answered is told before anything it ends: a file
        // the service confirmed is among those that arrived, also when the
        // upload then ends failed.
        if (!fromManifest)
            ReportJobStatus(static_cast<int>(m_state), jobNumber, result);
        const size_t left = m_fileList ? m_fileList->GetCount(true) : 0;
        wxLogMessage("Number of files left to upload: %zu.", left);
        wxString refusal;
        if (left == 0 && !m_manifestJobs.empty()) {
            // A batch whose answer is still to come may be refused: the
            // transaction cannot be closed as done before it is answered.
            wxLogMessage("The transaction closes once the service has answered %zu more "
                         "manifest batches.",
                         m_manifestJobs.size());
        } else if (left == 0 && m_respHandler && m_respHandler->GetError(refusal)) {
            // The service refused what this reply answers: the upload ends
            // failed, closed as stopped by a problem (OnReady).
        } else if (left == 0) {
            // Items still in the list were refused or failed: the files did
            // not all reach the service, and the owner must hear which.
            const wxString failed = FailedItemsText();
            if (!failed.empty())
                ReportOutput(4, jobNumber, failed);
            DeleteFileList();
            const int reason = !failed.empty()                              ? RC_PROBLEM
                               : (m_syncData.options & SYNC_OPT_REASON_ONE) ? RC_DONE
                                                                            : RC_DONE_PLAIN;
            SendClose(reason, ONDS_CLOSING, requestId);
        }
        return;
    }
    case ONDS_CLOSING:
        // A manifest answer that was on its way when the close went out
        // (the empty last batch of a list of full batches) closes nothing:
        // the transaction is closed when the service answers the close.
        if (m_respHandler == m_hDummy)
            return;
        m_state = ONDS_READY;
        ReportTransaction(1, jobNumber, result);
        return;
    default:
        ReportJobStatus(static_cast<int>(m_state), jobNumber, result);
        return;
    }
}

bool Ondo::InSync() const
{
    return m_state == ONDS_DOWNLOADING || m_state == ONDS_MANIFEST_SENT ||
           m_state == ONDS_UPLOADING || m_state == ONDS_CLOSING;
}

void Ondo::EndSyncOnError()
{
    switch (m_state) {
    case ONDS_MANIFEST_SENT:
    case ONDS_UPLOADING: {
        AbortFurtherProcessing();
        // Closed as interrupted: the service hears that the transaction
        // ended, and its answer, whatever it is, cannot be taken for the end
        // of a transaction started meanwhile.
        const OND_RESULTCODE closing = SendClose(RC_PROBLEM, ONDS_IDLE, 0);
        if (closing >= 0)
            m_ignoreJobs.push_back(static_cast<size_t>(closing));
        m_uploadClientIdSet = false;
        break;
    }
    case ONDS_DOWNLOADING:
    case ONDS_CLOSING:
        CancelSentJobs(false);
        m_sentMsgs.clear();
        DeleteFileList();
        m_currentFile.clear();
        m_uploadClientIdSet = false;
        break;
    default:
        return;
    }
    if (m_state != ONDS_CONNECTING)
        m_state = ONDS_CONNECTED;
}

wxString Ondo::FailedItemsText()
{
    if (!m_fileList)
        return wxString();
    ONDFileList::Locker listLock(*m_fileList);
    wxString text;
    std::vector<std::pair<uint64_t, wxString>> items;
    for (FileItem* item : m_fileList->items)
        items.emplace_back(item->id, item->GetFullName());
    for (const auto& [id, name] : items) {
        wxString line = m_fileList->GetReasonDescr(id);
        if (line.empty())
            line = _("Error") + " \"" + name + "\": " + _("The file did not reach the service.");
        if (!text.empty())
            text += "\n";
        text += line;
    }
    return text;
}
