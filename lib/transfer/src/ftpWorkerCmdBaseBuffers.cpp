// The local file and the text buffer a command sends or receives, and the
// upload of a job's text or local file.

#include "TransferLocalFiles.h"
#include "TransferTrace.h"
#include "ftpWorkerCmdBase.h"
#include "ftpWorkerCmdBasePrivate.h"

#include <mutex>

using cmdbase::toUtf8;

FtpFile::~FtpFile()
{
    if (m_file.IsOpened())
        m_file.Close();
}

UploadBuffer::~UploadBuffer() = default;

bool UploadBuffer::setBuffer(const wxString& text, ftpWorkerMsg* job)
{
    m_job = job;
    if (job && (job->options.load() & FtpOptUtf8)) {
        m_bytes = toUtf8(text);
        if (m_bytes.empty() && !text.empty())
            return false;
    } else {
        const wxCharBuffer bytes = text.mb_str(wxConvLibc);
        m_bytes.assign(bytes.data() ? bytes.data() : "", bytes.length());
        // A text the locale cannot write would otherwise go up as nothing.
        if (m_bytes.empty() && !text.empty())
            return false;
    }
    Rewind();
    return true;
}

void UploadBuffer::Rewind()
{
    m_readPos = m_bytes.data();
    m_bytesLeft = m_bytes.size();
}

namespace {

bool rewindBuffer(void* buffer)
{
    static_cast<UploadBuffer*>(buffer)->Rewind();
    return true;
}

} // namespace

bool ftpWorkerCmdBase::UploadFromBuffer(UploadBuffer& buffer)
{
    if (!buffer.setBuffer(m_job->text, m_job)) {
        m_result = -1;
        return false;
    }
    HoldWhilePaused(buffer.holdWhilePaused);
    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &ftpWorkerCmdBase::ReadMemoryCallback);
    curl_easy_setopt(h, CURLOPT_READDATA, &buffer);
    // An authentication round or a redirect sends the body again.
    curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, &ftpWorkerCmdBase::SeekMemoryCallback);
    curl_easy_setopt(h, CURLOPT_SEEKDATA, &buffer);
    m_curlInfo->SetRewind(&rewindBuffer, &buffer);
    return true;
}

bool ftpWorkerCmdBase::UploadFromFile(transferfiles::UploadSource& source)
{
    // By the bytes of its name, and only a regular file: a FIFO would hold
    // the worker until somebody wrote into it.
    if (!source.Open(m_job->getLocalPathBytes())) {
        TW_TRACE(TS_ERROR,
                 wxString::Format("CURL upload failed: source file \"%s\" cannot be opened",
                                  m_job->localPath));
        // A file that cannot be read is a failed upload, never a completed
        // one.
        m_result = CURLE_READ_ERROR;
        return false;
    }
    CURL* h = m_curlInfo->Handle();
    m_uploadSource = &source;
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &ftpWorkerCmdBase::ReadSourceCallback);
    curl_easy_setopt(h, CURLOPT_READDATA, static_cast<void*>(this));
    // An authentication round, a redirect or a resume moves in the body.
    curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, &transferfiles::UploadSource::Seek);
    curl_easy_setopt(h, CURLOPT_SEEKDATA, static_cast<void*>(&source));
    // The whole length, also when resuming: libcurl takes off what it skips.
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(source.size()));
    m_curlInfo->SetRewind(&transferfiles::UploadSource::Rewind, &source);
    return true;
}

size_t ftpWorkerCmdBase::ReadSourceCallback(char* buffer, size_t size, size_t count, void* command)
{
    auto* self = static_cast<ftpWorkerCmdBase*>(command);
    if (!self->m_uploadSource)
        return CURL_READFUNC_ABORT;
    // Nothing more of the file is read for a job whose pause has been
    // announced, however many blocks libcurl asks for before its next
    // progress call: it asks again once the job is resumed.
    const std::lock_guard<std::mutex> gate(self->m_job->DataGate());
    if (self->StandStillWhilePaused())
        return CURL_READFUNC_PAUSE;
    return transferfiles::UploadSource::Read(buffer, size, count, self->m_uploadSource);
}

void ftpWorkerCmdBase::EndUploadFromFile()
{
    m_curlInfo->SetRewind(nullptr, nullptr);
    if (m_curlInfo->HasHandle()) {
        CURL* h = m_curlInfo->Handle();
        curl_easy_setopt(h, CURLOPT_READDATA, static_cast<void*>(nullptr));
        curl_easy_setopt(h, CURLOPT_SEEKDATA, static_cast<void*>(nullptr));
    }
    m_uploadSource = nullptr;
}

void ftpWorkerCmdBase::ReadUploadFeedback()
{
    if (!m_job || !m_curlInfo->HasHandle())
        return;
    curl_off_t speed = 0, size = 0;
    curl_easy_getinfo(m_curlInfo->Handle(), CURLINFO_SPEED_UPLOAD_T, &speed);
    curl_easy_getinfo(m_curlInfo->Handle(), CURLINFO_SIZE_UPLOAD_T, &size);
    m_job->speed = static_cast<double>(speed);
    m_job->sizeTransferred = static_cast<double>(size);
}
