/*
 * Fetches one small HTTP or HTTPS answer with libcurl and blocks until it is complete, fails or
 * times out. The caller learns from the result whether a handle could be made, how libcurl ended
 * and which status and body arrived.
 */
#include "HttpGet.h"

#include "CurlGlobalInit.h"

#include <curl/curl.h>

#include <filesystem>
#include <system_error>

namespace {

// Kept small: the checks read a few bytes, and a peer that sends more is no
// answer we want.
constexpr size_t kMaxBody = 1 << 20;

size_t collect(char* data, size_t size, size_t count, void* target)
{
    auto* body = static_cast<std::string*>(target);
    const size_t bytes = size * count;
    // A chunk is taken whole or not at all: with 1048000 bytes stored, 1000 more would pass
    // 1048576 and are refused.
    if (body->size() + bytes > kMaxBody)
        return 0; // ends the transfer with a write error
    body->append(data, bytes);
    return bytes;
}

// The same bundle the transfer engine's HTTPS jobs trust.
std::string bundleBesideExecutable()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::string();
    const std::filesystem::path bundle = exe.parent_path() / "cacert.pem";
    return std::filesystem::exists(bundle, error) ? bundle.string() : std::string();
}

} // namespace

HttpGetResult httpGet(const std::string& address, long connectSeconds, long totalSeconds)
{
    // Must come before curl_easy_init, which would otherwise do the global setup itself.
    transferCurlGlobalInit();
    HttpGetResult result;
    CURL* handle = curl_easy_init();
    if (handle == nullptr)
        return result;
    result.started = true;
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    // Keeps libcurl from using signals for timeouts, which would be a problem in a program with
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string bundle = bundleBesideExecutable();
    if (!bundle.empty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, bundle.c_str());
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, connectSeconds);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, totalSeconds);
    // A status of 400 or above ends as result code 22.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &result.body);
    result.curlCode = static_cast<int>(curl_easy_perform(handle));
    // Has to be read before the cleanup frees the handle.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
    curl_easy_cleanup(handle);
    return result;
}
