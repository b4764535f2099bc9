// Downloads from the stand-in of the hosting service of one named file and
// of a JSON list of files and folders: what is asked for, what arrives on
// disk, and how the sync ends.

#include "HostingClientFixture.h"

#include <json/json.h>

#include <filesystem>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using hostingtest::HostingClientTest;
using hostingtest::HostingStandIn;

using hostingtest::parse;

class HostingDownloadKinds : public HostingClientTest {
protected:
    void SetUp() override
    {
        HostingClientTest::SetUp();
        const std::string site = standIn.accountFolder() + "/site";
        const std::map<std::string, std::string> files = {
            {"index.html", "<html>home</html>"},
            {"docs/a.txt", "first document"},
            {"img/logo.bin", std::string(5000, '\x7f')},
            {"img/icons/dot.bin", std::string(300, '\x01')},
            {"notes.txt", "kept in memory"}};
        for (const auto& [rel, content] : files) {
            fs::create_directories(fs::path(site + "/" + rel).parent_path());
            qvtest::writeFile(site + "/" + rel, content);
            m_remote[rel] = content;
        }
        m_target = m_local.path() + "/out";
        fs::create_directories(m_target);
    }
    OND_RESULTCODE start(int kind, const wxString& remote, const wxString& source)
    {
        SSyncData sync;
        sync.accountId = -1; // from the path's slug
        sync.options = SYNC_OPT_DOWNLOAD;
        sync.sourceKind = kind;
        sync.sourcePath = remote;
        sync.source = source;
        sync.destPath = wxString::FromUTF8(m_target);
        sync.requestId = 31;
        return client->StartSync(&sync);
    }
    bool waitEnd()
    {
        return waitUntil([&] { return client->GetState() == ONDS_CONNECTED; });
    }
    // The paths the get-file requests asked for, with their counts.
    std::map<std::string, int> fetched() const
    {
        std::map<std::string, int> paths;
        for (const Json::Value& get : standIn.requests(700000)) {
            EXPECT_EQ("/api/account/7/files/get.json/", get["path"].asString());
            EXPECT_EQ(HostingStandIn::kAccountId, get["message"]["zentra_account"].asInt());
            ++paths[get["message"]["path"].asString()];
        }
        return paths;
    }

    qvtest::TempDir m_local;
    std::string m_target;
    std::map<std::string, std::string> m_remote;
};

// One named file: the remote folder and name of the sync, the path asked
// for, and the file (below the site folder of the store) that arrives in
// the target folder under its own name.
struct OneFile {
    const char* name;
    const char* remote;
    const char* source;
    const char* requested;
    const char* stored;
    const char* local;
};

void PrintTo(const OneFile& one, std::ostream* out)
{
    *out << one.name;
}

class OneFileDownloads : public HostingDownloadKinds,
                         public testing::WithParamInterface<OneFile> {};

TEST_P(OneFileDownloads, ArriveInTheTargetFolder)
{
    const OneFile& one = GetParam();
    const std::string content = std::string("content of ") + one.name;
    const std::string stored = standIn.accountFolder() + "/" + one.stored;
    fs::create_directories(fs::path(stored).parent_path());
    qvtest::writeFile(stored, content);
    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(start(2, wxString::FromUTF8(one.remote), wxString::FromUTF8(one.source)), 0)
        << dump();
    ASSERT_TRUE(waitEnd()) << dump();
    EXPECT_TRUE(reports('o', 4).empty()) << dump();

    EXPECT_EQ(content, qvtest::readFile(m_target + "/" + one.local));
    EXPECT_EQ((std::map<std::string, int>{{one.requested, 1}}), fetched());
    // The file's transfer is reported with the sync's request id.
    const auto transferred = reports('o', 8);
    ASSERT_EQ(1u, transferred.size()) << dump();
    EXPECT_EQ("31", transferred[0].text);
}

INSTANTIATE_TEST_SUITE_P(
    HostingClient, OneFileDownloads,
    testing::Values(OneFile{"inAFolder", "/acme/site/docs", "a.txt", "/site/docs/a.txt",
                            "site/docs/a.txt", "a.txt"},
                    OneFile{"folderEndingInASlash", "/acme/site/", "index.html", "/site/index.html",
                            "site/index.html", "index.html"},
                    OneFile{"atTheAccountsTop", "/acme", "top.txt", "/top.txt", "top.txt",
                            "top.txt"},
                    OneFile{"nameWithAFolder", "/acme/site", "docs/a.txt", "/site/docs/a.txt",
                            "site/docs/a.txt", "a.txt"},
                    OneFile{"nonAsciiName", "/acme/sïte", "über.txt", "/sïte/über.txt",
                            "sïte/über.txt", "über.txt"}),
    [](const testing::TestParamInfo<OneFile>& param) { return std::string(param.param.name); });

TEST_F(HostingDownloadKinds, AFileTheServiceDoesNotHaveEndsTheSyncWithItsError)
{
    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(start(2, "/acme/site/docs", "gone.txt"), 0) << dump();
    ASSERT_TRUE(waitReport('o', 4)) << dump();
    EXPECT_EQ("404 - No such file.", reports('o', 4)[0].text);
    ASSERT_TRUE(waitEnd()) << dump();
    // The service's answer is not taken for the file.
    EXPECT_FALSE(fs::exists(m_target + "/gone.txt"));
    EXPECT_TRUE(reports('o', 8).empty()) << dump();
}

TEST_F(HostingDownloadKinds, AJsonListFetchesItsFilesAndFoldersAndMakesEmptyFilesHere)
{
    const wxString list = "{\"files\":["
                          "{\"name\":\"index.html\",\"type\":\"file\",\"size\":17},"
                          "{\"name\":\"docs/a.txt\",\"type\":\"file\",\"size\":14},"
                          "{\"name\":\"blank.txt\",\"type\":\"file\",\"size\":0},"
                          "{\"name\":\"notes.txt\",\"type\":\"buffer\",\"size\":14},"
                          "{\"name\":\"img\",\"type\":\"dir\"}]}";
    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(start(5, "/acme/site", list), 0) << dump();
    ASSERT_TRUE(waitEnd()) << dump();
    EXPECT_TRUE(reports('o', 4).empty()) << dump();

    // Files below their folders in the target; the folder's content
    // through its own folder download, its sub-folder included.
    for (const char* rel : {"index.html", "docs/a.txt", "img/logo.bin", "img/icons/dot.bin"}) {
        ASSERT_TRUE(fs::is_regular_file(m_target + "/" + rel)) << rel << "\n" << dump();
        EXPECT_EQ(m_remote[rel], qvtest::readFile(m_target + "/" + rel)) << rel;
    }
    const auto folders = standIn.requests(210000);
    ASSERT_EQ(1u, folders.size()) << standIn.logText();
    EXPECT_EQ("/site/img/", folders[0]["message"]["path"].asString());
    EXPECT_EQ(0, folders[0]["message"]["hash"].asInt());

    // Every listed file asked for once, but the empty one, which was made
    // here; the buffer arrived in memory only.
    EXPECT_EQ((std::map<std::string, int>{{"/site/docs/a.txt", 1},
                                          {"/site/img/icons/dot.bin", 1},
                                          {"/site/img/logo.bin", 1},
                                          {"/site/index.html", 1},
                                          {"/site/notes.txt", 1}}),
              fetched());
    EXPECT_FALSE(fs::exists(m_target + "/notes.txt"));
    ASSERT_TRUE(fs::is_regular_file(m_target + "/blank.txt"));
    EXPECT_EQ(0u, fs::file_size(m_target + "/blank.txt"));
    const auto made = reports('o', 10);
    ASSERT_EQ(1u, made.size()) << dump();
    EXPECT_EQ(31u, made[0].job);
    const Json::Value feedback = parse(made[0].text);
    EXPECT_EQ("add", feedback["action"].asString());
    EXPECT_EQ("success", feedback["status"].asString());
    EXPECT_EQ("blank.txt", feedback["name"].asString());
    EXPECT_EQ(m_target, feedback["path"].asString());
    EXPECT_EQ(0, feedback["size"].asInt());
    EXPECT_GT(feedback["date"].asInt(), 0);
    EXPECT_EQ(HostingStandIn::kAccountId, feedback["zentra_account"].asInt());
}

TEST_F(HostingDownloadKinds, AJsonListBeginningWithAResourceAsksForNothing)
{
    const wxString list = "{\"files\":[{\"name\":\"/somewhere/key\"},"
                          "{\"name\":\"index.html\",\"type\":\"file\",\"size\":17}]}";
    ASSERT_TRUE(signIn()) << dump();
    EXPECT_EQ(-1, start(5, "/acme/site", list));
    EXPECT_TRUE(standIn.requests(700000).empty());
    EXPECT_TRUE(standIn.requests(210000).empty());
    // The owner ends the download it started.
    EXPECT_EQ(ONDS_DOWNLOADING, client->GetState());
    EXPECT_EQ(0, client->StopCurrentSync(false, 31));
    EXPECT_EQ(ONDS_CONNECTED, client->GetState());
    EXPECT_FALSE(fs::exists(m_target + "/index.html"));
}

} // namespace

// An empty file is made here without asking the service; when something
// that is no file stands in its place, that is a failure, never a success.
TEST_F(HostingDownloadKinds, AnEmptyFileThatCannotBeMadeHereIsAFailure)
{
    fs::create_directories(m_target + "/blank.txt");
    const wxString list = "{\"files\":[{\"name\":\"blank.txt\",\"type\":\"file\",\"size\":0},"
                          "{\"name\":\"index.html\",\"type\":\"file\",\"size\":17}]}";
    ASSERT_TRUE(signIn()) << dump();
    EXPECT_EQ(OND_LOCALFILEFAILED, start(5, "/acme/site", list));
    EXPECT_TRUE(reports('o', 10).empty()) << dump();
    EXPECT_TRUE(fs::is_directory(m_target + "/blank.txt"));
    EXPECT_EQ(0, client->StopCurrentSync(false, 31));
    EXPECT_EQ(ONDS_CONNECTED, client->GetState());
}

TEST_F(HostingDownloadKinds, AnEmptyFileOfAFolderThatCannotBeMadeHereEndsTheDownload)
{
    qvtest::writeFile(standIn.accountFolder() + "/site/docs/blank.txt", "");
    fs::create_directories(m_target + "/docs/blank.txt");
    SSyncData sync;
    sync.accountId = HostingStandIn::kAccountId;
    sync.options = SYNC_OPT_DOWNLOAD | SYNC_OPT_REASON_ONE;
    sync.sourceKind = 1;
    sync.sourcePath = "/site";
    sync.destPath = wxString::FromUTF8(m_target);
    sync.requestId = 31;
    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(client->StartSync(&sync), 0) << dump();
    ASSERT_TRUE(waitReport('o', 4)) << dump();
    EXPECT_EQ("Could not schedule download job: -16 - The local file could not be created.",
              reports('o', 4)[0].text);
    EXPECT_TRUE(waitEnd()) << dump();
    EXPECT_TRUE(reports('o', 10).empty()) << dump();
    EXPECT_TRUE(fs::is_directory(m_target + "/docs/blank.txt"));
}
