#include "ftpWorkerCmd_RMD.h"

#include "CTipicalSingleton.h"
#include "FolderHelper.h"
#include "TransferTrace.h"
#include "ftpWorkerCmdBasePrivate.h"
#include "ftpWorkerCmd_DELE.h"
#include "ftpWorkerCmd_RDIR.h"

#include <wx/intl.h>
#include <wx/utils.h>

using cmdbase::toUtf8;

namespace {

// A nested command whose result code the walk reads (it is the command's
// own, not the job's: nested requests get no feedback).
template <class Command>
class Nested : public Command {
public:
    explicit Nested(FtpCurlInfo* session) : Command(session) {}
    int result() const { return this->m_result; }
};

} // namespace

ftpWorkerCmdRmd::ftpWorkerCmdRmd(FtpCurlInfo* curlInfo, bool withContent)
    : ftpWorkerCmdBase(curlInfo), m_withContent(withContent)
{
}

ftpWorkerCmdRmd::~ftpWorkerCmdRmd()
{
    CleanUp();
}

std::unique_ptr<ftpWorkerCmdBase> ftpWorkerCmdRmd::MakeWithContent(FtpCurlInfo* curlInfo)
{
    return std::make_unique<ftpWorkerCmdRmd>(curlInfo, true);
}

void ftpWorkerCmdRmd::BuildQuoteCommand()
{
    wxASSERT(!m_job->remoteName.IsEmpty());
    m_quoteList = curl_slist_append(m_quoteList, toUtf8("RMD " + m_job->remoteName).c_str());
    m_quoteList = curl_slist_append(m_quoteList, "NOOP");
}

void ftpWorkerCmdRmd::BuildQuoteCommandSFTP()
{
    wxASSERT(!m_job->remoteName.IsEmpty());
    m_quoteList = curl_slist_append(
        m_quoteList, toUtf8("rmdir " + SftpQuoted(m_remotePath + m_job->remoteName)).c_str());
}

bool ftpWorkerCmdRmd::Exec()
{
    m_job->bytesTotal = m_job->bytesTotal.load() + 1;

    // Without a name the request would name the folder that holds it (over
    // SFTP "rmdir" of the job's own folder, after emptying it).
    if (wxString(m_job->remoteName).Trim(true).Trim(false).empty()) {
        TW_TRACE(TS_ERROR, wxString::Format("Job %zu names no folder to remove in %s.",
                                            m_job->jobNumber, MaskCredentials(m_job->remoteUrl)));
        m_result = CURLE_URL_MALFORMAT;
        m_failureText =
            wxString::Format(_("No folder to remove was named; nothing was removed. [%d]"),
                             static_cast<int>(m_result));
        m_noRetry = true;
        return false;
    }
    if (RefuseUnsendable({&m_job->remoteUrl, &m_job->remoteName}) || RefuseDotSegments())
        return false;

    // The folder's address names it as the raw command does: joined as it
    // is, "%41b" would be decoded to "Ab", another folder, and that one
    // emptied.
    if (m_withContent && !DeleteContent(JoinSegment(m_job->remoteUrl, m_job->remoteName))) {
        m_result = CURLE_ABORTED_BY_CALLBACK;
        return false;
    }

    // The nested requests left the handle reset: the base prepares it for
    // the job again.
    ftpWorkerCmdBase::Exec();
    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, m_quoteList);
    curl_easy_setopt(h, CURLOPT_URL, toUtf8(BuildUrl(m_job->remoteUrl)).c_str());
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    m_replies.clear();
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &ftpWorkerCmdBase::WriteHeaderCallback);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &m_replies);
    TraceQuoteList();
    m_result = PerformRequest();

    if (m_result != CURLE_OK) {
        if (m_result == CURLE_QUOTE_ERROR)
            GetFtpErrorCodeFromHeaders(&m_job->text);
        else
            TW_TRACE(TS_WARNING, wxString::Format("Curl returned error code %d for job %zu.",
                                                  m_result, m_job->jobNumber));
        HeaderLogDump();
        return false;
    }
    m_job->bytesDone = m_job->bytesDone.load() + 1;
    if (!ProgressUpdateNotifier()) {
        m_result = CURLE_ABORTED_BY_CALLBACK;
        return false;
    }
    RefreshListingAfterChange();
    return true;
}

bool ftpWorkerCmdRmd::DeleteContent(const wxString& folder)
{
    return DeleteContent(folder, 0);
}

std::unique_ptr<ftpWorkerMsg> ftpWorkerCmdRmd::NestedJob(const wxString& folderUrl,
                                                         const wxString& name) const
{
    auto copy = std::make_unique<ftpWorkerMsg>(m_job);
    copy->setRemoteUrl(folderUrl);
    copy->remoteName = name;
    copy->confirm = ConfirmNone;
    copy->eventHandler = nullptr;
    // The copy constructor leaves the proxy out; a nested request must not
    // take another way to the server than the job.
    copy->proxy = m_job->proxy;
    // It starts as started, also when the job is paused, and follows the
    // job's pause, resume and cancel.
    copy->state = StateStarted;
    copy->nestedIn = m_job;
    return copy;
}

bool ftpWorkerCmdRmd::DeleteContent(const wxString& folder, int depth)
{
    const wxString shown = MaskCredentials(folder);
    if (depth > kMaxDepth) {
        TW_TRACE(TS_WARNING,
                 wxString::Format("Folder %s lies more than %d levels deep.", shown, kMaxDepth));
        // What the walk removed on its way down stays removed: the text
        // says where it stopped, not that nothing happened.
        return FailWalk(
            wxString::Format(
                _("Folder %s lies more than %d levels below the folder to remove; the removal "
                  "stopped there."),
                shown, kMaxDepth),
            CURLE_FILESIZE_EXCEEDED);
    }

    std::unique_ptr<ftpWorkerMsg> listed = NestedJob(folder, wxString());
    wxString listing;
    {
        Nested<ftpWorkerCmdRdir> rdir(m_curlInfo);
        if (!rdir.Init(listed.get(), nullptr, nullptr, std::string())) {
            TW_TRACE(TS_WARNING,
                     wxString::Format("Could not initiate ftpWorkerCmdRdir for %s.", shown));
            return FailWalk(wxString::Format(_("Failed to list the contents of folder %s. %s"),
                                             shown, listed->text),
                            rdir.result() != CURLE_OK ? rdir.result() : -1);
        }
        rdir.m_listing = &listing;
        // An empty text after a failed listing is no empty folder.
        if (!rdir.Exec()) {
            const wxString reason = rdir.result() == -1 && !listed->text.empty()
                                        ? listed->text
                                        : FtpWorkerEngine::ErrorMessage(rdir.result());
            TW_TRACE(TS_WARNING, wxString::Format("Could not list folder content of %s (%d).",
                                                  shown, rdir.result()));
            return FailWalk(
                wxString::Format(_("Failed to list the contents of folder %s. %s"), shown, reason),
                rdir.result());
        }
    }

    FileInfoList entries;
    FolderHelper* helper = CTipicalSingleton<FolderHelper>::GetInstance();
    FolderHelper::m_showHidden = (m_job->options.load() & FtpOptShowHidden) != 0;
    if (!helper->parseFtp(listing, entries)) {
        TW_TRACE(TS_WARNING, wxString::Format("Could not parse folder content of %s.", shown));
        return FailWalk(
            wxString::Format(_("Could not read the listing of folder %s; nothing in it was "
                               "removed."),
                             shown),
            CURLE_WEIRD_SERVER_REPLY);
    }
    if (entries.empty()) {
        TW_TRACE(TS_VERBOSE, wxString::Format("Folder %s is empty, nothing to do here.", shown));
        return true;
    }

    // A link is an entry of this folder, whatever it points at: it goes by
    // its own name, and the walk never follows it.
    const auto ownName = [](const FtpFileInfo& entry) {
        return entry.isLink ? entry.OwnName() : entry.name;
    };
    // Every name is looked at before anything of the folder goes: a name
    // that is no single segment of it (also once its escapes are decoded)
    // stops the walk here.
    for (const FtpFileInfo& entry : entries) {
        if (IsSafeSegment(ownName(entry)))
            continue;
        TW_TRACE(TS_WARNING, wxString::Format("Folder %s lists the entry \"%s\", which is no "
                                              "name inside it.",
                                              shown, ownName(entry)));
        return FailWalk(wxString::Format(_("Folder %s lists the entry \"%s\", which cannot be "
                                           "removed safely; nothing in that folder was removed "
                                           "and the removal stopped."),
                                         shown, ownName(entry)),
                        CURLE_URL_MALFORMAT);
    }

    m_job->bytesTotal = m_job->bytesTotal.load() + static_cast<double>(entries.size());
    if (!ProgressUpdateNotifier())
        return false;

    for (const FtpFileInfo& entry : entries) {
        if (WalkStopped())
            return false;
        const bool descend = entry.isDir && !entry.isLink;
        const wxString name = ownName(entry);
        const bool removed =
            descend ? RemoveSubFolder(folder, name, depth) : DeleteEntry(folder, name);
        if (!removed)
            return false;
        m_job->bytesDone = m_job->bytesDone.load() + 1;
        if (!ProgressUpdateNotifier())
            return false;
    }
    return true;
}

bool ftpWorkerCmdRmd::RemoveSubFolder(const wxString& folder, const wxString& name, int depth)
{
    const wxString sub = JoinSegment(folder, name);
    if (!DeleteContent(sub, depth + 1)) {
        TW_TRACE(TS_WARNING,
                 wxString::Format("Failed to delete contents of %s", MaskCredentials(sub)));
        return FailWalk(
            wxString::Format(_("Failed to delete contents of folder %s"), MaskCredentials(folder)),
            -1);
    }
    // The name itself, not its escaped form: the raw command names it.
    std::unique_ptr<ftpWorkerMsg> copy = NestedJob(folder, name);
    Nested<ftpWorkerCmdRmd> rmd(m_curlInfo);
    const bool ready = rmd.Init(copy.get(), nullptr, nullptr, std::string());
    // The copy's start is announced with the job's number: a cancel that
    // answers it is seen before anything more is removed.
    if (WalkStopped())
        return false;
    if (ready && rmd.Exec())
        return true;
    TW_TRACE(TS_WARNING, wxString::Format("Failed to remove folder %s (%d).", MaskCredentials(sub),
                                          rmd.result()));
    wxString text =
        wxString::Format(_("Failed to remove folder %s (%d)"), MaskCredentials(sub), rmd.result());
    if (!copy->text.empty())
        text += ": " + copy->text;
    return FailWalk(text, rmd.result());
}

bool ftpWorkerCmdRmd::DeleteEntry(const wxString& folder, const wxString& name)
{
    const wxString shown = MaskCredentials(folder);
    std::unique_ptr<ftpWorkerMsg> copy = NestedJob(folder, name);
    Nested<ftpWorkerCmdDele> dele(m_curlInfo);
    const bool ready = dele.Init(copy.get(), nullptr, nullptr, std::string());
    if (WalkStopped())
        return false;
    if (!ready) {
        TW_TRACE(TS_WARNING,
                 wxString::Format("Failed to initialize ftpWorkerCmdDele for %s/%s.", shown, name));
        return FailWalk(
            wxString::Format(_("Failed to delete (%d) %s/%s"), dele.result(), shown, name),
            dele.result() != CURLE_OK ? dele.result() : -1);
    }
    if (dele.Exec())
        return true;
    TW_TRACE(TS_WARNING, wxString::Format("Failed to delete with error code %d: %s/%s.",
                                          dele.result(), shown, name));
    return FailWalk(wxString::Format(_("Failed to delete (%d) %s/%s"), dele.result(), shown, name),
                    dele.result());
}

bool ftpWorkerCmdRmd::MustStopWalk()
{
    // The engine lets a paused job stand still on its worker until it is
    // resumed or cancelled.
    while (m_job->state.load() == StatePaused && !MustEnd())
        wxMilliSleep(cmdbase::kPausePollMs);
    return MustEnd() || m_job->state.load() == StateCancelled;
}

bool ftpWorkerCmdRmd::WalkStopped()
{
    if (!MustStopWalk())
        return false;
    TW_TRACE(TS_MESSAGE, "Aborting job due to a KILL command.");
    return true;
}

bool ftpWorkerCmdRmd::FailWalk(const wxString& text, int code)
{
    const StateType state = m_job->state.load();
    if (state != StateFailed && state != StateCancelled && !MustEnd()) {
        m_job->text = text;
        // Whoever is told of the failure reads its cause with the text; the
        // feedback keeps it.
        m_causeCode = code != CURLE_OK ? code : -1;
        m_job->resultCode = m_causeCode;
        m_job->setState(StateFailed);
    }
    return false;
}
