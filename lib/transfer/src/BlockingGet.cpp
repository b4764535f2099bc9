#include "BlockingGet.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <new>

namespace {

struct Sink {
    std::string* body;
    size_t limit;
};

size_t appendPiece(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t bytes = size * count;
    if (bytes > sink->limit - sink->body->size())
        return 0; // libcurl aborts the transfer
    try {
        sink->body->append(data, bytes);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return bytes;
}

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};

} // namespace

void curlGlobalInitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

bool blockingGet(const BlockingGetRequest& request, std::string& body)
{
    body.clear();
    curlGlobalInitOnce();
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle)
        return false;
    CURL* h = handle.get();
    Sink sink{&body, request.maxBodyBytes};
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    // Only https is ever asked for; a redirect is not followed (libcurl's
    // default), so the credentials reach no other host.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, request.connectTimeoutSec);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, request.totalTimeoutSec);
    if (!request.userPassword.empty())
        curl_easy_setopt(h, CURLOPT_USERPWD, request.userPassword.c_str());
    if (!request.caBundle.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, request.caBundle.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendPiece);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    const CURLcode result = curl_easy_perform(h);
    if (result != CURLE_OK) {
        body.clear();
        return false;
    }
    return true;
}
