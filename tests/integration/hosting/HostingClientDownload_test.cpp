// A paged folder download from the stand-in of the hosting service builds
// the local tree and keeps everything the service names inside it.

#include "HostingClientFixture.h"

#include <json/json.h>

#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;
using hostingtest::HostingClientTest;
using hostingtest::HostingStandIn;

class HostingDownload : public HostingClientTest {
protected:
    void SetUp() override
    {
        HostingClientTest::SetUp();
        const std::string site = standIn.accountFolder() + "/site";
        for (const char* folder : {"docs", "docs/old", "empty", "img"})
            fs::create_directories(site + "/" + folder);
        const std::map<std::string, std::string> files = {
            {"index.html", "<html>home</html>"},
            {"docs/a.txt", "first document"},
            {"docs/old/b.txt", "an older one"},
            {"img/logo.bin", std::string(5000, '\x7f')},
            {"blank.txt", ""},
            {"same.txt", "already here"}};
        for (const auto& [rel, content] : files) {
            qvtest::writeFile(site + "/" + rel, content);
            m_remote[rel] = content;
        }
        m_target = m_local.path() + "/out";
        // One file is here already as it is there: it is not fetched again.
        fs::create_directories(m_target);
        qvtest::writeFile(m_target + "/same.txt", "already here");
    }
    OND_RESULTCODE start()
    {
        SSyncData sync;
        sync.accountId = HostingStandIn::kAccountId;
        sync.options = SYNC_OPT_REASON_ONE | SYNC_OPT_DOWNLOAD; // with hashes
        sync.sourceKind = 1;
        sync.sourcePath = "/site";
        sync.destPath = wxString::FromUTF8(m_target);
        sync.requestId = 7;
        return client->StartSync(&sync);
    }
    // Waits until the download has ended: the client is back to idle
    // connected and holds no list.
    bool waitEnd()
    {
        return waitUntil([&] { return client->GetState() == ONDS_CONNECTED; });
    }

    qvtest::TempDir m_local;
    std::string m_target;
    std::map<std::string, std::string> m_remote;
};

TEST_F(HostingDownload, APagedFolderBuildsTheLocalTree)
{
    standIn.configure("{\"page_size\":3}");
    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(start(), 0) << dump();
    ASSERT_TRUE(waitEnd()) << dump();
    EXPECT_TRUE(reports('o', 4).empty()) << dump();

    for (const auto& [rel, content] : m_remote) {
        ASSERT_TRUE(fs::is_regular_file(m_target + "/" + rel)) << rel << "\n" << dump();
        EXPECT_EQ(content, qvtest::readFile(m_target + "/" + rel)) << rel;
    }
    EXPECT_TRUE(fs::is_directory(m_target + "/empty"));
    EXPECT_TRUE(fs::is_directory(m_target + "/docs/old"));

    // Every page asked for in turn; the file that was up to date and the
    // empty one were not fetched.
    const auto pages = standIn.requests(210000);
    ASSERT_EQ(4u, pages.size()) << standIn.logText(); // 10 entries, 3 a page
    EXPECT_FALSE(pages[0]["message"].isMember("page"));
    for (size_t i = 1; i < pages.size(); ++i)
        EXPECT_EQ(static_cast<int>(i + 1), pages[i]["message"]["page"].asInt());
    EXPECT_EQ(1, pages[0]["message"]["hash"].asInt());
    std::map<std::string, int> fetched;
    for (const Json::Value& get : standIn.requests(700000))
        ++fetched[get["message"]["path"].asString()];
    EXPECT_EQ(4u, fetched.size());
    EXPECT_EQ(1, fetched["/site/docs/old/b.txt"]);
    EXPECT_EQ(0u, fetched.count("/site/same.txt"));
    EXPECT_EQ(0u, fetched.count("/site/blank.txt"));
}

TEST_F(HostingDownload, NamesThatLeaveTheTargetAreRefused)
{
    standIn.configure("{\"download_extra_entries\":["
                      "{\"name\":\"../escape.txt\",\"type\":\"file\",\"size\":5},"
                      "{\"name\":\"docs/../../up.txt\",\"type\":\"file\",\"size\":5},"
                      "{\"name\":\"/etc/absolute.txt\",\"type\":\"file\",\"size\":5},"
                      "{\"name\":\"docs//twice.txt\",\"type\":\"file\",\"size\":5},"
                      "{\"name\":\"..\",\"type\":\"dir\"}]}");
    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(start(), 0) << dump();
    ASSERT_TRUE(waitEnd()) << dump();

    // Nothing outside the target folder, nothing asked for by those names,
    // and the rest of the folder still arrived.
    EXPECT_FALSE(fs::exists(m_local.path() + "/escape.txt"));
    EXPECT_FALSE(fs::exists(m_local.path() + "/up.txt"));
    EXPECT_FALSE(fs::exists(m_target + "/etc"));
    for (const Json::Value& get : standIn.requests(700000)) {
        const std::string path = get["message"]["path"].asString();
        EXPECT_EQ(std::string::npos, path.find("..")) << path;
        EXPECT_EQ(std::string::npos, path.find("absolute")) << path;
        EXPECT_EQ(std::string::npos, path.find("twice")) << path;
    }
    EXPECT_EQ(m_remote["docs/a.txt"], qvtest::readFile(m_target + "/docs/a.txt"));
}

} // namespace
