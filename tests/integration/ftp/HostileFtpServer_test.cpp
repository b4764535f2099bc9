// The engine against an FTP server that misbehaves on purpose
// (tests/peers/hostile_ftp.py): a download whose server names no size stops
// at the size the folder's listing gave the file or at the caller's limit,
// and leaves the user's file as it was; a "530" reply that repeats the
// password reaches neither the job's text nor the log; a rename tried again
// after a "550" that names a path still puts the file where it was asked to
// go.

#include "DownloadsFixture.h"
#include "HostileFtp.h"

#include <algorithm>

using namespace downloads;

namespace {

class HostileFtpServer : public ftpcommands::Commands {
protected:
    ftpWorkerMsg* job(TaskType task, const std::string& folder, const std::string& name,
                      const std::string& password = "hostile")
    {
        auto* created = new ftpWorkerMsg(engine->nextJobNumber++, nullptr, FtpOptPassive);
        created->task = task;
        created->protocol = ProtocolFtp;
        created->confirm = ConfirmNone;
        created->setRemoteUrl(wxString::FromUTF8(server.url(
            "tester",
            ftpWorkerCmdBase::UrlEncodeCredential(wxString::FromUTF8(password)).utf8_str().data(),
            folder)));
        created->remoteName = wxString::FromUTF8(name);
        watch->watch(created);
        return created;
    }
    void waitQuiet()
    {
        ASSERT_TRUE(waitFor([&] {
            return engine->GetJobQueueCount(false) == 0 && engine->GetActiveJobCount() == 0;
        }));
    }

    peers::HostileFtp server;
    qvtest::TempDir local;
};

} // namespace

TEST_F(HostileFtpServer, ADownloadOfUnknownSizeStopsAtItsBoundAndLeavesTheUsersFile)
{
    // Every file names no size: SIZE is refused and the 150 reply says none.
    ASSERT_TRUE(server.start(R"({"files": {
        "big.bin": {"listed": 0, "sent": 3000000},
        "site/a.txt": {"listed": 22, "sent": 3000000},
        "site/sub/b.txt": {"listed": 26, "sent": 2000000},
        "site/c.txt": {"listed": 10, "sent": 10}}})"));

    // A single download, bound by the caller's limit.
    engine->transferLimits.maxDownloadBytes = 1000000;
    const std::string target = local.file("big.bin");
    ASSERT_TRUE(qvtest::writeFile(target, "the user's own file\n"));
    ftpWorkerMsg* single = job(TaskGetFile, "", "big.bin");
    single->setLocalPathBytes(target);
    const auto outcome = run(single);
    EXPECT_EQ(StateFailed, outcome.state);
    EXPECT_EQ(CURLE_FILESIZE_EXCEEDED, outcome.resultCode);
    EXPECT_NE(std::string::npos, utf8(outcome.text).find("1000000 bytes")) << utf8(outcome.text);
    EXPECT_EQ("the user's own file\n", qvtest::readFile(target));
    EXPECT_EQ(0u, temporaryFiles(local.path()));

    // A folder download, each file bound by its listed size.
    engine->transferLimits.maxDownloadBytes = 0;
    ftpWorkerMsg* folder = job(TaskGetFolder, "", "site");
    folder->setLocalPathBytes(local.file("dl"));
    EXPECT_EQ(StateCompleted, run(folder).state);
    waitQuiet();
    const struct {
        const char* path;
        StateType state;
        const char* text;
    } files[] = {
        {"dl/a.txt", StateFailed, "more than the 22 bytes the folder's listing gave"},
        {"dl/sub/b.txt", StateFailed, "more than the 26 bytes the folder's listing gave"},
        {"dl/c.txt", StateCompleted, ""},
    };
    for (const auto& file : files) {
        const std::string path = local.file(file.path);
        const std::string name = path.substr(path.rfind('/') + 1);
        EngineLocker lock(engine->engineMutex);
        bool found = false;
        for (const auto& [number, queued] : engine->jobs_map) {
            if (queued->task != TaskGetFile || utf8(queued->remoteName) != name)
                continue;
            found = true;
            EXPECT_EQ(file.state, queued->state.load()) << file.path << ": " << utf8(queued->text);
            EXPECT_NE(std::string::npos, utf8(queued->text).find(file.text)) << utf8(queued->text);
        }
        EXPECT_TRUE(found) << file.path;
        EXPECT_EQ(file.state == StateCompleted, exists(path)) << file.path;
    }
    EXPECT_EQ(std::string(10, 'y'), qvtest::readFile(local.file("dl/c.txt")));
    EXPECT_EQ(0u, temporaryFiles(local.path()));
}

TEST_F(HostileFtpServer, APasswordRepeatedInALoginReplyIsMasked)
{
    // The application's own level: debug lines on.
    struct LevelGuard {
        wxLogLevel before = wxLog::GetLogLevel();
        ~LevelGuard() { wxLog::SetLogLevel(before); }
    } level;
    wxLog::SetLogLevel(wxLOG_Max);
    ASSERT_TRUE(server.start(R"({"echo_password": true})"));
    const struct {
        const char* secret;
        std::vector<std::string> forms; // none of them may show
    } cases[] = {
        {"Sw0rdfish-42!", {"Sw0rdfish-42!", "Sw0rdfish-42%21"}},
        // Its UTF-8 bytes come back in a reply read as ISO-8859-1.
        {"Fr\xC3\xBChling-2024!",
         {"Fr\xC3\xBChling-2024!", "Fr\xC3\x83\xC2\xBChling-2024!", "Fr%C3%BChling-2024%21",
          "hling-2024"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secret);
        const auto outcome = run(job(TaskList, "", "", c.secret));
        EXPECT_EQ(StateFailed, outcome.state);
        EXPECT_EQ(CURLE_LOGIN_DENIED, outcome.resultCode);
        const std::string text = utf8(outcome.text);
        EXPECT_NE(std::string::npos, text.find("Login incorrect for user tester with password ***"))
            << text;
        const std::string log = logged();
        EXPECT_NE(std::string::npos, log.find("with password ***")) << log;
        EXPECT_NE(std::string::npos, log.find("Incoming FTP header: [530]")) << log;
        for (const std::string& form : c.forms) {
            EXPECT_EQ(std::string::npos, text.find(form)) << text;
            EXPECT_EQ(std::string::npos, log.find(form)) << log;
        }
    }
}

TEST_F(HostileFtpServer, ARenameTriedAgainAfterARefusalNamingAPathKeepsItsNewPlace)
{
    // The sources lie one folder below the job's: the first RNFR, with the
    // last segment only, is refused with the full path, and the second try
    // names the source by its whole path.
    ASSERT_TRUE(server.start(R"({"files": {
        "site/a/1.txt": {"listed": 1}, "site/a/2.txt": {"listed": 1},
        "site/a/3.txt": {"listed": 1}, "c/keep.txt": {"listed": 1}}})"));
    const struct {
        const char* source;
        const char* newName;
        const char* renamed; // the server's event
    } cases[] = {
        // A path is taken from the server's root, as on the first try.
        {"a/1.txt", "c/d.txt", "renamed site/a/1.txt c/d.txt"},
        {"a/2.txt", "/c/e.txt", "renamed site/a/2.txt c/e.txt"},
        // A plain name stays in the job's folder.
        {"a/3.txt", "f.txt", "renamed site/a/3.txt site/f.txt"},
    };
    for (const auto& c : cases) {
        ftpWorkerMsg* rename = job(TaskRename, "site/", c.newName);
        rename->localPath = wxString::FromUTF8(c.source);
        const auto outcome = run(rename);
        EXPECT_EQ(StateCompleted, outcome.state) << c.source << ": " << utf8(outcome.text);
        const std::vector<std::string> events = server.events();
        EXPECT_NE(events.end(), std::find(events.begin(), events.end(), c.renamed))
            << c.source << ":\n"
            << server.log();
    }
}

TEST_F(HostileFtpServer, AFileListedTwiceIsDownloadedOnceAndNamedAsLeftOut)
{
    ASSERT_TRUE(server.start(R"({"files": {
        "site/twice.bin": {"listed": 300000},
        "site/once.txt": {"listed": 5}},
        "listed_twice": ["site/twice.bin"]})"));
    // Slow enough that two downloads of the one file would overlap.
    engine->transferLimits.maxReceiveBytesPerSec = 256 * 1024;
    ftpWorkerMsg* folder = job(TaskGetFolder, "", "site");
    folder->setLocalPathBytes(local.file("dl"));
    const auto outcome = run(folder);
    waitQuiet();
    ASSERT_EQ(StateCompleted, outcome.state) << utf8(outcome.text);
    EXPECT_EQ(
        "These entries of the folder were not downloaded:\n\"twice.bin\": listed a second time",
        utf8(outcome.text));
    size_t fetched = 0;
    for (const std::string& command : server.commands())
        fetched += command == "RETR twice.bin" ? 1u : 0u;
    EXPECT_EQ(1u, fetched) << server.log();
    EXPECT_EQ(std::string(300000, 'y'), qvtest::readFile(local.file("dl/twice.bin")));
    EXPECT_EQ("yyyyy", qvtest::readFile(local.file("dl/once.txt")));
    EXPECT_EQ(0u, temporaryFiles(local.path()));
}
