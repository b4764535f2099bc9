#include "FolderDownloadWalk.h"

#include "CTipicalSingleton.h"
#include "FolderHelper.h"
#include "FtpWorkerEngine.h"
#include "TransferTrace.h"
#include "ftpWorkerCmdBasePrivate.h"
#include "ftpWorkerCmd_RDIR.h"
#include "ftpWorkerThreadPool.h"

#include <wx/intl.h>
#include <wx/utils.h>

#include <memory>
#include <set>

namespace {

FtpWorkerEngine* engineOf(FtpCurlInfo* session)
{
    if (!session || !session->m_pool || !session->m_pool->GetPool())
        return nullptr;
    return session->m_pool->GetPool()->GetEngine();
}

// A nested listing whose libcurl result the walk reads.
class NestedListing : public ftpWorkerCmdRdir {
public:
    using ftpWorkerCmdRdir::ftpWorkerCmdRdir;
    int result() const { return m_result; }
    const wxString& failureText() const { return m_failureText; }
};

} // namespace

FolderDownloadWalk::FolderDownloadWalk(FtpCurlInfo* curlInfo)
    : ftpWorkerCmdBase(curlInfo), m_engine(engineOf(curlInfo))
{
}

FolderDownloadWalk::~FolderDownloadWalk() = default;

void FolderDownloadWalk::BuildQuoteCommandSFTP() {}

void FolderDownloadWalk::BuildQuoteCommand() {}

bool FolderDownloadWalk::FetchListing(ftpWorkerMsg* copy, wxString& listing, int& result,
                                      wxString& reply)
{
    NestedListing rdir(m_curlInfo);
    // The thread's end also ends a slow listing.
    if (!rdir.Init(copy, m_mustEnd, m_threadData, std::string())) {
        result = rdir.result();
        return false;
    }
    rdir.m_listing = &listing;
    rdir.Exec();
    result = rdir.result();
    // The listing's own words for its failure (a refused host key names
    // the host and both keys) travel in the copy's text.
    if (result != CURLE_OK && !rdir.failureText().empty())
        copy->text = rdir.failureText();
    rdir.GetFtpErrorCodeFromHeaders(&reply);
    return true;
}

void FolderDownloadWalk::QueueJob(ftpWorkerMsg* job)
{
    m_engine->AddJob(job, true, false);
}

bool FolderDownloadWalk::Stopped()
{
    // A paused folder job stands still on its worker between two requests
    // until it is resumed or cancelled.
    while (m_job->state.load() == StatePaused && !MustEnd())
        wxMilliSleep(cmdbase::kPausePollMs);
    if (!MustEnd() && m_job->state.load() != StateCancelled)
        return false;
    TW_TRACE(TS_MESSAGE, "Aborting job due to a KILL command.");
    m_result = CURLE_ABORTED_BY_CALLBACK;
    return true;
}

void FolderDownloadWalk::Fail(const wxString& text, int code)
{
    const StateType state = m_job->state.load();
    if (state == StateFailed || state == StateCancelled)
        return;
    m_job->text = text;
    const wxString skipped = SkippedText();
    if (!skipped.empty())
        m_job->text += "\n" + skipped;
    // Whoever is told of the failure reads its cause with the text.
    m_causeCode = code != CURLE_OK ? code : -1;
    m_job->resultCode = m_causeCode;
    m_job->setState(StateFailed);
}

void FolderDownloadWalk::Skip(const wxString& relative, const FtpFileInfo& entry,
                              const wxString& why)
{
    m_skipped.push_back(wxString::Format(_("\"%s\": %s"), relative + entry.OwnName(), why));
}

wxString FolderDownloadWalk::SkippedText() const
{
    if (m_skipped.empty())
        return wxString();
    wxString text = _("These entries of the folder were not downloaded:");
    for (const wxString& line : m_skipped)
        text += "\n" + line;
    return text;
}

void FolderDownloadWalk::NameSkipped()
{
    const wxString skipped = SkippedText();
    if (skipped.empty())
        return;
    TW_TRACE(TS_WARNING, wxString::Format("Job %zu: ", m_job->jobNumber) + skipped);
    m_job->text = skipped;
}

bool FolderDownloadWalk::ListFolder(const wxString& remoteFolder, const wxString& relative,
                                    FileInfoList& entries, const wxString& parseFailure)
{
    const wxString shown = MaskCredentials(remoteFolder);
    auto copy = std::make_unique<ftpWorkerMsg>(m_job);
    copy->setRemoteUrl(remoteFolder);
    copy->confirm = ConfirmNone;
    copy->eventHandler = nullptr;
    // The job's proxy is the only way to its server for some users.
    copy->proxy = m_job->proxy;
    // The listing runs for the job: it starts as started whatever the job's
    // state was when the copy was made, and follows the job's pause, resume
    // and cancel, which reach only the job itself.
    copy->state = StateStarted;
    copy->nestedIn = m_job;

    wxString listing;
    wxString reply;
    int result = 0;
    if (!FetchListing(copy.get(), listing, result, reply)) {
        TW_TRACE(TS_WARNING,
                 wxString::Format("Could not initiate ftpWorkerCmdRdir for %s.", shown));
        if (!Stopped())
            Fail(wxString::Format(_("Failed to get directory listing of remote folder %s"), shown) +
                     (copy->text.empty() ? wxString() : " " + copy->text),
                 result != CURLE_OK ? result : -1);
        return false;
    }
    if (Stopped())
        return false;
    if (result != CURLE_OK) {
        TW_TRACE(TS_WARNING, wxString::Format("Listing of %s failed with code %d.", shown, result));
        // A folder whose content is unknown must not pass for an empty one.
        wxString text =
            wxString::Format(_("Failed to get directory listing of remote folder %s"), shown) +
            " " + (copy->text.empty() ? FtpWorkerEngine::ErrorMessage(result) : copy->text);
        if (!reply.empty())
            text += wxString::Format(_("\n Server has replied: %s."), reply);
        Fail(text, result);
        return false;
    }

    FolderHelper::m_showHidden = (m_job->options.load() & FtpOptShowHidden) != 0;
    std::vector<wxString> refused;
    std::vector<FolderHelper::LongLine> tooLong;
    if (!CTipicalSingleton<FolderHelper>::GetInstance()->parseFtp(listing, entries, &refused,
                                                                  &tooLong)) {
        TW_TRACE(TS_WARNING, wxString::Format("Could not parse folder content of %s.", shown));
        Fail(wxString::Format(parseFailure, shown), CURLE_WEIRD_SERVER_REPLY);
        return false;
    }
    for (const wxString& name : refused) {
        FtpFileInfo entry;
        entry.name = name;
        Skip(relative, entry, _("a name that is no name inside the folder"));
    }
    // An entry whose listing line could not be read is left out like the
    // others, and named as far as its line can be shown.
    for (const FolderHelper::LongLine& line : tooLong)
        m_skipped.push_back(wxString::Format(
            _("\"%s...\": a listing line of %s, too long to be read"), relative + line.start,
            twFormat::bytesToString(static_cast<double>(line.length), 0)));
    return true;
}

bool FolderDownloadWalk::IsWalkableName(const wxString& name)
{
    // The name joins an address as one segment, its "%" escaped
    // (JoinSegment): "a%2fb" reaches the server as itself, one name. Decoded,
    // a name must still not stand for the folder itself or the one above,
    // for a server that decodes escapes of its own.
    if (!FtpFileInfo::IsSafeName(name))
        return false;
    const std::string decoded = cmdbase::percentDecoded(cmdbase::toUtf8(name));
    return !decoded.empty() && decoded != "." && decoded != "..";
}

bool FolderDownloadWalk::Walkable(const FtpFileInfo& entry, const wxString& remoteFolder,
                                  const wxString& relative)
{
    const wxString shown = MaskCredentials(remoteFolder);
    if (entry.isLink) {
        // Followed, a link may lead back into the tree (without end) or out
        // of it.
        TW_TRACE(TS_MESSAGE,
                 wxString::Format("Skipping the symbolic link %s in %s.", entry.name, shown));
        Skip(relative, entry, _("a symbolic link"));
        return false;
    }
    if (!IsWalkableName(entry.name)) {
        TW_TRACE(TS_WARNING,
                 wxString::Format("Skipping the entry \"%s\" of %s: not a name inside the folder.",
                                  entry.name, shown));
        Skip(relative, entry, _("a name that is no name inside the folder"));
        return false;
    }
    return true;
}

bool FolderDownloadWalk::TooDeep(int depth, const wxString& remoteFolder)
{
    if (depth <= kMaxDepth)
        return false;
    const wxString shown = MaskCredentials(remoteFolder);
    TW_TRACE(TS_WARNING,
             wxString::Format("Folder %s lies deeper than %d levels.", shown, kMaxDepth));
    Fail(wxString::Format(_("The folder %s lies more than %d levels deep; the folder download "
                            "was stopped there."),
                          shown, kMaxDepth),
         CURLE_FILESIZE_EXCEEDED);
    return true;
}

ftpWorkerMsg* FolderDownloadWalk::NewFileJob(TaskType task, const wxString& remoteFolder,
                                             const FtpFileInfo& entry)
{
    auto* job = new ftpWorkerMsg(m_job);
    job->task = task;
    job->setRemoteUrl(remoteFolder);
    job->remoteName = entry.name;
    job->fileSize = entry.size.GetValue();
    // A server that names no size when it sends the file would otherwise
    // decide alone how much arrives.
    job->listedSize = static_cast<int64_t>(entry.size.GetValue());
    job->proxy = m_job->proxy;
    // The file job starts from the beginning; a resume belongs to the
    // folder job's caller.
    job->resumePos = 0;
    return job;
}

bool FolderDownloadWalk::Queue(ftpWorkerMsg* job)
{
    if (!m_engine) {
        delete job;
        TW_TRACE(TS_ERROR, wxString::Format("Job %zu has no engine to queue its downloads.",
                                            m_job->jobNumber));
        Fail(_("The folder download has no transfer engine to queue its files with."), -1);
        return false;
    }
    QueueJob(job);
    return true;
}

wxString FolderDownloadWalk::FolderAddress(const ftpWorkerMsg& job)
{
    // The name is the folder's own, not an address: "%41b" is no "Ab".
    wxString address = JoinSegment(job.remoteUrl, job.remoteName);
    while (address.EndsWith("/") && !address.EndsWith("://"))
        address.RemoveLast();
    return address;
}

bool FolderDownloadWalk::Walk(const wxString& remoteFolder, const WalkSteps& steps)
{
    m_skipped.clear();
    const FtpTransferLimits& limits = m_curlInfo->m_limits;
    m_bound.Start(limits.maxFolderEntries, limits.maxFolderBytes, FreeBytesForFiles());
    return WalkAt(remoteFolder, wxString(), 0, steps);
}

int64_t FolderDownloadWalk::FreeBytesForFiles()
{
    return -1;
}

bool FolderDownloadWalk::WalkAt(const wxString& remoteFolder, const wxString& relative, int depth,
                                const WalkSteps& steps)
{
    if (TooDeep(depth, remoteFolder))
        return false;
    FileInfoList listed;
    if (!ListFolder(remoteFolder, relative, listed, steps.parseFailure))
        return false;
    // What the walk takes of the listing: no link, no unsafe name, and a
    // name listed twice only once (its two downloads would race for one
    // local file).
    FileInfoList entries;
    std::set<wxString> names;
    int64_t bytes = 0;
    for (const FtpFileInfo& entry : listed) {
        if (!Walkable(entry, remoteFolder, relative))
            continue;
        if (!names.insert(entry.name).second) {
            TW_TRACE(TS_WARNING, wxString::Format("Skipping the entry \"%s\" of %s: listed twice.",
                                                  entry.name, MaskCredentials(remoteFolder)));
            Skip(relative, entry, _("listed a second time"));
            continue;
        }
        if (!entry.isDir)
            bytes += static_cast<int64_t>(std::min<unsigned long long>(
                entry.size.GetValue(), static_cast<unsigned long long>(INT64_MAX / 2)));
        entries.push_back(entry);
    }
    if (!m_bound.Take(entries.size(), bytes)) {
        TW_TRACE(TS_WARNING,
                 wxString::Format("Job %zu: the folder download passed its bound at %s.",
                                  m_job->jobNumber, MaskCredentials(remoteFolder)));
        Fail(m_bound.Text(), CURLE_FILESIZE_EXCEEDED);
        return false;
    }
    if (!steps.folder(remoteFolder, relative))
        return false;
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
        if (!entry.isDir) {
            if (!steps.file(remoteFolder, relative, entry))
                return false;
            continue;
        }
        const wxString sub = JoinSegment(remoteFolder, entry.name);
        if (!WalkAt(sub, relative + entry.name + "/", depth + 1, steps)) {
            TW_TRACE(TS_WARNING,
                     wxString::Format("Failed to get contents of %s", MaskCredentials(sub)));
            if (!Stopped())
                Fail(wxString::Format(_("Failed to get contents of folder %s"),
                                      MaskCredentials(sub)),
                     -1);
            return false;
        }
    }
    return true;
}

void FolderDownloadWalk::EndStoppedWalk(const wxString& remoteFolder)
{
    const StateType state = m_job->state.load();
    if (!MustEnd() && state != StateFailed && state != StateCancelled)
        Fail(wxString::Format(_("Failed to get contents of folder %s"),
                              MaskCredentials(remoteFolder)),
             -1);
    m_result = CURLE_ABORTED_BY_CALLBACK;
}
