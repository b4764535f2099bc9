/*
 * Performs one HTTP or HTTPS GET on the calling thread and returns status, body and libcurl code
 * together. blockingGet sets up a new easy handle for the request, and while the transfer runs
 * libcurl hands each received piece to appendPiece, which collects it in the result's body up to
 * the request's limit. After a failed transfer the body is emptied, so a partial one is not taken
 * for the whole.
 */
#include "BlockingGet.h"

#include "CurlGlobalInit.h"

#include <curl/curl.h>

#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

namespace {

struct Sink {
    std::string* body;
    size_t limit;
};

size_t appendPiece(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t bytes = size * count;
    // The body never outgrows the limit, so this subtraction cannot wrap. With a limit of 10 and 8
    // bytes held, a piece of 3 is refused because 3 > 2.
    if (bytes > sink->limit - sink->body->size())
        return 0; // libcurl aborts the transfer
    try {
        sink->body->append(data, bytes);
    } catch (const std::bad_alloc&) {
        // No exception may cross libcurl's C frames, so running out of memory ends the transfer
        // the same way as the limit does.
        return 0;
    }
    return bytes;
}

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};

// The same bundle the transfer engine's HTTPS jobs trust.
std::string bundleBesideExecutable()
{
    // Looked up once per process. An empty result makes the caller leave CURLOPT_CAINFO alone, so
    // libcurl's built-in default applies.
    static const std::string bundle = [] {
        std::error_code error;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error)
            return std::string();
        const std::filesystem::path file = exe.parent_path() / "cacert.pem";
        return std::filesystem::exists(file, error) ? file.string() : std::string();
    }();
    return bundle;
}

} // namespace

BlockingGetResult blockingGet(const BlockingGetRequest& request)
{
    curlGlobalInitOnce();
    BlockingGetResult result;
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle)
        return result;
    result.started = true;
    CURL* h = handle.get();
    Sink sink{&result.body, request.maxBodyBytes};
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, request.allowPlainHttp ? "http,https" : "https");
    // A redirect is not followed: its 3xx status and its own body come back as the result.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, request.connectTimeoutSec);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, request.totalTimeoutSec);
    if (!request.userPassword.empty())
        curl_easy_setopt(h, CURLOPT_USERPWD, request.userPassword.c_str());
    const std::string bundle =
        request.caBundle.empty() ? bundleBesideExecutable() : request.caBundle;
    if (!bundle.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, bundle.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendPiece);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    result.curlCode = static_cast<int>(curl_easy_perform(h));
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
    // A 404 still counts as CURLE_OK here and keeps its body; a body over the limit fails even if
    // the status read above is 200.
    if (result.curlCode != CURLE_OK)
        result.body.clear();
    return result;
}
