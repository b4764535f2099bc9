// The remote-folder commands against each real server: list, information on
// a file that is there and one that is not (and on a folder, where the
// server can tell), rename into another folder, delete (also a name with
// blanks), change of mode, make folder (new, existing, refused). Each test
// reads back what the server logged: the commands of the job and nothing
// else, and never the password.

#include "FolderHelper.h"
#include "FtpCommandsFixture.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>

#include <sys/stat.h>

using namespace ftpcommands;

namespace {

class EachServer : public Commands, public testing::WithParamInterface<Server> {
protected:
    void SetUp() override
    {
        Commands::SetUp();
        peer = std::make_unique<Peer>(GetParam());
        ASSERT_TRUE(peer->start()) << peer->error();
    }
    void TearDown() override { Commands::TearDown(); }
    // Nothing in the server's logs, the engine's log or the job's text
    // shows the password.
    void expectNoPassword(const peers::JobWatch::Outcome& outcome)
    {
        const std::string secret = password();
        EXPECT_EQ(peer->logs().find(secret), std::string::npos);
        EXPECT_EQ(logged().find(secret), std::string::npos);
        EXPECT_EQ(std::string(outcome.text.utf8_str()).find(secret), std::string::npos);
    }
    // The server logged exactly these operations (FTP commands or SFTP
    // requests, "{home}" standing for the home folder), in this order.
    void expectOperations(const std::vector<std::string>& ftp, const std::vector<std::string>& sftp)
    {
        std::vector<std::string> expected;
        for (std::string line : peer->sftp() ? sftp : ftp) {
            for (size_t at = line.find("{home}"); at != std::string::npos; at = line.find("{home}"))
                line.replace(at, 6, peer->home());
            expected.push_back(line);
        }
        EXPECT_EQ(expected, peer->operations()) << dump();
    }
    std::string dump()
    {
        std::string all;
        for (const std::string& line : peer->operations())
            all += "  " + line + "\n";
        return "server saw:\n" + all;
    }

    std::unique_ptr<Peer> peer;
};

} // namespace

TEST_P(EachServer, ListsAFolder)
{
    ASSERT_TRUE(peer->server().addFile("dir/a.txt", "alpha\n"));
    ASSERT_TRUE(peer->server().addFolder("dir/sub"));
    ftpWorkerMsg* job = newJob(TaskList, *peer, "dir/");
    const auto outcome = run(job);
    ASSERT_EQ(StateCompleted, outcome.state) << outcome.text << dump();
    FileInfoList entries;
    FolderHelper helper;
    helper.parseFtp(outcome.text, entries);
    std::set<std::string> names;
    for (const FtpFileInfo& entry : entries)
        names.insert(std::string(entry.name.utf8_str()) + (entry.isDir ? "/" : ""));
    EXPECT_EQ((std::set<std::string>{"a.txt", "sub/"}), names) << outcome.text;
    expectOperations({"CWD dir", "LIST"}, {"opendir \"{home}/dir/\"", "closedir \"{home}/dir/\""});
    expectNoPassword(outcome);
}

TEST_P(EachServer, InformationOnAFileThatIsThereAndOneThatIsNot)
{
    ASSERT_TRUE(peer->server().addFile("dir/a.txt", "alpha\n"));
    // 2021-03-04 05:06:07 UTC
    ASSERT_TRUE(peer->server().setTime("dir/a.txt", 1614834367));
    ftpWorkerMsg* there = newJob(TaskFileInfo, *peer, "dir/");
    there->remoteName = "a.txt";
    auto outcome = run(there);
    ASSERT_EQ(StateCompleted, outcome.state) << outcome.text << dump();
    EXPECT_EQ(4, there->conflictStatus);
    EXPECT_EQ(6u, there->fileSize.GetValue());
    ASSERT_TRUE(there->fileTime.IsValid());
    if (!peer->sftp()) {
        EXPECT_EQ(1614834367, there->fileTime.GetTicks()) << "MDTM answers are UTC";
    }

    ftpWorkerMsg* missing = newJob(TaskFileInfo, *peer, "dir/");
    missing->remoteName = "missing.txt";
    outcome = run(missing);
    ASSERT_EQ(StateCompleted, outcome.state) << outcome.text << dump();
    EXPECT_EQ(2, missing->conflictStatus);
    // SIZE and MDTM answer on FTP (after TYPE I, which proftpd needs);
    // SFTP has neither, and the folder's listing decides.
    expectOperations({"CWD dir", "SIZE a.txt", "MDTM a.txt", "CWD dir", "SIZE missing.txt"},
                     {"opendir \"{home}/dir/\"", "closedir \"{home}/dir/\"",
                      "opendir \"{home}/dir/\"", "closedir \"{home}/dir/\""});
    expectNoPassword(outcome);
}

TEST_F(Commands, InformationOnAFolderFindsIt)
{
    // proftpd says so in its answer to SIZE ("not a regular file"); over
    // SFTP the folder's listing shows the entry.
    for (const Server kind : {Server::Proftpd, Server::Sftp}) {
        Peer peer(kind);
        ASSERT_TRUE(peer.start()) << peer.error();
        ASSERT_TRUE(peer.server().addFolder("dir/sub"));
        ftpWorkerMsg* job = newJob(TaskFileInfo, peer, "dir/");
        job->remoteName = "sub";
        const auto outcome = run(job);
        ASSERT_EQ(StateCompleted, outcome.state) << serverName(kind) << ": " << outcome.text;
        if (kind == Server::Proftpd) {
            EXPECT_EQ(3, job->conflictStatus);
            EXPECT_EQ((std::vector<std::string>{"CWD dir", "SIZE sub"}), peer.operations());
        } else {
            EXPECT_EQ(4, job->conflictStatus);
        }
        EXPECT_EQ(std::string::npos, peer.logs().find(password()));
        EXPECT_EQ(std::string::npos, logged().find(password()));
    }
}

TEST_P(EachServer, RenamesIntoAnotherFolder)
{
    ASSERT_TRUE(peer->server().addFile("src/a.txt", "alpha\n"));
    ASSERT_TRUE(peer->server().addFolder("dst"));
    ftpWorkerMsg* job = newJob(TaskRename, *peer, "src/");
    job->localPath = wxString::FromUTF8(peer->sftp() ? peer->path("src/a.txt") : "a.txt");
    job->remoteName = wxString::FromUTF8(peer->path("dst/b.txt"));
    const auto outcome = run(job);
    ASSERT_EQ(StateCompleted, outcome.state) << outcome.text << dump();
    EXPECT_EQ("alpha\n", qvtest::readFile(peer->home() + "/dst/b.txt"));
    struct stat info {};
    EXPECT_NE(0, stat((peer->home() + "/src/a.txt").c_str(), &info));
    expectOperations({"CWD src", "NLST", "RNFR a.txt", "RNTO {home}/dst/b.txt", "NOOP"},
                     {"opendir \"{home}/src/\"", "closedir \"{home}/src/\"",
                      "rename old \"{home}/src/a.txt\" new \"{home}/dst/b.txt\""});
    expectNoPassword(outcome);
}

TEST_P(EachServer, DeletesAFile)
{
    ASSERT_TRUE(peer->server().addFile("dir/a.txt", "alpha\n"));
    ASSERT_TRUE(peer->server().addFile("dir/b.txt", "beta\n"));
    ftpWorkerMsg* job = newJob(TaskDeleteFile, *peer, "dir/");
    job->remoteName = "a.txt";
    const auto outcome = run(job);
    ASSERT_EQ(StateCompleted, outcome.state) << outcome.text << dump();
    struct stat info {};
    EXPECT_NE(0, stat((peer->home() + "/dir/a.txt").c_str(), &info));
    EXPECT_EQ(0, stat((peer->home() + "/dir/b.txt").c_str(), &info));
    expectOperations({"CWD dir", "DELE a.txt", "NOOP"}, {"remove name \"{home}/dir/a.txt\""});
    expectNoPassword(outcome);
}

TEST_P(EachServer, DeletesTheFileItNamesBlanksIncluded)
{
    // Blanks belong to a name: the file deleted is the one the job names,
    // and the job still names it afterwards.
    const char* const names[] = {"a.txt ", " a.txt"};
    for (const char* name : names) {
        ASSERT_TRUE(peer->server().addFile("dir/a.txt", "plain\n"));
        ASSERT_TRUE(peer->server().addFile(std::string("dir/") + name, "blank\n"));
        ftpWorkerMsg* job = newJob(TaskDeleteFile, *peer, "dir/");
        job->remoteName = name;
        const auto outcome = run(job);
        ASSERT_EQ(StateCompleted, outcome.state) << "[" << name << "] " << outcome.text << dump();
        EXPECT_EQ(name, job->remoteName) << "the name reported";
        struct stat info {};
        EXPECT_NE(0, stat((peer->home() + "/dir/" + name).c_str(), &info))
            << "[" << name << "] " << dump();
        EXPECT_EQ(0, stat((peer->home() + "/dir/a.txt").c_str(), &info)) << "[" << name << "]";
    }
}

TEST_P(EachServer, ChangesTheModeOnDisk)
{
    ASSERT_TRUE(peer->server().addFile("dir/run.sh", "echo\n"));
    ftpWorkerMsg* job = newJob(TaskChmod, *peer, "dir/");
    job->remoteName = "run.sh";
    job->localPath = "751";
    const auto outcome = run(job);
    ASSERT_EQ(StateCompleted, outcome.state) << outcome.text << dump();
    struct stat info {};
    ASSERT_EQ(0, stat((peer->home() + "/dir/run.sh").c_str(), &info));
    EXPECT_EQ(0751u, info.st_mode & 07777);
    expectOperations({"CWD dir", "NLST", "SITE CHMOD 751 run.sh", "NOOP"},
                     {"opendir \"{home}/dir/\"", "closedir \"{home}/dir/\"",
                      "set \"{home}/dir/run.sh\" mode 0751"});
    expectNoPassword(outcome);
}

TEST_P(EachServer, MakesANewFolder)
{
    ASSERT_TRUE(peer->server().addFolder("dir"));
    ftpWorkerMsg* job = newJob(TaskMakeFolder, *peer, "dir/");
    job->remoteName = "new";
    const auto outcome = run(job);
    ASSERT_EQ(StateCompleted, outcome.state) << outcome.text << dump();
    struct stat info {};
    ASSERT_EQ(0, stat((peer->home() + "/dir/new").c_str(), &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(0, job->conflictStatus);
    // The existence test first (on FTP a connection of its own), then the
    // parent's listing carrying MKD.
    expectOperations({"CWD dir", "CWD new", "CWD dir", "LIST", "MKD new", "NOOP"},
                     {"opendir \"{home}/dir/new/\"", "sent status No such file",
                      "opendir \"{home}/dir/\"", "closedir \"{home}/dir/\"",
                      "mkdir name \"{home}/dir/new\" mode 0755"});
    expectNoPassword(outcome);
}

TEST_P(EachServer, AFolderThatIsThereCountsAsMade)
{
    ASSERT_TRUE(peer->server().addFolder("dir/old"));
    ftpWorkerMsg* job = newJob(TaskMakeFolder, *peer, "dir/");
    job->remoteName = "old";
    const auto outcome = run(job);
    ASSERT_EQ(StateCompleted, outcome.state) << outcome.text << dump();
    EXPECT_EQ(3, job->conflictStatus);
    EXPECT_EQ(wxString("Remote directory \"old\" already exists."), outcome.text);
    expectOperations({"CWD dir", "CWD old"},
                     {"opendir \"{home}/dir/old/\"", "closedir \"{home}/dir/old/\""});
    expectNoPassword(outcome);
}

TEST_P(EachServer, ARefusedFolderFails)
{
    ASSERT_TRUE(peer->server().addFolder("locked"));
    ASSERT_EQ(0, chmod((peer->home() + "/locked").c_str(), 0555));
    ftpWorkerMsg* job = newJob(TaskMakeFolder, *peer, "locked/");
    job->remoteName = "new";
    const auto outcome = run(job);
    EXPECT_EQ(StateFailed, outcome.state) << outcome.text << dump();
    EXPECT_EQ(CURLE_QUOTE_ERROR, outcome.resultCode);
    struct stat info {};
    EXPECT_NE(0, stat((peer->home() + "/locked/new").c_str(), &info));
    // FTP: after the 550 the existence test looks again and finds nothing.
    expectOperations(
        {"CWD locked", "CWD new", "CWD locked", "LIST", "MKD new", "CWD locked", "CWD new"},
        {"opendir \"{home}/locked/new/\"", "sent status No such file", "opendir \"{home}/locked/\"",
         "closedir \"{home}/locked/\"", "mkdir name \"{home}/locked/new\" mode 0755",
         "sent status Permission denied"});
    if (!peer->sftp()) {
        EXPECT_TRUE(outcome.text.StartsWith("Ftp response 550 on Create Directory \"new\"- "))
            << outcome.text;
    }
    expectNoPassword(outcome);
}

// Active data connections under TLS are left out: libcurl 7.88 accepts the
// server's data connection and never starts TLS on it.
INSTANTIATE_TEST_SUITE_P(Servers, EachServer,
                         testing::Values(Server::FtpPassive, Server::FtpActive, Server::ExplicitTls,
                                         Server::ExplicitSsl, Server::ImplicitTls, Server::Proftpd,
                                         Server::Sftp),
                         rowName);
