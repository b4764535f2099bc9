// The engine against a server that answers badly on purpose
// (tests/peers/hostile_http.py): statuses that are no success, replies too
// large to keep, replies at a trickle or without end, connections dropped
// after a POST reached the server, and credentials and names that must not
// be sent as they come.

#include "HttpTransferFixture.h"
#include "ftpWorkerCmdBase.h"
#include "ftpWorkerThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace httptest;
using peers::HostileServer;

// Every test drives the engine with job records aimed at a server whose path says how it should
// misbehave, then compares two accounts: the job's outcome and what the server recorded. job()
// builds a record with usable defaults, and a test overrides single fields before the record is
// run. Transfer limits are changed on the engine before the jobs that they should hold for. Where
// a test counts requests to show that nothing was repeated, it calls waitForQuiet() first, since a
// late second try would otherwise be missed.
class HostileReplies : public HttpTransfer {
protected:
    void SetUp() override
    {
        HttpTransfer::SetUp();
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(qvtest::writeFile(m_source.file("page.html"), "<p>page</p>"));
    }
    std::string url(const std::string& path) const { return local(server.port()) + path; }
    // A POST carries one field, "message", with the value "{}". An upload sends to the path plus
    // remoteName, so upload paths end in a slash: "/drop/" becomes "/drop/form.txt".
    ftpWorkerMsg* job(TaskType task, const std::string& path)
    {
        ftpWorkerMsg* record = task == TaskPost ? postJob(ProtocolHttp, url(path), "message", "{}")
                                                : newJob(task, ProtocolHttp, url(path));
        record->remoteName = "form.txt";
        record->text = "ok";
        record->options |= FtpOptUtf8;
        if (task == TaskPutFile)
            record->localPath = wxString::FromUTF8(m_source.file("page.html"));
        return record;
    }

    HostileServer server;

private:
    // Held by the fixture so that page.html still exists while a job of the test reads it.
    qvtest::TempDir m_source;
};

const char* taskName(TaskType task)
{
    return task == TaskPost ? "POST" : task == TaskPutFile ? "PUT file" : "PUT text";
}

// Whether an event "... sent K of N" tells that the client left before the
// end (K < N).
bool leftEarly(const std::string& event)
{
    unsigned long sent = 0, total = 0;
    const size_t at = event.find("sent ");
    // "trickle sent 3 of 40" gives true, "sent 40 of 40" gives false. An event without both
    // numbers gives false as well, so a changed wording on the server's side fails the checks
    // instead of passing them.
    return at != std::string::npos &&
           sscanf(event.c_str() + at, "sent %lu of %lu", &sent, &total) == 2 && sent < total;
}

// ---------------------------------------------------------------------------
// Statuses

TEST_F(HostileReplies, OnlyATwoHundredStatusIsASuccess)
{
    struct Case {
        int status;
        bool success;
        const char* text; // how the failure text begins
    };
    // 304 shares the redirect wording with the other 3xx statuses, while 101 gets the general one.
    const Case cases[] = {
        {200, true, ""},
        {201, true, ""},
        {204, true, ""},
        {101, false, "The server answered with HTTP status 101 instead of a success"},
        {301, false, "The server answered with a redirect (HTTP status 301) that was not followed"},
        {302, false, "The server answered with a redirect (HTTP status 302) that was not followed"},
        {303, false, "The server answered with a redirect (HTTP status 303) that was not followed"},
        {304, false, "The server answered with a redirect (HTTP status 304) that was not followed"},
        {307, false, "The server answered with a redirect (HTTP status 307) that was not followed"},
        {308, false, "The server answered with a redirect (HTTP status 308) that was not followed"},
    };
    for (const TaskType task : {TaskPutBuffer, TaskPutFile, TaskPost}) {
        for (const Case& c : cases) {
            const std::string name = std::string(taskName(task)) + " " + std::to_string(c.status);
            const JobWatch::Outcome outcome =
                run(job(task, "/status/" + std::to_string(c.status) + "/"));
            if (c.success) {
                EXPECT_EQ(StateCompleted, outcome.state) << name << ": " << outcome.text;
                EXPECT_EQ(0, outcome.resultCode) << name;
                continue;
            }
            EXPECT_EQ(StateFailed, outcome.state) << name;
            // 22 is CURLE_HTTP_RETURNED_ERROR. libcurl by itself ends a redirect it does not
            // follow with CURLE_OK, so for the 3xx rows the code has to come from the engine's own
            // look at the status.
            EXPECT_EQ(22, outcome.resultCode) << name;
            EXPECT_TRUE(outcome.text.StartsWith(c.text)) << name << ": " << outcome.text;
            EXPECT_TRUE(outcome.text.Contains("[22]")) << name << ": " << outcome.text;
        }
    }
}

TEST_F(HostileReplies, FollowedRedirectCountsByItsFinalAnswer)
{
    // A 304 is no redirect libcurl follows, whatever its headers say.
    for (const char* target : {"/echo", "/status/500", "/status/304"}) {
        ftpWorkerMsg* record = job(TaskPost, "/redirect?code=307&to=" + formEncode(target));
        record->switches = "--head";
        const JobWatch::Outcome outcome = run(record);
        if (std::string(target) == "/echo") {
            EXPECT_EQ(StateCompleted, outcome.state) << outcome.text;
            // This is the form body of the POST, "{}" with its braces escaped as %7B and %7D. A
            // 307 keeps method and body, so the second address must receive the same form.
            EXPECT_EQ("message=%7B%7D", utf8(outcome.text));
        } else {
            EXPECT_EQ(StateFailed, outcome.state) << target;
            EXPECT_EQ(22, outcome.resultCode) << target;
        }
    }
}

// ---------------------------------------------------------------------------
// Replies too large to keep

TEST_F(HostileReplies, ReplyPastTheMemoryLimitFailsTheJobAndIsNotReadToTheEnd)
{
    engine->transferLimits.maxReplyBytes = 1024 * 1024;
    // 24 times the limit, so that the server is still sending when the client gives up and can
    // report fewer bytes sent than planned.
    const size_t huge = 24 * 1024 * 1024;
    struct Case {
        TaskType task;
        std::string path;
    };
    const Case cases[] = {
        {TaskPutBuffer, "/huge/" + std::to_string(huge) + "/"},
        {TaskPutFile, "/huge/" + std::to_string(huge) + "/"},
        {TaskPost, "/huge?bytes=" + std::to_string(huge)},
    };
    for (const Case& c : cases) {
        // The event list grows over all three cases. Waiting until it is longer than before makes
        // sure that back() is this job's event and not the one of the case before.
        const size_t before = server.events().size();
        ftpWorkerMsg* record = job(c.task, c.path);
        record->serverId = 51; // a second try would be allowed
        const JobWatch::Outcome outcome = run(record);
        EXPECT_EQ(StateFailed, outcome.state) << taskName(c.task) << ": " << outcome.text;
        // 63 is CURLE_FILESIZE_EXCEEDED.
        EXPECT_EQ(63, outcome.resultCode) << taskName(c.task);
        EXPECT_TRUE(outcome.text.StartsWith("The server's reply is larger than 1.00 MB"))
            << outcome.text;
        EXPECT_TRUE(outcome.memory.empty()) << "what was kept is freed";
        // The server saw the client stop reading.
        ASSERT_TRUE(waitUntil([&] { return server.events().size() > before; }));
        EXPECT_TRUE(leftEarly(server.events().back())) << server.events().back();
    }
    waitForQuiet();
    // One request for each of the three cases. The count has to come before the job below, which
    // asks for /huge too and would make it four.
    EXPECT_EQ(3u, server.count("PUT /huge") + server.count("POST /huge")) << "no second try";

    // Up to the limit a reply is kept whole.
    const JobWatch::Outcome fits = run(job(TaskPost, "/huge?bytes=" + std::to_string(1024 * 1024)));
    EXPECT_EQ(StateCompleted, fits.state) << fits.text;
    // The reply is exactly as long as the limit, 1048576 bytes, so the limit itself still passes
    // and only a byte more is too large.
    EXPECT_EQ(1024u * 1024u, fits.text.length());
}

TEST_F(HostileReplies, AttachmentKeptInMemoryIsBoundedToo)
{
    engine->transferLimits.maxReplyBytes = 64 * 1024;
    // 102400 bytes against a limit of 65536.
    ftpWorkerMsg* record = job(TaskPost, "/attachment?bytes=" + std::to_string(100 * 1024));
    record->options |= FtpOptKeepBuffer;
    const JobWatch::Outcome outcome = run(record);
    EXPECT_EQ(StateFailed, outcome.state);
    EXPECT_EQ(63, outcome.resultCode);
    // A cut-off attachment must not be handed on as if it were complete.
    EXPECT_TRUE(outcome.memory.empty());
}

// ---------------------------------------------------------------------------
// Pace and length

TEST_F(HostileReplies, TrickleOrEndlessReplyLetsTheWorkerGo)
{
    // Two seconds at 1024 bytes each make the 2048 bytes, "2.00 KB", of the expected text. The
    // trickle moves two or three bytes in that window and fails; the steady reply moves about 32
    // KB and passes, until the request timeout ends it. The window must stay shorter than that
    // timeout, or the slow cases would end with the wrong reason.
    engine->transferLimits.averageWindowSec = 2;
    engine->transferLimits.minAverageBytesPerSec = 1024;
    engine->transferLimits.requestTimeoutSec = 3;
    struct Case {
        const char* name;
        TaskType task;
        std::string path;
        const char* event; // what the server tells when the client left (null: it cannot tell soon)
        const char* reason; // in the job's text
    };
    const Case cases[] = {
        // One byte every 0.9 seconds: enough for libcurl's low-speed check.
        {"reply at a trickle", TaskPost, "/trickle?bytes=40&every=0.9", "trickle sent",
         "less than 2.00 KB moved in 2 seconds"},
        // 16 KB a second, for a minute: the pace is fine, the length is not.
        {"endless reply", TaskPost, "/steady?chunk=4096&every=0.25&count=120", "steady sent",
         "the request took longer than 3 seconds"},
        // What the server reads at a trickle it had in its buffers long ago.
        {"upload read at a trickle", TaskPutFile, "/slowread/", nullptr,
         "less than 2.00 KB moved in 2 seconds"},
    };
    qvtest::TempDir big;
    // The upload has to be large enough to be still under way when the window ends; a small file
    // could vanish into the connection's buffers and leave no pace to measure.
    ASSERT_TRUE(qvtest::writeFile(big.file("big.bin"), patternBytes(4 * 1024 * 1024, 5)));
    for (const Case& c : cases) {
        ftpWorkerMsg* record = job(c.task, c.path);
        // Set for every case, though only the file upload needs it.
        record->localPath = wxString::FromUTF8(big.file("big.bin"));
        record->serverId = 52;
        const JobWatch::Outcome outcome = run(record);
        EXPECT_EQ(StateFailed, outcome.state) << c.name << ": " << outcome.text;
        // 28 is CURLE_OPERATION_TIMEDOUT. Both limits end with this code, so only the reason in
        // the text tells them apart.
        EXPECT_EQ(28, outcome.resultCode) << c.name;
        EXPECT_TRUE(outcome.text.StartsWith(FtpWorkerEngine::ErrorMessage(28))) << outcome.text;
        EXPECT_TRUE(outcome.text.Contains(c.reason)) << c.name << ": " << outcome.text;
        std::string line;
        if (c.event) {
            ASSERT_TRUE(server.waitEvent(c.event, &line)) << c.name;
            EXPECT_TRUE(leftEarly(line)) << c.name << ": " << line;
        }
    }
    waitForQuiet();
    EXPECT_EQ(3u, server.requests().size()) << "none of them is tried again";
}

TEST_F(HostileReplies, CancelStopsATrickleAtOnce)
{
    for (const TaskType task : {TaskPost, TaskPutBuffer}) {
        const std::string path = task == TaskPost ? "/trickle?bytes=200&every=0.5" : "/slowread/";
        ftpWorkerMsg* record = job(task, path);
        // A megabyte keeps the buffer upload busy against the slow reader, so there is still
        // something to cancel.
        record->text = wxString('t', 1024 * 1024);
        engine->AddJob(record, true, false);
        const size_t number = record->jobNumber;
        // Cancelled once the server has the request and trickles.
        ASSERT_TRUE(waitUntil(
            [&] { return server.count(task == TaskPost ? "POST " + path : "PUT " + path) == 1; }));
        engine->CancelJob(number, false);
        // The worker may write to the record while the job is active, so state and result code are
        // read only after the pool has let it go.
        ASSERT_TRUE(waitUntil([&] { return !engine->pool->IsActiveJob(number); }));
        EXPECT_EQ(StateCancelled, record->state.load()) << taskName(task);
        // 42 is CURLE_ABORTED_BY_CALLBACK.
        EXPECT_EQ(42, record->resultCode) << taskName(task);
    }
    std::string line;
    // Only the POST asks for a trickled reply, so this event belongs to the first round of the
    // loop.
    ASSERT_TRUE(server.waitEvent("trickle sent", &line));
    EXPECT_TRUE(leftEarly(line)) << line;
}

// ---------------------------------------------------------------------------
// A POST the server got

TEST_F(HostileReplies, PostThatReachedTheServerIsNeverSentAgain)
{
    // The connection dies after the server read the whole request.
    ftpWorkerMsg* dropped = job(TaskPost, "/drop?action=delete-site");
    dropped->serverId = 53; // a second try on a fresh connection would be allowed
    const JobWatch::Outcome outcome = run(dropped);
    waitForQuiet();
    EXPECT_EQ(StateFailed, outcome.state);
    // 52 is CURLE_GOT_NOTHING and 56 is CURLE_RECV_ERROR. Which one comes depends on whether the
    // client sees the lost connection as an orderly end or as a reset, so both are accepted.
    EXPECT_TRUE(outcome.resultCode == 52 || outcome.resultCode == 56) << outcome.resultCode;
    EXPECT_TRUE(outcome.text.Contains("it is not sent again")) << outcome.text;
    EXPECT_EQ(1u, server.count("POST /drop?action=delete-site"));

    // Two POSTs one after the other on one worker: the second must not ride
    // on the connection of the first, where libcurl would send it again by
    // itself when the server closes without a word.
    ftpWorkerMsg* first = job(TaskPost, "/drop?keep=1&n=1");
    // The different n lets the server's count tell the two requests apart.
    ftpWorkerMsg* second = job(TaskPost, "/drop?keep=1&n=2");
    first->serverId = second->serverId = 54;
    engine->AddJob(first, true, false);
    // Queued before the first is awaited, so that the second can follow while a connection left by
    // the first might still be open.
    engine->AddJob(second, true, false);
    JobWatch::Outcome a, b;
    ASSERT_TRUE(watch->waitFinal(first->jobNumber, &a));
    ASSERT_TRUE(watch->waitFinal(second->jobNumber, &b));
    waitForQuiet();
    EXPECT_EQ(StateCompleted, a.state) << a.text;
    EXPECT_EQ(StateCompleted, b.state) << b.text;
    EXPECT_EQ(1u, server.count("POST /drop?keep=1&n=1"));
    EXPECT_EQ(1u, server.count("POST /drop?keep=1&n=2")) << "each POST reached the server once";
}

TEST_F(HostileReplies, UploadThatFailedOnTheWayIsStillTriedOnce)
{
    // A PUT may go again: the same bytes to the same place.
    ftpWorkerMsg* put = job(TaskPutBuffer, "/drop/");
    put->serverId = 55;
    const JobWatch::Outcome outcome = run(put);
    EXPECT_EQ(StateFailed, outcome.state);
    // The outcome alone does not show that the second try is over. The log line does, and only
    // then is the number of requests final.
    ASSERT_TRUE(waitUntil([&] {
        return logged().find("Could not recover from connection error") != std::string::npos;
    }));
    waitForQuiet();
    // The first try and one more; a third request would fail the test just as a missing second one
    // would.
    EXPECT_EQ(2u, server.count("PUT /drop/form.txt"));
}

// ---------------------------------------------------------------------------
// Credentials and names

// The server's notation of the bytes it decoded.
std::string escaped(const std::string& bytes)
{
    std::string out;
    for (const char byte : bytes) {
        // Where char is signed, the byte 0xC3 would be negative and print as \xffffffc3. As
        // unsigned it gives \xc3.
        const auto c = static_cast<unsigned char>(byte);
        // The backslash is escaped too, as \x5c, so that a password containing one cannot look
        // like an escaped byte. A tab becomes \x09 and DEL becomes \x7f.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

TEST_F(HostileReplies, PasswordsWithControlCharactersAreSentExactly)
{
    // All of them contain "Secr3t", so one search of the log at the end covers every password.
    const std::vector<std::string> passwords = {
        "tab\tSecr3t1", "line\nSecr3t2", "cr\rlf\r\nSecr3t3", "p@ss:w0rd/ %41 \xC3\xA4!#?Secr3t4",
        "del\x7F"
        "Secr3t5"};
    for (const std::string& password : passwords) {
        const wxString text = wxString::FromUTF8(password);
        // Without the encoding, the "@", ":" and "/" of the fourth password would be read as parts
        // of the address. Its "%41" must reach the server as these three characters and not as
        // "A".
        const std::string address =
            "http://agent:" + utf8(ftpWorkerCmdBase::UrlEncodeCredential(text)) +
            "@127.0.0.1:" + std::to_string(server.port()) + "/auth";
        ftpWorkerMsg* record = postJob(ProtocolHttp, address, "message", "{}");
        record->switches = "--basic";
        const size_t before = server.events().size();
        const JobWatch::Outcome outcome = run(record);
        EXPECT_EQ(StateCompleted, outcome.state) << escaped(password) << ": " << outcome.text;
        ASSERT_TRUE(waitUntil([&] { return server.events().size() > before; }))
            << escaped(password);
        EXPECT_EQ("auth agent:" + escaped(password), server.events().back());
    }
    EXPECT_EQ(std::string::npos, logged().find("Secr3t")) << "no password in the log";
}

TEST_F(HostileReplies, AnErrorPageThatRepeatsTheCredentialsShowsNoneOfThem)
{
    // "user:Fr\u00fchling/2024!" goes as "Basic dXNlcjpGcsO8aGxpbmcvMjAyNCE=".
    const wxString password = wxString::FromUTF8("Fr\xC3\xBChling/2024!");
    for (const int status : {400, 401, 500}) {
        SCOPED_TRACE(status);
        const std::string address =
            "http://user:" + utf8(ftpWorkerCmdBase::UrlEncodeCredential(password)) +
            "@127.0.0.1:" + std::to_string(server.port()) +
            "/echoheaders?status=" + std::to_string(status);
        ftpWorkerMsg* record = postJob(ProtocolHttp, address, "message", "{}");
        record->switches = "--basic";
        const JobWatch::Outcome outcome = run(record);
        EXPECT_EQ(StateFailed, outcome.state);
        const std::string text = utf8(outcome.text);
        // The page itself is kept in the text; only the value after "Basic" is replaced.
        EXPECT_NE(std::string::npos, text.find("Authorization: Basic ***")) << text;
        // The first form is the Base64 text without its padding. The second is a run of plain
        // letters that percent-encoding leaves alone, so it finds the password both as typed and
        // as written in the address.
        for (const char* form : {"dXNlcjpGcsO8aGxpbmcvMjAyNCE", "hling"})
            EXPECT_EQ(std::string::npos, text.find(form)) << text;
    }
    EXPECT_EQ(std::string::npos, logged().find("dXNlcjpGcsO8aGxpbmcvMjAyNCE"));
    EXPECT_EQ(std::string::npos, logged().find("hling"));
}

TEST_F(HostileReplies, NamesWithDotSegmentsAreRefusedWithoutARequest)
{
    struct Case {
        const char* name;
        bool refused;
    };
    // A name is refused when one of its segments is exactly "." or "..", with "%2e" read as a dot
    // and "%2F" or a backslash as a separator: "%2E%2e%2fx" counts as "../x". Dots within a longer
    // segment, as in "a..b" or "...", are ordinary characters.
    const Case cases[] = {
        {"../../x", true},   {"a/../../x", true}, {"./x", true},        {"a/.", true},
        {"..", true},        {"%2e%2e/x", true},  {"%2E%2e%2fx", true}, {"..%2Fx", true},
        {"..\\x", true},     {"..hidden", false}, {"a..b", false},      {"...", false},
        {".profile", false},
    };
    for (const Case& c : cases) {
        for (const TaskType task : {TaskPutBuffer, TaskPutFile}) {
            ftpWorkerMsg* record = job(task, "/echo/");
            record->remoteName = c.name;
            record->serverId = 56;
            const size_t before = server.requests().size();
            const JobWatch::Outcome outcome = run(record);
            if (!c.refused) {
                EXPECT_EQ(StateCompleted, outcome.state) << c.name << ": " << outcome.text;
                continue;
            }
            EXPECT_EQ(StateFailed, outcome.state) << c.name;
            // 3 is CURLE_URL_MALFORMAT.
            EXPECT_EQ(3, outcome.resultCode) << c.name;
            // The message quotes the name as it was given, with percent escapes left undecoded.
            EXPECT_TRUE(outcome.text.StartsWith("The name \"" + wxString(c.name) + "\" is refused"))
                << outcome.text;
            EXPECT_EQ(before, server.requests().size()) << c.name << ": no request";
        }
    }
}

} // namespace
