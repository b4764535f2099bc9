// File uploads that do not simply run through, against each real server:
// cancelled halfway (the file that was there stays byte for byte; only the
// temporary file goes, never the final name), paused and resumed, and
// continued from what an earlier run left on the server. The servers take
// what a client sends at a limited rate here, so that "halfway" is a fact
// the test sees on the server's disk, not a matter of timing.

#include "FtpUploadsFixture.h"
#include "TransferLocalFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

#include <sys/time.h>

using namespace ftpuploads;

namespace {

class Throttled : public ThrottledUploads {
protected:
    // Queues the job and waits until the server holds at least `bytes` of
    // the file it writes (held() tells its size).
    size_t startAndWaitFor(ftpWorkerMsg* job, const std::function<long long()>& held,
                           long long bytes)
    {
        engine->AddJob(job, true, false);
        const size_t number = job->jobNumber;
        EXPECT_TRUE(waitFor([&] { return held() >= bytes; }))
            << "the server never got " << bytes << " bytes\n"
            << dump();
        return number;
    }
    // Cancels the job (which silences it: no callback tells of the end) and
    // waits until its worker has let go of it; the job's state and text.
    JobWatch::Outcome cancel(size_t number)
    {
        engine->CancelJob(number, false);
        EXPECT_TRUE(waitQuiet());
        JobWatch::Outcome outcome;
        if (ftpWorkerMsg* job = engine->GetMsgByNumber(number)) {
            outcome.state = job->state.load();
            outcome.text = job->text;
        }
        return outcome;
    }
    // Waits for the job's final state and for its worker to let go of it.
    JobWatch::Outcome finish(size_t number)
    {
        JobWatch::Outcome outcome;
        EXPECT_TRUE(watch->waitFinal(number, &outcome));
        EXPECT_TRUE(waitQuiet());
        return outcome;
    }
};

} // namespace

TEST_P(Throttled, CancelledHalfwayTheOldFileStaysAndOnlyTheTemporaryFileGoes)
{
    const std::string old = pattern(200 * 1024, 5);
    ASSERT_TRUE(peer->server().addFile("dir/live.bin", old));
    const std::string path = local("live.bin", pattern(8 * 1024 * 1024, 6));
    const size_t number = startAndWaitFor(
        upload(path, "live.bin", FtpOptTempName), [&] { return temporarySize("live.bin"); },
        256 * 1024);
    // Halfway: part of the new file is on the server, the old one untouched.
    EXPECT_LT(temporarySize("live.bin"), 8 * 1024 * 1024);
    EXPECT_EQ(hex(transferdigests::sha256(old)), digestOf(remote("live.bin")));

    const JobWatch::Outcome outcome = cancel(number);
    EXPECT_EQ(StateCancelled, outcome.state) << outcome.text;
    EXPECT_EQ(hex(transferdigests::sha256(old)), digestOf(remote("live.bin")))
        << "the file that was there is byte for byte as it was";
    EXPECT_TRUE(temporariesOf("live.bin").empty()) << "the partial file is removed";
    if (GetParam() == Server::Proftpd) {
        // proftpd logs a command when it ends: the broken-off STOR may end
        // after the DELE that a new connection sent.
        std::vector<std::string> seen = transfers();
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ((std::vector<std::string>{"DELE .#tw#live.bin", "STOR .#tw#live.bin"}), seen)
            << dump();
    } else {
        expectTransfers(
            {"STOR .#tw#live.bin", "DELE .#tw#live.bin"},
            {"open \"{home}/dir/.#tw#live.bin\" flags WRITE,CREATE,TRUNCATE mode 0100644",
             "remove name \"{home}/dir/.#tw#live.bin\""});
    }
    expectNoPassword({outcome.text});
}

TEST_P(Throttled, CancelledWithoutTemporaryNameNothingIsDeleted)
{
    ASSERT_TRUE(peer->server().addFile("dir/plain.bin", pattern(100 * 1024, 7)));
    const std::string bytes = pattern(8 * 1024 * 1024, 8);
    const std::string path = local("plain.bin", bytes);
    const size_t number = startAndWaitFor(
        upload(path, "plain.bin"), [&] { return sizeOf(remote("plain.bin")); },
        256 * 1024 + 100 * 1024);
    const JobWatch::Outcome outcome = cancel(number);
    EXPECT_EQ(StateCancelled, outcome.state) << outcome.text;
    // The upload wrote over the final name itself (as a plain upload does);
    // what it wrote stays, and no delete of that name is ever sent.
    const std::string left = qvtest::readFile(remote("plain.bin"));
    EXPECT_FALSE(left.empty());
    EXPECT_LT(left.size(), bytes.size());
    EXPECT_TRUE(bytes.compare(0, left.size(), left) == 0) << "the start of the new file";
    expectTransfers({"STOR plain.bin"},
                    {"open \"{home}/dir/plain.bin\" flags WRITE,CREATE,TRUNCATE mode 0100644"});
    expectNoPassword({outcome.text});
}

TEST_P(Throttled, PausedAndResumedTheUploadGoesOnWhereItStood)
{
    ASSERT_TRUE(peer->server().addFile("dir/paused.bin", "old\n"));
    const std::string path = local("paused.bin", pattern(3 * 1024 * 1024, 9));
    const size_t number = startAndWaitFor(
        upload(path, "paused.bin", FtpOptTempName), [&] { return temporarySize("paused.bin"); },
        256 * 1024);
    ASSERT_TRUE(engine->PauseJob(number));
    ASSERT_TRUE(watch->waitState(number, StatePaused));
    EXPECT_EQ("old\n", qvtest::readFile(remote("paused.bin")));
    EXPECT_EQ(1u, temporariesOf("paused.bin").size()) << "a pause keeps the partial file";

    ASSERT_TRUE(engine->ResumeJob(number));
    const JobWatch::Outcome outcome = finish(number);
    ASSERT_EQ(StateCompleted, outcome.state) << outcome.text << dump();
    EXPECT_EQ(digestOf(path), digestOf(remote("paused.bin")));
    EXPECT_TRUE(temporariesOf("paused.bin").empty());
    // One transfer, held and continued: not started over.
    expectTransfers(
        {"STOR .#tw#paused.bin", "RNFR .#tw#paused.bin", "RNTO paused.bin"},
        joined({"open \"{home}/dir/.#tw#paused.bin\" flags WRITE,CREATE,TRUNCATE mode 0100644"},
               sftpReplacing("paused.bin")));
    expectNoPassword({outcome.text});
}

TEST_P(Throttled, ASourceEditedDuringTheUploadNeverTakesTheFinalName)
{
    const std::string old = pattern(100 * 1024, 17);
    ASSERT_TRUE(peer->server().addFile("dir/edited.bin", old));
    const std::string path = local("edited.bin", pattern(3 * 1024 * 1024, 18));
    const size_t number = startAndWaitFor(
        upload(path, "edited.bin", FtpOptTempName), [&] { return temporarySize("edited.bin"); },
        256 * 1024);
    // The user saves the file again while it travels: the same size, other
    // bytes at its start, a new time.
    {
        FILE* file = fopen(path.c_str(), "r+b");
        ASSERT_NE(nullptr, file);
        const std::string edit(4096, 'E');
        EXPECT_EQ(edit.size(), fwrite(edit.data(), 1, edit.size(), file));
        fclose(file);
        const time_t later = time(nullptr) + 60;
        timeval times[2] = {{later, 0}, {later, 0}};
        ASSERT_EQ(0, utimes(path.c_str(), times));
    }
    const JobWatch::Outcome outcome = finish(number);
    EXPECT_EQ(StateFailed, outcome.state) << outcome.text << dump();
    EXPECT_EQ(CURLE_READ_ERROR, outcome.resultCode);
    EXPECT_TRUE(outcome.text.Contains("\"edited.bin\" on the server was not replaced"))
        << outcome.text;
    EXPECT_EQ(hex(transferdigests::sha256(old)), digestOf(remote("edited.bin")))
        << "the file that was there is byte for byte as it was";
    EXPECT_TRUE(temporariesOf("edited.bin").empty()) << "the mix is removed";
    expectNoPassword({outcome.text});
}

INSTANTIATE_TEST_SUITE_P(Servers, Throttled,
                         testing::Values(Server::FtpPassive, Server::ExplicitTls,
                                         Server::ImplicitTls, Server::Proftpd, Server::Sftp),
                         rowName);

namespace {

class Resumed : public Uploads {};

} // namespace

TEST_P(Resumed, AnInterruptedUploadGoesOnFromWhatTheServerHolds)
{
    struct Case {
        const char* name;
        bool tempName;
        // What the earlier run counted as sent, beyond what the server got
        // (bytes still on their way when the connection ended).
        long long countedBeyond;
        std::vector<std::string> ftp;
        std::vector<std::string> sftp;
    };
    const Case cases[] = {
        {"plain.bin",
         false,
         0,
         {"APPE plain.bin"},
         {"open \"{home}/dir/plain.bin\" flags WRITE,APPEND mode 0100644"}},
        {"temp.bin",
         true,
         0,
         {"APPE .#tw#temp.bin", "RNFR .#tw#temp.bin", "RNTO temp.bin"},
         joined({"open \"{home}/dir/.#tw#temp.bin\" flags WRITE,APPEND mode 0100644"},
                sftpReplacing("temp.bin"))},
        {"counted.bin",
         false,
         300000,
         {"APPE counted.bin"},
         {"open \"{home}/dir/counted.bin\" flags WRITE,APPEND mode 0100644"}},
    };
    const long long partial = 1024 * 1024 + 17;
    std::vector<wxString> texts;
    for (const Case& c : cases) {
        const std::string bytes = pattern(3 * 1024 * 1024, 10);
        const std::string path = local(c.name, bytes);
        // The temporary name the earlier run of the job made.
        const std::string written =
            c.tempName ? std::string(".#tw#") + c.name + ".0123abcd.part" : c.name;
        if (c.tempName) {
            ASSERT_TRUE(peer->server().addFile(std::string("dir/") + c.name, "old\n"));
        }
        ASSERT_TRUE(peer->server().addFile("dir/" + written,
                                           bytes.substr(0, static_cast<size_t>(partial))));
        const size_t before = transfers().size();
        ftpWorkerMsg* job =
            upload(path, c.name, c.tempName ? FtpOptionFlags{FtpOptTempName} : FtpOptionFlags{0});
        // What an earlier run of the job left in it when it was stopped.
        job->resumePos = partial + c.countedBeyond;
        job->resumeSource = transferfiles::UploadSource::IdentityOf(path);
        if (c.tempName)
            job->uploadTempName = wxString::FromUTF8(written);
        const JobWatch::Outcome outcome = run(job);
        texts.push_back(outcome.text);
        ASSERT_EQ(StateCompleted, outcome.state) << c.name << ": " << outcome.text << dump();
        EXPECT_EQ(digestOf(path), digestOf(remote(c.name))) << c.name;
        EXPECT_EQ(static_cast<double>(static_cast<long long>(bytes.size()) - partial),
                  outcome.sizeTransferred)
            << c.name << ": only the rest travelled";
        EXPECT_TRUE(temporariesOf(c.name).empty()) << c.name;
        const std::vector<std::string> all = transfers();
        EXPECT_EQ(sftp() ? c.sftp : c.ftp,
                  std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()))
            << c.name << "\n"
            << dump();
    }
    expectNoPassword(texts);
}

TEST_P(Resumed, OnlyTheJobsOwnUploadOfTheSameFileGoesOn)
{
    // What an upload that failed without a cancel (a time-out, a dropped
    // connection) leaves: the old file and 1000 bytes under its temporary
    // name.
    struct Case {
        const char* name;
        int64_t resumePos;
        // The 1000 bytes are this job's: an earlier run of it read another
        // file, or this one before it changed. Else another upload's, which
        // a fresh job leaves alone.
        bool ownEarlierRun;
    };
    const Case cases[] = {
        {"fresh.bin", 0, false},
        {"changed.bin", 1000, true},
    };
    std::vector<wxString> texts;
    for (const Case& c : cases) {
        const std::string name = c.name;
        const std::string left = ".#tw#" + name + ".89abcdef.part";
        ASSERT_TRUE(peer->server().addFile("dir/" + name, "old"));
        ASSERT_TRUE(peer->server().addFile("dir/" + left, std::string(1000, 'X')));
        const std::string path = local(name, pattern(2000, 13));
        std::string earlier;
        if (c.ownEarlierRun) {
            earlier = transferfiles::UploadSource::IdentityOf(path);
            local(name, pattern(3000, 14));
        }
        ftpWorkerMsg* job = upload(path, name, FtpOptTempName);
        job->resumePos = c.resumePos;
        job->resumeSource = earlier;
        if (c.ownEarlierRun)
            job->uploadTempName = wxString::FromUTF8(left);
        const size_t before = transfers().size();
        const JobWatch::Outcome outcome = run(job);
        texts.push_back(outcome.text);
        ASSERT_EQ(StateCompleted, outcome.state) << name << ": " << outcome.text << dump();
        EXPECT_EQ(digestOf(path), digestOf(remote(name))) << name << ": no stale bytes in it";
        EXPECT_EQ(c.ownEarlierRun ? 0u : 1u, temporariesOf(name).size()) << name;
        if (!c.ownEarlierRun) {
            EXPECT_EQ(std::string(1000, 'X'), qvtest::readFile(remote(left)))
                << name << ": another upload's file is left alone";
        }
        const std::vector<std::string> ftp = {"STOR .#tw#" + name, "RNFR .#tw#" + name,
                                              "RNTO " + name};
        const std::vector<std::string> overSftp = joined(
            {"open \"{home}/dir/.#tw#" + name + "\" flags WRITE,CREATE,TRUNCATE mode 0100644"},
            sftpReplacing(name));
        const std::vector<std::string> all = transfers();
        EXPECT_EQ(sftp() ? overSftp : ftp,
                  std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()))
            << name << ": from the start\n"
            << dump();
    }
    expectNoPassword(texts);
}

INSTANTIATE_TEST_SUITE_P(Servers, Resumed,
                         testing::Values(Server::FtpPassive, Server::ExplicitTls,
                                         Server::ImplicitTls, Server::Proftpd, Server::Sftp),
                         rowName);

namespace {

// FTP servers that refuse every name beginning with the temporary prefix.
class RefusingTempNames : public Uploads {
protected:
    void configure(ftpcommands::Peer& p) override { p.limit(0, ".#tw#"); }
};

} // namespace

TEST_P(RefusingTempNames, TheUploadIsMadeOnceMoreUnderTheFinalName)
{
    ASSERT_TRUE(peer->server().addFile("dir/final.bin", "old\n"));
    const std::string path = local("final.bin", pattern(512 * 1024, 11));
    const JobWatch::Outcome outcome =
        run(upload(path, "final.bin", FtpOptTempName | FtpOptSetRemoteTime));
    ASSERT_EQ(StateCompleted, outcome.state) << outcome.text << dump();
    EXPECT_EQ(digestOf(path), digestOf(remote("final.bin")));
    // No rename, no removal, no time: the second request carries none of
    // the commands after the transfer.
    expectTransfers({"STOR .#tw#final.bin", "STOR final.bin"}, {});
    EXPECT_TRUE(logged().find("without temp file") != std::string::npos);
    expectNoPassword({outcome.text});
}

INSTANTIATE_TEST_SUITE_P(Servers, RefusingTempNames,
                         testing::Values(Server::FtpPassive, Server::Proftpd), rowName);

namespace {

// FTP servers that refuse every rename.
class RefusingRenames : public Uploads {
protected:
    void configure(ftpcommands::Peer& p) override { p.refuseRenames(); }
};

} // namespace

TEST_P(RefusingRenames, TheFileThatIsThereStaysAndTheJobSaysWhereTheNewOneIs)
{
    ASSERT_TRUE(peer->server().addFile("dir/a_keep.txt", "the user's file\n"));
    const std::string path = local("a_keep.txt", pattern(64 * 1024, 16));
    const JobWatch::Outcome outcome = run(upload(path, "a_keep.txt", FtpOptTempName));
    EXPECT_EQ(StateFailed, outcome.state) << outcome.text << dump();
    EXPECT_EQ("the user's file\n", qvtest::readFile(remote("a_keep.txt")));
    const std::vector<std::string> temporary = temporariesOf("a_keep.txt");
    ASSERT_EQ(1u, temporary.size()) << dump();
    EXPECT_EQ(digestOf(path), digestOf(temporary.front()));
    const std::string placed = std::filesystem::path(temporary.front()).filename().string();
    EXPECT_TRUE(outcome.text.Contains("The new file is on the server as \"" + placed + "\"."))
        << outcome.text;
    for (const std::string& line : transfers())
        EXPECT_NE(0u, line.rfind("DELE ", 0)) << "nothing is removed\n" << dump();
    expectNoPassword({outcome.text});
}

INSTANTIATE_TEST_SUITE_P(Servers, RefusingRenames,
                         testing::Values(Server::FtpPassive, Server::Proftpd), rowName);

namespace {

class AfterTheTransfer : public Uploads {};

} // namespace

TEST_P(AfterTheTransfer, ARefusalAfterTheStoreIsNoReasonToUploadAgain)
{
    struct Case {
        const char* name;
        bool targetFolder; // the final name is a folder: the rename is refused
        StateType state;
        std::vector<std::string> ftp;
    };
    const Case cases[] = {
        // The check found the file, which went before the upload ended: the
        // new file still takes its name.
        {"vanished.bin",
         false,
         StateCompleted,
         {"STOR .#tw#vanished.bin", "RNFR .#tw#vanished.bin", "RNTO vanished.bin"}},
        // A folder stands at the name: it steps aside, cannot be removed,
        // and comes back; the new file goes back to its temporary name.
        {"folder.bin",
         true,
         StateFailed,
         {"STOR .#tw#folder.bin", "RNFR .#tw#folder.bin", "RNTO folder.bin", "RNFR folder.bin",
          "RNTO .#tw#folder.bin.aside", "RNFR .#tw#folder.bin", "RNTO folder.bin",
          "DELE .#tw#folder.bin.aside", "RNFR folder.bin", "RNTO .#tw#folder.bin",
          "RNFR .#tw#folder.bin.aside", "RNTO folder.bin"}},
    };
    std::vector<wxString> texts;
    for (const Case& c : cases) {
        const std::string name = c.name;
        if (c.targetFolder) {
            ASSERT_TRUE(peer->server().addFolder("dir/" + name));
        }
        const std::string path = local(name, pattern(4096, 15));
        ftpWorkerMsg* job = upload(path, name, FtpOptTempName);
        // What the check said before the file went.
        job->conflictStatus = c.targetFolder ? 0 : 4;
        const size_t before = transfers().size();
        const JobWatch::Outcome outcome = run(job);
        texts.push_back(outcome.text);
        ASSERT_EQ(c.state, outcome.state) << name << ": " << outcome.text << dump();
        if (c.state == StateCompleted) {
            EXPECT_EQ(digestOf(path), digestOf(remote(name))) << name;
            EXPECT_TRUE(temporariesOf(name).empty()) << name << ": no copy left behind";
        } else {
            EXPECT_TRUE(exists(remote(name + "/")));
            const std::vector<std::string> temporary = temporariesOf(name);
            ASSERT_EQ(1u, temporary.size()) << dump();
            EXPECT_EQ(digestOf(path), digestOf(temporary.front()));
            const std::string placed = std::filesystem::path(temporary.front()).filename().string();
            EXPECT_TRUE(outcome.text.StartsWith("\"" + name +
                                                "\" cannot be removed to make room for the new "
                                                "name. [550] "))
                << outcome.text;
            EXPECT_TRUE(outcome.text.EndsWith(" The new file is on the server as \"" + placed +
                                              "\". \"" + name + "\" is as it was."))
                << outcome.text;
        }
        const std::vector<std::string> all = transfers();
        EXPECT_EQ(c.ftp,
                  std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()))
            << name << ": one upload\n"
            << dump();
    }
    EXPECT_EQ(std::string::npos, logged().find("without temp file"));
    expectNoPassword(texts);
}

INSTANTIATE_TEST_SUITE_P(Servers, AfterTheTransfer,
                         testing::Values(Server::FtpPassive, Server::Proftpd), rowName);

namespace {

class ModificationTime : public Uploads {};

} // namespace

TEST_P(ModificationTime, TheServerGetsTheLocalTimeInUtcOrTheJobSaysWhyNot)
{
    ASSERT_TRUE(peer->server().addFile("dir/stamped.txt", "old\n"));
    const std::string path = local("stamped.txt", "stamped\n");
    // 2021-03-04 05:06:07 UTC
    const time_t modified = 1614834367;
    timeval times[2] = {{modified, 0}, {modified, 0}};
    ASSERT_EQ(0, utimes(path.c_str(), times));
    const JobWatch::Outcome outcome =
        run(upload(path, "stamped.txt", FtpOptTempName | FtpOptSetRemoteTime));
    EXPECT_EQ(digestOf(path), digestOf(remote("stamped.txt")));
    struct stat info {};
    ASSERT_EQ(0, stat(remote("stamped.txt").c_str(), &info));
    if (GetParam() == Server::Proftpd) {
        ASSERT_EQ(StateCompleted, outcome.state) << outcome.text << dump();
        EXPECT_EQ(modified, info.st_mtime);
    } else {
        // vsftpd knows no MFMT: the file is there, the job says what to
        // change.
        EXPECT_EQ(StateFailed, outcome.state);
        EXPECT_EQ(wxString("The MFMT command for setting a modification time on the server is "
                           "probably not implemented. Disable this option in server settings and "
                           "try again."),
                  outcome.text);
        EXPECT_NE(modified, info.st_mtime);
    }
    expectTransfers({"STOR .#tw#stamped.txt", "RNFR .#tw#stamped.txt", "RNTO stamped.txt",
                     "MFMT 20210304050607 stamped.txt"},
                    {});
    expectNoPassword({outcome.text});
}

INSTANTIATE_TEST_SUITE_P(Servers, ModificationTime,
                         testing::Values(Server::FtpPassive, Server::Proftpd), rowName);
