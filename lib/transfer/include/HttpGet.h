#pragma once
// One blocking HTTP GET for the small checks that wait for their answer on
// the calling thread: certificate and host name verified (with the
// certificate bundle beside the executable when there is one), no
// credentials, a connect time-out and a total time-out.
//
// Threading: any thread; nothing is shared between calls.

#include <string>

struct HttpGetResult {
    bool started = false; // false when libcurl could not make a request
    int curlCode = 0;     // libcurl's result code; 0 on success
    long status = 0;      // the HTTP status, 0 without a reply
    std::string body;
    // A reply with a status below 400.
    bool ok() const { return started && curlCode == 0 && status > 0 && status < 400; }
};

HttpGetResult httpGet(const std::string& address, long connectSeconds, long totalSeconds);
