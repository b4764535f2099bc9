#pragma once
// Uploads the job's local file to an FTP, FTPS or SFTP server.
//
// Before the upload the target is looked at (unless the job already knows
// it is there with size and time); with the job's temporary-name option the
// file travels under a name of its own beside the target (TemporaryNameOf,
// kept in the job for its later runs)
// and takes its final name afterwards: two uploads to one name never write
// one file. An interrupted upload of this job goes on from the job's
// resumePos (binary mode only) when the local file is the one it read then,
// unchanged; a fresh job never continues what it finds on the server.
//
// Before anything takes the final name the upload is checked: a local file
// that changed while it was read, or (binary FTP uploads) a server that
// holds fewer or more bytes than were sent or gives no size for what it
// holds, fails the job, and the file under the temporary name is removed.
// A job paused by then waits for its resume before the final step, which
// then puts the new file in the place of the old one as
// ftpWorkerCmdReplace describes: the file that is there is never removed
// before the new one stands in its place, and when a step fails the job's
// text says where each file is. A cancel that comes once the final step has
// begun stops nothing: the job ends completed, its text saying that the
// cancel came after the file was in place. With the option to set the
// remote time, MFMT follows the final step. Without the temporary name the
// upload simply overwrites the file that is there, its MFMT after the
// transfer.
//
// Once the user's pause is announced no block more of the local file is
// read until the resume (the engine's data gate).
//
// When the server refuses the store under the temporary name (a 550 reply
// to it) the upload is made once more under the final name, without any
// command after it; such an upload that does not complete (or that the
// server holds only in part) says in the job's text that the file under
// the final name is incomplete, and never ends completed.
//
// The local file must be a regular file; it is read by its native bytes up
// to the size it had when opened. A file that cannot be opened fails the
// job with the read-error text (CURLE_READ_ERROR): never a completed job
// with nothing on the server. Remote names that cannot travel inside a raw
// command (line breaks, NUL) or that hold "." or ".." segments are refused
// before anything is sent.

#include "ftpWorkerCmdReplace.h"

#include <curl/curl.h>

#include <cstdint>
#include <string>

class ftpWorkerCmdPut : public ftpWorkerCmdReplace {
public:
    explicit ftpWorkerCmdPut(FtpCurlInfo* curlInfo);
    ~ftpWorkerCmdPut() override;

    bool Exec() override;
    // Upload speed and size of the upload request into the job, then the
    // base feedback.
    bool GetFeedback() override;
    void BuildQuoteCommandSFTP() override;
    void BuildQuoteCommand() override;

    // A new name for an upload to path to travel under, beside it:
    // ".#tw#<name>.", eight random hexadecimal digits and ".part".
    static wxString TemporaryNameOf(const wxString& path);
    // "MFMT YYYYMMDDhhmmss name": the time in UTC, whatever the server's time
    // zone.
    static wxString MfmtCommand(const wxDateTime& modified, const wxString& name);
    // The modification time of a local file, by the bytes of its path;
    // invalid when it cannot be read.
    static wxDateTime LocalModificationTime(const std::string& path);

protected:
    wxString NewFileText(const wxString& name) const override;

    // Raw commands the server receives after the transfer.
    curl_slist* m_postQuoteList = nullptr;

private:
    // The upload request itself, with its retry under the final name.
    bool Upload();
    // What follows a transfer the server took: the size it holds, then
    // under the temporary name the final step and the time.
    bool Finish();
    // The failure texts of a failed upload request.
    void ExplainFailure();
    // "MFMT" with the local file's time for the final name; empty when the
    // time cannot be read.
    wxString TimeCommand() const;
    bool UnderTemporaryName() const;
    // The job's own temporary name, made at its first run.
    wxString TemporaryName();
    // Waits while the job is paused; then, unless it was cancelled or the
    // thread must end (false), marks the final step as begun.
    bool BeginFinalStep();
    // A name of the job's folder as the raw commands name it.
    wxString RemoteNameOf(const wxString& name) const;
    void RemoveTemporaryFile();
    // The size of a file on the server (FTP SIZE); -1 when it does not say.
    int64_t StoredSize(const wxString& name);
    // What the job's text says when an upload sent to the final name at
    // once did not complete; held adds what the server holds.
    wxString FinalNameIncomplete(const wxString& held) const;

    double m_uploadSpeed = 0;
    double m_uploadSize = 0;
    bool m_uploadMeasured = false;
    // The server refused the temporary name: the file went to its final
    // name at once.
    bool m_finalNameAtOnce = false;
    uint64_t m_uploadedBytes = 0;
};
