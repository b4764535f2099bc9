#include "CurlGlobalInit.h"

#include <curl/curl.h>

#include <mutex>

void curlGlobalInitOnce()
{
    // curl_global_init is not thread-safe and must run once: every user goes
    // through this one flag.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}
