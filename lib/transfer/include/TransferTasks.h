#pragma once
// The task table: one constant row per task type. It is never changed after
// start-up, so any thread reads it without a lock.
//
// Wherever the engine, the worker, the commands or the job record treat one
// kind of job unlike another, they read the job's row here instead of
// choosing by the task type themselves: the command that runs it, the target
// looked at before a confirmed job, the target shown to the user, the way its
// content goes, and how its progress and its bytes are counted. A new command
// is one command file and the factory in its task's row.
//
// A task type whose command is not built yet keeps its row without a factory;
// the worker fails such a job as an unknown task.

#include "FtpWorkerMessages.h"

#include <memory>
#include <span>

class FtpCurlInfo;
class ftpWorkerCmdBase;

// Makes the command of a job on the worker thread's session.
typedef std::unique_ptr<ftpWorkerCmdBase> (*TransferCommandFactory)(FtpCurlInfo* session);

// What the worker looks at before a job the engine wants confirmed.
enum class TaskConflictCheck {
    // Nothing the worker can look at yet (a remote target needs the
    // information command): the job fails as an unknown task.
    None,
    // The local file, by the bytes of its path.
    LocalFile,
    // The local file when the job names one; without one there is nothing
    // to check and the job runs.
    LocalFileWhenNamed,
    // The remote target (remoteUrl and remoteName) through the information
    // command, over FTP, FTPS and SFTP; over other protocols there is
    // nothing to ask and the job fails as an unknown task.
    RemoteTarget,
    // A rename's new name, looked up in the folder it names.
    RenameTarget
};

// What ftpWorkerMsg::getTargets shows as the job's target.
enum class TaskDisplayTarget {
    Unchanged,      // targetName and targetHost stay as they are
    Nothing,        // both cleared
    LocalFileName,  // last segment of the local path, on "localhost"
    RemoteUrlName,  // last segment of the remote address, on its server
    RemoteName,     // the remote name, on the server
    RemoteNameLast, // last segment of the remote name, on the server
    ServerOnly      // no name, the server
};

// Which way the job's content goes; an automatic transfer mode is resolved
// by the remote address's name for a download, by the remote name for an
// upload, and is ASCII for everything else.
enum class TaskDirection { None, Download, Upload };

// What libcurl's progress callback does for the job.
enum class TaskProgress {
    Unrecognized,     // logged as an unrecognized task; nothing counted or announced
    Silent,           // nothing counted or announced
    AnnounceOnly,     // progress announced, no counters
    DownloadCounters, // counted from the received bytes, announced
    UploadCounters    // counted from the sent bytes, announced
};

// Where the engine's statistics (FtpWorkerEngine::GetInfoQ) count the bytes
// of a running job.
enum class TaskStatistics {
    Unlisted,              // not counted; a debug line says the task has no case
    NotCounted,            // not counted, quietly
    Download,              // with the downloads
    Upload,                // with the uploads
    DownloadWhenAttachment // with the downloads when the reply is kept as an attachment
};

struct TransferTask {
    TaskType type;
    // The command over FTP, FTPS, SFTP and the hosting service, and the one
    // over HTTP and HTTPS; null where none is built.
    TransferCommandFactory ftpCommand;
    TransferCommandFactory httpCommand;
    TaskConflictCheck conflict;
    TaskDisplayTarget display;
    TaskDirection direction;
    TaskProgress progress;
    TaskStatistics statistics;
    // The job's text is the content it uploads: on a failure it gives way to
    // the failure text instead of being kept as the job's own.
    bool textIsContent;
    // The worker's private task: the worker closes its connection and runs
    // no command. The record belongs to the worker (the engine neither
    // deletes it nor counts it).
    bool resetsConnection;
    // The job's bytes gather in a temporary file beside its local file
    // (DownloadTarget), kept only while the job is paused: a job that ends
    // failed or cancelled leaves none behind.
    bool partialBesideTarget;
};

// Every task type's row, each type once, in the order of the type values.
std::span<const TransferTask> TransferTasks();

// The row of a task type. A value without a row (4, 5, 11, anything out of
// range) gets the row of an unknown task: no command, no check, target
// unchanged, no direction, progress unrecognized, statistics unlisted, no
// temporary file.
const TransferTask& TransferTaskOf(TaskType type);
