// Upload transactions with the stand-in of the hosting service beyond the
// plain run: single upload requests inside an open transaction, and a
// transaction that a silent service left open, closed by the next sync.

#include "FileItem.h"
#include "FtpWorkerEngine.h"
#include "HostingClientFixture.h"
#include "ONDFileList.h"
#include "ONDMsgFactory.h"

#include <json/json.h>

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
    std::vector<int> closeReasons() const { return standIn.closeReasons(); }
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

TEST_F(HostingTransaction, ATransactionLeftOpenBySilenceIsClosedByTheNextSync)
{
    // The first manifest is never answered in time.
    standIn.configure("{\"delay\":{\"200000\":40}}");
    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(start(0), 0) << dump();
    ASSERT_TRUE(waitReport('f', 6)) << dump();
    EXPECT_EQ(ONDS_CONNECTED, client->GetState());
    {
        Ondo::Guard guard(*client);
        EXPECT_TRUE(client->m_interrupted);
    }

    // The next sync closes the old transaction first (with the reason of
    // the old sync's options), drops that answer, and runs as usual.
    standIn.configure("{}");
    ASSERT_GE(start(SYNC_OPT_REASON_ONE), 0) << dump();
    ASSERT_TRUE(waitReport('f', 1)) << dump();
    ASSERT_TRUE(standIn.waitLog([&](const std::vector<Json::Value>&) {
        return closeReasons().size() == 2;
    })) << standIn.logText();
    EXPECT_EQ((std::vector<int>{4, 1}), closeReasons());
    size_t oldClose = 0;
    size_t manifest = 0;
    const auto log = standIn.log();
    for (size_t i = 0; i < log.size(); ++i) {
        const Json::Value& message = log[i]["message"];
        if (!message.isObject())
            continue;
        if (message["message_id"].asInt() == 400000 && message["reason_code"].asInt() == 4)
            oldClose = i;
        if (message["message_id"].asInt() == 200000 && log[i]["answer"] == "reply 200100" &&
            manifest == 0)
            manifest = i;
    }
    EXPECT_LT(oldClose, manifest) << standIn.logText();
    EXPECT_EQ("/api/account/7/transaction/close.json/", log[oldClose]["path"].asString());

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

} // namespace
