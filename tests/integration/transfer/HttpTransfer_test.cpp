// The engine's HTTP jobs end to end: a real FtpWorkerEngine with its worker
// thread and libcurl against nginx and the stand-in server on loopback.

#include "FtpWorkerEngine.h"
#include "HttpTransferFixture.h"
#include "PostParameters.h"
#include "TraceSystem.h"
#include "ftpWorkerCmdBase.h"
#include "ftpWorkerThreadPool.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

using peers::JobWatch;
using peers::Nginx;
using peers::StandIn;

namespace {

using namespace httptest;

// ---------------------------------------------------------------------------
// Uploads to nginx

struct UploadScheme {
    // Becomes the last part of the test's name, so it must be unique among the schemes and made of
    // letters, digits or underscores.
    const char* name;
    EFtpWorkerProtocols protocol;
    // Chooses both the port and the scheme of the URL in base(), so it has to agree with protocol.
    bool tls;
};

class HttpUpload : public HttpTransfer, public testing::WithParamInterface<UploadScheme> {
protected:
    std::string base(const Nginx& nginx)
    {
        const UploadScheme& s = GetParam();
        return local(s.tls ? nginx.httpsPort() : nginx.httpPort(), s.tls ? "https" : "http");
    }
};

// The files go one after another into a folder whose name has a blank and which nginx creates on
// the first upload. The job gets the blank unencoded, while the check looks for the decoded name
// on disk.
TEST_P(HttpUpload, FilesOfMixedSizesArriveByteIdenticalUnderTheirNames)
{
    Nginx nginx;
    ASSERT_TRUE(nginx.start()) << nginx.error();
    qvtest::TempDir source;
    struct File {
        std::string name;
        std::string bytes;
    };
    // The sizes cover no bytes at all, 3 * 1024 + 7 = 3079 bytes and 6 * 1024 * 1024 + 3 = 6291459
    // bytes; the odd remainders keep the ends off a round block boundary. The fixed seeds give the
    // same bytes in each run, and the last name needs encoding in the URL.
    const std::vector<File> files = {
        {"empty.bin", ""},
        {"page.html", patternBytes(3 * 1024 + 7, 1)},
        {"archive.zip", patternBytes(6 * 1024 * 1024 + 3, 2)},
        {"Bericht 2024 € März.txt", "report with a blank and a euro sign\n"},
    };
    for (const File& file : files) {
        const std::string path = source.file(file.name);
        ASSERT_TRUE(qvtest::writeFile(path, file.bytes));
        ftpWorkerMsg* job = newJob(TaskPutFile, GetParam().protocol, base(nginx) + "/site/a b/");
        job->localPath = wxString::FromUTF8(path);
        job->remoteName = wxString::FromUTF8(file.name);
        const JobWatch::Outcome outcome = run(job);
        EXPECT_EQ(StateCompleted, outcome.state) << file.name << ": " << outcome.text;
        EXPECT_EQ(0, outcome.resultCode);
        EXPECT_EQ(static_cast<double>(file.bytes.size()), outcome.sizeTransferred) << file.name;
        const std::string stored = nginx.root() + "/site/a b/" + file.name;
        // Asserted before the contents are compared, because for the empty file a comparison alone
        // has no bytes that could prove it was stored.
        ASSERT_TRUE(std::filesystem::exists(stored)) << stored;
        // Compared with == inside EXPECT_TRUE so that a mismatch does not print megabytes of
        // binary data.
        EXPECT_TRUE(qvtest::readFile(stored) == file.bytes) << file.name << " differs";
    }
}

TEST_P(HttpUpload, TextArrivesAsUtf8AndTheReplyReplacesIt)
{
    Nginx nginx;
    ASSERT_TRUE(nginx.start()) << nginx.error();
    const wxString text = wxString::FromUTF8("{\"title\":\"Grüße – 10 €\"}\n");
    ftpWorkerMsg* job = newJob(TaskPutBuffer, GetParam().protocol, base(nginx) + "/forms/");
    job->options |= FtpOptUtf8;
    job->remoteName = "form.cfg.dat";
    job->text = text;
    const JobWatch::Outcome outcome = run(job);
    EXPECT_EQ(StateCompleted, outcome.state) << outcome.text;
    EXPECT_EQ(utf8(text), qvtest::readFile(nginx.root() + "/forms/form.cfg.dat"));
    // job->text serves as input and output, which is why the test keeps its own copy in text.
    EXPECT_NE(text, outcome.text) << "the job's text holds the server's reply afterwards";
}

// Each test exists twice, for example as
// Schemes/HttpUpload.TextArrivesAsUtf8AndTheReplyReplacesIt/https.
INSTANTIATE_TEST_SUITE_P(Schemes, HttpUpload,
                         testing::Values(UploadScheme{"http", ProtocolHttp, false},
                                         UploadScheme{"https", ProtocolHttps, true}),
                         [](const testing::TestParamInfo<UploadScheme>& scheme) {
                             return std::string(scheme.param.name);
                         });

// ---------------------------------------------------------------------------
// POST requests

TEST_F(HttpTransfer, PostOfAMegabyteOfJsonReachesTheEchoByteForByteAndTheReplyComesBack)
{
    // A fresh server per pass keeps the request list checked at the end down to this pass's single
    // POST.
    for (const bool tls : {false, true}) {
        StandIn echo;
        ASSERT_TRUE(echo.start(tls ? StandIn::Tls::Trusted : StandIn::Tls::None));
        // The text holds &, = and %, which mean something in a form body, and characters outside
        // ASCII, so a gap in the encoding would change the echo. The loop appends items until the
        // string has at least 1048576 bytes.
        std::string json = "{\"message_id\":100,\"text\":\"Grüße & Co = 100% €\",\"items\":[";
        for (int i = 0; json.size() < 1024 * 1024; ++i)
            json += "{\"id\":" + std::to_string(i) + ",\"name\":\"file " + std::to_string(i) +
                    ".html?x=1\"},";
        json += "{}]}";
        ftpWorkerMsg* job =
            postJob(tls ? ProtocolHttps : ProtocolHttp,
                    local(echo.port(), tls ? "https" : "http") + "/echo", "message", json);
        const JobWatch::Outcome outcome = run(job);
        ASSERT_EQ(StateCompleted, outcome.state) << outcome.text;
        // The echo answers with the body it received, so the expected text is the form-encoded
        // one, not the JSON itself.
        EXPECT_TRUE(utf8(outcome.text) == "message=" + formEncode(json))
            << "the echo differs from what was sent";
        // The test never sets this flag, so finding it afterwards shows that it was set while the
        // job ran.
        EXPECT_TRUE(outcome.options & FtpOptUtf8);
        EXPECT_FALSE(outcome.options & (FtpOptAttachmentToFile | FtpOptAttachmentInMemory));
        EXPECT_EQ((std::vector<std::string>{"POST /echo"}), echo.requests());
    }
}

TEST_F(HttpTransfer, AttachmentRepliesGoToTheLocalPathWhateverTheHeadersLetterCase)
{
    StandIn server;
    ASSERT_TRUE(server.start(StandIn::Tls::None));
    struct Case {
        const char* query;
        bool attachment;
    };
    const Case cases[] = {
        {"?name=a.zip", true},
        {"?name=a.zip&header=content-disposition", true}, // as HTTP/2 names it
        {"?value=inline", false},
        {"?value=%20attachment%3B%20filename%3D%22a.zip%22", false}, // not at the first character
    };
    for (const Case& c : cases) {
        qvtest::TempDir target;
        // None of these folders exist yet, so a file found there also proves that they were
        // created.
        const std::string path = target.path() + "/not/yet/there/got.zip";
        // The length is given explicitly, so the string is built from exactly these four bytes;
        // the last two are control characters and become %03%04 in a form body.
        const std::string bytes = std::string("PK\x03\x04", 4) + " zip bytes";
        ftpWorkerMsg* job =
            postJob(ProtocolHttp, local(server.port()) + "/attachment" + c.query, "data", bytes);
        job->localPath = wxString::FromUTF8(path);
        const JobWatch::Outcome outcome = run(job);
        ASSERT_EQ(StateCompleted, outcome.state) << c.query << ": " << outcome.text;
        // The server returns the request body as the attachment, so the saved file holds the form
        // encoding rather than the raw bytes.
        const std::string body = "data=" + formEncode(bytes);
        if (c.attachment) {
            EXPECT_EQ(body, qvtest::readFile(path)) << c.query;
            EXPECT_TRUE(outcome.options & FtpOptAttachmentToFile) << c.query;
            // With the body in the file, the text carries the reply headers as JSON. Quotes inside
            // a header value are escaped there, so the text searched for below reads
            // filename=\"a.zip\" with its backslashes.
            EXPECT_TRUE(outcome.text.StartsWith("{\"headers\":{")) << outcome.text;
            EXPECT_NE(wxString::npos, outcome.text.find("filename=\\\"a.zip\\\"")) << outcome.text;
            EXPECT_EQ("a.zip", outcome.remoteName);
        } else {
            EXPECT_FALSE(std::filesystem::exists(path)) << c.query;
            EXPECT_FALSE(outcome.options & FtpOptAttachmentToFile) << c.query;
            EXPECT_EQ(body, utf8(outcome.text)) << c.query;
        }
    }
}

// Without a local path the body stays with the job, and FtpOptKeepBuffer decides where: with it
// the raw bytes stay in memory and the text is empty, without it the body becomes the text.
TEST_F(HttpTransfer, AttachmentWithoutLocalPathStaysInMemory)
{
    StandIn server;
    ASSERT_TRUE(server.start(StandIn::Tls::None));
    for (const bool keepBuffer : {false, true}) {
        ftpWorkerMsg* job =
            postJob(ProtocolHttp, local(server.port()) + "/attachment?name=list.csv", "q", "a,b");
        if (keepBuffer)
            job->options |= FtpOptKeepBuffer;
        const JobWatch::Outcome outcome = run(job);
        ASSERT_EQ(StateCompleted, outcome.state) << outcome.text;
        EXPECT_TRUE(outcome.options & FtpOptAttachmentInMemory);
        EXPECT_EQ("list.csv", outcome.remoteName);
        // The comma is encoded, so "a,b" in field q makes "q=a%2Cb" and sizeTransferred has to be
        // 7.
        const std::string body = "q=a%2Cb";
        EXPECT_EQ(static_cast<double>(body.size()), outcome.sizeTransferred);
        if (keepBuffer) {
            EXPECT_EQ(body, outcome.memory);
            EXPECT_TRUE(outcome.text.empty());
        } else {
            EXPECT_EQ(body, utf8(outcome.text));
        }
    }
}

// ---------------------------------------------------------------------------
// Certificates

TEST_F(HttpTransfer, UntrustedCertificateFailsWithItsTextAndOnlyTheInsecureSwitchLetsItPass)
{
    // This server's certificate names the right address but is signed by itself, so the missing
    // trust is the only reason to refuse it.
    StandIn untrusted;
    ASSERT_TRUE(untrusted.start(StandIn::Tls::Untrusted));
    const std::string url = local(untrusted.port(), "https") + "/echo";

    const JobWatch::Outcome refused = run(postJob(ProtocolHttps, url, "message", "{}"));
    EXPECT_EQ(StateFailed, refused.state);
    EXPECT_EQ(60, refused.resultCode);
    EXPECT_EQ(FtpWorkerEngine::ErrorMessage(60), refused.text);
    EXPECT_TRUE(untrusted.requests().empty()) << "nothing was sent to the untrusted server";

    ftpWorkerMsg* bySwitch = postJob(ProtocolHttps, url, "message", "{}");
    bySwitch->switches = "--insecure";
    const JobWatch::Outcome allowedBySwitch = run(bySwitch);
    EXPECT_EQ(StateCompleted, allowedBySwitch.state) << allowedBySwitch.text;
    EXPECT_EQ("message=%7B%7D", utf8(allowedBySwitch.text));

    // The same permission given as an option flag instead of in the switches; both ways have to
    // work alone.
    ftpWorkerMsg* byOption = postJob(ProtocolHttps, url, "message", "{}");
    byOption->options |= FtpOptInsecure;
    EXPECT_EQ(StateCompleted, run(byOption).state);
}

TEST_F(HttpTransfer, TrustedCertificateCarriesUploadsToNginxByName)
{
    Nginx nginx;
    ASSERT_TRUE(nginx.start()) << nginx.error();
    // The certificate names both the address and the host name.
    ftpWorkerMsg* job = newJob(TaskPutBuffer, ProtocolHttps,
                               "https://localhost:" + std::to_string(nginx.httpsPort()));
    job->options |= FtpOptUtf8;
    // The job's URL stops after the port; setRemoteUrl supplies the slash, so the file ends up
    // directly in nginx's root folder.
    job->remoteName = "by-name.txt";
    job->text = "x";
    EXPECT_EQ(StateCompleted, run(job).state);
    EXPECT_EQ("x", qvtest::readFile(nginx.root() + "/by-name.txt"));
}

// ---------------------------------------------------------------------------
// Failures

TEST_F(HttpTransfer, ErrorStatusFailsTheJobOnceWithTheServersReply)
{
    Nginx nginx;
    ASSERT_TRUE(nginx.start()) << nginx.error();
    StandIn server;
    ASSERT_TRUE(server.start(StandIn::Tls::None));
    qvtest::TempDir source;
    ASSERT_TRUE(qvtest::writeFile(source.file("page.html"), "<p>hello</p>"));

    // The four jobs are only prepared here. run() queues them one by one in the loop below, so the
    // order of the requests is fixed.
    ftpWorkerMsg* putFile =
        newJob(TaskPutFile, ProtocolHttp, local(nginx.httpPort()) + "/forbidden/");
    putFile->localPath = wxString::FromUTF8(source.file("page.html"));
    putFile->remoteName = "page.html";
    ftpWorkerMsg* putText =
        newJob(TaskPutBuffer, ProtocolHttp, local(nginx.httpPort()) + "/forbidden/");
    putText->remoteName = "text.txt";
    putText->text = "text";
    ftpWorkerMsg* post =
        postJob(ProtocolHttp, local(server.port()) + "/status/403", "message", "{}");
    ftpWorkerMsg* post500 =
        postJob(ProtocolHttp, local(server.port()) + "/status/500", "message", "{}");

    struct Case {
        ftpWorkerMsg* job;
        const char* reply;
    };
    for (const Case& c : {Case{putFile, "403 Forbidden"}, Case{putText, "403 Forbidden"},
                          Case{post, "status 403 body"}, Case{post500, "status 500 body"}}) {
        // A server of its own: a retry on a fresh connection would be allowed.
        c.job->serverId = 9;
        watch->watchAnnouncements(c.job);
        const JobWatch::Outcome outcome = run(c.job);
        EXPECT_EQ(StateFailed, outcome.state) << c.reply;
        // libcurl's code for an HTTP status treated as an error.
        EXPECT_EQ(22, outcome.resultCode) << c.reply;
        EXPECT_TRUE(outcome.text.StartsWith(FtpWorkerEngine::ErrorMessage(22))) << outcome.text;
        EXPECT_NE(wxString::npos, outcome.text.find(c.reply)) << outcome.text;
        EXPECT_EQ(1, std::count(outcome.announced.begin(), outcome.announced.end(), StateFailed))
            << "not run a second time";
    }
    EXPECT_EQ((std::vector<std::string>{"POST /status/403", "POST /status/500"}),
              server.requests());
    EXPECT_FALSE(std::filesystem::exists(nginx.root() + "/forbidden/page.html"));
}

TEST_F(HttpTransfer, StalledServerFailsWithTheTimeOutText)
{
    // Set before the jobs are queued; it shortens the wait for a silent server to about two
    // seconds per job.
    engine->transferLimits.lowSpeedTimeSec = 2;
    StandIn server;
    ASSERT_TRUE(server.start(StandIn::Tls::None));
    qvtest::TempDir source;
    ASSERT_TRUE(qvtest::writeFile(source.file("a.txt"), "abc"));

    ftpWorkerMsg* post = postJob(ProtocolHttp, local(server.port()) + "/stall", "message", "{}");
    ftpWorkerMsg* put = newJob(TaskPutFile, ProtocolHttp, local(server.port()) + "/stall/");
    put->localPath = wxString::FromUTF8(source.file("a.txt"));
    put->remoteName = "a.txt";
    for (ftpWorkerMsg* job : {post, put}) {
        const JobWatch::Outcome outcome = run(job);
        EXPECT_EQ(StateFailed, outcome.state);
        EXPECT_EQ(28, outcome.resultCode);
        EXPECT_TRUE(outcome.text.StartsWith(FtpWorkerEngine::ErrorMessage(28))) << outcome.text;
    }
}

TEST_F(HttpTransfer, MissingLocalFileFailsWithTheReadErrorTextWithoutARequest)
{
    StandIn server;
    ASSERT_TRUE(server.start(StandIn::Tls::None));
    ftpWorkerMsg* job = newJob(TaskPutFile, ProtocolHttp, local(server.port()) + "/echo/");
    job->localPath = "/nonexistent/folder/file.html";
    job->remoteName = "file.html";
    job->serverId = 4;
    // The states as announced: the state read when an announcement reaches
    // the callback may already be a later one.
    watch->watchAnnouncements(job);
    const JobWatch::Outcome outcome = run(job);
    EXPECT_EQ(StateFailed, outcome.state);
    EXPECT_EQ(26, outcome.resultCode);
    EXPECT_TRUE(outcome.text.StartsWith(FtpWorkerEngine::ErrorMessage(26))) << outcome.text;
    EXPECT_TRUE(server.requests().empty());
    // A second failure would mean the job had been tried again although nothing about the
    // connection was wrong.
    EXPECT_EQ(1, std::count(outcome.announced.begin(), outcome.announced.end(), StateFailed));
}

// The followed redirect, the ignored one and two that change the scheme run in turn, each with a
// small POST. The request list at the end tells which addresses were really visited.
TEST_F(HttpTransfer, RedirectsFollowOnlyWithTheHeadSwitchAndNeverToAnotherScheme)
{
    StandIn plain;
    ASSERT_TRUE(plain.start(StandIn::Tls::None));
    StandIn encrypted;
    ASSERT_TRUE(encrypted.start(StandIn::Tls::Trusted));
    qvtest::TempDir folder;
    // Only a path; nothing creates the file, so finding it after the loop would mean that the
    // redirect wrote it.
    const std::string fileTarget = folder.file("written-by-redirect");
    const std::string plainEcho = local(plain.port()) + "/echo";

    struct Case {
        const char* name;
        EFtpWorkerProtocols protocol;
        std::string url;
        bool follow;
        StateType state;
        int result;
        // Null where the wording of the failure is left unchecked.
        const char* text;
    };
    // A 307 keeps the method and the body, so the followed case arrives at /echo as a second POST
    // with the same form data. For the two cases that would change the scheme the expected result
    // is libcurl's code 1, an unsupported protocol.
    const Case cases[] = {
        {"followed with --head", ProtocolHttp, local(plain.port()) + "/redirect?to=/echo", true,
         StateCompleted, 0, "message=%7B%7D"},
        // Not followed, the redirect is no success: nothing was carried out.
        {"not followed without it", ProtocolHttp, local(plain.port()) + "/redirect?to=/echo", false,
         StateFailed, 22,
         "The server answered with a redirect (HTTP status 307) that was not followed, so the "
         "request was not "
         "carried out. [22]"},
        {"to a local file", ProtocolHttp, local(plain.port()) + "/redirect?to=file://" + fileTarget,
         true, StateFailed, 1, nullptr},
        {"from https down to http", ProtocolHttps,
         local(encrypted.port(), "https") + "/redirect?to=" + formEncode(plainEcho), true,
         StateFailed, 1, nullptr},
    };
    for (const Case& c : cases) {
        ftpWorkerMsg* job = postJob(c.protocol, c.url, "message", "{}");
        if (c.follow)
            job->switches = "--head";
        const JobWatch::Outcome outcome = run(job);
        EXPECT_EQ(c.state, outcome.state) << c.name << ": " << outcome.text;
        EXPECT_EQ(c.result, outcome.resultCode) << c.name;
        if (c.text) {
            EXPECT_EQ(c.text, utf8(outcome.text)) << c.name;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(fileTarget));
    // The first case leaves two lines, the redirect and its target, the next two leave one each.
    // The last case asked the encrypted server, so an extra /echo here would show a step down to
    // plain HTTP.
    EXPECT_EQ((std::vector<std::string>{"POST /redirect?to=/echo", "POST /echo",
                                        "POST /redirect?to=/echo",
                                        "POST /redirect?to=file://" + fileTarget}),
              plain.requests());
}

TEST_F(HttpTransfer, CredentialsAndCookiesNeverReachTheLogNorTheJobsText)
{
    StandIn server;
    ASSERT_TRUE(server.start(StandIn::Tls::None));
    // The password holds @, :, / and a blank, which would break up the URL if they were not
    // encoded; the Ä adds a character outside ASCII.
    const wxString password = wxString::FromUTF8("p@ss:w0rd/ Ä!");
    const std::string url =
        "http://agent:" + utf8(ftpWorkerCmdBase::UrlEncodeCredential(password)) +
        "@127.0.0.1:" + std::to_string(server.port()) + "/status/401";
    ftpWorkerMsg* job = postJob(ProtocolHttp, url, "message", "{}");
    job->switches = "--basic";
    const JobWatch::Outcome outcome = run(job);
    EXPECT_EQ(StateFailed, outcome.state);
    EXPECT_EQ(22, outcome.resultCode);
    const std::string log = logged();
    EXPECT_NE(std::string::npos, log.find("***:***@127.0.0.1"))
        << "the failure names the address, masked";
    // "w0rd" needs no encoding, so the search finds the password in its plain form and in its
    // encoded form.
    for (const char* secret : {"w0rd", "agent", "standin-session-secret"}) {
        EXPECT_EQ(std::string::npos, log.find(secret)) << secret;
        EXPECT_EQ(wxString::npos, outcome.text.find(secret)) << secret;
    }
    EXPECT_NE(std::string::npos, log.find("Set-Cookie  ***"))
        << "the reply headers are logged, the cookie masked";
}

TEST_F(HttpTransfer, CancelledUploadStopsAndSendsNoDeleteRequest)
{
    StandIn server;
    ASSERT_TRUE(server.start(StandIn::Tls::Trusted));
    qvtest::TempDir source;
    ASSERT_TRUE(qvtest::writeFile(source.file("big.bin"), patternBytes(4 * 1024 * 1024, 3)));
    for (const TaskType task : {TaskPutFile, TaskPutBuffer}) {
        ftpWorkerMsg* job = newJob(task, ProtocolHttps, local(server.port(), "https") + "/");
        job->remoteName = "slow";
        // Path and text are both filled in, so either task finds its source.
        job->localPath = wxString::FromUTF8(source.file("big.bin"));
        job->text = wxString('x', 4 * 1024 * 1024);
        job->options |= FtpOptUtf8;
        engine->AddJob(job, true, false);
        const size_t number = job->jobNumber;
        // Cancelled while its bytes are on the way.
        const size_t seen = server.requests().size();
        ASSERT_TRUE(waitUntil(
            [&] { return server.requests().size() > seen && job->bytesDone.load() > 0; }));
        engine->CancelJob(number, false);
        // Cancelling silences the job: watch the worker let go of it.
        ASSERT_TRUE(waitUntil([&] { return !engine->pool->IsActiveJob(number); }));
        // Read from the job itself, because after the cancel the watch gets no final callback to
        // copy from.
        EXPECT_EQ(StateCancelled, job->state.load());
        EXPECT_EQ(42, job->resultCode);
    }
    // A clean-up request for the partial file would appear here as a DELETE line.
    EXPECT_EQ((std::vector<std::string>{"PUT /slow", "PUT /slow"}), server.requests());
}

TEST_F(HttpTransfer, PausedUploadKeepsItsWorkerAndCompletesWhenResumed)
{
    StandIn server;
    ASSERT_TRUE(server.start(StandIn::Tls::None));
    ftpWorkerMsg* job = newJob(TaskPutBuffer, ProtocolHttp, local(server.port()) + "/");
    job->remoteName = "slow";
    job->text = wxString('y', 100 * 1024);
    job->options |= FtpOptUtf8;
    // Queued directly instead of through run(), which would return only after the end and leave no
    // moment to pause.
    engine->AddJob(job, true, false);
    const size_t number = job->jobNumber;
    ASSERT_TRUE(watch->waitState(number, StateTransferring));
    ASSERT_TRUE(engine->PauseJob(number));
    EXPECT_TRUE(engine->pool->IsActiveJob(number)) << "the worker keeps the paused job";
    ASSERT_TRUE(engine->ResumeJob(number));
    JobWatch::Outcome outcome;
    ASSERT_TRUE(watch->waitFinal(number, &outcome));
    EXPECT_EQ(StateCompleted, outcome.state) << outcome.text;
    EXPECT_EQ("stored slowly", utf8(outcome.text));
    // libcurl counts the chunk framing as well.
    EXPECT_GE(outcome.sizeTransferred, 100.0 * 1024);
}

TEST_F(HttpTransfer, IdleWorkerEndsAndANewJobStartsANewOne)
{
    StandIn server;
    ASSERT_TRUE(server.start(StandIn::Tls::None));
    EXPECT_EQ(StateCompleted,
              run(postJob(ProtocolHttp, local(server.port()) + "/echo", "n", "1")).state);
    ASSERT_TRUE(waitUntil([&] { return engine->pool->GetThreadCount() == 0; }));
    EXPECT_NE(std::string::npos, logged().find("Thread 0 ended, 0 cycles remained."));

    const JobWatch::Outcome second =
        run(postJob(ProtocolHttp, local(server.port()) + "/echo", "n", "2"));
    EXPECT_EQ(StateCompleted, second.state);
    EXPECT_EQ("n=2", utf8(second.text));
    // Numbers are not reused: the second worker is thread 1 although thread 0 is gone. Server -1
    // is what the log shows for a job whose serverId the test never set.
    EXPECT_NE(std::string::npos, logged().find("Added thread 1 for server -1 to the pool"));
}

TEST_F(HttpTransfer, ConnectionFailureIsTriedOnceMoreOnASingleConnection)
{
    // Nothing listens on this port, so the connection is refused at once.
    const int closedPort = peers::freePort();
    ftpWorkerMsg* job = postJob(ProtocolHttp, local(closedPort) + "/echo", "message", "{}");
    job->serverId = 12;
    const JobWatch::Outcome outcome = run(job);
    EXPECT_EQ(StateFailed, outcome.state);
    EXPECT_EQ(7, outcome.resultCode);
    // The first failure is final only once the second try failed too.
    ASSERT_TRUE(waitUntil([&] {
        return logged().find("Could not recover from connection error") != std::string::npos;
    }));
    // After the failure the server is limited to one connection, and the limit is locked.
    EXPECT_NE(
        std::string::npos,
        logged().find("Threads-per-server list update: server 12, allow connections 1 (locked)"));
    EXPECT_TRUE(outcome.text.StartsWith(FtpWorkerEngine::ErrorMessage(7))) << outcome.text;
}

TEST_F(HttpTransfer, UploadTriedAgainAfterAReceiveFailureSendsItsWholeBodyAgain)
{
    StandIn server;
    ASSERT_TRUE(server.start(StandIn::Tls::None));
    qvtest::TempDir source;
    std::string bytes;
    // Numbered lines make each place in the file different, so a second body that starts in the
    // middle or is cut short cannot pass as the whole.
    for (int line = 0; bytes.size() < 256 * 1024; ++line)
        bytes += "line " + std::to_string(line) + " of the file\n";
    ASSERT_TRUE(qvtest::writeFile(source.file("data.bin"), bytes));
    // 65536 letters, a line break and the three bytes of the euro sign make 65540 bytes, against
    // 65538 characters. A retry that mixed up the two counts would lose the end.
    const wxString text = wxString::FromUTF8(std::string(64 * 1024, 'z') + "\n€");

    ftpWorkerMsg* file = newJob(TaskPutFile, ProtocolHttp, local(server.port()) + "/flaky/");
    file->localPath = wxString::FromUTF8(source.file("data.bin"));
    file->remoteName = "data.bin";
    ftpWorkerMsg* buffer = newJob(TaskPutBuffer, ProtocolHttp, local(server.port()) + "/flaky/");
    buffer->remoteName = "text.txt";
    buffer->text = text;
    buffer->options |= FtpOptUtf8;
    for (ftpWorkerMsg* job : {file, buffer}) {
        job->options |= FtpOptModeFallback;
        const std::string name = utf8(job->remoteName);
        const JobWatch::Outcome outcome = run(job);
        ASSERT_EQ(StateCompleted, outcome.state) << name << ": " << outcome.text;
        // The echo of the second request: everything again, from the start.
        if (name == "data.bin")
            EXPECT_TRUE(utf8(outcome.text) == bytes)
                << "the file's bytes were not sent again whole";
        else
            EXPECT_EQ(text, outcome.text);
    }
    EXPECT_NE(std::string::npos, logged().find("Forcing connection to use PORT option."));
    // Both names appear twice in a row, the broken request and then its repetition, since the jobs
    // run one after the other.
    EXPECT_EQ((std::vector<std::string>{"PUT /flaky/data.bin", "PUT /flaky/data.bin",
                                        "PUT /flaky/text.txt", "PUT /flaky/text.txt"}),
              server.requests());
}

TEST_F(HttpTransfer, EngineShutdownEndsARunningRequestAtOnce)
{
    StandIn server;
    ASSERT_TRUE(server.start(StandIn::Tls::None));
    ftpWorkerMsg* job = postJob(ProtocolHttp, local(server.port()) + "/stall", "message", "{}");
    engine->AddJob(job, true, false);
    // Shutting down earlier could hit a job that is still queued; a logged request proves that the
    // worker is inside the transfer.
    ASSERT_TRUE(waitUntil([&] { return !server.requests().empty(); }));
    // TearDown resets the engine too, which does nothing on an empty pointer. From here on watch
    // must not be used to reach jobs, because it refers to the destroyed engine.
    engine.reset(); // the product's limits would let the request wait a minute
    EXPECT_EQ(std::string::npos, logged().find("has not respond to end request"))
        << "ended when asked";
}

} // namespace
