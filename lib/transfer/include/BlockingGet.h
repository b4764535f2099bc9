#pragma once
// One HTTPS GET that blocks its caller until the answer has arrived, for the
// few readers that wait on a single reply (the mailing-list reader on the
// main thread). Every request is bounded by a connect and a total time-out,
// so a stalled server costs the caller at most those limits. Credentials go
// to libcurl only: nothing here logs them.

#include <cstddef>
#include <string>

struct BlockingGetRequest {
    std::string url;          // https only; other schemes are refused
    std::string userPassword; // "user:password" for HTTP basic; empty: none
    std::string caBundle;     // certificate bundle; empty: the system's store
    long connectTimeoutSec = 10;
    long totalTimeoutSec = 30;
    size_t maxBodyBytes = size_t{64} * 1024 * 1024; // longer bodies abort the transfer
};

// True with the body when the transfer itself succeeded, whatever the HTTP
// status; false (body cleared) when it failed, timed out or ran too long.
bool blockingGet(const BlockingGetRequest& request, std::string& body);

// libcurl's global state, set up once per process before the first handle.
void curlGlobalInitOnce();
