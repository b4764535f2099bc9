// The worker thread's libcurl session: one easy handle kept between the jobs
// of a server, and the one second try a request may get.

#include "CurlGlobalInit.h"
#include "TransferTrace.h"
#include "ftpWorkerCmdBase.h"
#include "ftpWorkerThreadPool.h"

FtpCurlInfo::FtpCurlInfo(ThreadPoolMsg* pool) : m_pool(pool)
{
    curlGlobalInitOnce();
}

FtpCurlInfo::~FtpCurlInfo()
{
    CleanUp();
}

void FtpCurlInfo::Init()
{
    if (m_curl)
        return;
    m_curl = curl_easy_init();
    if (!m_curl)
        TW_TRACE(TS_ERROR, "Failed to initialize CURL.");
}

// The rewind hook is dropped even when the handle needs no reset, so that it cannot be called for
// a later job. curl_easy_reset clears the options but keeps live connections, which the next
// request can use again.
void FtpCurlInfo::Reset()
{
    m_rewind = nullptr;
    m_rewindData = nullptr;
    if (m_clean || !m_curl)
        return;
    curl_easy_reset(m_curl);
    m_clean = true;
    m_passiveForced = false;
    m_activeForced = false;
}

void FtpCurlInfo::CleanUp()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
    m_curl = nullptr;
    m_clean = true;
}

CURL* FtpCurlInfo::Handle()
{
    if (!m_curl)
        Init();
    // The caller may set options on the handle, so the next Reset has work to do. The result is
    // null when Init failed.
    m_clean = false;
    return m_curl;
}

void FtpCurlInfo::SetRewind(bool (*rewind)(void*), void* data)
{
    m_rewind = rewind;
    m_rewindData = data;
}

// Call it only right before a second try: with a hook set, asking already starts the body over,
// and the hook's answer counts whatever was sent.
bool FtpCurlInfo::CanRetry()
{
    if (m_rewind)
        return m_rewind(m_rewindData);
    // Without a way to start the body over, a request that reached the
    // server (a POST that may have been carried out) is never sent twice.
    curl_off_t sent = 0;
    long requestBytes = 0;
    if (m_curl) {
        curl_easy_getinfo(m_curl, CURLINFO_SIZE_UPLOAD_T, &sent);
        curl_easy_getinfo(m_curl, CURLINFO_REQUEST_SIZE, &requestBytes);
    }
    return sent == 0 && requestBytes == 0;
}

// Runs the request on the handle as it stands, without creating one, and makes at most one second
// try in the other FTP data mode.
CURLcode FtpCurlInfo::Perform()
{
    if (m_pool && m_pool->mustEnd())
        return CURLE_ABORTED_BY_CALLBACK;
    CURL* handle = m_curl;
    // Passive is tested first because both flags can be set: an active mode that once worked may
    // later fail and fall back to passive.
    if (handle && m_passiveForced) {
        curl_easy_setopt(handle, CURLOPT_FTPPORT, static_cast<const char*>(nullptr));
    } else if (handle && m_activeForced) {
        curl_easy_setopt(handle, CURLOPT_FTPPORT, "-");
        curl_easy_setopt(handle, CURLOPT_FTP_USE_EPRT, 0L);
    }
    CURLcode result = curl_easy_perform(handle);
    if ((result == CURLE_UPLOAD_FAILED || result == CURLE_RECV_ERROR) && m_modeFallback &&
        !m_activeForced && handle) {
        if (CanRetry()) {
            curl_easy_setopt(handle, CURLOPT_FTPPORT, "-");
            curl_easy_setopt(handle, CURLOPT_FTP_USE_EPRT, 0L);
            result = curl_easy_perform(handle);
            // Only a mode that worked is remembered. Later calls then choose it before the first
            // try, until Reset clears a used handle.
            m_activeForced = result == CURLE_OK;
            TW_TRACE(TS_MESSAGE, "Forcing connection to use PORT option.");
        } else {
            TW_TRACE(TS_MESSAGE, "No second try: the upload cannot start over.");
        }
    } else if (result == CURLE_FTP_PORT_FAILED && m_modeFallback && !m_passiveForced && handle) {
        // Looks at the first try's result only; a port failure in the retry above does not lead
        // here.
        if (CanRetry()) {
            curl_easy_setopt(handle, CURLOPT_FTPPORT, static_cast<const char*>(nullptr));
            result = curl_easy_perform(handle);
            m_passiveForced = result == CURLE_OK;
            TW_TRACE(TS_MESSAGE, "Forcing connection to use PASSIVE option.");
        } else {
            TW_TRACE(TS_MESSAGE, "No second try: the upload cannot start over.");
        }
    }
    return result;
}
