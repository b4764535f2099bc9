// The blocking GET that the published-form check and the mailing-list reader
// wait on, against the stand-in web server over HTTP and HTTPS with the test
// CA: a trusted certificate for the right host is the only way to an answer
// over HTTPS, an error status is a transfer without an answer, a redirect is
// not followed, plain HTTP only where the caller allows it, and a body past
// its limit or a server that never answers ends the request.

#include "BlockingGet.h"
#include "TransferPeers.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using peers::StandIn;

struct GetCase {
    const char* label;
    StandIn::Tls tls;
    const char* host; // the certificate names 127.0.0.1 and localhost
    const char* path;
    bool allowPlainHttp;
    size_t maxBodyBytes;
    int curlCode;
    long status;      // 0: none
    const char* body; // what the result keeps
    bool ok;
    bool reachesServer; // whether the stand-in sees the request
};

void PrintTo(const GetCase& c, std::ostream* out)
{
    *out << c.label;
}

constexpr size_t kNoLimit = size_t{1} << 20;

class BlockingGetTest : public testing::TestWithParam<GetCase> {
protected:
    // The test CA is written beside the executable before the first request,
    // where the request looks for it.
    void SetUp() override { ASSERT_FALSE(peers::testPki().caCert.empty()); }
};

TEST_P(BlockingGetTest, EndsAsItsServerAndItsLimitsDecide)
{
    const GetCase& c = GetParam();
    StandIn server;
    ASSERT_TRUE(server.start(c.tls));

    BlockingGetRequest request;
    request.url = std::string(c.tls == StandIn::Tls::None ? "http" : "https") + "://" + c.host +
                  ":" + std::to_string(server.port()) + c.path;
    request.allowPlainHttp = c.allowPlainHttp;
    request.maxBodyBytes = c.maxBodyBytes;
    // Short, so that the stalled server costs the test little.
    request.connectTimeoutSec = 2;
    request.totalTimeoutSec = 2;
    const BlockingGetResult result = blockingGet(request);

    EXPECT_TRUE(result.started);
    EXPECT_EQ(c.curlCode, result.curlCode) << curl_easy_strerror(CURLcode(result.curlCode));
    EXPECT_EQ(c.status, result.status);
    EXPECT_EQ(c.body, result.body);
    EXPECT_EQ(c.ok, result.ok());

    const std::vector<std::string> seen = server.requests();
    EXPECT_EQ(c.reachesServer,
              std::count(seen.begin(), seen.end(), "GET " + std::string(c.path)) == 1);
    // Nothing but the one request: a redirect is not followed.
    EXPECT_LE(seen.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, BlockingGetTest,
    testing::Values(
        GetCase{"https with a trusted certificate", StandIn::Tls::Trusted, "127.0.0.1",
                "/status/200", false, kNoLimit, CURLE_OK, 200, "status 200 body", true, true},
        GetCase{"an error status", StandIn::Tls::Trusted, "127.0.0.1", "/status/404", false,
                kNoLimit, CURLE_OK, 404, "status 404 body", false, true},
        GetCase{"a redirect", StandIn::Tls::Trusted, "localhost", "/redirect?to=/echo", false,
                kNoLimit, CURLE_OK, 307, "", true, true},
        GetCase{"a certificate of no known authority", StandIn::Tls::Untrusted, "127.0.0.1",
                "/status/200", false, kNoLimit, CURLE_PEER_FAILED_VERIFICATION, 0, "", false,
                false},
        GetCase{"a certificate for another host", StandIn::Tls::Trusted, "another.localhost",
                "/status/200", false, kNoLimit, CURLE_PEER_FAILED_VERIFICATION, 0, "", false,
                false},
        GetCase{"plain http where https is asked for", StandIn::Tls::None, "127.0.0.1",
                "/status/200", false, kNoLimit, CURLE_UNSUPPORTED_PROTOCOL, 0, "", false, false},
        GetCase{"plain http where the caller allows it", StandIn::Tls::None, "127.0.0.1",
                "/status/200", true, kNoLimit, CURLE_OK, 200, "status 200 body", true, true},
        GetCase{"a body past the limit", StandIn::Tls::Trusted, "127.0.0.1", "/status/200", false,
                8, CURLE_WRITE_ERROR, 200, "", false, true},
        GetCase{"a server that never answers", StandIn::Tls::Trusted, "127.0.0.1", "/stall", false,
                kNoLimit, CURLE_OPERATION_TIMEDOUT, 0, "", false, true}));

} // namespace
