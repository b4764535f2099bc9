#include "TransferTasks.h"

#include "ftpWorkerCmdBase.h"
#include "ftpWorkerCmd_CHMOD.h"
#include "ftpWorkerCmd_DELE.h"
#include "ftpWorkerCmd_GET.h"
#include "ftpWorkerCmd_GETBUF.h"
#include "ftpWorkerCmd_GETFOLDER.h"
#include "ftpWorkerCmd_GETFOLDERZIP.h"
#include "ftpWorkerCmd_HTTPGET.h"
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
#include "ftpWorkerCmd_RMD.h"

#include <iterator>

namespace {

template <class Command>
std::unique_ptr<ftpWorkerCmdBase> make(FtpCurlInfo* session)
{
    return std::make_unique<Command>(session);
}

using C = TaskConflictCheck;
using T = TaskDisplayTarget;
using D = TaskDirection;
using P = TaskProgress;
using S = TaskStatistics;

constexpr TransferCommandFactory none = nullptr;

// The columns are the fields of TransferTask, "text" its textIsContent,
// "reset" its resetsConnection and "part" its partialBesideTarget. A POST
// goes to an address whatever the protocol of the job's server: it has the
// same command in both columns. So does an HTTP GET. The file and folder
// downloads speak FTP, FTPS and SFTP only: over HTTP an error page would
// land in the file as its content.
constexpr TransferTask kTasks[] = {
    // type                   ftpCommand                httpCommand                   conflict               display            direction    progress             statistics                 text   reset  part
    {TaskGetFile, make<ftpWorkerCmdGet>, none, C::LocalFile, T::LocalFileName, D::Download,
     P::DownloadCounters, S::Download, false, false, true},
    {TaskGetBuffer, make<ftpWorkerCmdGetBuf>, none, C::RemoteTarget, T::Nothing, D::Download,
     P::DownloadCounters, S::Download, false, false, false},
    {TaskGetStream, make<ftpWorkerCmdGetBuf>, none, C::RemoteTarget, T::Unchanged, D::Download,
     P::DownloadCounters, S::Download, false, false, false},
    {TaskGetZipStream, make<ftpWorkerCmdGetBuf>, none, C::RemoteTarget, T::RemoteUrlName,
     D::Download, P::DownloadCounters, S::Download, false, false, false},
    {TaskGetFolder, make<ftpWorkerCmdGetFolder>, none, C::RemoteTarget, T::Unchanged, D::None,
     P::Silent, S::Unlisted, false, false, false},
    {TaskGetFolderZip, make<ftpWorkerCmdGetFolderZip>, none, C::RemoteTarget, T::Unchanged, D::None,
     P::Unrecognized, S::Unlisted, false, false, false},
    {TaskFileInfo, make<ftpWorkerCmdInfo>, none, C::RemoteTarget, T::Unchanged, D::None,
     P::Unrecognized, S::Unlisted, false, false, false},
    {TaskPutFile, make<ftpWorkerCmdPut>, make<ftpWorkerCmdHttpPut>, C::RemoteTarget, T::RemoteName,
     D::Upload, P::UploadCounters, S::Upload, false, false, false},
    {TaskPutFolder, make<ftpWorkerCmdPutFolder>, none, C::RemoteTarget, T::Unchanged, D::None,
     P::Silent, S::Unlisted, false, false, false},
    {TaskPutBuffer, make<ftpWorkerCmdPutBuf>, make<ftpWorkerCmdHttpPutBuf>, C::RemoteTarget,
     T::RemoteName, D::Upload, P::AnnounceOnly, S::Upload, true, false, false},
    {TaskMakeFolder, make<ftpWorkerCmdMkd>, none, C::RemoteTarget, T::ServerOnly, D::None,
     P::Silent, S::Unlisted, false, false, false},
    {TaskRename, make<ftpWorkerCmdRename>, none, C::RenameTarget, T::RemoteNameLast, D::None,
     P::AnnounceOnly, S::Unlisted, false, false, false},
    {TaskDeleteFile, make<ftpWorkerCmdDele>, none, C::RemoteTarget, T::RemoteName, D::None,
     P::Silent, S::Unlisted, false, false, false},
    {TaskRemoveFolder, make<ftpWorkerCmdRmd>, none, C::RemoteTarget, T::Unchanged, D::None,
     P::Silent, S::Unlisted, false, false, false},
    {TaskRemoveFolderContent, ftpWorkerCmdRmd::MakeWithContent, none, C::RemoteTarget, T::Unchanged,
     D::None, P::Silent, S::Unlisted, false, false, false},
    {TaskChmod, make<ftpWorkerCmdChmod>, none, C::RemoteTarget, T::RemoteName, D::None, P::Silent,
     S::Unlisted, false, false, false},
    {TaskList, make<ftpWorkerCmdRdir>, none, C::RemoteTarget, T::Nothing, D::None, P::Silent,
     S::NotCounted, false, false, false},
    {TaskPost, make<ftpWorkerCmdPost>, make<ftpWorkerCmdPost>, C::LocalFileWhenNamed,
     T::LocalFileName, D::None, P::DownloadCounters, S::DownloadWhenAttachment, false, false,
     false},
    {TaskHttpGet, make<ftpWorkerCmdHttpGet>, make<ftpWorkerCmdHttpGet>, C::RemoteTarget,
     T::Unchanged, D::None, P::Silent, S::Unlisted, false, false, false},
    {TaskResetConnection, none, none, C::None, T::Unchanged, D::None, P::Unrecognized, S::Unlisted,
     false, true, false},
};

// What every place did with a task type it had no case for.
constexpr TransferTask kUnknownTask = {
    static_cast<TaskType>(-1), none,        none,  C::None, T::Unchanged, D::None,
    P::Unrecognized,           S::Unlisted, false, false,   false};

constexpr bool ascendingTypes()
{
    for (size_t i = 1; i < std::size(kTasks); ++i)
        if (kTasks[i - 1].type >= kTasks[i].type)
            return false;
    return true;
}
// Strictly ascending: no type has two rows, and a look-up may stop early.
static_assert(ascendingTypes(),
              "the task table lists each task type once, in the order of the values");

} // namespace

std::span<const TransferTask> TransferTasks()
{
    return kTasks;
}

const TransferTask& TransferTaskOf(TaskType type)
{
    for (const TransferTask& row : kTasks) {
        if (row.type == type)
            return row;
        if (row.type > type)
            break;
    }
    return kUnknownTask;
}
