// Upload transactions with the stand-in of the hosting service beyond the
// plain run: single upload requests inside an open transaction, a
// transaction that a silent service left open, closed there at once or by
// the next sync, one that an ended run left open or that a manifest whose
// answer was given up opened, closed by the next upload before it opens its
// own, and a last manifest batch the service refuses, which ends the upload
// failed in the service's words instead of closed as done.

#include "FileItem.h"
#include "FtpWorkerEngine.h"
#include "HostingClientFixture.h"
#include "ONDFileList.h"
#include "ONDMsgFactory.h"

#include <json/json.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;
using hostingtest::HostingClientTest;
using hostingtest::HostingStandIn;
using hostingtest::Report;

class HostingTransaction : public HostingClientTest {
protected:
    void SetUp() override
    {
        HostingClientTest::SetUp();
        for (const char* name : {"slow.bin", "warned.bin", "other.bin", "plain.bin"}) {
            const std::string content = std::string(name) + std::string(700, name[0]);
            qvtest::writeFile(m_source.path() + "/" + name, content);
            m_files[name] = content;
        }
    }
    OND_RESULTCODE start(int options)
    {
        SSyncData sync;
        sync.accountId = HostingStandIn::kAccountId;
        sync.options = options;
        sync.sourceKind = 1;
        sync.sourcePath = wxString::FromUTF8(m_source.path() + "/");
        sync.destPath = "/";
        sync.requestId = 42;
        return client->StartSync(&sync);
    }
    // The close requests' reasons after the one before the first upload.
    std::vector<int> closeReasons() const
    {
        return standIn.closeReasonsAfterTheFirstUploadsClose();
    }
    std::string stored(const std::string& name) const
    {
        return qvtest::readFile(standIn.accountFolder() + "/" + name);
    }
    // Sends the single upload request for the item of that name, as its
    // caller does: the item is the request's until the reply.
    OND_RESULTCODE requestUpload(const std::string& name)
    {
        Ondo::Guard guard(*client);
        if (!client->m_fileList || !client->m_msgFactory)
            return -100;
        for (FileItem* item : client->m_fileList->items) {
            if (std::string(item->GetFullName().utf8_str()) != name)
                continue;
            const OND_RESULTCODE job = client->SendMsgBuffer(
                client->m_msgFactory->MakeRequestUploadMsg(item, true, wxString()),
                OND_MSG_REQUEST_UPLOAD, ONDS_IDLE, 42, wxString(), 1, 0);
            if (job >= 0)
                item->jobNumber = static_cast<size_t>(job);
            return job;
        }
        return -101;
    }
    bool inList(const std::string& name)
    {
        Ondo::Guard guard(*client);
        if (!client->m_fileList)
            return false;
        for (FileItem* item : client->m_fileList->items)
            if (std::string(item->GetFullName().utf8_str()) == name)
                return true;
        return false;
    }

    qvtest::TempDir m_source;
    std::map<std::string, std::string> m_files;
};

TEST_F(HostingTransaction, SingleUploadRequestsInsideAnOpenTransaction)
{
    // The service warns about two files and keeps the transaction open by
    // not answering the upload of a third.
    standIn.configure("{\"put_hold\":[\"slow.bin\"],\"manifest_items\":{"
                      "\"warned.bin\":{\"upload_code\":0,\"reason_severity\":1,\"reason_code\":12,"
                      "\"reason_description\":\"Too large\"},"
                      "\"other.bin\":{\"upload_code\":0,\"reason_severity\":1,\"reason_code\":12,"
                      "\"reason_description\":\"Too large\"}}}");
    ASSERT_TRUE(signIn()) << dump();
    // The held upload occupies a worker; the requests need another.
    client->m_ftpworker->SetMaxThreadNumber(3);
    ASSERT_GE(start(SYNC_OPT_REASON_ONE), 0) << dump();
    ASSERT_TRUE(waitReport('t', 0)) << dump();
    ASSERT_TRUE(waitReport('o', 3)) << dump();
    ASSERT_TRUE(waitUntil([&] { return stored("plain.bin") == m_files["plain.bin"]; }));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(standIn.accountFolder() + "/slow.bin"); }));
    ASSERT_EQ(ONDS_UPLOADING, client->GetState()) << dump();

    // Asked again, the service wants one of them and not the other.
    standIn.configure("{\"put_hold\":[\"slow.bin\"],"
                      "\"manifest_items\":{\"other.bin\":{\"upload_code\":0}}}");
    const OND_RESULTCODE wanted = requestUpload("warned.bin");
    ASSERT_GE(wanted, 0) << dump();
    ASSERT_TRUE(waitUntil([&] { return !inList("warned.bin"); })) << dump();
    EXPECT_EQ(m_files["warned.bin"], stored("warned.bin"));
    const OND_RESULTCODE declined = requestUpload("other.bin");
    ASSERT_GE(declined, 0) << dump();
    Report answer{};
    ASSERT_TRUE(waitJobReport('s', ONDS_UPLOADING, static_cast<size_t>(declined), &answer))
        << dump();
    EXPECT_FALSE(inList("other.bin"));
    EXPECT_FALSE(fs::exists(standIn.accountFolder() + "/other.bin"));

    // The requests went to the account, each naming its file.
    const auto requests = standIn.requests(300000);
    ASSERT_EQ(2u, requests.size()) << standIn.logText();
    EXPECT_EQ("/api/account/7/transaction/upload.json/", requests[0]["path"].asString());
    EXPECT_EQ("warned.bin", requests[0]["message"]["file"]["name"].asString());
    EXPECT_EQ(1, requests[0]["message"]["upload_code"].asInt());
    EXPECT_EQ("reply 300100", requests[0]["answer"].asString());
    EXPECT_EQ("other.bin", requests[1]["message"]["file"]["name"].asString());
    // The upload the first one asked for was reported like any other.
    bool reported = false;
    for (const Report& report : reports('s', ONDS_UPLOADING))
        reported = reported || (report.text.find("\"name\":\"warned.bin\"") != std::string::npos &&
                                report.text.find("\"status\":\"success\"") != std::string::npos);
    EXPECT_TRUE(reported) << dump();

    // Once the held upload is answered, nothing is left: the transaction
    // closes as done.
    EXPECT_EQ(ONDS_UPLOADING, client->GetState());
    EXPECT_TRUE(closeReasons().empty());
    standIn.configure("{}");
    ASSERT_TRUE(waitReport('f', 1)) << dump();
    EXPECT_EQ(std::vector<int>{1}, closeReasons());
    EXPECT_TRUE(reports('o', 4).empty()) << dump();
    EXPECT_EQ(m_files["slow.bin"], stored("slow.bin"));
}

TEST_F(HostingTransaction, ATransactionTheServiceFellSilentInIsClosedThereBeforeTheNextOne)
{
    // The service stores a file but keeps its answer back past the
    // time-out, and the close the client sends then is lost on its way.
    standIn.configure("{\"put_hold\":[\"slow.bin\"],\"drop\":[\"400000\"]}");
    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(start(SYNC_OPT_REASON_ONE), 0) << dump();
    ASSERT_TRUE(waitReport('f', 6)) << dump();
    EXPECT_EQ(ONDS_CONNECTED, client->GetState());
    // The client gave up at once, and said so to the service.
    ASSERT_TRUE(standIn.waitLog([&](const std::vector<Json::Value>&) {
        return closeReasons() == std::vector<int>{3};
    })) << standIn.logText();
    ASSERT_TRUE(waitUntil([&] {
        Ondo::Guard guard(*client);
        return client->m_closeJobs.empty();
    }));
    {
        Ondo::Guard guard(*client);
        EXPECT_TRUE(client->m_interrupted) << "the lost close counted as taken";
    }

    // Signing in again moves bytes first; the transaction is closed all the
    // same before the next one opens, at its account's address, as one that
    // did not end well.
    standIn.configure("{}");
    const size_t logged = standIn.log().size();
    const size_t sessions = reports('c', 0).size();
    client->SetState(ONDS_IDLE);
    ASSERT_GE(client->Connect(wxString::FromUTF8(standIn.serviceUrl()),
                              wxString::FromUTF8(HostingStandIn::kUser),
                              wxString::FromUTF8(HostingStandIn::kPassword), "basic", 0),
              0);
    ASSERT_TRUE(waitFor([&](const std::vector<Report>& all) {
        return std::count_if(all.begin(), all.end(), [](const Report& report) {
                   return report.callback == 'c' && report.kind == 0;
               }) > static_cast<std::ptrdiff_t>(sessions);
    })) << dump();
    ASSERT_GE(start(SYNC_OPT_REASON_ONE), 0) << dump();
    ASSERT_TRUE(waitReport('f', 1)) << dump();
    EXPECT_EQ((std::vector<int>{3, 3, 1}), closeReasons());
    const auto log = standIn.log();
    size_t close = 0;
    size_t manifest = 0;
    for (size_t i = logged; i < log.size(); ++i) {
        const Json::Value& message = log[i]["message"];
        if (!message.isObject())
            continue;
        EXPECT_NE(0u, log[i]["answer"].asString().rfind("bad manifest", 0)) << log[i];
        if (message["message_id"].asInt() == 400000 && close == 0)
            close = i;
        if (message["message_id"].asInt() == 200000 && manifest == 0)
            manifest = i;
    }
    ASSERT_NE(0u, close) << standIn.logText();
    EXPECT_LT(close, manifest) << standIn.logText();
    EXPECT_EQ("/api/account/7/transaction/close.json/", log[close]["path"].asString());

    // Only the new transaction's close was reported, and it was answered.
    ASSERT_TRUE(waitUntil([&] { return client->GetState() == ONDS_CONNECTED; }));
    EXPECT_EQ(1u, reports('f', 1).size()) << dump();
    EXPECT_EQ(1u, reports('f', 6).size()) << dump();
    for (const auto& [name, content] : m_files)
        EXPECT_EQ(content, stored(name)) << name;
    ASSERT_TRUE(waitUntil([&] {
        Ondo::Guard guard(*client);
        return !client->m_interrupted;
    }));
}

TEST_F(HostingTransaction, ATransactionAnEndedRunLeftOpenIsClosedAndTheUploadGoesOn)
{
    struct Case {
        const char* name;
        size_t more; // files beside the four of every case
    };
    const Case cases[] = {
        // The run sent its one batch, the last: the service refuses
        // another batch in that transaction.
        {"ended with its last batch", 0},
        // It sent a full batch of 15 and ended before the next: the
        // service would take the next run's batches as more of it.
        {"ended halfway", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < c.more; ++i) {
            const std::string name = "more" + std::to_string(i) + ".bin";
            const std::string content = name + std::string(300, 'm');
            qvtest::writeFile(m_source.path() + "/" + name, content);
            m_files[name] = content;
        }
        // An earlier run of the application ended in the middle of an
        // upload, without a word to the service.
        standIn.configure("{\"put_hold\":[\"slow.bin\"]}");
        newClient();
        ASSERT_TRUE(signIn()) << dump();
        ASSERT_GE(start(SYNC_OPT_REASON_ONE), 0) << dump();
        ASSERT_TRUE(waitUntil([&] { return fs::exists(standIn.accountFolder() + "/slow.bin"); }));
        const size_t closedBefore = standIn.closeReasons().size();
        const size_t manifestsBefore = standIn.requests(200000).size();

        // The next run closes whatever the service holds before it opens
        // its own transaction, and its upload goes through whole.
        newClient();
        standIn.configure("{}");
        ASSERT_TRUE(signIn()) << dump();
        ASSERT_GE(start(SYNC_OPT_REASON_ONE), 0) << dump();
        ASSERT_TRUE(waitReport('f', 1)) << dump();
        const std::vector<int> closes = standIn.closeReasons();
        ASSERT_EQ(closedBefore + 2, closes.size()) << standIn.logText();
        EXPECT_EQ((std::vector<int>{3, 1}),
                  std::vector<int>(closes.begin() + static_cast<long>(closedBefore), closes.end()));
        const auto manifests = standIn.requests(200000);
        ASSERT_LT(manifestsBefore, manifests.size());
        for (size_t i = manifestsBefore; i < manifests.size(); ++i)
            EXPECT_EQ("reply 200100", manifests[i]["answer"].asString()) << standIn.logText();
        EXPECT_TRUE(reports('o', 4).empty()) << dump();
        for (const auto& [name, content] : m_files)
            EXPECT_EQ(content, stored(name)) << name;
        fs::remove_all(standIn.accountFolder());
    }
}

TEST_F(HostingTransaction, AManifestWhoseAnswerWasGivenUpIsClosedBeforeTheNextUpload)
{
    // Fifteen files: the first batch is full and not the last.
    for (int i = 0; i < 11; ++i) {
        const std::string name = "more" + std::to_string(i) + ".bin";
        const std::string content = name + std::string(300, 'm');
        qvtest::writeFile(m_source.path() + "/" + name, content);
        m_files[name] = content;
    }
    // The service keeps its answer to the first batch back past the
    // time-out, then answers it: the batch opens a transaction after the
    // client closed its own.
    standIn.configure("{\"hold\":[\"200000\"]}");
    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(start(SYNC_OPT_REASON_ONE), 0) << dump();
    ASSERT_TRUE(standIn.waitLog([&](const std::vector<Json::Value>& log) {
        for (const Json::Value& entry : log)
            if (entry["answer"] == "holding")
                return true;
        return false;
    })) << standIn.logText();
    const size_t closes = standIn.closeReasons().size();
    ASSERT_TRUE(waitReport('f', 6)) << dump();
    ASSERT_TRUE(standIn.waitLog([&](const std::vector<Json::Value>&) {
        return standIn.closeReasons().size() > closes;
    })) << standIn.logText();
    standIn.configure("{}");
    ASSERT_TRUE(standIn.waitLog([&](const std::vector<Json::Value>& log) {
        for (const Json::Value& entry : log)
            if (entry["message"].isObject() && entry["message"]["message_id"] == 200000 &&
                entry["answer"] == "reply 200100")
                return true;
        return false;
    })) << standIn.logText();
    ASSERT_TRUE(waitUntil([&] { return client->GetState() == ONDS_CONNECTED; }));

    // The next upload closes that transaction first, and goes through.
    const size_t logged = standIn.log().size();
    ASSERT_GE(start(SYNC_OPT_REASON_ONE), 0) << dump();
    ASSERT_TRUE(waitReport('f', 1)) << dump();
    const auto log = standIn.log();
    size_t close = 0;
    size_t manifest = 0;
    for (size_t i = logged; i < log.size(); ++i) {
        const Json::Value& message = log[i]["message"];
        if (!message.isObject())
            continue;
        if (message["message_id"].asInt() == 400000 && close == 0)
            close = i;
        if (message["message_id"].asInt() == 200000) {
            manifest = manifest == 0 ? i : manifest;
            EXPECT_EQ("reply 200100", log[i]["answer"].asString()) << standIn.logText();
        }
    }
    ASSERT_NE(0u, close) << standIn.logText();
    EXPECT_LT(close, manifest) << standIn.logText();
    EXPECT_EQ(1, closeReasons().back());
    EXPECT_TRUE(reports('o', 4).empty()) << dump();
    for (const auto& [name, content] : m_files)
        EXPECT_EQ(content, stored(name)) << name;
}

TEST_F(HostingTransaction, ALastBatchTheServiceRefusesEndsTheUploadFailedInItsWords)
{
    // Fifteen files: one full batch, then an empty last one, whose answer
    // comes after the uploads of the first.
    for (int i = 0; i < 11; ++i) {
        const std::string name = "more" + std::to_string(i) + ".bin";
        qvtest::writeFile(m_source.path() + "/" + name, name + std::string(300, 'm'));
    }
    standIn.configure("{\"refuse_last\":{\"error_code\":400,\"error_severity\":2,"
                      "\"error_description\":\"Bad manifest: bytes_total 1 for files of 2 "
                      "bytes\"}}");
    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(start(SYNC_OPT_REASON_ONE), 0) << dump();
    ASSERT_TRUE(waitReport('f', 1)) << dump();
    bool told = false;
    for (const Report& report : reports('o', 4))
        told = told || report.text.find("400 - Bad manifest: bytes_total 1 for files of 2 bytes") !=
                           std::string::npos;
    EXPECT_TRUE(told) << dump();
    ASSERT_FALSE(closeReasons().empty());
    for (int reason : closeReasons())
        EXPECT_EQ(3, reason) << "closed as done\n" << standIn.logText();
}

} // namespace
