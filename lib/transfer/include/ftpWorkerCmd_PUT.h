#pragma once
// Uploads the job's local file to an FTP, FTPS or SFTP server.
//
// Before the upload the target is looked at (unless the job already knows
// it is there with size and time); with the job's temporary-name option the
// file travels as ".#tw#<name>" and is renamed afterwards. An interrupted
// upload of this job goes on from the job's resumePos (binary mode only)
// when the local file is the one it read then, unchanged; a fresh job never
// continues what it finds on the server (a ".#tw#" file an earlier upload
// left behind is written over).
//
// A file that is already there is never removed before the new one is
// complete: with the temporary name its removal is a post-transfer command
// right before the rename, one allowed to fail (a file that vanished
// meanwhile is no reason to keep the new one under its temporary name; and
// OpenSSH's server refuses a rename onto an existing file); without the
// temporary name the upload simply overwrites it. When the server refuses
// the store under the temporary name (a 550 reply to it) the upload is made
// once more under the final name, without any post-transfer command; a
// refusal of a command after the transfer fails the job instead.
//
// The local file must be a regular file; it is read by its native bytes up
// to the size it had when opened. A file that cannot be opened, or that
// changed during the upload, fails the job with the read-error text
// (CURLE_READ_ERROR): never a completed job with nothing or a mix on the
// server. Remote names that cannot travel inside a raw command (line breaks,
// NUL) or that hold "." or ".." segments are refused before anything is sent.

#include "ftpWorkerCmdBase.h"

#include <curl/curl.h>

#include <string>

class ftpWorkerCmdPut : public ftpWorkerCmdBase {
public:
    explicit ftpWorkerCmdPut(FtpCurlInfo* curlInfo);
    ~ftpWorkerCmdPut() override;

    bool Exec() override;
    // Upload speed and size of the upload request into the job, then the
    // base feedback.
    bool GetFeedback() override;
    void BuildQuoteCommandSFTP() override;
    void BuildQuoteCommand() override;

    // The prefix of the name a file travels under with the temporary-name
    // option.
    static constexpr const char* kTempPrefix = ".#tw#";
    // "MFMT YYYYMMDDhhmmss name": the time in UTC, whatever the server's time
    // zone.
    static wxString MfmtCommand(const wxDateTime& modified, const wxString& name);
    // The modification time of a local file, by the bytes of its path;
    // invalid when it cannot be read.
    static wxDateTime LocalModificationTime(const std::string& path);

protected:
    // Raw commands the server receives after the transfer.
    curl_slist* m_postQuoteList = nullptr;

private:
    // The upload request itself, with its retry under the final name.
    bool Upload();
    // The failure texts of a failed upload request.
    void ExplainFailure();

    double m_uploadSpeed = 0;
    double m_uploadSize = 0;
    bool m_uploadMeasured = false;
};
