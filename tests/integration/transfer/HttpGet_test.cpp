// HTTP GET jobs against nginx over HTTP and HTTPS: the body of a success is
// the job's text; an error status fails the job and keeps the server's page
// in the text; an address of another scheme is refused.

#include "HttpTransferFixture.h"

#include <curl/curl.h>

#include <filesystem>

using peers::Nginx;

namespace {

using namespace httptest;

// Each test runs once per Scheme row, so plain HTTP and TLS pass the same checks against an nginx
// that the fixture starts before the test body. The row sets both the job's protocol and, through
// base(), the port and prefix of the address, and these must agree. getJob() turns a complete
// address into a job, run() returns its outcome, and the checks read state, result code and text
// from it.
struct Scheme {
    const char* name;
    EFtpWorkerProtocols protocol;
    bool tls;
};

class HttpGet : public HttpTransfer, public testing::WithParamInterface<Scheme> {
protected:
    void SetUp() override
    {
        HttpTransfer::SetUp();
        ASSERT_TRUE(nginx.start()) << nginx.error();
    }
    std::string base() const
    {
        const Scheme& s = GetParam();
        return local(s.tls ? nginx.httpsPort() : nginx.httpPort(), s.tls ? "https" : "http");
    }
    ftpWorkerMsg* getJob(const std::string& url)
    {
        ftpWorkerMsg* job = newJob(TaskHttpGet, GetParam().protocol, url);
        // A GET goes to the address as it is, not to a folder.
        job->remoteUrl = wxString::FromUTF8(url);
        return job;
    }

    Nginx nginx;
};

// The name becomes part of the test's name, where googletest takes no spaces or punctuation.
std::string schemeName(const testing::TestParamInfo<Scheme>& row)
{
    return row.param.name;
}

} // namespace

TEST_P(HttpGet, TheBodyBecomesTheJobsText)
{
    // The literal is split after \x9F because the following "e" is a hex digit and would be read
    // as part of the escape.
    const std::string body = "Gr\xC3\xBC\xC3\x9F"
                             "e \xE2\x82\xAC\nsecond line\n";
    std::filesystem::create_directories(nginx.root() + "/pages");
    ASSERT_TRUE(qvtest::writeFile(nginx.root() + "/pages/hello \xE2\x82\xAC.txt", body));
    // The space and the euro sign go in unescaped and the query is no part of the file name, so
    // the body comes back only if nginx is asked for the name as it stands on disk.
    ftpWorkerMsg* job = getJob(base() + "/pages/hello \xE2\x82\xAC.txt?lang=en&x=1");
    const JobWatch::Outcome outcome = run(job);
    ASSERT_EQ(StateCompleted, outcome.state) << utf8(outcome.text);
    EXPECT_EQ(body, utf8(outcome.text));
    EXPECT_TRUE(outcome.options & FtpOptUtf8);
}

TEST_P(HttpGet, AnErrorStatusFailsTheJobWithTheServersPageInTheText)
{
    ftpWorkerMsg* job = getJob(base() + "/no/such/page.html");
    const JobWatch::Outcome outcome = run(job);
    EXPECT_EQ(StateFailed, outcome.state);
    EXPECT_EQ(CURLE_HTTP_RETURNED_ERROR, outcome.resultCode);
    const std::string text = utf8(outcome.text);
    EXPECT_NE(std::string::npos, text.find("[22]")) << text;
    EXPECT_NE(std::string::npos, text.find("404 Not Found")) << "the page is kept: " << text;
    waitForQuiet();
    EXPECT_EQ(1u, [&] {
        size_t count = 0;
        const std::string log = nginx.log();
        // The space after ".html" ends the path, so a longer address with the same beginning is
        // not counted.
        const std::string request = "request: \"GET /no/such/page.html ";
        for (size_t at = log.find(request); at != std::string::npos; at = log.find(request, at + 1))
            ++count;
        return count;
    }()) << "an error status is not tried again";
}

TEST_P(HttpGet, AnAddressOfAnotherSchemeIsRefused)
{
    // nginx listens on this port, so it is not a dead port that ends the job.
    ftpWorkerMsg* job = getJob("ftp://127.0.0.1:" + std::to_string(nginx.httpPort()) + "/x.txt");
    const JobWatch::Outcome outcome = run(job);
    EXPECT_EQ(StateFailed, outcome.state);
    EXPECT_EQ(CURLE_UNSUPPORTED_PROTOCOL, outcome.resultCode);
    EXPECT_NE(std::string::npos, utf8(outcome.text).find("http or https address"));
}

INSTANTIATE_TEST_SUITE_P(Schemes, HttpGet,
                         testing::Values(Scheme{"Http", ProtocolHttp, false},
                                         Scheme{"Https", ProtocolHttps, true}),
                         schemeName);
