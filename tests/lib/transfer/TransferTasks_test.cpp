// The task table: every task type has one row, a value without a row is an
// unknown task, and each row says what the worker, the engine, the commands
// and the job record do with its task (the command each protocol gets, the
// target checked and shown, how the transfer mode is resolved, how progress
// and bytes are counted).

#include "TransferTasks.h"
#include "TransferTestSupport.h"
#include "ftpWorkerCmdBase.h"
#include "ftpWorkerCmd_CHMOD.h"
#include "ftpWorkerCmd_DELE.h"
#include "ftpWorkerCmd_HTTPPUT.h"
#include "ftpWorkerCmd_HTTPPUTBUF.h"
#include "ftpWorkerCmd_INFO.h"
#include "ftpWorkerCmd_MKD.h"
#include "ftpWorkerCmd_POST.h"
#include "ftpWorkerCmd_PUT.h"
#include "ftpWorkerCmd_PUTBUF.h"
#include "ftpWorkerCmd_PUTFOLDER.h"
#include "ftpWorkerCmd_RDIR.h"
#include "ftpWorkerCmd_RENAME.h"

#include <set>
#include <string>
#include <typeinfo>

using namespace transfertest;

namespace {

using C = TaskConflictCheck;
using D = TaskDirection;
using P = TaskProgress;
using S = TaskStatistics;

// Every value of TaskType.
const std::set<int> kTaskTypes = {
    TaskGetFile,      TaskGetBuffer, TaskGetStream,  TaskGetZipStream, TaskGetFolder,
    TaskGetFolderZip, TaskFileInfo,  TaskPutFile,    TaskPutFolder,    TaskPutBuffer,
    TaskMakeFolder,   TaskRename,    TaskDeleteFile, TaskRemoveFolder, TaskRemoveFolderContent,
    TaskChmod,        TaskList,      TaskPost,       TaskHttpGet,      TaskResetConnection};

// The command a factory makes; null for none.
const std::type_info* madeBy(TransferCommandFactory factory)
{
    if (!factory)
        return nullptr;
    FtpCurlInfo session(nullptr);
    const std::unique_ptr<ftpWorkerCmdBase> command = factory(&session);
    const ftpWorkerCmdBase& made = *command;
    return &typeid(made);
}

// A job record with something in every field a displayed target is taken
// from, and a target shown before.
void fill(ftpWorkerMsg& job, TaskType task)
{
    job.task = task;
    job.protocol = ProtocolHttp;
    job.localPath = "/home/user/local.txt";
    job.remoteUrl = "http://host.example/dir/remote.bin";
    job.remoteName = "sub/name.txt";
    job.targetName = "before";
    job.targetHost = "before.example";
}

struct Row {
    TaskType type;
    const std::type_info* ftpCommand;
    const std::type_info* httpCommand;
    C conflict;
    const char* targetName; // shown by the job record
    const char* targetHost;
    D direction;
    P progress;
    S statistics;
    bool textIsContent;
    bool resetsConnection;
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << "task " << static_cast<int>(row.type);
}

const std::type_info* const none = nullptr;
const std::type_info* const post = &typeid(ftpWorkerCmdPost);
const std::type_info* const httpPut = &typeid(ftpWorkerCmdHttpPut);
const std::type_info* const httpPutBuf = &typeid(ftpWorkerCmdHttpPutBuf);
const std::type_info* const putBuf = &typeid(ftpWorkerCmdPutBuf);
const std::type_info* const infoCmd = &typeid(ftpWorkerCmdInfo);
const std::type_info* const mkd = &typeid(ftpWorkerCmdMkd);
const std::type_info* const renameCmd = &typeid(ftpWorkerCmdRename);
const std::type_info* const dele = &typeid(ftpWorkerCmdDele);
const std::type_info* const chmodCmd = &typeid(ftpWorkerCmdChmod);
const std::type_info* const rdir = &typeid(ftpWorkerCmdRdir);
const std::type_info* const put = &typeid(ftpWorkerCmdPut);
const std::type_info* const putFolder = &typeid(ftpWorkerCmdPutFolder);

class TaskRow : public TraceFixture, public testing::WithParamInterface<Row> {};

} // namespace

TEST(TransferTasks, EveryTaskTypeHasExactlyOneRow)
{
    std::multiset<int> rows;
    for (const TransferTask& row : TransferTasks())
        rows.insert(row.type);
    EXPECT_EQ(std::multiset<int>(kTaskTypes.begin(), kTaskTypes.end()), rows);
    for (int type : kTaskTypes)
        EXPECT_EQ(type, TransferTaskOf(static_cast<TaskType>(type)).type);
}

TEST(TransferTasks, ValueWithoutARowIsAnUnknownTask)
{
    for (int value : {-1, 4, 5, 11, 23, 1000}) {
        SCOPED_TRACE(value);
        const TransferTask& row = TransferTaskOf(static_cast<TaskType>(value));
        EXPECT_EQ(0u, kTaskTypes.count(row.type));
        EXPECT_EQ(nullptr, row.ftpCommand);
        EXPECT_EQ(nullptr, row.httpCommand);
        EXPECT_EQ(C::None, row.conflict);
        EXPECT_EQ(TaskDisplayTarget::Unchanged, row.display);
        EXPECT_EQ(D::None, row.direction);
        EXPECT_EQ(P::Unrecognized, row.progress);
        EXPECT_EQ(S::Unlisted, row.statistics);
        EXPECT_FALSE(row.textIsContent);
        EXPECT_FALSE(row.resetsConnection);
    }
}

TEST_P(TaskRow, SaysWhatEachPlaceDoesWithItsTask)
{
    const Row& expected = GetParam();
    const TransferTask& row = TransferTaskOf(expected.type);
    EXPECT_EQ(expected.ftpCommand, madeBy(row.ftpCommand));
    EXPECT_EQ(expected.httpCommand, madeBy(row.httpCommand));
    EXPECT_EQ(expected.conflict, row.conflict);
    EXPECT_EQ(expected.direction, row.direction);
    EXPECT_EQ(expected.progress, row.progress);
    EXPECT_EQ(expected.statistics, row.statistics);
    EXPECT_EQ(expected.textIsContent, row.textIsContent);
    EXPECT_EQ(expected.resetsConnection, row.resetsConnection);

    ftpWorkerMsg job(1, nullptr, FtpOptPassive);
    fill(job, expected.type);
    job.getTargets();
    EXPECT_EQ(std::string(expected.targetName), job.targetName.ToStdString());
    EXPECT_EQ(std::string(expected.targetHost), job.targetHost.ToStdString());

    // An automatic transfer mode is resolved for a download or an upload
    // only; everything else goes as ASCII and keeps its setting.
    FtpCurlInfo session(nullptr);
    ftpWorkerCmdBase command(&session);
    ftpWorkerMsg modeJob(2, nullptr, FtpOptPassive);
    fill(modeJob, expected.type);
    modeJob.transferType = TransferAuto;
    ASSERT_TRUE(command.Init(&modeJob, nullptr, nullptr, std::string()));
    const ETransferType mode = command.GetTransferMode();
    if (expected.direction == D::None) {
        EXPECT_EQ(TransferAscii, mode);
        EXPECT_EQ(TransferAuto, modeJob.transferType);
    } else {
        EXPECT_NE(TransferAuto, modeJob.transferType);
        EXPECT_EQ(modeJob.transferType, mode);
    }
    command.CleanUp();
}

// What the worker's dispatch and target check, the job record's targets, the
// transfer mode, the progress callback, the engine's statistics and the
// failure text did with each task type before the table.
INSTANTIATE_TEST_SUITE_P(
    Table, TaskRow,
    testing::Values(Row{TaskGetFile, none, none, C::LocalFile, "local.txt", "localhost",
                        D::Download, P::DownloadCounters, S::Download, false, false},
                    Row{TaskGetBuffer, none, none, C::RemoteTarget, "", "", D::Download,
                        P::DownloadCounters, S::Download, false, false},
                    Row{TaskGetStream, none, none, C::RemoteTarget, "before", "before.example",
                        D::Download, P::DownloadCounters, S::Download, false, false},
                    Row{TaskGetZipStream, none, none, C::RemoteTarget, "remote.bin", "host.example",
                        D::Download, P::DownloadCounters, S::Download, false, false},
                    Row{TaskGetFolder, none, none, C::RemoteTarget, "before", "before.example",
                        D::None, P::Silent, S::Unlisted, false, false},
                    Row{TaskGetFolderZip, none, none, C::RemoteTarget, "before", "before.example",
                        D::None, P::Unrecognized, S::Unlisted, false, false},
                    Row{TaskFileInfo, infoCmd, none, C::RemoteTarget, "before", "before.example",
                        D::None, P::Unrecognized, S::Unlisted, false, false},
                    Row{TaskPutFile, put, httpPut, C::RemoteTarget, "sub/name.txt", "host.example",
                        D::Upload, P::UploadCounters, S::Upload, false, false},
                    Row{TaskPutFolder, putFolder, none, C::RemoteTarget, "before", "before.example",
                        D::None, P::Silent, S::Unlisted, false, false},
                    Row{TaskPutBuffer, putBuf, httpPutBuf, C::RemoteTarget, "sub/name.txt",
                        "host.example", D::Upload, P::AnnounceOnly, S::Upload, true, false},
                    Row{TaskMakeFolder, mkd, none, C::RemoteTarget, "", "host.example", D::None,
                        P::Silent, S::Unlisted, false, false},
                    Row{TaskRename, renameCmd, none, C::RenameTarget, "name.txt", "host.example",
                        D::None, P::AnnounceOnly, S::Unlisted, false, false},
                    Row{TaskDeleteFile, dele, none, C::RemoteTarget, "sub/name.txt", "host.example",
                        D::None, P::Silent, S::Unlisted, false, false},
                    Row{TaskRemoveFolder, none, none, C::RemoteTarget, "before", "before.example",
                        D::None, P::Silent, S::Unlisted, false, false},
                    Row{TaskRemoveFolderContent, none, none, C::RemoteTarget, "before",
                        "before.example", D::None, P::Silent, S::Unlisted, false, false},
                    Row{TaskChmod, chmodCmd, none, C::RemoteTarget, "sub/name.txt", "host.example",
                        D::None, P::Silent, S::Unlisted, false, false},
                    Row{TaskList, rdir, none, C::RemoteTarget, "", "", D::None, P::Silent,
                        S::NotCounted, false, false},
                    Row{TaskPost, post, post, C::LocalFileWhenNamed, "local.txt", "localhost",
                        D::None, P::DownloadCounters, S::DownloadWhenAttachment, false, false},
                    Row{TaskHttpGet, none, none, C::RemoteTarget, "before", "before.example",
                        D::None, P::Silent, S::Unlisted, false, false},
                    Row{TaskResetConnection, none, none, C::None, "before", "before.example",
                        D::None, P::Unrecognized, S::Unlisted, false, true}));
