// A command's life on the worker thread's libcurl session: making and
// running the request, following the engine's pause and cancel while it
// runs, and letting go of what the request used.

#include "TransferTrace.h"
#include "ftpWorkerCmdBase.h"
#include "ftpWorkerCmdBasePrivate.h"

#include <wx/thread.h>
#include <wx/utils.h>

void cmdbase::advanceState(ftpWorkerMsg* job, StateType next)
{
    StateType current = job->state.load();
    for (;;) {
        if (current == StatePaused || current >= StateCompleted)
            return;
        if (job->state.compare_exchange_weak(current, next))
            break;
    }
    job->sendEvent();
}

using cmdbase::advanceState;

// ---------------------------------------------------------------------------
// Life cycle

ftpWorkerCmdBase::ftpWorkerCmdBase(FtpCurlInfo* curlInfo) : m_curlInfo(curlInfo) {}

ftpWorkerCmdBase::~ftpWorkerCmdBase()
{
    CleanUp();
}

bool ftpWorkerCmdBase::AutoExec(ftpWorkerMsg* job, cbMustEnd mustEnd, void* threadData,
                                const std::string& userAgent)
{
    if (!Init(job, mustEnd, threadData, userAgent))
        return false;
    // A failure that must not be tried again reports itself as handled.
    const bool result = Exec() || m_noRetry;
    if (m_threadData && m_mustEnd && m_mustEnd(m_threadData))
        return false;
    GetFeedback();
    CleanUp();
    return result;
}

bool ftpWorkerCmdBase::Exec()
{
    if (m_curlInfo->IsClean())
        Init(nullptr, nullptr, nullptr, std::string());
    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &ftpWorkerCmdBase::WriteHeaderCallback);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &m_replies);
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, GetTransferMode() == TransferAscii ? 1L : 0L);
    m_replies.clear();
    if (m_quoteBuilder) {
        curl_slist_free_all(m_quoteList);
        m_quoteList = nullptr;
        (this->*m_quoteBuilder)();
    }
    return true;
}

void ftpWorkerCmdBase::BuildQuoteCommandSFTP()
{
    BuildQuoteCommand();
}

void ftpWorkerCmdBase::BuildQuoteCommand() {}

void ftpWorkerCmdBase::CleanUp()
{
    m_curlInfo->Reset();
    m_replies.clear();
    if (m_localFile.m_file.IsOpened())
        m_localFile.m_file.Close();
    curl_slist_free_all(m_quoteList);
    m_quoteList = nullptr;
    m_transferPaused = false;
    m_curlPaused = false;
}

bool ftpWorkerCmdBase::MustEnd()
{
    return m_threadData && m_mustEnd && m_mustEnd(m_threadData);
}

// ---------------------------------------------------------------------------
// While the request runs

bool ftpWorkerCmdBase::ProgressUpdateNotifier()
{
    const StateType control = m_job->ControlState();
    if (control == StatePaused)
        return true;
    if (control == StateCancelled) {
        TW_TRACE(TS_MESSAGE, wxString::Format("Stop processing, because job %zu was set to KILLED.",
                                              m_job->jobNumber));
        return false;
    }
    const StateType state = m_job->state.load();
    const wxDateTime now = wxDateTime::UNow();
    const bool recent = state == StateTransferring && m_lastProgress.IsValid() &&
                        (now - m_lastProgress).GetMilliseconds() < 300;
    if (!recent) {
        m_lastProgress = now;
        advanceState(m_job, StateTransferring);
    }
    if (m_threadData) {
        if (MustEnd())
            return false;
        wxThread::Yield();
    }
    return true;
}

void ftpWorkerCmdBase::NoteTransferPaused()
{
    m_transferPaused = true;
    m_pace.pausedSince = std::chrono::steady_clock::now();
    TW_TRACE(TS_MESSAGE,
             wxString::Format("Job %zu stands still until it is resumed.", m_job->jobNumber));
}

bool ftpWorkerCmdBase::StandStillWhilePaused()
{
    if (!m_job || m_job->ControlState() != StatePaused)
        return false;
    // The data callback's answer pauses libcurl: from here it waits for the
    // resume like every pause (FollowPause).
    if (!m_transferPaused)
        NoteTransferPaused();
    if (!m_curlPaused)
        TW_TRACE(TS_MESSAGE,
                 wxString::Format("Job %zu: its data waits for the resume.", m_job->jobNumber));
    m_curlPaused = true;
    return true;
}

void ftpWorkerCmdBase::HoldWhilePaused(std::function<bool()>& hold)
{
    hold = [this] {
        const std::lock_guard<std::mutex> gate(m_job->DataGate());
        return StandStillWhilePaused();
    };
}

void ftpWorkerCmdBase::FollowPause()
{
    // A paused job keeps its connection and its place on the worker; the
    // transfer stands still until the engine resumes or cancels the job.
    // libcurl's own pause is left to the data callbacks: it holds only the
    // data of its transfer phase. A reply to a command on the control
    // connection (or an SFTP listing) that arrives while libcurl is paused
    // is still read and acted on, but set aside from the callbacks, and
    // dropped when the request ends before the resume: an upload's size
    // check then found no size. A request with no data to hold runs to its
    // reply, which waits for the resume (WaitForResume).
    if (!m_curlInfo->m_curl)
        return;
    const bool paused = m_job->ControlState() == StatePaused;
    if (paused && !m_transferPaused)
        NoteTransferPaused();
    else if (!paused && m_transferPaused)
        EndTransferPause();
}

void ftpWorkerCmdBase::EndTransferPause()
{
    m_transferPaused = false;
    // The user's pause counts for neither limit; the pace is measured
    // afresh from here.
    m_pace.paused += std::chrono::steady_clock::now() - m_pace.pausedSince;
    m_pace.restart = true;
    if (m_curlPaused && m_curlInfo->m_curl) {
        m_curlPaused = false;
        curl_easy_pause(m_curlInfo->m_curl, CURLPAUSE_CONT);
    }
}

void ftpWorkerCmdBase::WaitForResume()
{
    if (!m_job || m_runsToItsEnd)
        return;
    bool told = false;
    while (m_job->ControlState() == StatePaused && !MustEnd()) {
        if (!told) {
            told = true;
            TW_TRACE(TS_MESSAGE, wxString::Format("Job %zu: its request ended while it was "
                                                  "paused; the reply waits for the resume.",
                                                  m_job->jobNumber));
        }
        wxMilliSleep(cmdbase::kPausePollMs);
    }
    if (m_transferPaused)
        EndTransferPause();
}
