// What guards the remote-folder commands against real servers: an SFTP
// server whose host key changed is refused before any login data is sent,
// so is an FTPS server whose certificate the trusted CAs did not sign,
// names that would smuggle a second command in are refused before anything
// is sent, SFTP names with quotes and backslashes reach the server intact,
// the listing hint for servers that cannot list hidden files, and the
// worker's look at a remote target before a job the engine wants confirmed.

#include "FtpCommandsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include <sys/stat.h>

using namespace ftpcommands;

namespace {

// Whether the path leads to something, links followed.
bool leadsSomewhere(const std::string& path)
{
    // Any failure of stat counts as "leads nowhere": a missing name, a dangling link, or a folder
    // on the way that may not be searched. A false result therefore does not say which of these it
    // was.
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// Counts overlapping matches too, because the search resumes one character after the last hit:
// "aa" occurs twice in "aaa". An empty part matches at each position and at the end, so "ab" gives
// 3.
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

// Two runs share one known-hosts file. The listing makes the record, and the delete job after the
// key change has to be measured against it, so the order of the two jobs is the substance of the
// test.
TEST_F(Commands, SftpHostKeyIsRecordedThenAChangedKeyIsRefusedBeforeLogin)
{
    Peer peer(Server::Sftp);
    ASSERT_TRUE(peer.start()) << peer.error();
    auto& sshd = static_cast<peers::Sshd&>(peer.server());
    // Fingerprint and line are copied before changeHostKey, since the same two calls describe the
    // new key afterwards, and the checks below need both keys side by side.
    const std::string oldFingerprint = "SHA256:" + sshd.hostKeySha256();
    const std::string oldLine = sshd.knownHostsLine();

    auto outcome = run(newJob(TaskList, peer));
    ASSERT_EQ(StateCompleted, outcome.state) << outcome.text;
    // Recorded in OpenSSH's format, and its fingerprint logged.
    EXPECT_EQ(oldLine + "\n", qvtest::readFile(knownHostsFile()));
    EXPECT_NE(std::string::npos, logged().find(oldFingerprint)) << logged();
    // The count of exactly one ties the log wording to a real login. It shows that "Accepted
    // password" is what this sshd writes, so its absence after the key change means something.
    EXPECT_EQ(1u, occurrences(sshd.log(), "Accepted password for qvtransfer")) << sshd.log();

    ASSERT_TRUE(sshd.changeHostKey()) << sshd.error();
    const std::string newFingerprint = "SHA256:" + sshd.hostKeySha256();
    // The log so far holds the accepted login of the listing. Its length marks where the second
    // session begins, and cutting the log there keeps the first login out of the searches below.
    const std::string sshdLogBefore = sshd.log();
    ftpWorkerMsg* job = newJob(TaskDeleteFile, peer);
    job->remoteName = "anything.txt";
    outcome = run(job);
    EXPECT_EQ(StateFailed, outcome.state);
    EXPECT_EQ(CURLE_PEER_FAILED_VERIFICATION, outcome.resultCode);
    const std::string text(outcome.text.utf8_str());
    // OpenSSH writes a host on a port other than 22 as "[host]:port" in known_hosts, so the
    // message names the host in the form under which the user finds the entry.
    EXPECT_NE(std::string::npos, text.find("[127.0.0.1]:" + std::to_string(peer.server().port())))
        << text;
    EXPECT_NE(std::string::npos, text.find(oldFingerprint)) << text;
    EXPECT_NE(std::string::npos, text.find(newFingerprint)) << text;

    // The server never saw a login attempt with the new key in place.
    const std::string after = sshd.log().substr(sshdLogBefore.size());
    // sshd logs a password attempt as "Accepted password for ..." or "Failed password for ...".
    // Ruling out all three words covers a login that succeeded as well as one that was turned
    // down.
    EXPECT_EQ(std::string::npos, after.find("password")) << after;
    EXPECT_EQ(std::string::npos, after.find("Accepted")) << after;
    EXPECT_EQ(std::string::npos, after.find("Failed")) << after;
    EXPECT_EQ(oldLine + "\n", qvtest::readFile(knownHostsFile())) << "the old key stays on record";
    const std::string secret = password();
    EXPECT_EQ(std::string::npos, sshd.log().find(secret));
    EXPECT_EQ(std::string::npos, logged().find(secret));
    EXPECT_EQ(std::string::npos, text.find(secret));
}

// Here the mismatch shows up inside the listing made by the folder walk, not in a command of the
// job itself. The code and the explanation have to travel from that inner transfer up to the job's
// outcome.
TEST_F(Commands, AChangedHostKeyMetByAFolderWalkIsReportedAsAHostKey)
{
    Peer peer(Server::Sftp);
    ASSERT_TRUE(peer.start()) << peer.error();
    auto& sshd = static_cast<peers::Sshd&>(peer.server());
    ASSERT_TRUE(sshd.addFile("site/a.txt", "alpha\n"));
    // This listing puts the old key on record. Without it the walk would meet an unknown server
    // instead of a changed one, and nothing would be refused.
    ASSERT_EQ(StateCompleted, run(newJob(TaskList, peer)).state);
    ASSERT_TRUE(sshd.changeHostKey()) << sshd.error();
    const std::string newFingerprint = "SHA256:" + sshd.hostKeySha256();

    qvtest::TempDir local;
    ftpWorkerMsg* job = newJob(TaskGetFolder, peer);
    // From the root, not from "~": the job itself then asks the server
    // nothing before its walk lists the folder.
    std::string url = peer.folderUrl();
    // Swaps the three characters "/~/" for the absolute home path and a slash: with a home of
    // "/tmp/h" the address then ends in "/tmp/h/" instead of "/~/". An address without "/~/" would
    // make replace throw std::out_of_range.
    url.replace(url.find("/~/"), 3, peer.home() + "/");
    job->setRemoteUrl(wxString::FromUTF8(url));
    job->remoteName = "site";
    job->setLocalPathBytes(local.file("dl"));
    const auto outcome = run(job);
    EXPECT_EQ(StateFailed, outcome.state);
    EXPECT_EQ(CURLE_PEER_FAILED_VERIFICATION, outcome.resultCode) << "the listing's own code";
    const std::string text(outcome.text.utf8_str());
    EXPECT_NE(std::string::npos, text.find(newFingerprint)) << text;
    EXPECT_NE(std::string::npos, text.find("[127.0.0.1]:" + std::to_string(peer.server().port())))
        << text;
    // libcurl returns CURLE_PEER_FAILED_VERIFICATION for a bad TLS certificate as well as for a
    // bad SSH host key. The code alone cannot tell them apart, so the text must not speak of a
    // certificate on an SFTP job.
    EXPECT_EQ(std::string::npos, text.find("certificate")) << text;
    EXPECT_EQ(std::string::npos, text.find(password())) << text;
    EXPECT_FALSE(leadsSomewhere(local.file("dl/a.txt")));
}

TEST_F(Commands, SftpKeyInTheUsersOwnFileIsTrustedAndNotCopied)
{
    Peer peer(Server::Sftp);
    ASSERT_TRUE(peer.start()) << peer.error();
    auto& sshd = static_cast<peers::Sshd&>(peer.server());
    // HOME is the temporary folder in these tests.
    const std::string config = knownHostsFile().substr(0, knownHostsFile().rfind("/Quorvel/"));
    // The config path is the known-hosts path cut before "/Quorvel/": "/tmp/x/Quorvel/known_hosts"
    // gives "/tmp/x". The key goes to ".ssh/known_hosts" below it, before the first job runs, so
    // the worker finds it at its first connection.
    ASSERT_EQ(0, mkdir((config + "/.ssh").c_str(), 0700));
    ASSERT_TRUE(qvtest::writeFile(config + "/.ssh/known_hosts", sshd.knownHostsLine() + "\n"));
    const auto outcome = run(newJob(TaskList, peer));
    EXPECT_EQ(StateCompleted, outcome.state) << outcome.text;
    // The job's success shows that the key was accepted; the absent file shows that it was
    // accepted from the user's own record and not learned as a new one.
    EXPECT_FALSE(leadsSomewhere(knownHostsFile()));
}

// Each kind gets a fresh peer, so the command log examined after the refused job holds that one
// session and nothing of the previous kind.
TEST_F(Commands, FtpsChecksTheCertificateUnlessTheJobIsInsecure)
{
    for (const Server kind : {Server::ExplicitTls, Server::ExplicitSsl, Server::ImplicitTls}) {
        Peer peer(kind);
        peer.untrustedCertificate();
        ASSERT_TRUE(peer.start()) << peer.error();
        ASSERT_TRUE(peer.server().addFile("a.txt", "alpha\n"));
        auto& vsftpd = static_cast<peers::Vsftpd&>(peer.server());

        const auto refused = run(newJob(TaskList, peer));
        EXPECT_EQ(StateFailed, refused.state) << serverName(kind);
        EXPECT_EQ(CURLE_PEER_FAILED_VERIFICATION, refused.resultCode)
            << serverName(kind) << ": " << refused.text;
        EXPECT_FALSE(refused.text.empty()) << serverName(kind);
        // The check comes before the login: the account never reached the
        // server (AUTH is all it saw of the explicit kinds).
        for (const std::string& command : vsftpd.commands())
            EXPECT_EQ(0u, command.rfind("AUTH ", 0)) << serverName(kind) << ": " << command;

        // The insecure job has to come after the loop over the commands: it logs in and lists, and
        // its USER and LIST would fail the check that only AUTH was seen. It also shows that the
        // certificate alone caused the refusal.
        ftpWorkerMsg* insecure = newJob(TaskList, peer);
        insecure->options |= FtpOptInsecure;
        const auto listed = run(insecure);
        EXPECT_EQ(StateCompleted, listed.state) << serverName(kind) << ": " << listed.text;
        EXPECT_TRUE(listed.text.Contains("a.txt")) << listed.text;

        const std::string secret = password();
        EXPECT_EQ(std::string::npos, peer.logs().find(secret));
        EXPECT_EQ(std::string::npos, logged().find(secret));
        EXPECT_EQ(std::string::npos, std::string(refused.text.utf8_str()).find(secret));
    }
}

TEST_F(Commands, NamesWithLineBreaksAreRefusedBeforeAnythingIsSent)
{
    Peer peer(Server::FtpPassive);
    ASSERT_TRUE(peer.start()) << peer.error();
    ASSERT_TRUE(peer.server().addFile("a.txt", "a"));
    ASSERT_TRUE(peer.server().addFile("b.txt", "b"));
    struct Case {
        TaskType task;
        const char* localPath;
        const char* remoteName;
    };
    // What localPath means depends on the task: the mode for TaskChmod, the old name for
    // TaskRename. Both fields end up in a command line, so the table puts a line break in each of
    // them. The rows that delete b.txt would leave a visible trace on disk.
    const Case cases[] = {
        {TaskDeleteFile, "", "a.txt\r\nDELE b.txt"},
        {TaskMakeFolder, "", nullptr}, // a NUL in the name
        {TaskChmod, "644", "a.txt\nDELE b.txt"},
        {TaskChmod, "644 b.txt\r\nDELE b.txt", "a.txt"},
        {TaskRename, "a.txt\r\nDELE b.txt", "c.txt"},
        {TaskFileInfo, "", "a.txt\r\nDELE b.txt"},
    };
    for (const Case& c : cases) {
        ftpWorkerMsg* job = newJob(c.task, peer);
        job->localPath = wxString::FromUTF8(c.localPath);
        // The name with the NUL is put together as a wxString, because a C string in the table
        // would end at the NUL and the job would get the harmless name "x".
        job->remoteName = c.task == TaskMakeFolder ? wxString("x") + wxUniChar(0) + "DELE b.txt"
                                                   : wxString::FromUTF8(c.remoteName);
        const auto outcome = run(job);
        EXPECT_EQ(StateFailed, outcome.state) << c.task;
        EXPECT_FALSE(outcome.text.empty()) << c.task;
    }
    EXPECT_TRUE(peer.server().addFile("c.txt", "c"));
    EXPECT_TRUE(leadsSomewhere(peer.home() + "/a.txt"));
    EXPECT_TRUE(leadsSomewhere(peer.home() + "/b.txt"));
    EXPECT_TRUE(peer.operations().empty()) << "nothing reached the server";
}

TEST_F(Commands, SftpNamesWithQuotesAndBackslashesArriveIntact)
{
    Peer peer(Server::Sftp);
    ASSERT_TRUE(peer.start()) << peer.error();
    // The name on disk is we"ird\name.txt. libcurl's SFTP commands take paths in quotes with the
    // backslash as escape character, so both characters need escaping, or the path would end early
    // or lose its backslash.
    const std::string odd = "we\"ird\\name.txt";
    ASSERT_TRUE(peer.server().addFile(odd, "x"));
    ASSERT_TRUE(peer.server().addFile("keep.txt", "k"));
    ftpWorkerMsg* chmodJob = newJob(TaskChmod, peer);
    chmodJob->remoteName = wxString::FromUTF8(odd);
    chmodJob->localPath = "600";
    auto outcome = run(chmodJob);
    ASSERT_EQ(StateCompleted, outcome.state) << outcome.text;
    struct stat info {};
    ASSERT_EQ(0, stat((peer.home() + "/" + odd).c_str(), &info));
    // st_mode carries the file type as well: a regular file with mode 600 reads 0100600. The mask
    // 07777 leaves the permission bits together with setuid, setgid and sticky.
    EXPECT_EQ(0600u, info.st_mode & 07777);

    ftpWorkerMsg* deleteJob = newJob(TaskDeleteFile, peer);
    deleteJob->remoteName = wxString::FromUTF8(odd);
    outcome = run(deleteJob);
    ASSERT_EQ(StateCompleted, outcome.state) << outcome.text;
    EXPECT_FALSE(leadsSomewhere(peer.home() + "/" + odd));
    EXPECT_TRUE(leadsSomewhere(peer.home() + "/keep.txt"));
}

TEST_F(Commands, ModesThatAreNotOctalAreRefused)
{
    Peer peer(Server::FtpPassive);
    ASSERT_TRUE(peer.start()) << peer.error();
    ASSERT_TRUE(peer.server().addFile("a.txt", "a"));
    // Each mode breaks a different rule: no digits at all, digits above 7, a trailing blank after
    // a valid mode, symbolic form, and five digits that are all octal but too many.
    for (const char* mode : {"", "789", "0755 ", "u+x", "75555"}) {
        ftpWorkerMsg* job = newJob(TaskChmod, peer);
        job->remoteName = "a.txt";
        job->localPath = mode;
        const auto outcome = run(job);
        EXPECT_EQ(StateFailed, outcome.state) << mode;
        EXPECT_TRUE(outcome.text.StartsWith("The permissions must be given as octal digits"))
            << outcome.text;
    }
    EXPECT_TRUE(peer.operations().empty());
}

TEST_F(Commands, HiddenFilesFromATnftpdServerThatListsNothingGetTheHint)
{
    const wxString hint =
        "Received an empty directory listing. May be the server does not support listings of "
        "hidden files.\nDisable the \"Show Hidden Files\" option in the View menu and try again.";
    for (const bool tnftpd : {true, false}) {
        Peer peer(Server::FtpPassive);
        ASSERT_TRUE(peer.start(tnftpd ? "Quorvel test server (tnftpd 20100324+GSSAPI)" : ""))
            << peer.error();
        // The server may change into the folder but not read it: "LIST -a"
        // sends nothing at all, not even "." and "..".
        ASSERT_TRUE(peer.server().addFolder("unreadable"));
        // With 0111 a folder has search permission but no read permission, so CWD succeeds while
        // reading its entries fails.
        ASSERT_EQ(0, chmod((peer.home() + "/unreadable").c_str(), 0111));

        ftpWorkerMsg* hidden = newJob(TaskList, peer, "unreadable/");
        hidden->options |= FtpOptShowHidden;
        auto outcome = run(hidden);
        if (tnftpd) {
            EXPECT_EQ(StateFailed, outcome.state);
            EXPECT_EQ(hint, outcome.text);
        } else {
            EXPECT_EQ(StateCompleted, outcome.state) << outcome.text;
            EXPECT_TRUE(outcome.text.empty()) << outcome.text;
        }
        // Without FtpOptShowHidden an empty listing is an ordinary result, even from the server
        // with the tnftpd banner. The hint depends on banner, option and empty answer together.
        ftpWorkerMsg* plain = newJob(TaskList, peer, "unreadable/");
        outcome = run(plain);
        EXPECT_EQ(StateCompleted, outcome.state) << outcome.text;
        EXPECT_TRUE(outcome.text.empty()) << outcome.text;
        // The same four commands are expected with either banner, so the hint comes from judging
        // the answer, not from asking the server differently.
        EXPECT_EQ(
            (std::vector<std::string>{"CWD unreadable", "LIST -a ", "CWD unreadable", "LIST"}),
            peer.operations());
    }
}

TEST_F(Commands, WorkerLooksAtRemoteTargetsBeforeJobsTheEngineWantsConfirmed)
{
    struct AskingEngine : FtpWorkerEngine {
        // ReleaseThreads is called in the derived destructor, while the overrides, the mutex and
        // the vector still exist. Left to the base destructor, it would run after these members
        // are gone.
        ~AskingEngine() override { ReleaseThreads(false); }
        bool NeedsConfirmation(ftpWorkerMsg*) override { return true; }
        void OnAskConfirm(wxThreadEvent& event) override
        {
            std::lock_guard<std::mutex> guard(lock);
            asked.push_back(event.GetInt());
        }
        std::mutex lock;
        std::vector<int> asked;
    };
    auto* asking = new AskingEngine;
    engine.reset(asking);
    // The watch is bound to the engine it is given, so replacing the engine calls for a new watch
    // before run() is used further down.
    watch = std::make_unique<peers::JobWatch>(*engine);
    Peer peer(Server::FtpPassive);
    ASSERT_TRUE(peer.start()) << peer.error();
    ASSERT_TRUE(peer.server().addFile("dir/there.txt", "x"));
    ASSERT_TRUE(peer.server().addFile("dir/b.txt", "b"));
    ASSERT_TRUE(peer.server().addFile("dir/a.txt", "a"));

    ftpWorkerMsg* deleteJob = newJob(TaskDeleteFile, peer, "dir/");
    deleteJob->remoteName = "there.txt";
    // Added directly instead of through run(), which waits for a final state: this job stops at
    // the question, and no answer is given here.
    engine->AddJob(deleteJob, true, false);
    ftpWorkerMsg* renameJob = newJob(TaskRename, peer, "dir/");
    renameJob->localPath = "a.txt";
    renameJob->remoteName = "b.txt";
    engine->AddJob(renameJob, true, false);
    // Waits for the confirm marks and for idle workers, so the fields read below are no longer
    // being worked on. For the rename, the look concerns b.txt, the name about to be taken.
    ASSERT_TRUE(waitFor([&] {
        return engine->GetActiveJobCount() == 0 && deleteJob->confirm == ConfirmAsk &&
               renameJob->confirm == ConfirmAsk;
    }));
    EXPECT_EQ(4, deleteJob->conflictStatus) << "found, with its size and time";
    // The new name's size and time come with it (MDTM answered).
    EXPECT_EQ(4, renameJob->conflictStatus);
    EXPECT_TRUE(leadsSomewhere(peer.home() + "/dir/there.txt")) << "left for the user's decision";
    EXPECT_TRUE(leadsSomewhere(peer.home() + "/dir/a.txt"));

    // A target that is not there: the job runs.
    ftpWorkerMsg* mkdirJob = newJob(TaskMakeFolder, peer, "dir/");
    mkdirJob->remoteName = "new";
    const auto outcome = run(mkdirJob);
    EXPECT_EQ(StateCompleted, outcome.state) << outcome.text;
    // NeedsConfirmation returns true for this job too, yet it completes: a status of 2 leaves
    // nothing to ask about, whereas the 4 of the two jobs above held them back.
    EXPECT_EQ(2, mkdirJob->conflictStatus) << "looked at and not found";
    EXPECT_TRUE(leadsSomewhere(peer.home() + "/dir/new"));
}

TEST_F(Commands, ARenameThatReplacesNeverLosesTheTarget)
{
    struct Case {
        const char* name;
        const char* source;  // content of a.txt; none: no such file
        bool targetIsFolder; // b.txt is a folder (holding f.txt)
        StateType state;
        const char* afterSource; // a.txt afterwards; none: gone
        const char* afterTarget; // b.txt afterwards; none: a folder
    };
    const Case cases[] = {
        {"replaced", "new content", false, StateCompleted, nullptr, "new content"},
        // The rename is refused: the target was removed before it.
        {"source missing", nullptr, false, StateFailed, nullptr, "old content"},
        // The target cannot go: the rename is undone, both stay.
        {"target a folder", "new content", true, StateFailed, "new content", nullptr},
    };
    for (const Server kind : {Server::FtpPassive, Server::Proftpd, Server::Sftp}) {
        Peer peer(kind);
        ASSERT_TRUE(peer.start()) << peer.error();
        for (const Case& c : cases) {
            const std::string where = std::string(serverName(kind)) + ", " + c.name;
            // Each case starts from an empty slate; the a.txt or b.txt of the case before would
            // otherwise change what the rename meets, and b.txt may have to turn from a file into
            // a folder.
            std::filesystem::remove_all(peer.home() + "/dir");
            if (c.source) {
                ASSERT_TRUE(peer.server().addFile("dir/a.txt", c.source));
            }
            ASSERT_TRUE(c.targetIsFolder ? peer.server().addFile("dir/b.txt/f.txt", "inside")
                                         : peer.server().addFile("dir/b.txt", "old content"));
            ftpWorkerMsg* job = newJob(TaskRename, peer, "dir/");
            job->localPath = wxString::FromUTF8(peer.sftp() ? peer.path("dir/a.txt") : "a.txt");
            job->remoteName = wxString::FromUTF8(peer.sftp() ? peer.path("dir/b.txt") : "b.txt");
            // What the user's "replace" leaves after the check found the target.
            job->conflictStatus = 3;
            const auto outcome = run(job);
            EXPECT_EQ(c.state, outcome.state) << where << ": " << outcome.text;
            const std::string source = peer.home() + "/dir/a.txt";
            // "missing" stands for an absent file on both sides. In the first case afterSource is
            // null and a.txt is gone, so "missing" equals "missing"; in the last both sides read
            // "new content".
            EXPECT_EQ(c.afterSource ? c.afterSource : "missing",
                      leadsSomewhere(source) ? qvtest::readFile(source) : "missing")
                << where;
            // When b.txt is a folder there is no content to compare, so the file inside it is read
            // instead; finding "inside" there shows that the folder kept what it held.
            const std::string target =
                peer.home() + (c.afterTarget ? "/dir/b.txt" : "/dir/b.txt/f.txt");
            EXPECT_EQ(c.afterTarget ? c.afterTarget : "inside", qvtest::readFile(target)) << where;
            // Nothing set aside is left behind.
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(peer.home() + "/dir"))
                names.push_back(entry.path().filename().string());
            // directory_iterator gives no particular order, so the names are sorted before the
            // comparison. It does not descend either: a folder b.txt appears as one name, and
            // f.txt does not show up.
            std::sort(names.begin(), names.end());
            std::vector<std::string> expected = {"b.txt"};
            if (c.afterSource)
                expected.insert(expected.begin(), "a.txt");
            // Comparing the whole list catches a temporary name of any spelling, which checks on
            // a.txt and b.txt alone would miss.
            EXPECT_EQ(expected, names) << where;
            EXPECT_EQ(std::string::npos, outcome.text.find(password())) << where;
        }
    }
}
