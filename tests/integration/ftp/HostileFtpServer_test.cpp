// The engine against an FTP server that misbehaves on purpose
// (tests/peers/hostile_ftp.py): a download whose server names no size stops
// at the size the folder's listing gave the file or at the caller's limit,
// and leaves the user's file as it was; one larger than the free disk is
// refused before a byte of it is written; a folder listing line too long to
// be read is named with the entries left out; a "530" reply that repeats the
// password reaches neither the job's text nor the log; a rename tried again
// after a "550" that names a path still puts the file where it was asked to
// go. An upload under a temporary name and a rename that replaces its target
// never remove the file that is there before the new one stands in its
// place, whatever the server refuses and whichever reply it loses, and the
// job's text says where each file is when they cannot end as asked; an
// upload the server keeps only in part never takes the final name, and one
// sent to its final name at once never ends completed.

#include "DownloadsFixture.h"
#include "HostileFtp.h"

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <sys/statvfs.h>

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

    // An upload of a local file of these bytes to dir/name under the
    // temporary name.
    ftpWorkerMsg* upload(const std::string& name, const std::string& bytes)
    {
        const std::string path = local.file("upload-" + std::to_string(++m_uploads));
        EXPECT_TRUE(qvtest::writeFile(path, bytes));
        ftpWorkerMsg* created = job(TaskPutFile, "dir/", name);
        created->options |= FtpOptTempName;
        created->setLocalPathBytes(path);
        return created;
    }
    // How often the server logged the event.
    size_t eventCount(const std::string& event) const
    {
        const std::vector<std::string> all = server.events();
        return static_cast<size_t>(std::count(all.begin(), all.end(), event));
    }
    // The stored names of dir/ that begin with prefix and are no upload's
    // temporary name.
    std::vector<std::string> storedWith(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& name : server.storedNames("dir"))
            if (name.rfind(prefix, 0) == 0 && plain(name) == name)
                found.push_back(name);
        return found;
    }
    // The stored temporary names of uploads to dir/name.
    std::vector<std::string> temporariesOf(const std::string& name) const
    {
        std::vector<std::string> found;
        for (const std::string& stored : server.storedNames("dir"))
            if (stored.rfind(".#tw#" + name + ".", 0) == 0 && plain(stored) == ".#tw#" + name)
                found.push_back(stored);
        return found;
    }
    // The text with every upload's temporary name written ".#tw#<name>",
    // without its random digits.
    static std::string plain(const std::string& text)
    {
        static const std::regex temporary(R"((\.#tw#[^"]*)\.[0-9a-f]{8}\.part)");
        return std::regex_replace(text, temporary, "$1");
    }

    peers::HostileFtp server;
    qvtest::TempDir local;

private:
    int m_uploads = 0;
};

// What a stored content is, for a message: "new", "mine", "missing" or the
// number of bytes of something else.
std::string whichOf(const std::string& content, const std::string& fresh, const std::string& mine)
{
    if (content == fresh)
        return "new";
    if (content == mine)
        return "mine";
    if (content == "missing")
        return content;
    return std::to_string(content.size()) + " other bytes";
}

// Replaces NAME in a configuration by the name of the case.
std::string named(std::string text, const std::string& name)
{
    for (size_t at = text.find("NAME"); at != std::string::npos; at = text.find("NAME", at))
        text.replace(at, 4, name);
    return text;
}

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

TEST_F(HostileFtpServer, ADownloadLargerThanTheFreeDiskIsRefusedBeforeAnyByteIsWritten)
{
    // The file is larger than the disk it would land on has free, by its
    // listing (which the job was given) or by the size the server names
    // before it sends.
    struct statvfs disk;
    ASSERT_EQ(0, statvfs(local.path().c_str(), &disk));
    const unsigned long long free = static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize;
    const unsigned long long listed = 2 * free + (64ull << 20);
    ASSERT_TRUE(server.start(R"({"size": "listed", "files": {"huge.bin": {"listed": )" +
                             std::to_string(listed) + R"(, "sent": 65536}}})"));
    const struct {
        const char* name;
        bool sizeGiven; // the job knows the size from a listing
        bool asked;     // the file is asked for at all
    } cases[] = {
        {"listed", true, false},
        {"named by the server", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = local.file("huge.bin");
        ASSERT_TRUE(qvtest::writeFile(target, "the user's own file\n"));
        const auto retrievals = [&] {
            const std::vector<std::string> commands = server.commands();
            return std::count_if(commands.begin(), commands.end(), [](const std::string& line) {
                return line.rfind("RETR ", 0) == 0;
            });
        };
        const auto before = retrievals();
        ftpWorkerMsg* single = job(TaskGetFile, "", "huge.bin");
        single->setLocalPathBytes(target);
        if (c.sizeGiven)
            single->fileSize = wxULongLong(listed);
        const auto outcome = run(single);
        EXPECT_EQ(StateFailed, outcome.state) << utf8(outcome.text);
        EXPECT_EQ(CURLE_FILESIZE_EXCEEDED, outcome.resultCode);
        EXPECT_NE(std::string::npos, utf8(outcome.text).find("the disk has free"))
            << utf8(outcome.text);
        EXPECT_NE(std::string::npos, utf8(outcome.text).find("nothing was written"))
            << utf8(outcome.text);
        EXPECT_EQ("the user's own file\n", qvtest::readFile(target));
        EXPECT_EQ(0u, temporaryFiles(local.path()));
        EXPECT_EQ(c.asked, retrievals() > before) << server.log();
    }
}

TEST_F(HostileFtpServer, AFolderListingLineTooLongToReadIsNamedWithTheEntriesLeftOut)
{
    // Every listing starts with a line of 7 MB.
    ASSERT_TRUE(server.start(R"({"long_line": 7340032, "files": {
        "site/a.txt": {"listed": 3, "sent": 3}, "site/sub/b.txt": {"listed": 4, "sent": 4}}})"));
    ftpWorkerMsg* folder = job(TaskGetFolder, "", "site");
    folder->setLocalPathBytes(local.file("dl"));
    const auto outcome = run(folder);
    waitQuiet();
    EXPECT_EQ(StateCompleted, outcome.state) << utf8(outcome.text);
    const std::string xs(60, 'x');
    EXPECT_EQ("These entries of the folder were not downloaded:\n\"" + xs +
                  "...\": a listing line of 7.00 MB, too long to be read\n\"sub/" + xs +
                  "...\": a listing line of 7.00 MB, too long to be read",
              utf8(outcome.text));
    EXPECT_EQ("yyy", qvtest::readFile(local.file("dl/a.txt")));
    EXPECT_EQ("yyyy", qvtest::readFile(local.file("dl/sub/b.txt")));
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
        const char* echo; // how the server repeats it
        const char* secret;
        std::vector<std::string> forms; // none of them may show
    } cases[] = {
        {"true", "Sw0rdfish-42!", {"Sw0rdfish-42!", "Sw0rdfish-42%21"}},
        // Its UTF-8 bytes come back in a reply read as ISO-8859-1.
        {"true",
         "Fr\xC3\xBChling-2024!",
         {"Fr\xC3\xBChling-2024!", "Fr\xC3\x83\xC2\xBChling-2024!", "Fr%C3%BChling-2024%21",
          "hling-2024"}},
        // Over two lines of one reply, half on each.
        {"\"split\"", "Secr3tPw", {"Secr3tPw", "Secr", "3tPw"}},
        // Short ones are secrets too.
        {"true", "Qz7", {"Qz7"}},
        {"\"split\"", "Qz7", {"Qz7", "Q\r\n", "with password Q", "z7."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.echo) + " " + c.secret);
        server.configure(std::string(R"({"echo_password": )") + c.echo + "}");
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

TEST_F(HostileFtpServer, AnUploadNeverRemovesTheFileThatIsThereBeforeTheNewOneStandsThere)
{
    ASSERT_TRUE(server.start("{}"));
    const std::string mine = "the user's own page\n";
    const std::string fresh = randomBytes(70000, 31);
    const struct {
        const char* name;
        const char* config; // NAME: the case's name
        StateType state;
        const char* atPlace; // what the final name holds: "new", "mine" or none
        const char* atTemp;  // what the temporary name holds: "new" or none
        bool aside;          // the user's file waits under a name beside it
        const char* text;    // in the job's text
    } cases[] = {
        // Renames onto a file refused: it steps aside, and goes only once
        // the new one took its name.
        {"over.txt", R"({"rename_over": "refuse"})", StateCompleted, "new", nullptr, false, ""},
        // The first rename refused for a reason of its own.
        {"busy.txt",
         R"({"rules": [{"verb": "RNTO", "path": "dir/NAME", "from": "dir/.#tw#NAME.*.part",
                        "action": "refuse", "reply": "553 Try again later.", "count": 1}]})",
         StateCompleted, "new", nullptr, false, ""},
        // Every rename refused (as on a server that denies RNFR).
        {"denied.txt",
         R"({"rules": [{"verb": "RNFR", "path": "dir/*NAME*", "action": "refuse",
                        "reply": "550 Permission denied."}]})",
         StateFailed, "mine", "new", false,
         "[550] Permission denied. The new file is on the server as \".#tw#denied.txt\"."},
        // The server renamed, and its reply was lost.
        {"lost.txt",
         R"({"rules": [{"verb": "RNTO", "path": "dir/NAME", "action": "lose", "count": 1}]})",
         StateCompleted, "new", nullptr, false, ""},
        // The server set the file aside, and its reply was lost.
        {"aside lost.txt",
         R"({"rename_over": "refuse", "rules": [{"verb": "RNTO", "path": "dir/.#tw#NAME.????????",
                                                 "action": "lose", "count": 1}]})",
         StateCompleted, "new", nullptr, false, ""},
        // The new file cannot take the name: the user's file is put back.
        {"put back.txt",
         R"({"rules": [{"verb": "RNTO", "path": "dir/NAME", "from": "dir/.#tw#NAME.*.part",
                        "action": "refuse", "reply": "550 Quota exceeded."}]})",
         StateFailed, "mine", "new", false,
         "[550] Quota exceeded. The new file is on the server as \".#tw#put back.txt\". "
         "\"put back.txt\" is as it was."},
        // Nor can the user's file be put back: the job says where it is.
        {"not back.txt",
         R"({"rules": [{"verb": "RNTO", "path": "dir/NAME", "from": "dir/.#tw#NAME.*.part",
                        "action": "refuse", "reply": "550 Quota exceeded."},
                       {"verb": "RNTO", "path": "dir/NAME", "from": "dir/.#tw#NAME.????????",
                        "action": "drop", "count": 1}]})",
         StateFailed, nullptr, "new", true, "The file that was \"not back.txt\" is now \".#tw#"},
    };
    int serverId = 100;
    for (const auto& c : cases) {
        const std::string name = c.name;
        server.configure(named(c.config, name));
        ASSERT_TRUE(server.addStored("dir/" + name, mine));
        ftpWorkerMsg* job = upload(name, fresh);
        // A job of a server: one that failed on its connection would be
        // tried again.
        job->serverId = serverId++;
        const auto outcome = run(job);
        waitQuiet();
        const std::string where = name + ": " + utf8(outcome.text) + "\n" + server.log();
        EXPECT_EQ(c.state, outcome.state) << where;
        EXPECT_EQ(c.atPlace ? c.atPlace : "missing",
                  whichOf(server.stored("dir/" + name), fresh, mine))
            << where;
        const std::vector<std::string> temporary = temporariesOf(name);
        ASSERT_EQ(c.atTemp ? 1u : 0u, temporary.size()) << where;
        if (c.atTemp) {
            EXPECT_EQ(c.atTemp, whichOf(server.stored("dir/" + temporary[0]), fresh, mine))
                << where;
        }
        const std::vector<std::string> aside = storedWith(".#tw#" + name + ".");
        ASSERT_EQ(c.aside ? 1u : 0u, aside.size()) << where;
        if (c.aside) {
            EXPECT_EQ("mine", whichOf(server.stored("dir/" + aside[0]), fresh, mine)) << where;
            EXPECT_NE(std::string::npos, utf8(outcome.text).find("\"" + aside[0] + "\"")) << where;
        }
        EXPECT_NE(std::string::npos, plain(utf8(outcome.text)).find(c.text)) << where;
        // The user's file is never deleted under its own name, and the file
        // went once: no second run started over.
        EXPECT_EQ(0u, eventCount("deleted dir/" + name)) << where;
        const std::vector<std::string> events = server.events();
        EXPECT_EQ(1, std::count_if(events.begin(), events.end(),
                                   [&](const std::string& event) {
                                       return plain(event) == "stored dir/.#tw#" + name + " 70000";
                                   }))
            << where;
    }
}

TEST_F(HostileFtpServer, AnUploadTheServerKeptOnlyInPartNeverEndsCompleted)
{
    ASSERT_TRUE(server.start("{}"));
    const std::string mine = "the user's own file\n";
    const std::string fresh = randomBytes(200000, 32);
    const std::string part = fresh.substr(0, 50000);
    const struct {
        const char* name;
        const char* config;
        bool there;         // the user's file was there
        const char* stored; // what the final name holds: "mine", "part" (the first 50,000 bytes)
        const char* text;
    } cases[] = {
        // No temporary name: the file goes to its final name at once, and
        // the server answers "complete" for a part of it.
        {"page.bin", R"({"refuse_dot_names": true, "keep": {"dir/NAME": 50000}})", false, "part",
         "so the file was uploaded to \"page.bin\" directly; the upload did not complete, and "
         "\"page.bin\" on the server is incomplete (the server holds 50000 of its 200000 bytes)"},
        // The same, the connection cut after a part.
        {"cut.bin",
         R"({"refuse_dot_names": true,
             "cut": {"dir/NAME": {"after": 50000,
                                  "reply": "426 Connection closed; transfer aborted."}}})",
         false, "part", "\"cut.bin\" on the server is incomplete."},
        // Under the temporary name: the part never takes the final name.
        {"whole.bin", R"({"keep": {"dir/.#tw#NAME.*.part": 50000}})", true, "mine",
         "The upload did not arrive whole (the server holds 50000 of its 200000 bytes); "
         "\"whole.bin\" on the server was not replaced."},
    };
    for (const auto& c : cases) {
        const std::string name = c.name;
        server.configure(named(c.config, name));
        if (c.there) {
            ASSERT_TRUE(server.addStored("dir/" + name, mine));
        }
        const auto outcome = run(upload(name, fresh));
        waitQuiet();
        const std::string where = name + ": " + utf8(outcome.text) + "\n" + server.log();
        EXPECT_EQ(StateFailed, outcome.state) << where;
        EXPECT_NE(std::string::npos, utf8(outcome.text).find(c.text)) << where;
        const std::string held = whichOf(server.stored("dir/" + name), part, mine);
        EXPECT_EQ(c.stored, held == "new" ? "part" : held) << where;
        EXPECT_TRUE(temporariesOf(name).empty()) << where;
    }
}

TEST_F(HostileFtpServer, AReplacingRenameKeepsEveryFileWhenRepliesAreLost)
{
    ASSERT_TRUE(server.start("{}"));
    const struct {
        const char* source;
        const char* target;
        const char* config; // SRC and NAME: the case's source and target
        StateType state;
        bool renamed; // the target holds the source's content; else the source stays
        bool aside;   // the old target waits under a name beside it
    } cases[] = {
        // Renames onto a file refused; the reply to the move aside lost.
        {"a1.txt", "t1.txt",
         R"({"rename_over": "refuse", "rules": [{"verb": "RNTO", "path": "dir/.#tw#NAME.*",
                                                 "action": "lose", "count": 1}]})",
         StateCompleted, true, false},
        // The first rename refused for a reason of its own, the reply to
        // the second lost: the source stands at the target, and nothing is
        // put back onto it.
        {"a2.txt", "t2.txt",
         R"({"rules": [{"verb": "RNTO", "path": "dir/NAME", "from": "dir/SRC",
                        "action": "refuse", "reply": "553 Busy.", "count": 1},
                       {"verb": "RNTO", "path": "dir/NAME", "from": "dir/SRC",
                        "action": "lose", "count": 1}]})",
         StateCompleted, true, false},
        // The second rename and the put-back both cut off: the old target
        // stays aside, and the job says so once, without a second run.
        {"a3.txt", "t3.txt",
         R"({"rules": [{"verb": "RNTO", "path": "dir/NAME", "from": "dir/SRC",
                        "action": "refuse", "reply": "553 Busy.", "count": 1},
                       {"verb": "RNTO", "path": "dir/NAME", "from": "dir/SRC",
                        "action": "drop", "count": 1},
                       {"verb": "RNTO", "path": "dir/NAME", "from": "dir/.#tw#NAME.*",
                        "action": "drop", "count": 1}]})",
         StateFailed, false, true},
    };
    int serverId = 200;
    for (const auto& c : cases) {
        const std::string source = c.source;
        const std::string target = c.target;
        std::string config = named(c.config, target);
        for (size_t at = config.find("SRC"); at != std::string::npos; at = config.find("SRC", at))
            config.replace(at, 3, source);
        server.configure(config);
        ASSERT_TRUE(server.addStored("dir/" + source, "SOURCE CONTENT"));
        ASSERT_TRUE(server.addStored("dir/" + target, "TARGET CONTENT"));
        ftpWorkerMsg* rename = job(TaskRename, "dir/", target);
        rename->localPath = wxString::FromUTF8(source);
        // What the user's "replace" leaves after the check found the target.
        rename->conflictStatus = 3;
        rename->serverId = serverId++;
        const auto outcome = run(rename);
        waitQuiet();
        const std::string where = source + ": " + utf8(outcome.text) + "\n" + server.log();
        EXPECT_EQ(c.state, outcome.state) << where;
        const std::vector<std::string> aside = storedWith(".#tw#" + target + ".");
        ASSERT_EQ(c.aside ? 1u : 0u, aside.size()) << where;
        if (c.renamed) {
            EXPECT_EQ("SOURCE CONTENT", server.stored("dir/" + target)) << where;
            EXPECT_EQ("missing", server.stored("dir/" + source)) << where;
        } else {
            EXPECT_EQ("SOURCE CONTENT", server.stored("dir/" + source)) << where;
        }
        if (c.aside) {
            EXPECT_EQ("TARGET CONTENT", server.stored("dir/" + aside[0])) << where;
            EXPECT_EQ("missing", server.stored("dir/" + target)) << where;
            EXPECT_NE(std::string::npos,
                      utf8(outcome.text)
                          .find("The file that was \"" + target + "\" is now \"" + aside[0] + "\""))
                << where;
        }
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
