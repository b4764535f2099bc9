// The upload commands' own logic, without a server: the raw commands a file
// upload sends after its transfer over FTP and over SFTP (only a plain
// upload's MFMT; under the temporary name the rename is a step of its own),
// the MFMT time in UTC, a local file that cannot
// be read, protocols that take no files, and which cancelled uploads have
// their partial file removed (only ever the temporary name). The uploads
// against real servers are in the integration tests.

#include "TestSupport.h"
#include "TransferTestSupport.h"
#include "ftpWorkerCmd_PUT.h"
#include "ftpWorkerCmd_PUTFOLDER.h"

#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace transfertest;

namespace {

std::vector<std::string> listed(const curl_slist* list)
{
    std::vector<std::string> all;
    for (const curl_slist* item = list; item; item = item->next)
        all.push_back(item->data);
    return all;
}

class PutProbe : public ftpWorkerCmdPut {
public:
    using ftpWorkerCmdPut::ftpWorkerCmdPut;
    std::vector<std::string> before() const { return listed(m_quoteList); }
    std::vector<std::string> after() const { return listed(m_postQuoteList); }
    void build(bool sftp)
    {
        if (sftp)
            BuildQuoteCommandSFTP();
        else
            BuildQuoteCommand();
    }
    void setResult(int result) { m_result = result; }
    int result() const { return m_result; }
};

// A local file with a known modification time: 2024-03-05 06:07:08 UTC.
constexpr time_t kModified = 1709618828;

class UploadCommands : public TraceFixture {
protected:
    void SetUp() override
    {
        TraceFixture::SetUp();
        local = folder.path() + "/a b.txt";
        ASSERT_TRUE(qvtest::writeFile(local, "alpha\n"));
        timeval times[2] = {{kModified, 0}, {kModified, 0}};
        ASSERT_EQ(0, utimes(local.c_str(), times));
    }

    std::unique_ptr<ftpWorkerMsg> newJob(bool sftp, FtpOptionFlags options)
    {
        auto job = std::make_unique<ftpWorkerMsg>(3, nullptr, FtpOptPassive | options);
        job->task = TaskPutFile;
        job->protocol = sftp ? ProtocolSftp : ProtocolFtp;
        // No "~" in the address: nothing is asked of a server; port 9 takes
        // no connection.
        job->setRemoteUrl(sftp ? "sftp://u:pw-of-u@127.0.0.1:9/srv/dir"
                               : "ftp://u:pw-of-u@127.0.0.1:9/dir");
        job->setLocalPathBytes(local);
        job->remoteName = wxString::FromUTF8("Grüße €.txt");
        return job;
    }

    qvtest::TempDir folder;
    std::string local;
};

struct ListCase {
    const char* name;
    bool sftp;
    bool tempName;
    int conflictStatus;
    bool remoteTime;
    std::vector<std::string> after;
};

void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << c.name;
}

class PutCommandLists : public UploadCommands, public testing::WithParamInterface<ListCase> {};

} // namespace

TEST_P(PutCommandLists, NothingButThePlainUploadsTimeFollowsTheTransfer)
{
    const ListCase& c = GetParam();
    auto job =
        newJob(c.sftp, c.remoteTime ? FtpOptionFlags{FtpOptSetRemoteTime} : FtpOptionFlags{0});
    job->conflictStatus = c.conflictStatus;
    // Whatever the server's time zone: MFMT is UTC.
    job->serverTimeZone = 5;
    FtpCurlInfo session(nullptr);
    session.m_useTempName = c.tempName;
    PutProbe command(&session);
    ASSERT_TRUE(command.Init(job.get(), nullptr, nullptr, std::string()));
    command.build(c.sftp);
    EXPECT_TRUE(command.before().empty()) << "nothing is sent before the upload";
    EXPECT_EQ(c.after, command.after());
}

// Under the temporary name the file takes its final name (and then its
// time) in steps of their own, once the upload is known to be whole: none
// of it rides on the transfer, and nothing ever removes the file that is
// there before.
INSTANTIATE_TEST_SUITE_P(
    Upload, PutCommandLists,
    testing::Values(
        ListCase{"FtpNewPlain", false, false, 2, false, {}},
        // Without a temporary name the upload overwrites: no DELE at all.
        ListCase{"FtpExistingPlain", false, false, 3, false, {}},
        ListCase{"FtpExistingWithDetailsPlain", false, false, 4, false, {}},
        ListCase{"FtpNewTemp", false, true, 2, false, {}},
        ListCase{"FtpExistingTemp", false, true, 3, false, {}},
        ListCase{"FtpExistingTempWithTime", false, true, 4, true, {}},
        ListCase{"FtpUndecidedTemp", false, true, 0, false, {}},
        ListCase{"FtpPlainWithTime", false, false, 3, true, {"MFMT 20240305060708 Grüße €.txt"}},
        ListCase{"SftpExistingPlain", true, false, 4, true, {}},
        ListCase{"SftpNewTemp", true, true, 2, false, {}},
        ListCase{"SftpExistingTemp", true, true, 3, true, {}}),
    [](const testing::TestParamInfo<ListCase>& row) { return std::string(row.param.name); });

TEST_F(UploadCommands, MfmtTimeIsUtcFourteenDigits)
{
    EXPECT_EQ(wxString("MFMT 20240305060708 a.txt"),
              ftpWorkerCmdPut::MfmtCommand(wxDateTime(kModified), "a.txt"));
    EXPECT_EQ(wxString("MFMT 19700101000000 x"),
              ftpWorkerCmdPut::MfmtCommand(wxDateTime(static_cast<time_t>(0)), "x"));
    const wxDateTime read = ftpWorkerCmdPut::LocalModificationTime(local);
    ASSERT_TRUE(read.IsValid());
    EXPECT_EQ(kModified, read.GetTicks());
    EXPECT_FALSE(ftpWorkerCmdPut::LocalModificationTime(folder.path() + "/missing").IsValid());
}

TEST_F(UploadCommands, ALocalFileThatCannotBeReadFailsWithTheReadErrorText)
{
    const std::string fifo = folder.path() + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    for (const std::string& path : {folder.path() + "/missing.txt", fifo, folder.path()}) {
        auto job = newJob(false, 0);
        job->setLocalPathBytes(path);
        // Known to be there with size and time: no existence check, so
        // nothing at all is asked of the (absent) server.
        job->conflictStatus = 4;
        FtpCurlInfo session(nullptr);
        PutProbe command(&session);
        EXPECT_FALSE(command.AutoExec(job.get(), nullptr, nullptr, std::string())) << path;
        EXPECT_EQ(StateFailed, job->state.load()) << path;
        EXPECT_EQ(CURLE_READ_ERROR, job->resultCode) << path;
        EXPECT_EQ(FtpWorkerEngine::ErrorMessage(CURLE_READ_ERROR), job->text) << path;
    }
    EXPECT_TRUE(logged("cannot be opened"));
}

TEST_F(UploadCommands, OnlyFileTransferProtocolsTakeFilesAndFolders)
{
    for (const TaskType task : {TaskPutFile, TaskPutFolder}) {
        for (const EFtpWorkerProtocols protocol : {ProtocolHttp, ProtocolHttps, ProtocolZentra}) {
            auto job = newJob(false, 0);
            job->task = task;
            job->protocol = protocol;
            job->setRemoteUrl("http://127.0.0.1:9/dir");
            job->setLocalPathBytes(task == TaskPutFile ? local : folder.path());
            FtpCurlInfo session(nullptr);
            std::unique_ptr<ftpWorkerCmdBase> command;
            if (task == TaskPutFile)
                command = std::make_unique<ftpWorkerCmdPut>(&session);
            else
                command = std::make_unique<ftpWorkerCmdPutFolder>(&session);
            EXPECT_FALSE(command->AutoExec(job.get(), nullptr, nullptr, std::string()));
            EXPECT_EQ(StateFailed, job->state.load());
            EXPECT_EQ(-1, job->resultCode);
            EXPECT_EQ(wxString("Unregnized FTP job type."), job->text);
        }
    }
    EXPECT_FALSE(logged("Transfer failed for job")) << "no request was made";
}

TEST_F(UploadCommands, AFolderThatCannotBeReadFailsBeforeAnythingIsMade)
{
    auto job = newJob(false, 0);
    job->task = TaskPutFolder;
    job->setLocalPathBytes(folder.path() + "/missing");
    job->remoteName = "up";
    FtpCurlInfo session(nullptr);
    ftpWorkerCmdPutFolder command(&session);
    EXPECT_TRUE(command.AutoExec(job.get(), nullptr, nullptr, std::string()))
        << "no connection problem: not tried again";
    EXPECT_EQ(StateFailed, job->state.load());
    EXPECT_EQ(CURLE_READ_ERROR, job->resultCode);
    EXPECT_TRUE(job->text.StartsWith("The folder \"")) << job->text;
    EXPECT_FALSE(logged("Transfer failed for job ftp")) << "no request was made";
    EXPECT_EQ(0.0, job->bytesDone.load());
}

TEST_F(UploadCommands, ACancelledUploadRemovesOnlyItsTemporaryFile)
{
    struct Case {
        const char* name;
        TaskType task;
        EFtpWorkerProtocols protocol;
        bool tempName;
        bool began;   // its upload has made its temporary name
        bool removes; // a delete of that name is tried
    };
    const Case cases[] = {
        {"ftp with temporary name", TaskPutFile, ProtocolFtp, true, true, true},
        {"sftp with temporary name", TaskPutFile, ProtocolSftp, true, true, true},
        {"ftps with temporary name", TaskPutFile, ProtocolFtpsTls, true, true, true},
        // Cancelled before its upload began: no file of its own is there.
        {"ftp cancelled before the upload", TaskPutFile, ProtocolFtp, true, false, false},
        // It wrote over the final name: that may be a file the user keeps.
        {"ftp without temporary name", TaskPutFile, ProtocolFtp, false, true, false},
        {"sftp without temporary name", TaskPutFile, ProtocolSftp, false, true, false},
        // A text upload never uses a temporary name.
        {"text upload", TaskPutBuffer, ProtocolFtp, true, true, false},
        {"http", TaskPutFile, ProtocolHttp, true, true, false},
        {"https", TaskPutFile, ProtocolHttps, true, true, false},
    };
    for (const Case& c : cases) {
        capture.clear();
        auto job = newJob(c.protocol == ProtocolSftp, 0);
        job->task = c.task;
        job->protocol = c.protocol;
        job->remoteName = "a.txt";
        if (c.began)
            job->uploadTempName = ".#tw#a.txt.0123abcd";
        FtpCurlInfo session(nullptr);
        session.m_useTempName = c.tempName;
        PutProbe command(&session);
        ASSERT_TRUE(command.Init(job.get(), nullptr, nullptr, std::string())) << c.name;
        job->state = StateCancelled;
        command.setResult(CURLE_ABORTED_BY_CALLBACK);
        EXPECT_TRUE(command.GetFeedback()) << c.name;
        EXPECT_EQ(StateCancelled, job->state.load()) << c.name;
        EXPECT_EQ(c.removes, logged("was cancelled: removing \".#tw#a.txt.0123abcd\".")) << c.name;
        EXPECT_FALSE(logged("removing \"a.txt\"")) << c.name;
        EXPECT_FALSE(logged("removing \".#tw#a.txt\"")) << c.name << ": another upload's name";
        EXPECT_EQ(wxString("a.txt"), job->remoteName) << c.name << ": the job is unchanged";
    }
}
