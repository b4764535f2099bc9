// Removing a remote folder against each real server: an empty folder, a
// folder that is not empty (refused), a nested tree emptied depth first in
// the order the server lists it (read back from the server's log), the
// walk alone emptying a folder and keeping it, a folder whose name reads
// like an escape ("%41b") removed and the one it decodes to kept, and what
// stops a walk: a file the account may not delete, a folder it may not
// list, a symbolic link (deleted, never followed), a tree deeper than the
// walk goes, the user's cancel and a proxy that cannot be reached. No
// password shows in a server log, the engine's log or a job text.

#include "FolderHelper.h"
#include "FtpCommandsFixture.h"
#include "TestSupport.h"
#include "ftpWorkerCmd_RMD.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace ftpcommands;
namespace fs = std::filesystem;

namespace {

using qvtest::exists;

class FolderRemoval : public Commands, public testing::WithParamInterface<Server> {
protected:
    void SetUp() override
    {
        Commands::SetUp();
        peer = std::make_unique<Peer>(GetParam());
        ASSERT_TRUE(peer->start()) << peer->error();
    }
    void TearDown() override
    {
        // Folders the account may not change are the test's own making:
        // give them back so that the temporary folder can go.
        for (const std::string& folder : m_locked)
            chmod(folder.c_str(), 0755);
        Commands::TearDown();
    }

    void lock(const std::string& relative, mode_t mode)
    {
        const std::string full = peer->home() + "/" + relative;
        ASSERT_EQ(0, chmod(full.c_str(), mode));
        m_locked.push_back(full);
    }

    // The password neither as it is nor as the address carries it.
    void expectNoPassword(const peers::JobWatch::Outcome& outcome)
    {
        const std::string secret = password();
        const std::string encoded(
            ftpWorkerCmdBase::UrlEncodeCredential(wxString::FromUTF8(secret)).utf8_str());
        const std::string text(outcome.text.utf8_str());
        const std::string engineLog = logged();
        const std::string serverLogs = peer->logs();
        for (const std::string& form : {secret, encoded}) {
            EXPECT_EQ(serverLogs.find(form), std::string::npos);
            EXPECT_EQ(engineLog.find(form), std::string::npos);
            EXPECT_EQ(text.find(form), std::string::npos) << text;
        }
    }

    // The names of a folder's entries in the order the server lists them,
    // read by a list job of its own.
    std::vector<std::string> listingOrder(const std::string& folder)
    {
        ftpWorkerMsg* job = newJob(TaskList, *peer, folder);
        const auto outcome = run(job);
        EXPECT_EQ(StateCompleted, outcome.state) << outcome.text;
        FileInfoList entries;
        FolderHelper helper;
        helper.parseFtp(outcome.text, entries);
        std::vector<std::string> names;
        for (const FtpFileInfo& entry : entries)
            names.push_back(std::string(entry.OwnName().utf8_str()));
        return names;
    }

    // The operations the server logged from the index-th on.
    std::vector<std::string> operationsFrom(size_t index)
    {
        const std::vector<std::string> all = peer->operations();
        return index < all.size() ? std::vector<std::string>(
                                        all.begin() + static_cast<std::ptrdiff_t>(index), all.end())
                                  : std::vector<std::string>();
    }

    std::string dump(const std::vector<std::string>& lines)
    {
        std::string all;
        for (const std::string& line : lines)
            all += "  " + line + "\n";
        return "server saw:\n" + all;
    }

    ftpWorkerMsg* removal(const std::string& name, TaskType task = TaskRemoveFolderContent,
                          const std::string& folder = "")
    {
        ftpWorkerMsg* job = newJob(task, *peer, folder);
        job->remoteName = wxString::FromUTF8(name);
        return job;
    }

    // The masked address of a folder below the home folder, as job texts
    // show it (without the final "/").
    std::string shown(const std::string& relative)
    {
        std::string url = peer->folderUrl(relative + "/");
        url.pop_back();
        const size_t scheme = url.find("://") + 3;
        const size_t at = url.find('@', scheme);
        return url.substr(0, scheme) + "***:***" + url.substr(at);
    }

    std::unique_ptr<Peer> peer;

private:
    std::vector<std::string> m_locked;
};

} // namespace

TEST_P(FolderRemoval, AnEmptyFolderGoesAndAFullOneIsRefused)
{
    ASSERT_TRUE(peer->server().addFolder("empty"));
    ASSERT_TRUE(peer->server().addFile("full/keep.txt", "kept\n"));

    ftpWorkerMsg* job = removal("empty", TaskRemoveFolder);
    auto outcome = run(job);
    ASSERT_EQ(StateCompleted, outcome.state) << outcome.text;
    EXPECT_FALSE(exists(peer->home() + "/empty"));
    EXPECT_EQ(1.0, job->bytesTotal.load());
    EXPECT_EQ(1.0, job->bytesDone.load());

    job = removal("full", TaskRemoveFolder);
    outcome = run(job);
    EXPECT_EQ(StateFailed, outcome.state) << outcome.text;
    EXPECT_EQ(CURLE_QUOTE_ERROR, outcome.resultCode);
    EXPECT_EQ("kept\n", qvtest::readFile(peer->home() + "/full/keep.txt"));
    if (!peer->sftp()) {
        // The server's own answer is the text.
        EXPECT_TRUE(outcome.text.StartsWith("[550] ")) << outcome.text;
    }
    if (peer->sftp())
        EXPECT_EQ((std::vector<std::string>{"rmdir name \"" + peer->home() + "/empty\"",
                                            "rmdir name \"" + peer->home() + "/full\"",
                                            "sent status Failure"}),
                  peer->operations())
            << dump(peer->operations());
    else
        EXPECT_EQ((std::vector<std::string>{"RMD empty", "NOOP", "RMD full"}), peer->operations())
            << dump(peer->operations());
    expectNoPassword(outcome);
}

TEST_P(FolderRemoval, ANestedTreeGoesDepthFirstInTheOrderOfItsListings)
{
    // old: a file, a hidden file, a folder with a file of a blank and
    // non-ASCII letters, and an empty file; beside it a folder that stays.
    ASSERT_TRUE(peer->server().addFile("site/old/f1.txt", "one\n"));
    ASSERT_TRUE(peer->server().addFile("site/old/.hidden", "h\n"));
    ASSERT_TRUE(peer->server().addFile("site/old/c/f2 \xE2\x82\xAC \xC3\xA4.txt", ""));
    ASSERT_TRUE(peer->server().addFile("site/other/stays.txt", "stays\n"));

    // The order in which the server lists each folder decides the walk.
    const std::vector<std::string> top = listingOrder("site/old/");
    ASSERT_EQ(2u, top.size()) << "hidden entries are not listed without the option";
    const size_t before = peer->operations().size();

    ftpWorkerMsg* job = removal("old", TaskRemoveFolderContent, "site/");
    job->options = job->options.load() | FtpOptShowHidden;
    const auto outcome = run(job);
    ASSERT_EQ(StateCompleted, outcome.state) << outcome.text << dump(peer->operations());
    EXPECT_FALSE(exists(peer->home() + "/site/old"));
    EXPECT_EQ("stays\n", qvtest::readFile(peer->home() + "/site/other/stays.txt"));
    // The folder, its three entries, the sub-folder's one.
    EXPECT_EQ(5.0, job->bytesTotal.load());
    EXPECT_EQ(5.0, job->bytesDone.load());

    // What each step of the walk looks like in the server's log, where
    // vsftpd writes a "?" for each byte outside ASCII and sftp-server an
    // octal escape.
    const std::string home = peer->home();
    const auto logged = [&](const std::string& name) {
        std::string shownName;
        for (const char c : name) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80 || GetParam() == Server::Proftpd) {
                shownName += c;
            } else if (peer->sftp()) {
                char escape[8];
                snprintf(escape, sizeof escape, "\\%03o", byte);
                shownName += escape;
            } else {
                shownName += '?';
            }
        }
        return shownName;
    };
    std::vector<std::string> ops = operationsFrom(before);
    // Ordered by the walk: list old; for each entry in its listing order
    // the file deleted, or the folder listed, emptied and removed; old
    // removed last.
    std::vector<std::string> verbs;
    for (std::string op : ops) {
        // vsftpd logs the blank libcurl's listing command ends with.
        while (!op.empty() && op.back() == ' ')
            op.pop_back();
        const std::string verb = op.substr(0, op.find(' '));
        if (verb == "LIST" || verb == "DELE" || verb == "RMD" || verb == "opendir" ||
            verb == "remove" || verb == "rmdir")
            verbs.push_back(op);
    }
    std::vector<std::string> expected;
    const auto list = [&](const std::string& folder) {
        expected.push_back(peer->sftp() ? "opendir \"" + home + "/" + folder + "/\""
                                        : std::string("LIST -a"));
    };
    const auto dele = [&](const std::string& folder, const std::string& name) {
        expected.push_back(peer->sftp()
                               ? "remove name \"" + home + "/" + folder + "/" + logged(name) + "\""
                               : "DELE " + logged(name));
    };
    const auto rmd = [&](const std::string& folder, const std::string& name) {
        expected.push_back(peer->sftp() ? "rmdir name \"" + home + "/" + folder + "/" + name + "\""
                                        : "RMD " + name);
    };
    list("site/old");
    for (const std::string& name : top) {
        if (name == "c") {
            list("site/old/c");
            dele("site/old/c", "f2 \xE2\x82\xAC \xC3\xA4.txt");
            rmd("site/old", "c");
        } else {
            dele("site/old", name);
        }
    }
    rmd("site", "old");
    // The walk lists hidden entries too: .hidden is deleted somewhere among
    // the entries of old. Taken out, the rest is the order above.
    std::vector<std::string> seen;
    bool hiddenDeleted = false;
    for (const std::string& op : verbs) {
        if (op.find(".hidden") != std::string::npos) {
            hiddenDeleted = true;
            continue;
        }
        seen.push_back(op);
    }
    EXPECT_TRUE(hiddenDeleted) << dump(ops);
    EXPECT_EQ(expected, seen) << dump(ops);
    expectNoPassword(outcome);
}

TEST_P(FolderRemoval, TheWalkAloneEmptiesTheFolderAndKeepsIt)
{
    ASSERT_TRUE(peer->server().addFile("keep/a.txt", "a\n"));
    ASSERT_TRUE(peer->server().addFile("keep/sub/b.txt", "b\n"));
    ASSERT_TRUE(peer->server().addFolder("keep/sub/deeper"));

    // The walk on the test's own session, as a folder command runs it.
    ftpWorkerMsg job(engine->nextJobNumber++, nullptr, peer->options());
    job.task = TaskRemoveFolderContent;
    job.protocol = peer->protocol();
    job.setRemoteUrl(wxString::FromUTF8(peer->folderUrl("")));
    job.remoteName = "keep";
    FtpCurlInfo session(nullptr);
    {
        ftpWorkerCmdRmd command(&session, true);
        ASSERT_TRUE(command.Init(&job, nullptr, nullptr, std::string()));
        EXPECT_TRUE(command.DeleteContent(job.remoteUrl + job.remoteName)) << job.text;
    }
    EXPECT_TRUE(fs::is_directory(peer->home() + "/keep"));
    EXPECT_TRUE(fs::is_empty(peer->home() + "/keep"));
    EXPECT_NE(StateFailed, job.state.load()) << job.text;
    // Four entries met (a.txt and sub, b.txt and deeper), four removed;
    // the folder itself is not counted: it stays.
    EXPECT_EQ(4.0, job.bytesTotal.load());
    EXPECT_EQ(4.0, job.bytesDone.load());
}

TEST_P(FolderRemoval, AFileThatCannotBeDeletedFailsTheJobWithoutThePassword)
{
    ASSERT_TRUE(peer->server().addFile("old/locked/f.txt", "stays\n"));
    lock("old/locked", 0555);

    const auto outcome = run(removal("old"));
    ASSERT_EQ(StateFailed, outcome.state) << outcome.text << dump(peer->operations());
    EXPECT_EQ(CURLE_QUOTE_ERROR, outcome.resultCode) << "the code of the refused delete";
    EXPECT_EQ(wxString::FromUTF8("Failed to delete (21) " + shown("old/locked") + "/f.txt"),
              outcome.text);
    EXPECT_EQ("stays\n", qvtest::readFile(peer->home() + "/old/locked/f.txt"));
    const std::vector<std::string> ops = peer->operations();
    for (const std::string& op : ops) {
        EXPECT_EQ(std::string::npos, op.find("RMD")) << "the walk stops at its first failure";
        EXPECT_EQ(std::string::npos, op.find("rmdir")) << "the walk stops at its first failure";
    }
    expectNoPassword(outcome);
}

TEST_P(FolderRemoval, AFolderThatCannotBeListedFailsTheJob)
{
    ASSERT_TRUE(peer->server().addFile("old/closed/f.txt", "stays\n"));
    lock("old/closed", 0);

    const auto outcome = run(removal("old"));
    ASSERT_EQ(StateFailed, outcome.state) << outcome.text << dump(peer->operations());
    EXPECT_TRUE(outcome.text.StartsWith(
        wxString::FromUTF8("Failed to list the contents of folder " + shown("old/closed") + ". ")))
        << outcome.text;
    chmod((peer->home() + "/old/closed").c_str(), 0755);
    EXPECT_EQ("stays\n", qvtest::readFile(peer->home() + "/old/closed/f.txt"));
    for (const std::string& op : peer->operations()) {
        EXPECT_EQ(std::string::npos, op.find("RMD")) << "not taken for an empty folder";
        EXPECT_EQ(std::string::npos, op.find("rmdir")) << "not taken for an empty folder";
    }
    expectNoPassword(outcome);
}

TEST_P(FolderRemoval, ALinkToAFolderIsDeletedNeverFollowed)
{
    ASSERT_TRUE(peer->server().addFile("target/precious.txt", "precious\n"));
    ASSERT_TRUE(peer->server().addFile("old/a.txt", "a\n"));
    ASSERT_TRUE(peer->server().addLink("old/link", "../target"));
    ASSERT_TRUE(peer->server().addLink("old/absolute", peer->home() + "/target"));

    const auto outcome = run(removal("old"));
    ASSERT_EQ(StateCompleted, outcome.state) << outcome.text << dump(peer->operations());
    EXPECT_FALSE(exists(peer->home() + "/old"));
    EXPECT_EQ("precious\n", qvtest::readFile(peer->home() + "/target/precious.txt"));
    for (const std::string& op : peer->operations())
        EXPECT_EQ(std::string::npos, op.find("target")) << "the walk went into a link: " << op;
    expectNoPassword(outcome);
}

TEST_P(FolderRemoval, ATreeDeeperThanTheWalkGoesIsLeftWhole)
{
    std::string deep = "old";
    for (int level = 0; level <= ftpWorkerCmdRmd::kMaxDepth + 1; ++level)
        deep += "/d";
    ASSERT_TRUE(peer->server().addFile(deep + "/bottom.txt", "bottom\n"));
    ASSERT_TRUE(peer->server().addFile("old/top.txt", "top\n"));

    const auto outcome = run(removal("old"));
    ASSERT_EQ(StateFailed, outcome.state) << outcome.text;
    EXPECT_NE(wxString::npos, outcome.text.find("levels below the folder to remove"))
        << outcome.text;
    EXPECT_EQ("bottom\n", qvtest::readFile(peer->home() + "/" + deep + "/bottom.txt"));
    expectNoPassword(outcome);
}

TEST_P(FolderRemoval, AListedNameIsOneSegmentOfTheFolderRemoved)
{
    struct Case {
        const char* name; // a folder inside the folder to remove
        bool removed;     // the whole folder goes; otherwise nothing in it
    };
    // libcurl decodes "%2e%2e" to "..": joined as it is, the walk listed and
    // emptied the folder above. "%41b" is a name like any other.
    const Case cases[] = {{"%2e%2e", false}, {"%41b", true}, {"x%2f..%2f..%2fb_other", false}};
    for (const Case& c : cases) {
        const std::string folder = std::string("site/zdir/") + c.name;
        ASSERT_TRUE(peer->server().addFile("site/a_keep.txt", "keep\n"));
        ASSERT_TRUE(peer->server().addFile("site/b_other/precious.txt", "precious\n"));
        ASSERT_TRUE(peer->server().addFile(folder + "/inner.txt", "inner\n"));
        ASSERT_TRUE(peer->server().addFile("site/zdir/plain.txt", "plain\n"));
        const size_t before = peer->operations().size();

        const auto outcome = run(removal("zdir", TaskRemoveFolderContent, "site/"));
        const std::vector<std::string> ops = operationsFrom(before);
        EXPECT_EQ("keep\n", qvtest::readFile(peer->home() + "/site/a_keep.txt")) << dump(ops);
        EXPECT_EQ("precious\n", qvtest::readFile(peer->home() + "/site/b_other/precious.txt"));
        if (c.removed) {
            ASSERT_EQ(StateCompleted, outcome.state) << c.name << ": " << outcome.text << dump(ops);
            EXPECT_FALSE(exists(peer->home() + "/site/zdir")) << c.name;
        } else {
            ASSERT_EQ(StateFailed, outcome.state) << c.name << ": " << dump(ops);
            EXPECT_EQ(wxString::FromUTF8("Folder " + shown("site/zdir") + " lists the entry \"" +
                                         c.name +
                                         "\", which cannot be removed safely; nothing in that "
                                         "folder was removed and the removal stopped."),
                      outcome.text);
            EXPECT_EQ("inner\n", qvtest::readFile(peer->home() + "/" + folder + "/inner.txt"));
            EXPECT_EQ("plain\n", qvtest::readFile(peer->home() + "/site/zdir/plain.txt"));
            ASSERT_TRUE(fs::remove_all(peer->home() + "/site/zdir") > 0);
        }
        expectNoPassword(outcome);
    }
}

TEST_P(FolderRemoval, TheFolderNamedIsTheOneRemovedWhateverItsNameLooksLike)
{
    // "%41b" is a name of its own: read as an escape it is "Ab", the
    // folder beside it, which must stay whole.
    ASSERT_TRUE(peer->server().addFile("site/Ab/precious.txt", "precious\n"));
    ASSERT_TRUE(peer->server().addFile("site/Ab/sub/deep.txt", "deep\n"));
    ASSERT_TRUE(peer->server().addFile("site/%41b/inner.txt", "inner\n"));
    ASSERT_TRUE(peer->server().addFile("site/%41b/sub/x.txt", "x\n"));
    ASSERT_TRUE(peer->server().addFolder("site/%41c"));
    ASSERT_TRUE(peer->server().addFolder("site/Ac"));

    // With its content, and alone (an empty folder).
    for (const auto& [name, task] :
         {std::pair{"%41b", TaskRemoveFolderContent}, std::pair{"%41c", TaskRemoveFolder}}) {
        const size_t before = peer->operations().size();
        const auto outcome = run(removal(name, task, "site/"));
        const std::vector<std::string> ops = operationsFrom(before);
        EXPECT_EQ(StateCompleted, outcome.state) << name << ": " << outcome.text << dump(ops);
        EXPECT_FALSE(exists(peer->home() + "/site/" + name)) << dump(ops);
        expectNoPassword(outcome);
    }
    EXPECT_EQ("precious\n", qvtest::readFile(peer->home() + "/site/Ab/precious.txt"));
    EXPECT_EQ("deep\n", qvtest::readFile(peer->home() + "/site/Ab/sub/deep.txt"));
    EXPECT_TRUE(fs::is_directory(peer->home() + "/site/Ac"));
}

TEST_P(FolderRemoval, NestedRequestsTakeTheJobsProxy)
{
    ASSERT_TRUE(peer->server().addFile("old/a.txt", "a\n"));
    ftpWorkerMsg* job = removal("old");
    // Nothing listens there: a request that takes the proxy cannot reach
    // the server, one that left it out would.
    job->proxy = "socks5://127.0.0.1:9";
    const auto outcome = run(job);
    ASSERT_EQ(StateFailed, outcome.state) << outcome.text;
    // Over SFTP the job's own start already asks the server for the home
    // folder, through the proxy.
    if (!peer->sftp()) {
        EXPECT_TRUE(outcome.text.StartsWith(
            wxString::FromUTF8("Failed to list the contents of folder " + shown("old") + ". ")))
            << outcome.text;
    }
    EXPECT_EQ("a\n", qvtest::readFile(peer->home() + "/old/a.txt"));
    EXPECT_TRUE(peer->operations().empty()) << dump(peer->operations());
    expectNoPassword(outcome);
}

namespace {

// Cancels the job through the engine from its own callback once the walk
// has removed `after` items, and hands every call on to the test's watch.
struct CancelAfter {
    FtpWorkerEngine* engine = nullptr;
    void (*watchCallback)(size_t, void*) = nullptr;
    void* watchData = nullptr;
    double after = 0;
    std::atomic<bool> cancelled{false};

    static void callback(size_t jobNumber, void* data)
    {
        auto* self = static_cast<CancelAfter*>(data);
        ftpWorkerMsg* job = self->engine->GetMsgByNumber(jobNumber);
        if (job && job->bytesDone.load() >= self->after && !self->cancelled.exchange(true))
            self->engine->CancelJob(jobNumber, false);
        self->watchCallback(jobNumber, self->watchData);
    }
};

} // namespace

TEST_P(FolderRemoval, ACancelStopsTheWalkBeforeTheNextEntry)
{
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(peer->server().addFile("old/f" + std::to_string(i) + ".txt", "x\n"));

    ftpWorkerMsg* job = removal("old");
    CancelAfter cancel;
    cancel.engine = engine.get();
    cancel.watchCallback = job->callback.load();
    cancel.watchData = job->userData;
    cancel.after = 2;
    job->userData = &cancel;
    job->callback = &CancelAfter::callback;
    const auto outcome = run(job);
    EXPECT_EQ(StateCancelled, outcome.state) << outcome.text;
    size_t left = 0;
    for (int i = 0; i < 6; ++i)
        left += exists(peer->home() + "/old/f" + std::to_string(i) + ".txt") ? 1u : 0u;
    EXPECT_EQ(4u, left) << "two removed, then the cancel";
    EXPECT_TRUE(exists(peer->home() + "/old"));
    expectNoPassword(outcome);
}

INSTANTIATE_TEST_SUITE_P(Servers, FolderRemoval,
                         testing::Values(Server::FtpPassive, Server::FtpActive, Server::ExplicitTls,
                                         Server::ExplicitSsl, Server::ImplicitTls, Server::Proftpd,
                                         Server::Sftp),
                         rowName);
