/*
 * Creates one remote folder and treats a folder that is already there as success. The two quote
 * builders, one for FTP and one for SFTP, fill m_quoteList and also choose the matching existence
 * test in m_folderTest, so one of them must have run before Exec calls through that pointer. Exec
 * tests first, then lists the parent folder with the create command queued behind the listing, and
 * tests again if the server answers 550.
 */
#include "ftpWorkerCmd_MKD.h"

#include "TransferTrace.h"
#include "ftpWorkerCmdBasePrivate.h"

#include <wx/intl.h>

using cmdbase::toUtf8;

ftpWorkerCmdMkd::ftpWorkerCmdMkd(FtpCurlInfo* curlInfo) : ftpWorkerCmdBase(curlInfo) {}

ftpWorkerCmdMkd::~ftpWorkerCmdMkd()
{
    CleanUp();
}

void ftpWorkerCmdMkd::BuildQuoteCommand()
{
    m_quoteList = curl_slist_append(m_quoteList, toUtf8("MKD " + m_job->remoteName).c_str());
    // Curl stops at the first refused command, so NOOP goes out only after MKD was accepted.
    m_quoteList = curl_slist_append(m_quoteList, "NOOP");
    m_folderTest = &ftpWorkerCmdMkd::TestFolderExists;
}

void ftpWorkerCmdMkd::BuildQuoteCommandSFTP()
{
    // Curl does not run SFTP quote commands inside the URL's folder, so the path has to be put in
    // front of the name.
    m_quoteList = curl_slist_append(
        m_quoteList, toUtf8("mkdir " + SftpQuoted(m_remotePath + m_job->remoteName)).c_str());
    m_folderTest = &ftpWorkerCmdMkd::TestFolderExistsSFTP;
}

// Asks with CWD on a duplicate of the handle, so NOBODY and the command list never reach the
// worker's own options. Any failure, a lost connection included, counts as "not there".
bool ftpWorkerCmdMkd::TestFolderExists()
{
    curl_slist* commands = curl_slist_append(nullptr, toUtf8("CWD " + m_job->remoteName).c_str());
    CURL* duplicate = curl_easy_duphandle(m_curlInfo->Handle());
    bool exists = false;
    if (duplicate && commands) {
        curl_easy_setopt(duplicate, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(duplicate, CURLOPT_POSTQUOTE, commands);
        exists = curl_easy_perform(duplicate) == CURLE_OK;
    }
    if (exists)
        TW_TRACE(TS_MESSAGE,
                 wxString::Format("Remote directory \"%s\" already exists.", m_job->remoteName));
    if (duplicate)
        curl_easy_cleanup(duplicate);
    // Curl keeps only a pointer to the list, so it is freed after the duplicate that uses it.
    curl_slist_free_all(commands);
    return exists;
}

// Opens the folder itself: the trailing slash makes curl list it, which works only if it exists,
// and the listing is thrown away. This runs on the worker's own handle, so the command list and
// URL are put back afterwards. The write callback is not, and Exec sets it again before creating
// the folder.
bool ftpWorkerCmdMkd::TestFolderExistsSFTP()
{
    curl_slist* commands = curl_slist_append(nullptr, "pwd");
    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(
        h, CURLOPT_URL,
        toUtf8(BuildUrl(JoinSegment(m_job->remoteUrl, m_job->remoteName) + "/")).c_str());
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, commands);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &ftpWorkerCmdBase::BlackholeCallback);
    const bool exists = commands && PerformRequest() == CURLE_OK;
    if (exists)
        TW_TRACE(TS_MESSAGE,
                 wxString::Format("Remote directory \"%s\" already exists.", m_job->remoteName));
    // The handle must let go of the list before the list is freed.
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
    curl_slist_free_all(commands);
    curl_easy_setopt(h, CURLOPT_URL, toUtf8(BuildUrl(m_job->remoteUrl)).c_str());
    return exists;
}

bool ftpWorkerCmdMkd::Exec()
{
    if (!ftpWorkerCmdBase::Exec())
        return false;
    if (RefuseUnsendable({&m_job->remoteUrl, &m_job->remoteName}))
        return false;
    CURL* h = m_curlInfo->Handle();
    curl_easy_setopt(h, CURLOPT_URL, toUtf8(BuildUrl(m_job->remoteUrl)).c_str());
    if ((this->*m_folderTest)()) {
        // 3 is also what the file-information check reports when a folder of that name is found.
        m_job->conflictStatus = 3;
        m_job->text =
            wxString::Format(_("Remote directory \"%s\" already exists."), m_job->remoteName);
        return true;
    }

    // The reply codes looked up below must come from the create request, not from the existence
    // test before it.
    m_replies.clear();
    MemoryClass* listing = NewJobMemory();
    curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(listing));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &ftpWorkerCmdBase::WriteMemoryCallback);
    // As POSTQUOTE the create command runs after the parent's listing has arrived, so the listing
    // shows the folder as it was before.
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, m_quoteList);
    m_result = PerformRequest();

    if (m_result == CURLE_OK) {
        TW_TRACE(TS_VERBOSE, wxString::Format("Remote directory \"%s\" successfully created.",
                                              m_job->remoteName));
        return true;
    }
    if (m_result == CURLE_FTP_COULDNT_RETR_FILE) {
        // A 226 says the server finished the listing although curl reports a failure. The request
        // is then repeated without a listing, and m_quoteList is still set, so the create command
        // goes with it.
        if (!m_replies.count(226))
            return false;
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, static_cast<curl_write_callback>(nullptr));
        curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
        m_result = PerformRequest();
        return m_result == CURLE_OK;
    }
    if (m_result == CURLE_QUOTE_ERROR) {
        const auto refused = m_replies.find(550);
        if (refused != m_replies.end()) {
            // The text is built before the second test, since that test may send a request and
            // refused points into m_replies.
            m_job->text = wxString::Format(_("Ftp response 550 on Create Directory \"%s\"- %s."),
                                           m_job->remoteName, wxString(refused->second).Trim(true));
            TW_TRACE(TS_MESSAGE, m_job->text);
            // Whatever the answer's words: made only when it is there now.
            if ((this->*m_folderTest)())
                m_result = CURLE_OK;
            return m_result == CURLE_OK;
        }
        wxString received;
        listing->GetBuffer(&received);
        // For refusals other than 550 the listing decides. The line feeds on both sides demand a
        // whole line: "docs" matches a line "docs" but not "docs2".
        if (received.find("\n" + m_job->remoteName + "\n") != wxString::npos) {
            TW_TRACE(TS_MESSAGE, wxString::Format("Remote directory \"%s\" is present in "
                                                  "directory listing.",
                                                  m_job->remoteName));
            m_result = CURLE_OK;
            return true;
        }
    }
    TW_TRACE(TS_WARNING, wxString::Format("Curl returned error code %d for job %zu (%s).", m_result,
                                          m_job->jobNumber, wxString::FromUTF8(m_errorBuffer)));
    HeaderLogDump();
    return false;
}
