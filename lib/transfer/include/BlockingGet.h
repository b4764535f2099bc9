#pragma once
// One GET that blocks its caller until the answer has arrived, for the few
// readers that wait on a single reply (the published-form check, the
// mailing-list reader on the main thread). Certificate and host name are
// always verified; every request is bounded by a connect and a total
// time-out, so a stalled server costs the caller at most those limits; a
// redirect is never followed, so credentials reach no other host.
// Credentials go to libcurl only: nothing here logs them.
//
// Threading: any thread; nothing is shared between calls.

#include <cstddef>
#include <string>

struct BlockingGetRequest {
    std::string url;
    bool allowPlainHttp = false; // https only unless the caller allows http too
    std::string userPassword;    // "user:password" for HTTP basic; empty: none
    std::string caBundle;        // empty: the bundle beside the executable, else the system's store
    long connectTimeoutSec = 10;
    long totalTimeoutSec = 30;
    size_t maxBodyBytes = size_t{64} * 1024 * 1024; // longer bodies abort the transfer
};

struct BlockingGetResult {
    bool started = false; // false when libcurl could not make a request
    int curlCode = 0;     // libcurl's result code; 0 when the transfer succeeded
    long status = 0;      // the HTTP status, 0 without a reply
    std::string body;     // empty unless the transfer succeeded

    bool transferred() const { return started && curlCode == 0; }
    // A whole reply with a status below 400.
    bool ok() const { return transferred() && status > 0 && status < 400; }
};

BlockingGetResult blockingGet(const BlockingGetRequest& request);
