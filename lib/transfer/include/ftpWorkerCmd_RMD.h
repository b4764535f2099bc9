#pragma once
// Removes one remote folder: "RMD name" (FTP, FTPS) or "rmdir" (SFTP), sent
// after a header-only request on the folder that holds it. With content
// (TaskRemoveFolderContent) everything inside is removed first, depth
// first, by nested listings, deletions and folder removals on the same
// session; the folder counts of the job are items, not bytes.
//
// What the walk never does, whatever the server lists:
// - step into "." or "..", or a name holding a separator (FolderHelper
//   drops those entries), nor a name that decodes to one ("%2e%2e"): such
//   a listing stops the walk before anything of that folder goes. Every
//   other name, and the job's remoteName itself, joins the folder's
//   address as one segment, its "%" escaped, so that libcurl hands the
//   server the name and not what it decodes to ("%41b" is never "Ab");
// - step into a symbolic link: the link itself is deleted as an entry of
//   its folder, its target (which may lie anywhere, even above the folder
//   being removed) is left alone;
// - go deeper than kMaxDepth levels below the folder;
// - take an empty name for the folder to remove: over SFTP that would be
//   the folder holding it.
//
// A listing that fails or cannot be read fails the job (a folder that could
// not be listed is not an empty one), as does every other failure of the
// walk: each job ends in a final state with a text saying what stopped it.
// The walk stops at the first failure; what was removed before stays
// removed. Addresses in log lines and job texts show the credentials as
// "***:***".
//
// The nested requests run on copies of the job: its number, callback and
// user data, its proxy, no event handler.

#include "ftpWorkerCmdBase.h"

#include <memory>

class ftpWorkerCmdRmd : public ftpWorkerCmdBase {
public:
    explicit ftpWorkerCmdRmd(FtpCurlInfo* curlInfo, bool withContent = false);
    ~ftpWorkerCmdRmd() override;

    // The command of a TaskRemoveFolderContent job.
    static std::unique_ptr<ftpWorkerCmdBase> MakeWithContent(FtpCurlInfo* curlInfo);

    bool Exec() override;
    void BuildQuoteCommandSFTP() override;
    void BuildQuoteCommand() override;

    // Removes everything inside folder (an address without the final "/"),
    // depth first; true when all of it was removed or it was empty. On
    // false the job is failed with its text, or cancelled, or its thread
    // must end.
    bool DeleteContent(const wxString& folder);

    // Folder levels below the removed folder the walk goes into.
    static constexpr int kMaxDepth = 64;

    bool m_withContent;

private:
    bool DeleteContent(const wxString& folder, int depth);
    // A copy of the job for a nested request on folderUrl (name below it).
    std::unique_ptr<ftpWorkerMsg> NestedJob(const wxString& folderUrl, const wxString& name) const;
    bool DeleteEntry(const wxString& folder, const wxString& name);
    bool RemoveSubFolder(const wxString& folder, const wxString& name, int depth);
    // Waits while the engine holds the job paused; true when the walk must
    // stop (the job was cancelled or the thread must end).
    bool MustStopWalk();
    // MustStopWalk, with the log line of a walk that stops.
    bool WalkStopped();
    // Fails the job with text unless it has failed or was cancelled
    // already; always false, for the walk to return.
    bool FailWalk(const wxString& text, int code);
};
