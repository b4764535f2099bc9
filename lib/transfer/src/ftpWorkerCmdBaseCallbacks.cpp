// The command base's libcurl callbacks: progress, headers and replies, and
// the data of files and buffers.

#include "TransferLocalFiles.h"
#include "TransferTasks.h"
#include "TransferTrace.h"
#include "ftpWorkerCmdBase.h"
#include "ftpWorkerCmdBasePrivate.h"

#include <wx/log.h>

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// libcurl callbacks

int ftpWorkerCmdBase::ProgressCallback(void* command, curl_off_t dlTotal, curl_off_t dlNow,
                                       curl_off_t ulTotal, curl_off_t ulNow)
{
    auto* self = static_cast<ftpWorkerCmdBase*>(command);
    ftpWorkerMsg* job = self->m_job;
    // Without a job there is nothing to cancel, pace or report, and 0 lets the transfer go on.
    if (!job)
        return 0;
    // Cancellation is looked at before the pause and the pace, and any return other than 0 makes
    // libcurl abort the transfer.
    if (self->MustEnd() || job->ControlState() == StateCancelled) {
        TW_TRACE(TS_MESSAGE,
                 wxString::Format("Transfer of job %zu has been KILLED", job->jobNumber));
        return 1;
    }
    self->FollowPause();
    if (self->OutOfPace(dlNow + ulNow))
        return 1;
    // Cancel, pause and pace above apply to each job; the counters below are only kept when a
    // handler or callback is there to be told.
    if (!job->eventHandler.load() && !job->callback.load())
        return 0;

    switch (TransferTaskOf(job->task).progress) {
    case TaskProgress::DownloadCounters:
        // A total that is already known is kept. libcurl passes 0 until it learns the size, so the
        // test stays true and the next call tries again.
        if (job->bytesTotal.load() <= 0)
            job->bytesTotal = static_cast<double>(dlTotal);
        if (job->sizeTransferred.load() <= 0)
            job->sizeTransferred = static_cast<double>(dlTotal);
        job->bytesDone = static_cast<double>(dlNow);
        break;
    case TaskProgress::UploadCounters:
        if (job->bytesTotal.load() <= 0)
            job->bytesTotal = static_cast<double>(ulTotal);
        if (job->sizeTransferred.load() <= 0)
            job->sizeTransferred = static_cast<double>(ulTotal);
        job->bytesDone = static_cast<double>(ulNow);
        break;
    // The counters stay untouched here, but the elapsed time and the notification below still
    // follow, unlike for Silent, which returns at once.
    case TaskProgress::AnnounceOnly:
        break;
    case TaskProgress::Silent:
        return 0;
    case TaskProgress::Unrecognized:
        TW_TRACE(TS_WARNING, wxString::Format("Job:%zu has unrecognized task-type: %d",
                                              job->jobNumber, static_cast<int>(job->task)));
        return 0;
    }
    if (job->startTime.IsValid())
        job->elapsedMs = (wxDateTime::UNow() - job->startTime).GetMilliseconds().GetValue();
    self->ProgressUpdateNotifier();
    return 0;
}

size_t ftpWorkerCmdBase::WriteHeaderCallback(char* data, size_t size, size_t count, void* replies)
{
    const size_t n = size * count;
    // Shorter lines hold no text after a three-digit code and its separator; this also keeps
    // data[3] and data + 4 below within the block. The full length is returned because libcurl
    // takes any other number as an error.
    if (n < 5)
        return n;
    int code = 0;
    // The bound on code stops a long run of digits from overflowing the int: the value never
    // passes 999999. A line that does not start with a digit is collected under code 0.
    for (size_t i = 0; i < n && data[i] >= '0' && data[i] <= '9' && code < 100000; ++i)
        code = code * 10 + (data[i] - '0');
    // ISO 8859-1 gives each byte a character, so a reply in any encoding converts without failing.
    const wxString text(data + 4, wxConvISO8859_1, n - 4);
    auto* collected = static_cast<FtpReplies*>(replies);
    (*collected)[code] += text;
    // A reply of several lines is logged once it is whole, at its last line
    // (a blank after the code): a secret the server wrote over two lines is
    // masked only whole.
    collected->unfinished += text;
    // "230-Welcome" has more lines to come, so its text waits in unfinished; "230 Done" goes on to
    // be logged and clears it.
    if (code >= 100 && code < 1000 && data[3] == '-')
        return n;
    if (twDebugLoggingOn())
        wxLogDebug("Incoming FTP header: [%d] %s", code,
                   collected->Redacted(collected->unfinished));
    collected->unfinished.clear();
    return n;
}

// Works over two calls: one whose data holds the marker sets found, and the next call's data,
// whatever its type, is captured whole. Clearing found first makes each sighting capture a single
// block.
int ftpWorkerCmdBase::WriteVerboseCallback(CURL* /*handle*/, curl_infotype /*type*/, char* data,
                                           size_t size, void* marker)
{
    auto* record = static_cast<cmdbase::PwdMarker*>(marker);
    if (record->found) {
        record->found = false;
        record->captured.assign(data, size);
        return 0;
    }
    // mStrnstr takes its length as an int, so the size is capped at the largest one; its negative
    // results all mean that nothing was found.
    if (mStrnstr(record->marker, data, static_cast<int>(std::min<size_t>(size, 0x7FFFFFFF))) >= 0)
        record->found = true;
    return 0;
}

namespace {

// The local file by the bytes of its name, without blocking on a FIFO.
bool openLocal(FtpFile* local, bool write)
{
    // The callbacks come here for each block, so only the first one opens the file; opening again
    // for writing would truncate what was already stored.
    if (local->m_file.IsOpened())
        return true;
    transferfiles::Problem problem;
    const int fd = transferfiles::OpenRegular(ftpWorkerMsg::LocalPathToBytes(local->m_fileName),
                                              write ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY,
                                              &problem, nullptr);
    FILE* stream = fd < 0 ? nullptr : fdopen(fd, write ? "wb" : "rb");
    if (!stream) {
        // When fdopen fails, the descriptor still belongs to this function and would leak if not
        // closed.
        if (fd >= 0)
            close(fd);
        return false;
    }
    // From here m_file owns the stream, and closing it closes the descriptor too.
    local->m_file.Attach(stream, local->m_fileName);
    return true;
}

} // namespace

size_t ftpWorkerCmdBase::WriteFileCallback(char* data, size_t size, size_t count, void* file)
{
    auto* local = static_cast<FtpFile*>(file);
    if (!openLocal(local, true)) {
        TW_TRACE(TS_ERROR,
                 wxString::Format("Failed to open file %s for writing.", local->m_fileName));
        return CURL_READFUNC_ABORT;
    }
    // A short write, as on a full disk, returns less than libcurl handed over, which ends the
    // transfer with a write error.
    return local->m_file.Write(data, size * count);
}

size_t ftpWorkerCmdBase::ReadFileCallback(char* buffer, size_t size, size_t count, void* file)
{
    auto* local = static_cast<FtpFile*>(file);
    if (!openLocal(local, false)) {
        TW_TRACE(TS_ERROR,
                 wxString::Format("Failed to open file %s for reading.", local->m_fileName));
        return CURL_READFUNC_ABORT;
    }
    return local->m_file.Read(buffer, size * count);
}

size_t ftpWorkerCmdBase::WriteMemoryCallback(char* data, size_t size, size_t count, void* memory)
{
    auto* buffer = static_cast<MemoryClass*>(memory);
    // Asked before anything is stored, because libcurl delivers the same block again after a pause
    // and it would otherwise be added twice.
    if (buffer->holdWhilePaused && buffer->holdWhilePaused())
        return CURL_WRITEFUNC_PAUSE;
    const size_t n = size * count;
    // Refused blocks end the transfer (a write error): a server must not be
    // able to fill the process's memory.
    if (n > buffer->limit - std::min(buffer->size, buffer->limit)) {
        // Tells this refusal apart from a failed allocation, which returns 0 as well.
        buffer->overLimit = true;
        return 0;
    }
    // The extra byte holds the terminating NUL written below; it is not counted in size or against
    // the limit.
    if (!buffer->myAlloc(buffer->size + n + 1))
        return 0;
    memcpy(buffer->data + buffer->size, data, n);
    buffer->size += n;
    buffer->data[buffer->size] = '\0';
    return n;
}

size_t ftpWorkerCmdBase::ReadMemoryCallback(char* buffer, size_t size, size_t count,
                                            void* uploadBuffer)
{
    auto* source = static_cast<UploadBuffer*>(uploadBuffer);
    if (source->holdWhilePaused && source->holdWhilePaused())
        return CURL_READFUNC_PAUSE;
    if (ftpWorkerMsg* job = source->m_job) {
        if (job->bytesTotal.load() <= 0)
            job->bytesTotal = static_cast<double>(source->m_bytesLeft);
        // Counts what earlier calls handed out, not the block about to be copied: with a total of
        // 1000 and 400 left, bytesDone is 600.
        job->bytesDone = job->bytesTotal.load() - static_cast<double>(source->m_bytesLeft);
        if (twDebugLoggingOn())
            wxLogDebug("PutBuffer %f/%f", job->bytesDone.load(), job->bytesTotal.load());
    }
    // Once nothing is left this gives 0, which libcurl reads as the end of the body.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(source->m_bytesLeft, size * count));
    if (n) {
        memcpy(buffer, source->m_readPos, n);
        source->m_readPos += n;
        source->m_bytesLeft -= n;
    }
    return n;
}

int ftpWorkerCmdBase::SeekMemoryCallback(void* uploadBuffer, curl_off_t offset, int origin)
{
    auto* source = static_cast<UploadBuffer*>(uploadBuffer);
    // The sign is checked before the cast, which would turn a negative offset into a huge one. An
    // offset equal to the size is accepted and leaves nothing to send.
    if (origin != SEEK_SET || offset < 0 || static_cast<uint64_t>(offset) > source->m_bytes.size())
        return CURL_SEEKFUNC_CANTSEEK;
    source->m_readPos = source->m_bytes.data() + offset;
    source->m_bytesLeft = source->m_bytes.size() - static_cast<uint64_t>(offset);
    return CURL_SEEKFUNC_OK;
}

// Discards the data but reports it all as taken, since a smaller number would fail the transfer.
size_t ftpWorkerCmdBase::BlackholeCallback(char* /*data*/, size_t size, size_t count,
                                           void* /*unused*/)
{
    return size * count;
}

int ftpWorkerCmdBase::mStrnstr(const char* needle, const char* haystack, int n)
{
    if (!needle || !*needle || !haystack || !*haystack)
        return -2;
    if (n <= 0)
        return -3;
    int matched = 0;
    // libcurl's data need not end in a NUL, so n bounds the scan; a NUL before that ends it early.
    for (int i = 0; i < n && haystack[i]; ++i) {
        if (haystack[i] == needle[matched]) {
            // matched already counts this character, so finding "ab" in "xab" ends at i = 2 with
            // matched = 2 and returns the start, 1.
            if (!needle[++matched])
                return i - matched + 1;
        } else {
            matched = 0;
        }
    }
    return -1;
}
