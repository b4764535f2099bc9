#pragma once
// Uploads a local folder tree: makes the remote folder, walks the local
// folder depth first (at each level the subfolders, each with everything
// below it, before the files), makes each remote subfolder on the spot and
// queues one ordinary file upload (TaskPutFile) per local file. The uploads
// run later as jobs of their own, with the folder job's client id, server,
// options, protocol, confirm value, handler, callback and proxy.
//
// The folder job counts the folders it handled in sizeTransferred and the
// files in bytesDone. Cancelling it stops the walk (result 42); uploads
// already queued stay.
//
// The walk reads the local folders by the bytes of their names. Symbolic
// links to folders are not followed (a link back up the tree would never
// end); a link to a regular file is uploaded as that file; anything that is
// not a folder or a regular file (a FIFO, a device, a socket) is left out.
// Entries whose names begin with "." are taken only with FtpOptShowHidden.
//
// Local names join remote addresses as single segments ("%" escaped); a
// name that is "." or "..", also once its %-escapes are decoded, or that
// decodes to a separator, is left out with what it holds, and the job fails
// after the walk with a text naming it.
//
// Nothing is reported done that was not queued: a local folder that is not
// there or cannot be read fails the job with the read-error text
// (CURLE_READ_ERROR), before anything is made when it is the top folder,
// after the walk (which goes on with the rest) when it is one below.

#include "ftpWorkerCmdBase.h"

#include <string>

class FtpWorkerEngine;

class ftpWorkerCmdPutFolder : public ftpWorkerCmdBase {
public:
    explicit ftpWorkerCmdPutFolder(FtpCurlInfo* curlInfo);
    ~ftpWorkerCmdPutFolder() override;

    bool Exec() override;
    void BuildQuoteCommandSFTP() override;
    void BuildQuoteCommand() override;

    // The local folder at relativePath ("/"-separated, empty for the top)
    // below the job's localPath, and everything below it. False when the
    // walk has to stop (the job was cancelled or the thread has to end).
    bool UploadContent(const std::string& relativePath);

protected:
    // The engine sub-jobs are added to: the one that owns the worker thread
    // (reached through its pool slot); a test may give its own.
    FtpWorkerEngine* m_engine = nullptr;

private:
    // Makes one remote folder below the new top folder.
    void MakeRemoteFolder(const std::string& relativeParent, const std::string& name);
    void QueueUpload(const std::string& relativeParent, const std::string& name,
                     const std::string& fullPath, unsigned long long size);

    // The remote folder address of a folder relativePath below the top.
    wxString RemoteFolderOf(const std::string& relativePath) const;

    // The first local folder below the top that could not be read.
    std::string m_unreadable;
    // The first local entry (relative to the top) left out for its name.
    std::string m_refused;
};
