// Upload synchronisations against the stand-in of the hosting service: the
// manifests, exactly the uploads the service asks for, the close, and the
// ways a transaction ends early.

#include "HostingClientFixture.h"

#include <json/json.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>

namespace {

namespace fs = std::filesystem;
using hostingtest::HostingClientTest;
using hostingtest::HostingStandIn;

std::string pattern(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

class HostingUpload : public HostingClientTest {
protected:
    void SetUp() override
    {
        HostingClientTest::SetUp();
        // 24 files (one of them empty) in 4 folders: 28 items, two manifest
        // batches of 15 and 13.
        const std::string root = m_source.path();
        for (const char* folder : {"img", "img/icons", "css", "js"})
            fs::create_directories(root + "/" + folder);
        unsigned seed = 1;
        for (const char* folder : {"", "img/", "img/icons/", "css/", "js/"}) {
            const int count = std::string(folder).empty() ? 8 : 4;
            for (int i = 0; i < count; ++i) {
                const std::string rel = std::string(folder) + "file" + std::to_string(i) + ".bin";
                const size_t size = seed == 3 ? 0 : 100 + 997 * seed;
                qvtest::writeFile(root + "/" + rel, pattern(size, seed));
                m_files[rel] = root + "/" + rel;
                ++seed;
            }
        }
        // The service already holds three of them as they are, and one in
        // another version.
        const std::string store = standIn.accountFolder();
        for (const char* same : {"file1.bin", "css/file0.bin", "img/icons/file3.bin"}) {
            fs::create_directories(fs::path(store + "/" + same).parent_path());
            fs::copy_file(m_files[same], store + "/" + same);
            m_kept.insert(same);
        }
        fs::create_directories(store + "/js");
        qvtest::writeFile(store + "/js/file2.bin", "an older version");
    }

    OND_RESULTCODE start()
    {
        SSyncData sync;
        sync.accountId = HostingStandIn::kAccountId;
        sync.options = SYNC_OPT_REASON_ONE;
        sync.sourceKind = 1;
        sync.sourcePath = wxString::FromUTF8(m_source.path() + "/");
        sync.destPath = "/";
        sync.requestId = 42;
        return client->StartSync(&sync);
    }
    std::vector<Json::Value> stored() const { return standIn.storedPuts(); }
    // The close requests' reasons after the one before the first upload.
    std::vector<int> closeReasons() const
    {
        return standIn.closeReasonsAfterTheFirstUploadsClose();
    }

    // Waits for the report that an upload address was refused as not the
    // service's.
    bool waitUploadAddressRefused()
    {
        return waitFor([](const std::vector<hostingtest::Report>& all) {
            for (const auto& report : all)
                if (report.callback == 'o' && report.kind == 4 &&
                    report.text.find("not on the service's host") != std::string::npos)
                    return true;
            return false;
        });
    }

    qvtest::TempDir m_source;
    std::map<std::string, std::string> m_files; // relative path -> local path
    std::set<std::string> m_kept;
};

TEST_F(HostingUpload, SendsTheManifestsUploadsWhatIsAskedForAndCloses)
{
    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(start(), 0) << dump();
    ASSERT_TRUE(waitReport('f', 1)) << dump();
    EXPECT_EQ("Transaction close request acknowledged.", reports('f', 1)[0].text);
    EXPECT_TRUE(reports('o', 4).empty()) << dump();
    EXPECT_TRUE(reports('f', 5).empty()) << dump();
    EXPECT_TRUE(waitUntil([&] { return client->GetState() == ONDS_CONNECTED; }));

    // Two manifests of at most 15 items, the last one saying so, together
    // announcing every file and folder once, at the account's API address.
    const auto manifests = standIn.requests(200000);
    ASSERT_EQ(2u, manifests.size()) << standIn.logText();
    std::map<std::string, std::string> announced; // path/name -> type
    for (size_t i = 0; i < manifests.size(); ++i) {
        const Json::Value& message = manifests[i]["message"];
        EXPECT_EQ("/api/account/7/transaction/manifest.json/", manifests[i]["path"].asString());
        EXPECT_EQ(HostingStandIn::kAccountId, message["zentra_account"].asInt());
        EXPECT_TRUE(message["bytes_total"].isString());
        EXPECT_LE(message["files"].size(), 15u);
        EXPECT_EQ(i + 1 == manifests.size() ? 1 : 0, message["last"].asInt());
        for (const Json::Value& item : message["files"]) {
            std::string path = item["path"].asString();
            const std::string key = path.substr(1) + item["name"].asString();
            EXPECT_TRUE(announced.emplace(key, item["type"].asString()).second) << key;
        }
    }
    EXPECT_EQ(15u, manifests[0]["message"]["files"].size());
    EXPECT_EQ(28u, announced.size());
    for (const auto& [rel, local] : m_files)
        EXPECT_EQ("file", announced[rel]) << rel;
    EXPECT_EQ("folder", announced["img/icons"]);

    // Exactly the files the service did not hold as they are, byte for byte.
    const auto puts = stored();
    EXPECT_EQ(m_files.size() - m_kept.size(), puts.size());
    std::set<std::string> uploaded;
    for (const Json::Value& put : puts) {
        const std::string rel = put["stored"].asString().substr(2); // "7/"
        EXPECT_TRUE(uploaded.insert(rel).second) << rel;
        EXPECT_EQ(0u, m_kept.count(rel)) << rel;
        EXPECT_EQ(HostingStandIn::kUser, put["user"].asString());
    }
    for (const auto& [rel, local] : m_files)
        EXPECT_EQ(qvtest::readFile(local), qvtest::readFile(standIn.accountFolder() + "/" + rel))
            << rel;
    EXPECT_TRUE(fs::is_directory(standIn.accountFolder() + "/img/icons"));

    EXPECT_EQ(std::vector<int>{1}, closeReasons());
}

TEST_F(HostingUpload, StoppingInTheMiddleStopsTheUploadsAndClosesWithReasonTwo)
{
    standIn.configure("{\"put_delay\":0.5}");
    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(start(), 0) << dump();
    ASSERT_TRUE(
        standIn.waitLog([&](const std::vector<Json::Value>&) { return stored().size() >= 3; }));
    const size_t atStop = stored().size();
    EXPECT_EQ(0, client->StopCurrentSync(false, 0));
    ASSERT_TRUE(waitReport('f', 1)) << dump();
    EXPECT_EQ(std::vector<int>{2}, closeReasons());
    // At most the upload that was on its way when the sync stopped.
    ASSERT_TRUE(waitUntil([&] { return client->GetState() == ONDS_CONNECTED; }));
    EXPECT_LE(stored().size(), atStop + 1);
    EXPECT_LT(stored().size(), m_files.size() - m_kept.size());
}

TEST_F(HostingUpload, ErrorOneThreeFiveOnTheManifestClosesWithReasonThree)
{
    standIn.configure("{\"errors\":{\"200000\":{\"error_code\":135,"
                      "\"error_description\":\"The account is over its quota.\"}}}");
    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(start(), 0) << dump();
    ASSERT_TRUE(waitReport('o', 4)) << dump();
    EXPECT_EQ("135 - The account is over its quota.", reports('o', 4)[0].text);
    ASSERT_TRUE(waitReport('f', 1)) << dump();
    EXPECT_EQ(std::vector<int>{3}, closeReasons());
    EXPECT_TRUE(stored().empty());
}

TEST_F(HostingUpload, AnHtmlPageInsteadOfAManifestReplyEndsTheDialog)
{
    standIn.configure("{\"html\":{\"200000\":200}}");
    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(start(), 0) << dump();
    ASSERT_TRUE(waitReport('f', 5)) << dump();
    EXPECT_EQ(0u, reports('f', 5)[0].text.find("Server could not continue dialog, it sends: \n"));
    EXPECT_TRUE(stored().empty());
    // The transaction has ended: closed as interrupted (its answer is not
    // reported), and the client is idle without a list, so the owner's stop
    // has nothing more to do and a new sync starts clean.
    ASSERT_TRUE(standIn.waitLog([&](const std::vector<Json::Value>&) {
        return closeReasons() == std::vector<int>{3};
    })) << standIn.logText();
    EXPECT_EQ(ONDS_CONNECTED, client->GetState());
    EXPECT_EQ(0, client->StopCurrentSync(true, 0));
    EXPECT_EQ(std::vector<int>{3}, closeReasons());
    EXPECT_TRUE(reports('f', 1).empty()) << dump();
    standIn.configure("{}");
    ASSERT_GE(start(), 0) << dump();
    ASSERT_TRUE(waitReport('f', 1)) << dump();
    EXPECT_EQ((std::vector<int>{3, 1}), closeReasons());
    EXPECT_EQ(m_files.size() - m_kept.size(), stored().size());
}

TEST_F(HostingUpload, ADroppedUploadIsReportedAndTheOwnerCanClose)
{
    standIn.configure("{\"drop\":[\"put\"]}");
    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(start(), 0) << dump();
    ASSERT_TRUE(waitReport('o', 4)) << dump();
    EXPECT_EQ(0, client->StopCurrentSync(true, 0));
    ASSERT_TRUE(waitReport('f', 1)) << dump();
    EXPECT_EQ(std::vector<int>{3}, closeReasons());
    EXPECT_TRUE(stored().empty());
}

TEST_F(HostingUpload, AnUploadAddressOnAnotherHostGetsNoCredentials)
{
    // The service hands out an address elsewhere for one file.
    standIn.configure("{\"manifest_items\":{\"file0.bin\":{\"upload_code\":1,"
                      "\"upload_url\":\"https://198.51.100.7/upload/x\"}}}");
    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(start(), 0) << dump();
    ASSERT_TRUE(waitUploadAddressRefused()) << dump();
    // The transaction ends instead of waiting for that file.
    ASSERT_TRUE(waitReport('f', 1)) << dump();
}

TEST_F(HostingUpload, AnUploadAddressOnAnotherPortOfTheServiceHostGetsNoCredentials)
{
    // Another server on the same loopback host, that would log whoever
    // reached it.
    HostingStandIn other;
    ASSERT_TRUE(other.start(true));
    standIn.configure("{\"manifest_items\":{\"file0.bin\":{\"upload_code\":1,"
                      "\"upload_url\":\"" +
                      other.origin() + "/upload/x\"}}}");
    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(start(), 0) << dump();
    ASSERT_TRUE(waitUploadAddressRefused()) << dump();
    ASSERT_TRUE(waitReport('f', 1)) << dump();
    EXPECT_TRUE(other.log().empty()) << other.logText();
}

TEST_F(HostingUpload, AFileTheManifestReplyLeavesOutFailsInsteadOfWaiting)
{
    standIn.configure("{\"manifest_omit\":[\"file5.bin\"]}");
    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(start(), 0) << dump();
    ASSERT_TRUE(waitReport('f', 1)) << dump();
    // Reported when the reply leaves it out, and again when the transaction
    // ends without it.
    const auto failed = reports('o', 4);
    ASSERT_EQ(2u, failed.size()) << dump();
    EXPECT_EQ("Error \"file5.bin\": The service gave no answer for this file.", failed[0].text);
    EXPECT_EQ(failed[0].text, failed[1].text);
    // The transaction still ends once everything else is done, as not done.
    EXPECT_EQ(std::vector<int>{3}, closeReasons());
    EXPECT_EQ(m_files.size() - m_kept.size() - 1, stored().size());
}

} // namespace
