#pragma once
// Whether a job's remote target exists and, when asked, its size and
// modification time: the command of a file-information job, the existence
// check of uploads (RemoteFileInfo) and the worker's check of a remote
// target before a job the engine wants confirmed.
//
// The FTP server is asked directly first (TYPE I and SIZE, then MDTM, as
// raw commands of a header-only request on the folder; a refused SIZE or
// MDTM leaves the session's connection open for the job's next request);
// when that gives no answer (SFTP, a server without SIZE, a failed request
// other than a refused login) a listing of the name inside the folder
// decides. MDTM answers are UTC (RFC 3659).
//
// The check never sets where an upload begins: what an earlier upload left
// under the temporary name says nothing about whose bytes those are (only
// the upload itself continues its own interrupted run).
//
// Status values are those of the job's conflictStatus: 0 not determined,
// 1 the check failed, 2 absent, 3 exists, 4 exists with size and time read.

#include "ftpWorkerCmdBase.h"

#include <cstdint>

class ftpWorkerCmdInfo : public ftpWorkerCmdBase {
public:
    explicit ftpWorkerCmdInfo(FtpCurlInfo* curlInfo);
    ~ftpWorkerCmdInfo() override;

    // Runs Exec after Init with the job; with details the findings go into
    // the job (conflictStatus, fileSize, fileTime). The outputs, when given,
    // receive the size and the time too.
    int GetInfo(bool withDetails, int64_t* sizeOut, wxDateTime* timeOut);
    // Only the listing search, without details.
    int ExistsFolder();

    bool Exec() override;
    void BuildQuoteCommand() override;

    // An MDTM answer ("20240305060708.123"): UTC, fractions ignored. False
    // for anything unreadable, before 1970 or past signed 32-bit seconds.
    static bool ParseMdtm(const wxString& reply, wxDateTime& time);
    // A copy of the list whose last command may fail without ending the
    // request (libcurl's "*" prefix); null for an empty list or when memory
    // runs out.
    static curl_slist* AllowLastToFail(const curl_slist* commands);

private:
    void GetInfoDirect();
    void GetInfoFromListing();
    // The header-only request with the present quote list, into m_result;
    // a refused last command ends it with CURLE_QUOTE_ERROR, and the
    // connection stays open.
    void RequestDirect();

    bool m_withDetails = false;
    int64_t* m_sizeOut = nullptr;
    wxDateTime* m_timeOut = nullptr;
    int m_status = 0;
    // Called through GetInfo or ExistsFolder (not as a job's own command).
    bool m_asked = false;
    // The result of the listing search's request.
    int m_listResult = 0;
};
