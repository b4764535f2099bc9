// The remote-folder commands' own logic, without a server: the raw commands
// each one builds for FTP and for SFTP (quotes and backslashes escaped, "~"
// resolved), the refusals made before anything is sent, which raw command
// may be refused without ending a request, MDTM times read as UTC, and a
// delete without a name that sends nothing. (The commands against real
// servers are in the integration tests.)

#include "TransferTestSupport.h"
#include "ftpWorkerCmd_CHMOD.h"
#include "ftpWorkerCmd_DELE.h"
#include "ftpWorkerCmd_INFO.h"
#include "ftpWorkerCmd_MKD.h"
#include "ftpWorkerCmd_RENAME.h"
#include "ftpWorkerCmd_RMD.h"

#include <memory>
#include <string>
#include <vector>

using namespace transfertest;

namespace {

// A command whose raw commands a test can read.
template <class Command>
class Exposed : public Command {
public:
    using Command::Command;
    std::vector<std::string> quoteList() const
    {
        std::vector<std::string> all;
        for (const curl_slist* item = this->m_quoteList; item; item = item->next)
            all.push_back(item->data);
        return all;
    }
    void setHome(const wxString& home) { this->m_homePath = home; }
    void build(bool sftp)
    {
        curl_slist_free_all(this->m_quoteList);
        this->m_quoteList = nullptr;
        if (sftp)
            this->BuildQuoteCommandSFTP();
        else
            this->BuildQuoteCommand();
    }
};

struct QuoteCase {
    const char* name;
    TaskType task;
    bool sftp;
    const char* localPath;
    const char* remoteName;
    int conflictStatus;
    std::vector<std::string> expected;
};

void PrintTo(const QuoteCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuoteLists : public TraceFixture, public testing::WithParamInterface<QuoteCase> {};

template <class Command>
std::vector<std::string> built(ftpWorkerMsg& job, bool sftp)
{
    FtpCurlInfo session(nullptr);
    Exposed<Command> command(&session);
    EXPECT_TRUE(command.Init(&job, nullptr, nullptr, std::string()));
    command.setHome("home/user");
    command.build(sftp);
    return command.quoteList();
}

} // namespace

TEST_P(QuoteLists, AreTheCommandsTheServerGets)
{
    const QuoteCase& c = GetParam();
    ftpWorkerMsg job(1, nullptr, FtpOptPassive);
    job.task = c.task;
    job.protocol = c.sftp ? ProtocolSftp : ProtocolFtp;
    // No "~" in the address: nothing is asked of a server.
    job.setRemoteUrl(c.sftp ? "sftp://u:p@127.0.0.1:9/srv/dir" : "ftp://u:p@127.0.0.1:9/dir");
    job.localPath = wxString::FromUTF8(c.localPath);
    job.remoteName = wxString::FromUTF8(c.remoteName);
    job.conflictStatus = c.conflictStatus;
    std::vector<std::string> list;
    switch (c.task) {
    case TaskDeleteFile:
        list = built<ftpWorkerCmdDele>(job, c.sftp);
        break;
    case TaskChmod:
        list = built<ftpWorkerCmdChmod>(job, c.sftp);
        break;
    case TaskMakeFolder:
        list = built<ftpWorkerCmdMkd>(job, c.sftp);
        break;
    case TaskRename:
        list = built<ftpWorkerCmdRename>(job, c.sftp);
        break;
    case TaskFileInfo:
        list = built<ftpWorkerCmdInfo>(job, c.sftp);
        break;
    case TaskRemoveFolder:
        list = built<ftpWorkerCmdRmd>(job, c.sftp);
        break;
    default:
        FAIL() << "no command";
    }
    EXPECT_EQ(c.expected, list);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, QuoteLists,
    testing::Values(
        QuoteCase{"DeleteFtp", TaskDeleteFile, false, "", "a.txt", 0, {"DELE a.txt", "NOOP"}},
        QuoteCase{
            "DeleteSftp", TaskDeleteFile, true, "", "a b.txt", 0, {"rm \"/srv/dir/a b.txt\""}},
        QuoteCase{"DeleteSftpEscapes",
                  TaskDeleteFile,
                  true,
                  "",
                  "we\"ird\\name",
                  0,
                  {"rm \"/srv/dir/we\\\"ird\\\\name\""}},
        QuoteCase{
            "ChmodFtp", TaskChmod, false, "644", "a.txt", 0, {"SITE CHMOD 644 a.txt", "NOOP"}},
        QuoteCase{
            "ChmodSftp", TaskChmod, true, "644", "a.txt", 0, {"chmod 644 \"/srv/dir/a.txt\""}},
        QuoteCase{"MkdFtp", TaskMakeFolder, false, "", "new", 0, {"MKD new", "NOOP"}},
        QuoteCase{"MkdSftp", TaskMakeFolder, true, "", "new", 0, {"mkdir \"/srv/dir/new\""}},
        QuoteCase{"RmdFtp", TaskRemoveFolder, false, "", "old", 0, {"RMD old", "NOOP"}},
        QuoteCase{"RmdSftp", TaskRemoveFolder, true, "", "old", 0, {"rmdir \"/srv/dir/old\""}},
        QuoteCase{"RmdSftpEscapes",
                  TaskRemoveFolder,
                  true,
                  "",
                  "o\"l\\d",
                  0,
                  {"rmdir \"/srv/dir/o\\\"l\\\\d\""}},
        QuoteCase{"InfoFtp", TaskFileInfo, false, "", "a.txt", 0, {"TYPE I", "SIZE a.txt"}},
        QuoteCase{"RenameFtp",
                  TaskRename,
                  false,
                  "a.txt",
                  "b.txt",
                  0,
                  {"RNFR a.txt", "RNTO b.txt", "NOOP"}},
        // A target to replace is not removed ahead of the rename.
        QuoteCase{"RenameFtpReplacingRenamesFirst",
                  TaskRename,
                  false,
                  "a.txt",
                  "b.txt",
                  3,
                  {"RNFR a.txt", "RNTO b.txt", "NOOP"}},
        QuoteCase{"RenameFtpKeepsATargetWithDetails",
                  TaskRename,
                  false,
                  "a.txt",
                  "b.txt",
                  4,
                  {"RNFR a.txt", "RNTO b.txt", "NOOP"}},
        QuoteCase{"RenameFtpAcrossFolders",
                  TaskRename,
                  false,
                  "a/b.txt",
                  "c/d.txt",
                  0,
                  {"RNFR b.txt", "RNTO /c/d.txt", "NOOP"}},
        QuoteCase{"RenameFtpAbsolute",
                  TaskRename,
                  false,
                  "b.txt",
                  "/srv/c/d.txt",
                  0,
                  {"RNFR b.txt", "RNTO /srv/c/d.txt", "NOOP"}},
        QuoteCase{"RenameSftpHome",
                  TaskRename,
                  true,
                  "~/x.txt",
                  "~/y \"z\".txt",
                  3,
                  {"rename \"/home/user/x.txt\" \"/home/user/y \\\"z\\\".txt\""}},
        QuoteCase{"RenameSftpRelative",
                  TaskRename,
                  true,
                  "x.txt",
                  "srv/y.txt",
                  0,
                  {"rename \"/x.txt\" \"/srv/y.txt\""}}),
    [](const testing::TestParamInfo<QuoteCase>& row) { return std::string(row.param.name); });

TEST(RemoteFolderCommands, NamesAndModesThatMayBeSent)
{
    EXPECT_TRUE(ftpWorkerCmdBase::IsSendableName("a b\t\"c\".txt"));
    EXPECT_TRUE(ftpWorkerCmdBase::IsSendableName(wxString::FromUTF8("Grüße")));
    EXPECT_FALSE(ftpWorkerCmdBase::IsSendableName("a\r\nDELE b"));
    EXPECT_FALSE(ftpWorkerCmdBase::IsSendableName("a\nb"));
    EXPECT_FALSE(ftpWorkerCmdBase::IsSendableName("a\rb"));
    EXPECT_FALSE(ftpWorkerCmdBase::IsSendableName(wxString("a") + wxUniChar(0) + "b"));
    EXPECT_EQ(wxString("\"a\\\\b\\\"c\""), ftpWorkerCmdBase::SftpQuoted("a\\b\"c"));

    for (const char* mode : {"0", "7", "644", "0755", "4755"})
        EXPECT_TRUE(ftpWorkerCmdChmod::IsOctalMode(mode)) << mode;
    for (const char* mode : {"", "8", "64a", "755 ", " 755", "+x", "07555", "6-4"})
        EXPECT_FALSE(ftpWorkerCmdChmod::IsOctalMode(mode)) << mode;
}

TEST(RemoteFolderCommands, MdtmAnswersAreUtc)
{
    struct Case {
        const char* reply;
        bool valid;
        time_t seconds;
    };
    const Case cases[] = {
        {"20240305060708", true, 1709618828}, {"20240305060708.123\r\n", true, 1709618828},
        {" 19700101000000 ", true, 0},        {"20380119031406", true, 2147483646},
        {"20380119031408", false, 0},         {"19691231235959", false, 0},
        {"2024030506070", false, 0},          {"2024030506070x", false, 0},
        {"20241305060708", false, 0},         {"", false, 0},
    };
    for (const Case& c : cases) {
        wxDateTime time;
        EXPECT_EQ(c.valid, ftpWorkerCmdInfo::ParseMdtm(c.reply, time)) << c.reply;
        if (c.valid) {
            EXPECT_EQ(c.seconds, time.GetTicks()) << c.reply;
        }
    }
}

TEST(RemoteFolderCommands, OnlyTheQuestionOfAnInformationRequestMayBeRefused)
{
    // "TYPE I" must hold (SIZE means nothing in ASCII mode); SIZE or MDTM
    // of a name the server does not have is an answer.
    struct Case {
        std::vector<std::string> commands;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {{}, {}},
        {{"MDTM a.txt"}, {"*MDTM a.txt"}},
        {{"TYPE I", "SIZE a b.txt"}, {"TYPE I", "*SIZE a b.txt"}},
    };
    for (const Case& c : cases) {
        curl_slist* list = nullptr;
        for (const std::string& command : c.commands)
            list = curl_slist_append(list, command.c_str());
        curl_slist* copy = ftpWorkerCmdInfo::AllowLastToFail(list);
        std::vector<std::string> sent;
        for (const curl_slist* item = copy; item; item = item->next)
            sent.push_back(item->data);
        EXPECT_EQ(c.sent, sent);
        curl_slist_free_all(copy);
        curl_slist_free_all(list);
    }
}

namespace {

class CommandWorker : public TraceFixture {
protected:
    void TearDown() override
    {
        engine.reset();
        TraceFixture::TearDown();
    }
    ftpWorkerMsg* job(TaskType task, const wxString& remoteName)
    {
        auto* job = new ftpWorkerMsg(engine->nextJobNumber++, nullptr, FtpOptPassive);
        job->task = task;
        job->protocol = ProtocolFtp;
        job->confirm = ConfirmNone;
        // Nothing listens here: a job that got as far as connecting fails
        // with "couldn't connect".
        job->setRemoteUrl("ftp://user:secret-word@127.0.0.1:9/folder/");
        job->remoteName = remoteName;
        job->userData = &log;
        job->callback = &CallbackLog::callback;
        return job;
    }
    ftpWorkerMsg* runToEnd(ftpWorkerMsg* record)
    {
        const size_t number = record->jobNumber;
        engine->AddJob(record, true, false);
        EXPECT_TRUE(waitUntil([&] {
            ftpWorkerMsg* found = engine->GetMsgByNumber(number);
            return found && found->state.load() >= StateCompleted &&
                   !engine->pool->IsActiveJob(number);
        }));
        return engine->GetMsgByNumber(number);
    }

    std::unique_ptr<FtpWorkerEngine> engine = std::make_unique<FtpWorkerEngine>();
    CallbackLog log;
};

} // namespace

TEST_F(CommandWorker, DeleteWithoutANameSendsNothingAndIsRefused)
{
    log.engine = engine.get();
    ftpWorkerMsg* done = runToEnd(job(TaskDeleteFile, "  \t "));
    ASSERT_NE(nullptr, done);
    EXPECT_EQ(StateFailed, done->state.load()) << "nothing was deleted";
    EXPECT_EQ(CURLE_URL_MALFORMAT, done->resultCode);
    EXPECT_EQ("No file to delete was named; nothing was deleted. [3]", done->text);
    EXPECT_TRUE(done->remoteName.empty());
    EXPECT_FALSE(logged("Couldn't connect")) << "nothing was sent";
    EXPECT_TRUE(logged("Can't delete a file with no name for job"));
    EXPECT_TRUE(logged("ftp://***:***@127.0.0.1:9/folder/"));
    EXPECT_FALSE(logged("secret-word"));
}

TEST_F(CommandWorker, CommandsRefuseNamesWithLineBreaksBeforeConnecting)
{
    log.engine = engine.get();
    for (const TaskType task : {TaskDeleteFile, TaskMakeFolder, TaskChmod, TaskRename, TaskFileInfo,
                                TaskList, TaskRemoveFolder, TaskRemoveFolderContent}) {
        ftpWorkerMsg* record = job(task, "a.txt\r\nDELE b.txt");
        record->localPath = task == TaskChmod ? "644" : "a.txt";
        if (task == TaskList)
            record->setRemoteUrl("ftp://127.0.0.1:9/folder\r\nDELE b/");
        ftpWorkerMsg* done = runToEnd(record);
        ASSERT_NE(nullptr, done);
        EXPECT_EQ(StateFailed, done->state.load()) << task;
        EXPECT_EQ(CURLE_URL_MALFORMAT, done->resultCode) << task;
        EXPECT_TRUE(done->text.StartsWith("The name cannot be sent to the server")) << done->text;
    }
    EXPECT_FALSE(logged("Could not recover")) << "a refused name is not a connection problem";
    EXPECT_FALSE(logged("Couldn't connect")) << "nothing was sent";
    EXPECT_FALSE(logged("secret-word"));
}

TEST_F(CommandWorker, FolderRemovalsRefuseNamesThatAreNoFolderOfTheirOwn)
{
    log.engine = engine.get();
    // Without a name the request would name the folder holding it; ".."
    // the one above.
    for (const TaskType task : {TaskRemoveFolder, TaskRemoveFolderContent}) {
        for (const char* name : {"", " \t ", "..", "a/../..", "%2E%2E"}) {
            SCOPED_TRACE(std::string(name) + " task " + std::to_string(task));
            ftpWorkerMsg* done = runToEnd(job(task, name));
            ASSERT_NE(nullptr, done);
            EXPECT_EQ(StateFailed, done->state.load());
            EXPECT_EQ(CURLE_URL_MALFORMAT, done->resultCode);
            EXPECT_FALSE(done->text.empty());
            EXPECT_EQ(wxString::npos, done->text.find("secret-word")) << done->text;
        }
    }
    EXPECT_FALSE(logged("Couldn't connect")) << "nothing was sent";
    EXPECT_FALSE(logged("Could not recover"));
    EXPECT_FALSE(logged("secret-word"));
}

TEST_F(CommandWorker, AFolderThatCannotBeListedIsNoEmptyFolder)
{
    log.engine = engine.get();
    ftpWorkerMsg* record = job(TaskRemoveFolderContent, "old");
    const size_t number = record->jobNumber;
    ftpWorkerMsg* done = runToEnd(record);
    ASSERT_NE(nullptr, done);
    EXPECT_EQ(StateFailed, done->state.load());
    EXPECT_TRUE(done->text.StartsWith(
        "Failed to list the contents of folder ftp://***:***@127.0.0.1:9/folder/old."))
        << done->text;
    EXPECT_NE(wxString::npos, done->text.find("[7]")) << "the listing's own code: " << done->text;
    EXPECT_EQ(wxString::npos, done->text.find("secret-word"));
    EXPECT_FALSE(logged("secret-word"));
    // The folder itself was counted, and nothing was removed.
    EXPECT_EQ(1.0, done->bytesTotal.load());
    EXPECT_EQ(0.0, done->bytesDone.load());
    // The job's last announcement is its failure.
    const auto calls = log.snapshot();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(number, calls.back().first);
    EXPECT_EQ(StateFailed, calls.back().second);
}
