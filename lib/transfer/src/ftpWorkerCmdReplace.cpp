#include "ftpWorkerCmdReplace.h"

#include "TransferTrace.h"
#include "ftpWorkerCmdBasePrivate.h"

#include <wx/intl.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

using cmdbase::toUtf8;

namespace {

// The folder part of a name as the raw commands write it ("" for a name in
// the job's folder, "/" for one at the root) and its last segment.
wxString folderOf(const wxString& path)
{
    const size_t slash = path.rfind('/');
    if (slash == wxString::npos)
        return wxString();
    return slash == 0 ? wxString("/") : path.Left(slash);
}

wxString lastSegment(const wxString& path)
{
    const size_t slash = path.rfind('/');
    return slash == wxString::npos ? path : path.Mid(slash + 1);
}

// "scheme://user:password@host:port" of an address.
wxString authorityOf(const wxString& address)
{
    const size_t scheme = address.find("://");
    if (scheme == wxString::npos)
        return wxString();
    const size_t slash = address.find('/', scheme + 3);
    return slash == wxString::npos ? address : address.Left(slash);
}

wxString quotedNames(std::initializer_list<wxString> names)
{
    wxString list;
    for (const wxString& name : names)
        list += (list.empty() ? "\"" : ", \"") + name + "\"";
    return list;
}

} // namespace

ftpWorkerCmdReplace::ftpWorkerCmdReplace(FtpCurlInfo* curlInfo) : ftpWorkerCmdBase(curlInfo) {}

ftpWorkerCmdReplace::~ftpWorkerCmdReplace() = default;

wxString ftpWorkerCmdReplace::AsideNameOf(const wxString& path)
{
    static thread_local std::mt19937 random{std::random_device{}()};
    const size_t slash = path.rfind('/');
    const wxString folder = slash == wxString::npos ? wxString() : path.Left(slash + 1);
    return folder + ".#tw#" + lastSegment(path) +
           wxString::Format(".%08x", static_cast<unsigned>(random()));
}

std::vector<wxString> ftpWorkerCmdReplace::MoveCommands(const wxString& from,
                                                        const wxString& to) const
{
    if (m_job->protocol == ProtocolSftp)
        return {"rename " + SftpQuoted(from) + " " + SftpQuoted(to)};
    return {"RNFR " + from, "RNTO " + to};
}

std::vector<wxString> ftpWorkerCmdReplace::RemoveCommands(const wxString& name) const
{
    if (m_job->protocol == ProtocolSftp)
        return {"rm " + SftpQuoted(name)};
    return {"DELE " + name};
}

CURLcode ftpWorkerCmdReplace::RunStep(const std::vector<wxString>& commands)
{
    curl_slist* list = nullptr;
    for (const wxString& command : commands)
        list = curl_slist_append(list, toUtf8(command).c_str());
    CURL* h = m_curlInfo->Handle();
    const bool sftp = m_job->protocol == ProtocolSftp;
    // What an upload before left on the session must not come along.
    curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
    curl_easy_setopt(h, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &ftpWorkerCmdBase::BlackholeCallback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
    curl_easy_setopt(h, CURLOPT_URL, MakeCurlUrl(m_job->remoteUrl, wxString()).c_str());
    if (sftp) {
        // libcurl sends raw commands over SFTP only around a transfer: a
        // names-only listing of the folder carries them.
        curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(h, CURLOPT_DIRLISTONLY, 1L);
        curl_easy_setopt(h, CURLOPT_PREQUOTE, static_cast<curl_slist*>(nullptr));
        curl_easy_setopt(h, CURLOPT_QUOTE, list);
    } else {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(h, CURLOPT_DIRLISTONLY, 0L);
        curl_easy_setopt(h, CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
        curl_easy_setopt(h, CURLOPT_PREQUOTE, list);
    }
    m_replies.clear();
    m_errorBuffer[0] = '\0';
    const CURLcode result = PerformRequest();
    curl_easy_setopt(h, CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(h, CURLOPT_PREQUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
    curl_slist_free_all(list);
    m_result = result;
    return result;
}

wxString ftpWorkerCmdReplace::FailureReason(CURLcode result)
{
    wxString reason;
    if (GetFtpErrorCodeFromHeaders(&reason) != -1)
        return reason;
    reason = FtpWorkerEngine::ErrorMessage(result);
    const wxString extra = m_replies.Redacted(
        cmdbase::fromCurlText(m_errorBuffer, strnlen(m_errorBuffer, sizeof m_errorBuffer)));
    if (!extra.empty())
        reason += wxString::Format(_(" Additional information: %s."), extra);
    return reason;
}

ftpWorkerCmdReplace::StepEnd ftpWorkerCmdReplace::EndOf(CURLcode result) const
{
    if (result == CURLE_OK)
        return StepEnd::Done;
    // The server said no: the step was not made. Any other end (a
    // connection that broke, a reply that never came) may follow a step the
    // server made.
    return result == CURLE_QUOTE_ERROR ? StepEnd::Refused : StepEnd::Lost;
}

ftpWorkerCmdReplace::StepEnd ftpWorkerCmdReplace::Step(const std::vector<wxString>& commands)
{
    return EndOf(RunStep(commands));
}

bool ftpWorkerCmdReplace::ListNames(const wxString& folder, std::vector<wxString>& names,
                                    bool& hiddenShown)
{
    CURL* h = m_curlInfo->Handle();
    const bool sftp = m_job->protocol == ProtocolSftp;
    MemoryClass received;
    received.job = m_job;
    received.limit = m_curlInfo->m_limits.maxReplyBytes;
    curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(h, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(h, CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(h, CURLOPT_PREQUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &ftpWorkerCmdBase::WriteMemoryCallback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(&received));
    if (sftp) {
        // The names are absolute paths: the folder's own address.
        wxString path = folder;
        if (path.StartsWith("/"))
            path.Remove(0, 1);
        if (!path.empty() && !path.EndsWith("/"))
            path += "/";
        curl_easy_setopt(h, CURLOPT_URL,
                         MakeCurlUrl(authorityOf(m_job->remoteUrl) + "/", path).c_str());
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
    } else {
        // From the job's folder, as the raw commands name them; "-a" for
        // names beginning with ".", which the steps use.
        curl_easy_setopt(h, CURLOPT_URL, MakeCurlUrl(m_job->remoteUrl, wxString()).c_str());
        const wxString command = folder.empty() ? wxString("NLST -a") : "NLST -a " + folder;
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, toUtf8(command).c_str());
    }
    m_replies.clear();
    m_errorBuffer[0] = '\0';
    const CURLcode result = PerformRequest();
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
    curl_easy_setopt(h, CURLOPT_DIRLISTONLY, 0L);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
    if (result != CURLE_OK) {
        TW_TRACE(TS_WARNING, wxString::Format("Job %zu: the folder \"%s\" could not be listed "
                                              "(code %d).",
                                              m_job->jobNumber, folder, static_cast<int>(result)));
        return false;
    }
    // Over SFTP every entry is listed; an FTP server that took "-a" names
    // "." and "..", one that ignored it may have left hidden names out.
    hiddenShown = sftp;
    const std::string bytes(received.data ? received.data : "", received.size);
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == '/'))
            line.pop_back();
        if (line.empty())
            continue;
        // Some servers name the entries of a folder they were given with it.
        const wxString name = lastSegment(cmdbase::fromCurlText(line.data(), line.size()));
        if (name == "." || name == "..")
            hiddenShown = true;
        names.push_back(name);
    }
    return true;
}

std::vector<ftpWorkerCmdReplace::Presence>
ftpWorkerCmdReplace::Look(std::initializer_list<wxString> names)
{
    struct Listing {
        bool listed = false;
        bool hiddenShown = false;
        std::vector<wxString> names;
    };
    std::map<wxString, Listing> folders;
    std::vector<Presence> found;
    for (const wxString& name : names) {
        const wxString folder = folderOf(name);
        auto known = folders.find(folder);
        if (known == folders.end()) {
            Listing listing;
            listing.listed = ListNames(folder, listing.names, listing.hiddenShown);
            known = folders.emplace(folder, std::move(listing)).first;
        }
        const Listing& listing = known->second;
        const wxString entry = lastSegment(name);
        Presence presence = Presence::Unknown;
        if (listing.listed) {
            if (std::find(listing.names.begin(), listing.names.end(), entry) != listing.names.end())
                presence = Presence::Present;
            else if (listing.hiddenShown || !entry.StartsWith("."))
                presence = Presence::Absent;
        }
        TW_TRACE(TS_VERBOSE, wxString::Format("Job %zu: \"%s\" is %s.", m_job->jobNumber, name,
                                              presence == Presence::Present  ? "there"
                                              : presence == Presence::Absent ? "not there"
                                                                             : "not known"));
        found.push_back(presence);
    }
    return found;
}

bool ftpWorkerCmdReplace::PutInPlace(const Places& places, bool tried)
{
    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
    m_runsToItsEnd = true;
    const bool placed = RunPlacement(places, tried);
    m_runsToItsEnd = false;
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    return placed;
}

bool ftpWorkerCmdReplace::RunPlacement(const Places& p, bool tried)
{
    const StepEnd end =
        tried ? EndOf(static_cast<CURLcode>(m_result)) : Step(MoveCommands(p.from, p.to));
    if (end == StepEnd::Done)
        return Placed();
    const CURLcode refusal = static_cast<CURLcode>(m_result);
    const wxString reason = FailureReason(refusal);
    TW_TRACE(TS_MESSAGE, wxString::Format("Job %zu: the move of \"%s\" to \"%s\" failed (code "
                                          "%d); looking at both.",
                                          m_job->jobNumber, p.from, p.to, refusal));
    std::vector<Presence> seen = Look({p.from, p.to});
    if (end == StepEnd::Lost && seen[0] == Presence::Absent && seen[1] == Presence::Present) {
        TW_TRACE(TS_MESSAGE, wxString::Format("Job %zu: the server made the move; its reply "
                                              "was lost.",
                                              m_job->jobNumber));
        return Placed();
    }
    if (seen[0] == Presence::Unknown || seen[1] == Presence::Unknown)
        return Failed(refusal, reason, {NotSeen({p.from, p.to})});
    if (seen[0] == Presence::Absent)
        return Failed(refusal, reason, {});
    if (seen[1] == Presence::Absent)
        // Refused for a reason of its own: nothing stands in the way.
        return Failed(refusal, reason, {NewFileText(p.from)});

    // Both are there: the file at the place steps aside.
    TW_TRACE(TS_MESSAGE, wxString::Format("Job %zu: \"%s\" steps aside as \"%s\".",
                                          m_job->jobNumber, p.to, p.aside));
    Failure failure;
    if (!Moved(p.to, p.aside, failure, seen)) {
        if (seen[0] == Presence::Present && seen[1] == Presence::Absent)
            // Nothing changed: the first refusal says why.
            return Failed(refusal, reason, {NewFileText(p.from), OldKept(p.to)});
        return Failed(failure.code, failure.why, {NewFileText(p.from), NotSeen({p.to, p.aside})});
    }

    // The move again, onto the place now free.
    if (!Moved(p.from, p.to, failure, seen)) {
        if (seen[0] == Presence::Present && seen[1] == Presence::Absent)
            return PutBack(p, failure, {NewFileText(p.from)});
        // Something stands at the place that was free, or it cannot be told:
        // nothing is moved onto it.
        return Failed(failure.code, failure.why,
                      {seen[0] == Presence::Present ? NewFileText(p.from) : NotSeen({p.from, p.to}),
                       OldAside(p.to, p.aside)});
    }

    // Only now does the file set aside go.
    if (Step(RemoveCommands(p.aside)) == StepEnd::Done)
        return Placed();
    const Failure removal{static_cast<CURLcode>(m_result),
                          FailureReason(static_cast<CURLcode>(m_result))};
    seen = Look({p.aside});
    if (seen[0] == Presence::Absent)
        return Placed();
    if (seen[0] == Presence::Unknown)
        return Failed(removal.code, removal.why, {NewFileText(p.to), NotSeen({p.aside})});
    return Undo(p, removal);
}

bool ftpWorkerCmdReplace::Moved(const wxString& from, const wxString& to, Failure& failure,
                                std::vector<Presence>& seen)
{
    if (Step(MoveCommands(from, to)) == StepEnd::Done)
        return true;
    failure = {static_cast<CURLcode>(m_result), FailureReason(static_cast<CURLcode>(m_result))};
    seen = Look({from, to});
    // A reply lost after the server made the move.
    return seen[0] == Presence::Absent && seen[1] == Presence::Present;
}

bool ftpWorkerCmdReplace::Undo(const Places& p, const Failure& removal)
{
    // The file set aside cannot go (a folder, for one): rather than leave
    // it under another name, the move is undone and it comes back.
    const Failure failure{
        removal.code,
        wxString::Format(_("\"%s\" cannot be removed to make room for the new name."), p.to) + " " +
            removal.why};
    TW_TRACE(TS_MESSAGE, wxString::Format("Job %zu: \"%s\" cannot be removed; the move is undone.",
                                          m_job->jobNumber, p.aside));
    std::vector<Presence> seen = Look({p.from});
    if (seen[0] != Presence::Absent)
        return Failed(failure.code, failure.why, {NewFileText(p.to), OldAside(p.to, p.aside)});
    Failure back;
    if (!Moved(p.to, p.from, back, seen))
        return Failed(failure.code, failure.why,
                      {seen[0] == Presence::Present ? NewFileText(p.to) : NotSeen({p.to, p.from}),
                       OldAside(p.to, p.aside)});
    return PutBack(p, failure, {NewFileText(p.from)});
}

bool ftpWorkerCmdReplace::PutBack(const Places& p, const Failure& failure,
                                  std::vector<wxString> sentences)
{
    // Only onto a place seen free.
    std::vector<Presence> seen = Look({p.to, p.aside});
    if (seen[0] != Presence::Absent || seen[1] != Presence::Present) {
        TW_TRACE(TS_ERROR, wxString::Format("Job %zu: \"%s\" is not put back from \"%s\".",
                                            m_job->jobNumber, p.to, p.aside));
        sentences.push_back(seen[1] == Presence::Absent ? NotSeen({p.to, p.aside})
                                                        : OldAside(p.to, p.aside));
        return Failed(failure.code, failure.why, sentences);
    }
    Failure back;
    if (!Moved(p.aside, p.to, back, seen)) {
        TW_TRACE(TS_ERROR, wxString::Format("Job %zu: \"%s\" could not be put back from \"%s\".",
                                            m_job->jobNumber, p.to, p.aside));
        sentences.push_back(seen[0] == Presence::Present ? OldAside(p.to, p.aside)
                                                         : NotSeen({p.to, p.aside}));
        return Failed(failure.code, failure.why, sentences);
    }
    sentences.push_back(OldKept(p.to));
    return Failed(failure.code, failure.why, sentences);
}

bool ftpWorkerCmdReplace::Placed()
{
    m_result = CURLE_OK;
    return true;
}

bool ftpWorkerCmdReplace::Failed(CURLcode code, const wxString& reason,
                                 const std::vector<wxString>& sentences)
{
    m_result = code == CURLE_OK ? CURLE_QUOTE_ERROR : code;
    wxString text = reason;
    for (const wxString& sentence : sentences) {
        if (sentence.empty())
            continue;
        // A server's reply may end without a stop.
        if (!text.empty() && wxString(".!?]").find(text.Last()) == wxString::npos)
            text += ".";
        text += " " + sentence;
    }
    m_failureText = m_replies.Redacted(text);
    // Also a job the user cancelled meanwhile keeps it.
    m_job->text = m_failureText;
    // What stands where is known now, and said: a second run would start
    // over from other places.
    m_noRetry = true;
    TW_TRACE(TS_WARNING, wxString::Format("Job %zu: %s", m_job->jobNumber, m_failureText));
    return false;
}

wxString ftpWorkerCmdReplace::OldKept(const wxString& to)
{
    return wxString::Format(_("\"%s\" is as it was."), to);
}

wxString ftpWorkerCmdReplace::OldAside(const wxString& to, const wxString& aside)
{
    return wxString::Format(_("The file that was \"%s\" is now \"%s\"."), to, aside);
}

wxString ftpWorkerCmdReplace::NotSeen(std::initializer_list<wxString> names)
{
    return wxString::Format(_("What now stands at %s could not be looked at."), quotedNames(names));
}
