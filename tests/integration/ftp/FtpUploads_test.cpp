// File uploads against each real server (vsftpd plain, AUTH TLS and
// implicit TLS, proftpd, sshd): new files of every kind, a file that is
// there replaced with and without the temporary name (the server's log
// shows the order: the old file goes only after the new one stands in its
// place),
// uploads queued together going over one login, a local file that cannot be
// read, a fresh listing after the upload, text uploads, and the type each
// transfer goes in when texts and binary files share one FTP connection.
// Every file is compared by SHA-256 on both sides; no log and no job text
// holds the password.

#include "FtpUploadsFixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace ftpuploads;

namespace {

class FileUploads : public Uploads {};

} // namespace

TEST_P(FileUploads, UploadsNewFilesByteForByte)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty.txt", std::string()},
        {"a few bytes.txt", "alpha\r\nbeta\n"},
        {"Grüße € ñ.bin", pattern(4096, 2)},
        // A "%" is a character of the name, not an escape.
        {"a%41 100%.txt", "percent\n"},
        {"several MB.bin", pattern(5 * 1024 * 1024 + 123, 3)},
    };
    std::vector<wxString> texts;
    std::vector<std::string> ftp, sftpLines;
    for (const Case& c : cases) {
        const std::string path = local(c.name, c.bytes);
        ftpWorkerMsg* job = upload(path, c.name);
        const JobWatch::Outcome outcome = run(job);
        texts.push_back(outcome.text);
        ASSERT_EQ(StateCompleted, outcome.state) << c.name << ": " << outcome.text << dump();
        EXPECT_EQ(digestOf(path), digestOf(remote(c.name))) << c.name;
        EXPECT_EQ(static_cast<double>(c.bytes.size()), outcome.sizeTransferred) << c.name;
        ftp.push_back(std::string("STOR ") + c.name);
        sftpLines.push_back(std::string("open \"{home}/dir/") + c.name +
                            "\" flags WRITE,CREATE,TRUNCATE mode 0100644");
    }
    expectTransfers(ftp, sftpLines);
    expectNoPassword(texts);
}

TEST_P(FileUploads, ReplacesAFileThatIsThereOnlyOnceTheNewOneIsComplete)
{
    struct Case {
        const char* name;
        bool tempName;
        std::vector<std::string> ftp;
        std::vector<std::string> sftp;
    };
    const Case cases[] = {
        // Without the temporary name the upload simply overwrites: nothing
        // removes the old file first.
        {"plain.bin",
         false,
         {"STOR plain.bin"},
         {"open \"{home}/dir/plain.bin\" flags WRITE,CREATE,TRUNCATE mode 0100644"}},
        // With it: the new file complete under the temporary name, then
        // renamed over the old one; nothing removes the old one first.
        {"temp name.bin",
         true,
         {"STOR .#tw#temp name.bin", "RNFR .#tw#temp name.bin", "RNTO temp name.bin"},
         joined({"open \"{home}/dir/.#tw#temp name.bin\" flags WRITE,CREATE,TRUNCATE mode 0100644"},
                sftpReplacing("temp name.bin"))},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(peer->server().addFile(std::string("dir/") + c.name, "the old content\n"));
        const std::string path = local(c.name, pattern(1024 * 1024, 4));
        const size_t before = transfers().size();
        const JobWatch::Outcome outcome = run(
            upload(path, c.name, c.tempName ? FtpOptionFlags{FtpOptTempName} : FtpOptionFlags{0}));
        ASSERT_EQ(StateCompleted, outcome.state) << c.name << ": " << outcome.text << dump();
        EXPECT_EQ(digestOf(path), digestOf(remote(c.name))) << c.name;
        EXPECT_TRUE(temporariesOf(c.name).empty()) << c.name;
        const std::vector<std::string> all = transfers();
        EXPECT_EQ(sftp() ? c.sftp : c.ftp,
                  std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()))
            << c.name << "\n"
            << dump();
        expectNoPassword({outcome.text});
    }
}

TEST_P(FileUploads, UploadsQueuedTogetherGoOverOneLogin)
{
    // Before each upload the server is asked about a name it may not have
    // (with the temporary name also about a leftover temporary file); its
    // refusal is an answer, and must not cost the session a new login.
    ASSERT_TRUE(peer->server().addFile("dir/there.bin", "the old content\n"));
    ASSERT_TRUE(peer->server().addFile("dir/there too.bin", "the old content\n"));
    struct Case {
        const char* name;
        FtpOptionFlags options;
    };
    const Case cases[] = {
        {"new.bin", 0},
        {"new with temp name.bin", FtpOptTempName},
        {"there.bin", 0},
        {"there too.bin", FtpOptTempName},
    };
    std::vector<std::pair<size_t, std::string>> queued;
    unsigned seed = 20;
    for (const Case& c : cases) {
        const std::string path = local(c.name, pattern(64 * 1024, seed++));
        ftpWorkerMsg* job = upload(path, c.name, c.options);
        queued.emplace_back(job->jobNumber, path);
        engine->AddJob(job, true, false);
    }
    std::vector<wxString> texts;
    for (size_t i = 0; i < queued.size(); ++i) {
        JobWatch::Outcome outcome;
        ASSERT_TRUE(watch->waitFinal(queued[i].first, &outcome)) << cases[i].name;
        texts.push_back(outcome.text);
        EXPECT_EQ(StateCompleted, outcome.state) << cases[i].name << ": " << outcome.text;
        EXPECT_EQ(digestOf(queued[i].second), digestOf(remote(cases[i].name))) << cases[i].name;
    }
    ASSERT_TRUE(waitQuiet());
    EXPECT_EQ(1, peer->logins()) << dump();
    expectNoPassword(texts);
}

TEST_P(FileUploads, ALocalFileThatCannotBeReadFailsWithTheReadErrorText)
{
    ASSERT_TRUE(peer->server().addFile("dir/kept.txt", "kept\n"));
    const JobWatch::Outcome outcome =
        run(upload(localFolder() + "/not there.txt", "kept.txt", FtpOptTempName));
    EXPECT_EQ(StateFailed, outcome.state) << outcome.text;
    EXPECT_EQ(CURLE_READ_ERROR, outcome.resultCode);
    EXPECT_EQ(FtpWorkerEngine::ErrorMessage(CURLE_READ_ERROR), outcome.text);
    EXPECT_EQ("kept\n", qvtest::readFile(remote("kept.txt")));
    expectTransfers({}, {});
    expectNoPassword({outcome.text});
}

TEST_P(FileUploads, AFreshListingAfterTheUploadIsTheJobsText)
{
    ASSERT_TRUE(peer->server().addFile("dir/neighbour.txt", "n\n"));
    const std::string path = local("fresh.txt", "fresh\n");
    const JobWatch::Outcome outcome = run(upload(path, "fresh.txt", FtpOptRefreshListing));
    ASSERT_EQ(StateCompleted, outcome.state) << outcome.text << dump();
    EXPECT_NE(wxString::npos, outcome.text.find("fresh.txt")) << outcome.text;
    EXPECT_NE(wxString::npos, outcome.text.find("neighbour.txt")) << outcome.text;
    expectNoPassword({outcome.text});
}

TEST_P(FileUploads, UploadsTextsOverAFileThatIsThere)
{
    ASSERT_TRUE(peer->server().addFile("dir/text.txt", "the old text, longer than the new\n"));
    // A text travels in ASCII mode, with CR LF line ends on the wire (FTP's
    // rule); proftpd stores them as the system's line ends again, vsftpd
    // stores what it got. SFTP has no ASCII mode: the text goes as it is.
    const bool crlfKept = GetParam() != Server::Proftpd && GetParam() != Server::Sftp;
    struct Case {
        const char* name;
        wxString text;
        std::string bytes;
    };
    const Case cases[] = {
        {"text.txt", wxString::FromUTF8("Grüße, €\nzweite Zeile\n"),
         "Gr\xC3\xBC\xC3\x9F"
         "e, \xE2\x82\xAC" +
             std::string(crlfKept ? "\r\n" : "\n") + "zweite Zeile" + (crlfKept ? "\r\n" : "\n")},
        {"empty text.txt", wxString(), std::string()},
    };
    std::vector<wxString> texts;
    for (const Case& c : cases) {
        ftpWorkerMsg* job = newJob(TaskPutBuffer, *peer, "dir/");
        job->remoteName = wxString::FromUTF8(c.name);
        job->text = c.text;
        job->options |= FtpOptUtf8;
        const JobWatch::Outcome outcome = run(job);
        texts.push_back(outcome.text);
        ASSERT_EQ(StateCompleted, outcome.state) << c.name << ": " << outcome.text << dump();
        EXPECT_EQ(c.bytes, qvtest::readFile(remote(c.name))) << c.name;
    }
    expectTransfers(
        {"STOR text.txt", "STOR empty text.txt"},
        {"open \"{home}/dir/text.txt\" flags WRITE,CREATE,TRUNCATE mode 0100644",
         "open \"{home}/dir/empty text.txt\" flags WRITE,CREATE,TRUNCATE mode 0100644"});
    expectNoPassword(texts);
}

INSTANTIATE_TEST_SUITE_P(Servers, FileUploads,
                         testing::Values(Server::FtpPassive, Server::ExplicitTls,
                                         Server::ImplicitTls, Server::Proftpd, Server::Sftp),
                         rowName);

namespace {

// FTP's transfer types (SFTP has none).
class TransferTypes : public Uploads {};

} // namespace

TEST_P(TransferTypes, EveryTransferGoesInItsOwnModeOverOneConnection)
{
    // The jobs run one after the other on one worker and its connection.
    // Before each upload from a file, and in a file-information job, the
    // server is asked for a size in binary mode; a text after that, to or
    // from a file or a buffer, must still go in ASCII mode, a binary file
    // after a text in binary mode.
    engine->SetMaxThreadNumber(1);
    ASSERT_TRUE(peer->server().addFile("dir/server.txt", "x\r\ny\r\n"));
    const std::string text = local("text.txt", "one\ntwo\n");
    const std::string data = local("data.bin", "a\r\nb\n" + pattern(4096, 7));
    const std::string back = localFolder() + "/back.txt";

    struct Step {
        TaskType task;
        const char* name;
        ETransferType mode;
        FtpOptionFlags options;
    };
    const Step steps[] = {
        {TaskPutFile, "first.txt", TransferAscii, 0},
        {TaskPutFile, "second.txt", TransferAscii, 0},
        {TaskFileInfo, "server.txt", TransferAscii, 0},
        {TaskGetFile, "server.txt", TransferAscii, 0},
        {TaskFileInfo, "server.txt", TransferAscii, 0},
        {TaskGetBuffer, "server.txt", TransferAscii, 0},
        {TaskFileInfo, "server.txt", TransferAscii, 0},
        {TaskPutBuffer, "buffer.txt", TransferAscii, 0},
        {TaskPutFile, "data.bin", TransferBinary, FtpOptTempName},
        {TaskPutFile, "third.txt", TransferAscii, 0},
    };
    std::vector<size_t> queued;
    for (const Step& step : steps) {
        ftpWorkerMsg* job = nullptr;
        if (step.task == TaskPutFile) {
            job = upload(step.mode == TransferBinary ? data : text, step.name, step.options);
        } else {
            job = newJob(step.task, *peer, "dir/");
            job->remoteName = step.name;
            if (step.task == TaskGetFile)
                job->setLocalPathBytes(back);
            if (step.task == TaskPutBuffer)
                job->text = "one\ntwo\n";
        }
        job->transferType = step.mode;
        queued.push_back(job->jobNumber);
        engine->AddJob(job, true, false);
    }
    std::vector<wxString> texts;
    wxString received;
    for (size_t i = 0; i < queued.size(); ++i) {
        JobWatch::Outcome outcome;
        ASSERT_TRUE(watch->waitFinal(queued[i], &outcome)) << steps[i].name;
        texts.push_back(outcome.text);
        EXPECT_EQ(StateCompleted, outcome.state) << steps[i].name << ": " << outcome.text;
        if (steps[i].task == TaskGetBuffer)
            received = outcome.text;
    }
    ASSERT_TRUE(waitQuiet());
    ASSERT_EQ(1, peer->logins()) << dump();

    // In ASCII mode lines travel with CR LF: vsftpd stores them so, proftpd
    // with the system's line ends; a text downloaded gets the local line
    // ends. A binary file's bytes stay as they are.
    const std::string stored = GetParam() == Server::Proftpd ? "one\ntwo\n" : "one\r\ntwo\r\n";
    for (const char* name : {"first.txt", "second.txt", "buffer.txt", "third.txt"})
        EXPECT_EQ(stored, qvtest::readFile(remote(name))) << name;
    EXPECT_EQ("x\ny\n", qvtest::readFile(back));
    EXPECT_EQ("x\ny\n", received);
    EXPECT_EQ(digestOf(data), digestOf(remote("data.bin")));

    // The type the server was last told before each transfer.
    std::vector<std::string> types;
    std::string type = "none";
    for (const std::string& command : peer->commands()) {
        if (command.rfind("TYPE ", 0) == 0)
            type = command;
        else if (command.rfind("STOR ", 0) == 0 || command.rfind("RETR ", 0) == 0)
            types.push_back(plainTemporary(command) + ": " + type);
    }
    EXPECT_EQ((std::vector<std::string>{"STOR first.txt: TYPE A", "STOR second.txt: TYPE A",
                                        "RETR server.txt: TYPE A", "RETR server.txt: TYPE A",
                                        "STOR buffer.txt: TYPE A", "STOR .#tw#data.bin: TYPE I",
                                        "STOR third.txt: TYPE A"}),
              types);
    expectNoPassword(texts);
}

INSTANTIATE_TEST_SUITE_P(Servers, TransferTypes,
                         testing::Values(Server::FtpPassive, Server::Proftpd), rowName);
