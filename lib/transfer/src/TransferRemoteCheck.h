#pragma once
// The worker's look at a job's remote target before a job the engine wants
// confirmed: the information command on the thread's session. Returns the
// conflict status (1: the check failed, the job's resultCode says why).

#include <wx/string.h>

class FtpCurlInfo;
class ftpWorkerMsg;

namespace remotecheck {

// The job's own target (its remoteUrl and remoteName); the information
// command stores the conflict status in the job.
int checkTarget(FtpCurlInfo* session, ftpWorkerMsg* job);
// The new name of a rename: looked up in the folder it names, through a
// silent copy of the job; the status goes to the job's conflictStatus.
int checkRenameTarget(FtpCurlInfo* session, ftpWorkerMsg* job);
// The folder address and the name a rename's new name is looked up as.
void renameTargetOf(const ftpWorkerMsg& job, wxString& folderUrl, wxString& name);

} // namespace remotecheck
