/*
 * Carries the state of transfer jobs to whoever listens, and holds the text and buffer helpers
 * those jobs use. A state change swaps the atomic state and takes a snapshot of job, state and
 * recipients, which goes out at once as a queued event and a direct callback. While the thread has
 * a hold, snapshots collect in a thread-local list instead. The order is therefore
 * HoldAnnouncements, the state changes, ReleaseHold and, once that returns true,
 * DeliverHeldAnnouncements, all on one thread. The rest converts addresses and local paths,
 * decodes received bytes and formats sizes and speeds.
 */
#include "FtpWorkerMessages.h"

#include "PostParameters.h"
#include "TransferTasks.h"
#include "TransferText.h"
#include "TransferTrace.h"

#include <wx/log.h>
#include <wx/strconv.h>
#include <wx/thread.h>
#include <wx/uri.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

wxDEFINE_EVENT(twEVT_WORKER_STATUS, wxThreadEvent);
wxDEFINE_EVENT(twEVT_WORKER_PROGRESS, wxThreadEvent);
wxDEFINE_EVENT(twEVT_WORKER_ASKCONFIRM, wxThreadEvent);
wxDEFINE_EVENT(twEVT_REFRESH, wxThreadEvent);
wxDEFINE_EVENT(twEVT_UPDATE_SERVER, wxThreadEvent);

namespace {

// One announcement, with everything taken at the moment of the state change.
// The record stays alive until it has gone out: the engine does not delete a
// record while it is announced.
struct HeldAnnouncement {
    ftpWorkerMsg* job;
    size_t jobNumber;
    // Copied, not read from the job on delivery: by then the job may have moved on, and listeners
    // would miss the step in between.
    StateType state;
    wxEvtHandler* handler;
    ftpWorkerCallback callback;
    void* userData;
};

// Holds may nest, so depth counts them; held keeps the snapshots in the order of the state
// changes.
struct AnnouncementHold {
    int depth = 0;
    std::vector<HeldAnnouncement> held;
};

// One per thread, so it needs no lock, and a hold on one thread does not delay the announcements
// of another.
thread_local AnnouncementHold t_hold;

} // namespace

// Delivers one announcement and lets go of its record.
void ftpWorkerMsg::Deliver(const void* announcement)
{
    const auto& a = *static_cast<const HeldAnnouncement*>(announcement);
    if (a.handler) {
        // wxQueueEvent takes ownership of the event, so there is no delete here.
        auto* event = new wxThreadEvent(
            a.state == StateTransferring ? twEVT_WORKER_PROGRESS : twEVT_WORKER_STATUS, 0);
        event->SetInt(static_cast<int>(a.jobNumber));
        event->SetExtraLong(a.state);
        event->SetPayload(a.job);
        wxQueueEvent(a.handler, event);
    }
    // The callback runs right here, on the announcing thread, whereas the event waits for the
    // handler's event loop.
    if (a.callback)
        a.callback(a.jobNumber, a.userData);
    // This must stay the last step: once the count drops to 0 the record may be deleted, so
    // nothing may touch it afterwards.
    --a.job->m_announcing;
}

namespace {

// Text without the separator comes back whole; text that ends with it gives an empty string.
wxString afterLast(const wxString& text, wxUniChar separator)
{
    const size_t pos = text.rfind(separator);
    return pos == wxString::npos ? text : text.Mid(pos + 1);
}

} // namespace

bool twDebugLoggingOn()
{
    return wxLog::IsLevelEnabled(wxLOG_Debug, wxLOG_COMPONENT);
}

// ---------------------------------------------------------------------------

ftpWorkerMsg::ftpWorkerMsg(size_t number, wxEvtHandler* handler, FtpOptionFlags optionFlags)
    : jobNumber(number), startTime(static_cast<time_t>(0)), options(optionFlags),
      eventHandler(handler)
{
}

// Copies what describes the job, and its state without announcing it, but starts with a startTime
// of 0. postParameters and memory are not taken over: the destructor deletes both, so sharing them
// would free them twice.
ftpWorkerMsg::ftpWorkerMsg(const ftpWorkerMsg* source)
    : jobNumber(source->jobNumber), clientId(source->clientId), subClientId(source->subClientId),
      localPath(source->localPath), remoteUrl(source->remoteUrl), serverId(source->serverId),
      remoteName(source->remoteName), switches(source->switches), stream(source->stream),
      startTime(static_cast<time_t>(0)), fileSize(source->fileSize), task(source->task),
      state(source->state.load()), confirm(source->confirm), conflictStatus(source->conflictStatus),
      protocol(source->protocol), resumePos(source->resumePos), options(source->options.load()),
      transferType(source->transferType), userData(source->userData),
      callback(source->callback.load()), eventHandler(source->eventHandler.load()),
      serverTimeZone(source->serverTimeZone), deleteAfterRun(source->deleteAfterRun)
{
}

ftpWorkerMsg::~ftpWorkerMsg()
{
    wxLogDebug("Destructor of ftpWorkerMsg on job %zu.", jobNumber);
    // Whatever the task: a list handed to the job belongs to it.
    delete postParameters;
    delete memory;
}

void ftpWorkerMsg::setState(StateType newState)
{
    const StateType previous = state.exchange(newState);
    // States numbered below 5 are announced even when repeated, those from 5 up just on a real
    // change: setting 3 twice announces twice, setting 6 twice only once. Renumbering StateType
    // would change this.
    if (newState < 5 || newState != previous)
        announce(newState);
}

// The state a nested job has to obey. Owners are searched from the nearest outwards, and the first
// that is paused or cancelled wins over the job's own state.
StateType ftpWorkerMsg::ControlState() const
{
    for (const ftpWorkerMsg* owner = nestedIn; owner; owner = owner->nestedIn) {
        const StateType outer = owner->state.load();
        if (outer == StatePaused || outer == StateCancelled)
            return outer;
    }
    return state.load();
}

// All records of one nest share the outermost record's mutex, so that record must outlive any lock
// taken through this reference.
std::mutex& ftpWorkerMsg::DataGate() const
{
    const ftpWorkerMsg* outermost = this;
    while (outermost->nestedIn)
        outermost = outermost->nestedIn;
    return outermost->m_dataGate;
}

void ftpWorkerMsg::sendEvent()
{
    announce(state.load());
}

void ftpWorkerMsg::announce(StateType announced)
{
    HeldAnnouncement a{this, jobNumber, announced, eventHandler.load(), callback.load(), userData};
    // Leaves before the count goes up, since without a recipient neither Deliver nor Silence would
    // bring it down again.
    if (!a.handler && !a.callback)
        return;
    ++m_announcing;
    if (t_hold.depth > 0)
        t_hold.held.push_back(a);
    else
        Deliver(&a);
}

void ftpWorkerMsg::Silence()
{
    // Recipients go first, so that a later announce finds nobody; then the snapshots this thread
    // still holds are dropped and their counts given back.
    eventHandler = nullptr;
    callback = nullptr;
    auto& held = t_hold.held;
    for (auto it = held.begin(); it != held.end();) {
        if (it->job == this) {
            --m_announcing;
            it = held.erase(it);
        } else {
            ++it;
        }
    }
}

bool ftpWorkerMsg::IsBeingAnnounced() const
{
    return m_announcing.load() > 0;
}

void ftpWorkerMsg::HoldAnnouncements()
{
    ++t_hold.depth;
}

bool ftpWorkerMsg::ReleaseHold()
{
    // An unmatched release stays at 0; at -1 the tests for 0 here and in DeliverHeldAnnouncements
    // would fail.
    if (t_hold.depth > 0)
        --t_hold.depth;
    return t_hold.depth == 0;
}

void ftpWorkerMsg::DeliverHeldAnnouncements()
{
    // A delivery may change states again (outside any lock they go out at
    // once, under a lock they are held anew and delivered by that release).
    while (t_hold.depth == 0 && !t_hold.held.empty()) {
        std::vector<HeldAnnouncement> batch;
        // The list is emptied before delivery because a callback may add to it, which would
        // invalidate the loop's iterators.
        batch.swap(t_hold.held);
        for (const HeldAnnouncement& a : batch)
            Deliver(&a);
    }
}

void ftpWorkerMsg::setRemoteUrl(const wxString& url)
{
    if (url.empty())
        remoteUrl = "/";
    else if (url.Last() != '/')
        remoteUrl = url + "/";
    else
        remoteUrl = url;
}

wxString ftpWorkerMsg::getServerName() const
{
    wxURI uri(remoteUrl);
    return uri.HasServer() ? uri.GetServer() : wxString();
}

wxString ftpWorkerMsg::getTargetPath(bool unescape) const
{
    const wxString url = wxString(remoteUrl).Trim(true).Trim(false);
    if (url.empty()) {
        TW_TRACE(TS_WARNING, "Empty property: 'remoteUrl'.");
        return wxString();
    }
    wxURI uri(url);
    const wxString path = uri.GetPath();
    const size_t lastSlash = path.rfind('/');
    const wxString folder = lastSlash == wxString::npos ? wxString() : path.Left(lastSlash);
    const wxString result = wxString::Format("%s://%s%s", uri.GetScheme(), uri.GetServer(), folder);
    // Unescaping comes last, so that a "%2F" inside a name is not taken for a folder separator
    // when the path is cut.
    return unescape ? wxURI::Unescape(result) : result;
}

void ftpWorkerMsg::getTargets()
{
    switch (TransferTaskOf(task).display) {
    case TaskDisplayTarget::LocalFileName:
        targetName = afterLast(localPath, '/');
        targetHost = "localhost";
        break;
    case TaskDisplayTarget::Nothing:
        targetName.clear();
        targetHost.clear();
        break;
    case TaskDisplayTarget::RemoteUrlName:
        targetName = afterLast(remoteUrl, '/');
        targetHost = getServerName();
        break;
    case TaskDisplayTarget::RemoteName:
        targetName = remoteName;
        targetHost = getServerName();
        break;
    case TaskDisplayTarget::ServerOnly:
        targetName.clear();
        targetHost = getServerName();
        break;
    case TaskDisplayTarget::RemoteNameLast:
        targetName = afterLast(remoteName, '/');
        targetHost = getServerName();
        break;
    case TaskDisplayTarget::Unchanged:
        break;
    }
}

namespace {

// Valid UTF-8 decoded, every other byte mapped to U+100000 + byte, and back.
const wxMBConvUTF8& localPathConversion()
{
    static const wxMBConvUTF8 conversion(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    return conversion;
}

} // namespace

void ftpWorkerMsg::setLocalPathBytes(const std::string& nativePath)
{
    localPath = LocalPathFromBytes(nativePath);
}

std::string ftpWorkerMsg::getLocalPathBytes() const
{
    return LocalPathToBytes(localPath);
}

wxString ftpWorkerMsg::LocalPathFromBytes(const std::string& nativePath)
{
    if (nativePath.empty())
        return wxString();
    return wxString(nativePath.data(), localPathConversion(), nativePath.size());
}

std::string ftpWorkerMsg::LocalPathToBytes(const wxString& localPath)
{
    if (localPath.empty())
        return std::string();
    const wxCharBuffer bytes = localPath.mb_str(localPathConversion());
    // A failed conversion leaves a null pointer, from which std::string must not be built.
    return std::string(bytes.data() ? bytes.data() : "", bytes.length());
}

double ftpWorkerMsg::getSpeed() const
{
    const int64_t ms = elapsedMs.load();
    // Also keeps the division away from 0 ms. From 2 ms on, 5000 bytes in 250 ms give 20000 bytes
    // per second.
    if (ms < 2)
        return 0;
    return bytesDone.load() * 1000.0 / static_cast<double>(ms);
}

wxString ftpWorkerMsg::getSpeedS() const
{
    // The stored speed is already a rate; 0 seconds keeps bytesToString from dividing it again.
    if (state.load() == StateCompleted)
        return twFormat::bytesToString(speed.load(), 0);
    return twFormat::bytesToString(bytesDone.load(),
                                   static_cast<double>(elapsedMs.load()) / 1000.0);
}

// ---------------------------------------------------------------------------

MemoryClass::~MemoryClass()
{
    Free();
}

bool MemoryClass::myAlloc(size_t n)
{
    // realloc of 0 bytes may hand back nothing; a block of one byte keeps
    // "allocated but empty" apart from "no block".
    void* grown = std::realloc(data, n ? n : 1);
    // On failure realloc leaves the old block valid, and data still points to it. Success does not
    // touch size.
    if (!grown)
        return false;
    data = static_cast<char*>(grown);
    return true;
}

void MemoryClass::Free()
{
    std::free(data);
    data = nullptr;
    size = 0;
}

// Hands the bytes over as text and frees the block, so a second call yields an empty string.
void MemoryClass::GetBuffer(wxString* out)
{
    if (!data) {
        out->clear();
        return;
    }
    // Stops at the first NUL or at size, so the block needs no terminator.
    const size_t length = strnlen(data, size);
    // Only well-formed UTF-8: the base library would also decode sequences
    // it cannot encode again (see TransferText.h).
    *out = transfertext::IsWellFormedUtf8(data, length) ? wxString::FromUTF8(data, length)
                                                        : wxString();
    if (out->empty() && size != 0) {
        *out = wxString(data, wxConvLocal, length);
        // Bytes the local code page cannot read either (a UTF-8 locale's
        // decoder takes the same malformed sequences) still reach the
        // caller, one character per byte, rather than vanishing.
        if ((out->empty() && length != 0) || !transfertext::IsEncodable(*out))
            *out = wxString(data, wxConvISO8859_1, length);
    } else if (job) {
        job->options |= FtpOptUtf8;
    }
    Free();
}

// ---------------------------------------------------------------------------

wxString twFormat::bytesToString(double value, double seconds)
{
    static const char* const formats[] = {"%3.0f B", "%3.2f KB", "%3.2f MB", "%3.2f GB",
                                          "%3.2f TB"};
    // Up to one second the total is shown undivided. 3000000 bytes in 2 seconds become 1500000 and
    // print as "1.43 MB".
    double v = seconds > 1 ? value / seconds : value;
    int step = 0;
    while (step < 5 && v >= 1023) {
        v /= 1024;
        ++step;
    }
    // Values of 1023 TB and more have no unit left; returning here also keeps step inside formats.
    if (step == 5)
        return wxString();
    return wxString::Format(formats[step], v);
}
