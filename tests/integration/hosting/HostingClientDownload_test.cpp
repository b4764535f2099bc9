// A paged folder download from the stand-in of the hosting service builds
// the local tree and keeps everything the service names inside it.

#include "HostingClientFixture.h"
#include "ONDFileList.h"
#include "ONDFtpWorker.h"

#include <json/json.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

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

TEST_F(HostingDownload, ALeadingSlashNamesTheSyncRoot)
{
    standIn.configure("{\"download_rooted\":true,\"page_size\":4}");
    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(start(), 0) << dump();
    ASSERT_TRUE(waitEnd()) << dump();
    EXPECT_TRUE(reports('o', 4).empty()) << dump();
    for (const auto& [rel, content] : m_remote)
        EXPECT_EQ(content, qvtest::readFile(m_target + "/" + rel)) << rel << "\n" << dump();
    EXPECT_TRUE(fs::is_directory(m_target + "/empty"));
    // The same four files fetched as without the "/", by the same paths.
    std::set<std::string> fetched;
    for (const Json::Value& get : standIn.requests(700000))
        fetched.insert(get["message"]["path"].asString());
    EXPECT_EQ((std::set<std::string>{"/site/docs/a.txt", "/site/docs/old/b.txt",
                                     "/site/img/logo.bin", "/site/index.html"}),
              fetched);
}

// Symbolic links already in the destination, leading out of it: nothing is
// written through them, and the download ends with a failure instead.
struct LinkCase {
    const char* label;
    const char* link;   // below the destination
    const char* points; // where it leads, relative to the link's folder
};

void PrintTo(const LinkCase& c, std::ostream* out)
{
    *out << c.label;
}

class LinksInTheDestination : public HostingDownload,
                              public testing::WithParamInterface<LinkCase> {};

TEST_P(LinksInTheDestination, AreNeverFollowedOut)
{
    const LinkCase& c = GetParam();
    const std::string outside = m_local.path() + "/outside";
    fs::create_directories(outside);
    qvtest::writeFile(m_local.path() + "/victim.txt", "precious");
    fs::create_directories(fs::path(m_target + "/" + c.link).parent_path());
    fs::create_symlink(c.points, m_target + "/" + c.link);

    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(start(), 0) << dump();
    ASSERT_TRUE(waitEnd()) << dump();
    ASSERT_TRUE(waitFor([](const std::vector<hostingtest::Report>& all) {
        for (const auto& report : all)
            if (report.callback == 'o' && report.kind == 4)
                return true;
        return false;
    })) << dump();

    EXPECT_EQ("precious", qvtest::readFile(m_local.path() + "/victim.txt"));
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_TRUE(fs::is_symlink(m_target + "/" + c.link));
    // Whatever is still on its way lands inside, if anywhere.
    client.reset();
    EXPECT_EQ("precious", qvtest::readFile(m_local.path() + "/victim.txt"));
    EXPECT_TRUE(fs::is_empty(outside));
}

INSTANTIATE_TEST_SUITE_P(Links, LinksInTheDestination,
                         testing::Values(LinkCase{"a file", "index.html", "../victim.txt"},
                                         LinkCase{"an empty file", "blank.txt", "../victim.txt"},
                                         LinkCase{"a folder", "docs", "../outside"},
                                         LinkCase{"a folder of a folder", "docs/old",
                                                  "../../outside"}),
                         [](const testing::TestParamInfo<LinkCase>& param) {
                             std::string name;
                             for (const char* c = param.param.label; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// Folder-download replies the client cannot go on from: the download ends
// with a failure, after a bounded number of requests.
struct BadReplyCase {
    const char* label;
    std::string config;
    size_t replyLimit; // the engine's reply limit; 0 leaves it
};

void PrintTo(const BadReplyCase& c, std::ostream* out)
{
    *out << c.label;
}

class BadFolderReplies : public HostingDownload, public testing::WithParamInterface<BadReplyCase> {
protected:
    // Outlives the client, which the fixture's tear-down deletes first.
    std::unique_ptr<ONDFtpWorker> m_engine;
};

TEST_P(BadFolderReplies, EndTheDownloadWithAFailure)
{
    const BadReplyCase& c = GetParam();
    if (c.replyLimit > 0) {
        // The workers copy their limits when they start.
        m_engine = std::make_unique<ONDFtpWorker>(&Ondo::OnFtpFeedbackCB);
        m_engine->transferLimits.maxReplyBytes = c.replyLimit;
        client->SetFtpWorker(m_engine.get(), "QV");
    }
    standIn.configure(c.config);
    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(start(), 0) << dump();
    ASSERT_TRUE(waitEnd()) << dump();
    // Reported once the client has let go of its lock.
    ASSERT_TRUE(waitReport('o', 4)) << dump();
    {
        Ondo::Guard guard(*client);
        EXPECT_EQ(nullptr, client->m_fileList);
    }
    EXPECT_LE(standIn.requests(210000).size(), 2u) << standIn.logText();
    // A new download starts clean.
    standIn.configure("{}");
    ASSERT_GE(start(), 0) << dump();
    ASSERT_TRUE(waitUntil([&] {
        return client->GetState() == ONDS_CONNECTED &&
               qvtest::readFile(m_target + "/docs/old/b.txt") == m_remote["docs/old/b.txt"];
    })) << dump();
}

std::string deeplyNested()
{
    return "{\"raw_reply\":{\"210000\":\"{\\\"response\\\":" + std::string(5000, '[') + "\"}}";
}

std::string manyEntries()
{
    std::string entries;
    for (int i = 0; i < 400; ++i)
        entries += std::string(i ? "," : "") + "{\"name\":\"extra" + std::to_string(i) +
                   ".txt\",\"type\":\"file\",\"size\":1}";
    return "{\"download_extra_entries\":[" + entries + "]}";
}

INSTANTIATE_TEST_SUITE_P(
    Replies, BadFolderReplies,
    testing::Values(BadReplyCase{"no JSON", "{\"raw_reply\":{\"210000\":\"no JSON at all\"}}", 0},
                    BadReplyCase{"too deep", deeplyNested(), 0},
                    BadReplyCase{"over the reply limit", manyEntries(), 4096},
                    BadReplyCase{"page one of two for ever",
                                 "{\"pagination\":{\"page\":1,\"total_pages\":2}}", 0},
                    BadReplyCase{"pages without end",
                                 "{\"pagination\":{\"page\":1,\"total_pages\":2000000000}}", 0}),
    [](const testing::TestParamInfo<BadReplyCase>& param) {
        std::string name;
        for (const char* c = param.param.label; *c != '\0'; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// Everything below the destination that is not a regular file or a folder
// made there (temporary files of downloads left behind among them).
std::vector<std::string> strayFiles(const std::string& folder)
{
    std::vector<std::string> stray;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink() || name.find(".part-") != std::string::npos)
            stray.push_back(entry.path().string());
    }
    return stray;
}

TEST_F(HostingDownload, AFolderSwappedForALinkWhileFilesAreOnTheirWayLeadsNothingOut)
{
    const std::string outside = m_local.path() + "/outside";
    fs::create_directories(outside);
    // The files are answered two seconds after they are asked for.
    standIn.configure("{\"delay\":{\"700000\":2}}");
    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(start(), 0) << dump();
    // Once the downloads of "docs" are on their way, "docs" becomes a link.
    ASSERT_TRUE(waitUntil([&] {
        Ondo::Guard guard(*client);
        if (!client->m_fileList)
            return false;
        ONDFileList::Locker lock(*client->m_fileList);
        for (FileItem* item : client->m_fileList->items)
            if (item->GetFullName() == "a.txt" && item->jobNumber != 0)
                return true;
        return false;
    })) << dump();
    fs::rename(m_target + "/docs", m_local.path() + "/moved-docs");
    fs::create_directory_symlink(outside, m_target + "/docs");
    ASSERT_TRUE(waitEnd()) << dump();
    client.reset();

    EXPECT_TRUE(fs::is_empty(outside)) << dump();
    EXPECT_TRUE(fs::is_symlink(m_target + "/docs"));
    // The rest of the folder arrived.
    EXPECT_EQ(m_remote["index.html"], qvtest::readFile(m_target + "/index.html"));
}

TEST_F(HostingDownload, AFileThatArrivesLargerThanListedIsNotKept)
{
    // Listed at its 14 bytes, sent as 20 MB.
    standIn.configure("{\"attachment_size\":{\"/site/docs/a.txt\":20000000}}");
    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(start(), 0) << dump();
    ASSERT_TRUE(waitEnd()) << dump();
    ASSERT_TRUE(waitReport('o', 4)) << dump();
    bool named = false;
    for (const auto& report : reports('o', 4))
        named = named || report.text.find("more than the 14 bytes the folder's listing gave "
                                          "\"a.txt\"") != std::string::npos;
    EXPECT_TRUE(named) << dump();
    EXPECT_FALSE(fs::exists(m_target + "/docs/a.txt"));
    EXPECT_TRUE(strayFiles(m_target).empty());
}

class HostingDownloadBounds : public HostingDownload {
protected:
    // Outlives the client, which the fixture's tear-down deletes first.
    std::unique_ptr<ONDFtpWorker> m_engine;
};

TEST_F(HostingDownloadBounds, HugePagesStopAtTheEntriesAFolderDownloadMayTake)
{
    m_engine = std::make_unique<ONDFtpWorker>(&Ondo::OnFtpFeedbackCB);
    m_engine->transferLimits.maxFolderEntries = 500;
    client->SetFtpWorker(m_engine.get(), "QV");
    ASSERT_TRUE(signIn()) << dump();
    struct Case {
        const char* name;
        int pageSize;
        size_t mostMade; // empty files made locally, at most
    };
    // Ten entries of the site and 600 listed empty files; at most 500 taken.
    const Case cases[] = {{"one page past the bound", 700, 0}, {"the second page", 400, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = reports('o', 4).size();
        const size_t pagesBefore = standIn.requests(210000).size();
        standIn.configure("{\"generated_entries\":600,\"page_size\":" + std::to_string(c.pageSize) +
                          "}");
        ASSERT_GE(start(), 0) << dump();
        ASSERT_TRUE(waitEnd()) << dump();
        ASSERT_TRUE(waitFor([&](const std::vector<hostingtest::Report>& all) {
            size_t seen = 0;
            for (const auto& report : all)
                if (report.callback == 'o' && report.kind == 4 &&
                    report.text.find("name more than 500 files and folders") != std::string::npos)
                    ++seen;
            return seen > before;
        })) << dump();
        size_t made = 0;
        for (const auto& entry : fs::directory_iterator(m_target))
            made += entry.path().filename().string().rfind("gen", 0) == 0 ? 1u : 0u;
        EXPECT_LE(made, c.mostMade);
        EXPECT_LE(standIn.requests(210000).size() - pagesBefore, 2u);
        fs::remove_all(m_target);
        fs::create_directories(m_target);
    }
}

TEST_F(HostingDownload, NamesThatLeaveTheTargetAreRefused)
{
    standIn.configure("{\"download_extra_entries\":["
                      "{\"name\":\"../escape.txt\",\"type\":\"file\",\"size\":5},"
                      "{\"name\":\"docs/../../up.txt\",\"type\":\"file\",\"size\":5},"
                      "{\"name\":\"/../absolute.txt\",\"type\":\"file\",\"size\":5},"
                      "{\"name\":\"docs//twice.txt\",\"type\":\"file\",\"size\":5},"
                      "{\"name\":\"..\",\"type\":\"dir\"}]}");
    ASSERT_TRUE(signIn()) << dump();
    ASSERT_GE(start(), 0) << dump();
    ASSERT_TRUE(waitEnd()) << dump();

    // Nothing outside the target folder, nothing asked for by those names,
    // and the rest of the folder still arrived.
    EXPECT_FALSE(fs::exists(m_local.path() + "/escape.txt"));
    EXPECT_FALSE(fs::exists(m_local.path() + "/up.txt"));
    EXPECT_FALSE(fs::exists(m_local.path() + "/absolute.txt"));
    for (const Json::Value& get : standIn.requests(700000)) {
        const std::string path = get["message"]["path"].asString();
        EXPECT_EQ(std::string::npos, path.find("..")) << path;
        EXPECT_EQ(std::string::npos, path.find("absolute")) << path;
        EXPECT_EQ(std::string::npos, path.find("twice")) << path;
    }
    EXPECT_EQ(m_remote["docs/a.txt"], qvtest::readFile(m_target + "/docs/a.txt"));
}

} // namespace
