#include "ftpWorkerCmd_PUTFOLDER.h"

#include "FtpWorkerEngine.h"
#include "TransferTrace.h"
#include "ftpWorkerCmdBasePrivate.h"
#include "ftpWorkerCmd_MKD.h"
#include "ftpWorkerThreadPool.h"

#include <wx/intl.h>

#include <memory>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// A make-folder command whose result the folder upload reads.
class NestedMkd : public ftpWorkerCmdMkd {
public:
    using ftpWorkerCmdMkd::ftpWorkerCmdMkd;
    int result() const { return m_result; }
};

std::string joined(const std::string& parent, const std::string& name)
{
    return parent.empty() ? name : parent + "/" + name;
}

wxString fromBytes(const std::string& bytes)
{
    return ftpWorkerMsg::LocalPathFromBytes(bytes);
}

struct LocalFile {
    std::string name;
    unsigned long long size;
};

} // namespace

ftpWorkerCmdPutFolder::ftpWorkerCmdPutFolder(FtpCurlInfo* curlInfo) : ftpWorkerCmdBase(curlInfo)
{
    if (curlInfo && curlInfo->m_pool && curlInfo->m_pool->GetPool())
        m_engine = curlInfo->m_pool->GetPool()->GetEngine();
}

ftpWorkerCmdPutFolder::~ftpWorkerCmdPutFolder()
{
    CleanUp();
}

void ftpWorkerCmdPutFolder::BuildQuoteCommandSFTP() {}

void ftpWorkerCmdPutFolder::BuildQuoteCommand() {}

bool ftpWorkerCmdPutFolder::Exec()
{
    if (!cmdbase::isFileTransferProtocol(m_job->protocol)) {
        m_result = -1;
        m_failureText = _("Unregnized FTP job type.");
        TW_TRACE(TS_ERROR, "Undefined job type!");
        return false;
    }
    const std::string top = m_job->getLocalPathBytes();
    DIR* probe = top.empty() ? nullptr : opendir(top.c_str());
    if (!probe) {
        // Nothing made, nothing queued: a folder that is not there is no
        // finished upload.
        m_result = CURLE_READ_ERROR;
        m_failureText =
            wxString::Format(_("The folder \"%s\" cannot be read; nothing was uploaded. [%d]"),
                             m_job->localPath, static_cast<int>(m_result));
        m_noRetry = true;
        TW_TRACE(TS_ERROR, wxString::Format("Job %zu: local folder \"%s\" cannot be read.",
                                            m_job->jobNumber, m_job->localPath));
        return false;
    }
    closedir(probe);
    if (!m_engine) {
        m_result = -1;
        m_failureText = _("The uploads of the folder's files cannot be queued: the job does not "
                          "run on a worker of an engine.");
        return false;
    }
    if (RefuseUnsendable({&m_job->remoteUrl, &m_job->remoteName}) || RefuseDotSegments())
        return false;

    {
        NestedMkd mkd(m_curlInfo);
        if (!mkd.Init(m_job, nullptr, nullptr, m_userAgent) || !mkd.Exec()) {
            m_result = mkd.result() != CURLE_OK ? mkd.result() : -1;
            return false;
        }
    }
    // The name the folder was made under, as the address names it.
    m_job->setRemoteUrl(JoinSegment(m_job->remoteUrl, m_job->remoteName));

    UploadContent(std::string());
    if (m_result == CURLE_OK && !m_unreadable.empty()) {
        m_result = CURLE_READ_ERROR;
        m_failureText =
            wxString::Format(_("The folder \"%s\" could not be read; what it holds was "
                               "not uploaded. [%d]"),
                             fromBytes(top + "/" + m_unreadable), static_cast<int>(m_result));
        m_noRetry = true;
    } else if (m_result == CURLE_OK && !m_refused.empty()) {
        m_result = CURLE_URL_MALFORMAT;
        m_failureText = wxString::Format(
            _("\"%s\" was not uploaded: its name would lead outside the folder on the server "
              "(\".\" or \"..\", also written with %%-escapes, or a separator). [%d]"),
            fromBytes(top + "/" + m_refused), static_cast<int>(m_result));
        m_noRetry = true;
    }
    return m_result == CURLE_OK;
}

bool ftpWorkerCmdPutFolder::UploadContent(const std::string& relativePath)
{
    const std::string top = m_job->getLocalPathBytes();
    const std::string folder = relativePath.empty() ? top : top + "/" + relativePath;
    const bool hidden = (m_job->options.load() & FtpOptShowHidden) != 0;

    std::vector<std::string> folders;
    std::vector<LocalFile> files;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        TW_TRACE(TS_ERROR, wxString::Format("Job %zu: local folder \"%s\" cannot be read.",
                                            m_job->jobNumber, fromBytes(folder)));
        if (m_unreadable.empty())
            m_unreadable = relativePath;
        // The rest of the tree still goes up; the job reports what did not.
        return true;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (name[0] == '.' && !hidden)
            continue;
        const std::string path = folder + "/" + name;
        if (!IsSafeSegment(fromBytes(name))) {
            // "%2e%2e" is a fine local name, but a server or libcurl may
            // take it for "..": it and what it holds stay here, and the job
            // says so.
            TW_TRACE(TS_WARNING, wxString::Format("Job %zu: \"%s\" is left out: its name is "
                                                  "no name inside the remote folder.",
                                                  m_job->jobNumber, fromBytes(path)));
            if (m_refused.empty())
                m_refused = joined(relativePath, name);
            continue;
        }
        struct stat info;
        if (lstat(path.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            folders.push_back(name);
            continue;
        }
        if (S_ISLNK(info.st_mode)) {
            if (stat(path.c_str(), &info) != 0)
                continue;
            if (S_ISDIR(info.st_mode)) {
                // A link back up the tree would never end.
                TW_TRACE(TS_MESSAGE, wxString::Format("Job %zu: link to a folder \"%s\" is not "
                                                      "followed.",
                                                      m_job->jobNumber, fromBytes(path)));
                continue;
            }
        }
        if (S_ISREG(info.st_mode))
            files.push_back({name, static_cast<unsigned long long>(info.st_size)});
        else
            TW_TRACE(TS_MESSAGE, wxString::Format("Job %zu: \"%s\" is no regular file and is "
                                                  "left out.",
                                                  m_job->jobNumber, fromBytes(path)));
    }
    closedir(dir);

    for (const std::string& name : folders) {
        m_job->sizeTransferred = m_job->sizeTransferred.load() + 1.0;
        if (!ProgressUpdateNotifier()) {
            m_result = CURLE_ABORTED_BY_CALLBACK;
            return false;
        }
        MakeRemoteFolder(relativePath, name);
        if (!UploadContent(joined(relativePath, name)))
            return false;
    }
    for (const LocalFile& file : files) {
        m_job->bytesDone = m_job->bytesDone.load() + 1.0;
        if (!ProgressUpdateNotifier()) {
            m_result = CURLE_ABORTED_BY_CALLBACK;
            return false;
        }
        QueueUpload(relativePath, file.name, folder + "/" + file.name, file.size);
    }
    return true;
}

void ftpWorkerCmdPutFolder::MakeRemoteFolder(const std::string& relativeParent,
                                             const std::string& name)
{
    // The copy announces nothing (no event or callback may carry it once it
    // is gone), goes through the job's proxy, and is neither paused nor
    // cancelled to the request's callbacks: nobody would resume it.
    auto copy = std::make_unique<ftpWorkerMsg>(m_job);
    copy->Silence();
    copy->proxy = m_job->proxy;
    copy->state = StateStarted;
    copy->setRemoteUrl(RemoteFolderOf(relativeParent));
    copy->remoteName = fromBytes(name);
    NestedMkd mkd(m_curlInfo);
    // Its answer does not stop the walk: the uploads below fail on their own
    // when the folder is not there.
    if (mkd.Init(copy.get(), nullptr, nullptr, m_userAgent))
        mkd.Exec();
}

void ftpWorkerCmdPutFolder::QueueUpload(const std::string& relativeParent, const std::string& name,
                                        const std::string& fullPath, unsigned long long size)
{
    auto* upload = new ftpWorkerMsg(m_job);
    upload->task = TaskPutFile;
    upload->setLocalPathBytes(fullPath);
    upload->setRemoteUrl(RemoteFolderOf(relativeParent));
    upload->remoteName = fromBytes(name);
    upload->fileSize = wxULongLong(static_cast<wxULongLong_t>(size));
    // The copy leaves the proxy out; the upload goes the way the job goes.
    upload->proxy = m_job->proxy;
    // What the folder job found out about its folder says nothing about the
    // file; the worker decides for itself whether it deletes the record.
    upload->conflictStatus = 0;
    upload->deleteAfterRun = false;
    EngineLocker lock(m_engine->engineMutex);
    upload->jobNumber = m_engine->nextJobNumber++;
    m_engine->AddJob(upload, true, false);
}

wxString ftpWorkerCmdPutFolder::RemoteFolderOf(const std::string& relativePath) const
{
    // Each local folder name is one segment of the address, never an
    // escape libcurl would decode into something else.
    wxString address = m_job->remoteUrl;
    size_t start = 0;
    while (start < relativePath.size()) {
        size_t end = relativePath.find('/', start);
        if (end == std::string::npos)
            end = relativePath.size();
        address = JoinSegment(address, fromBytes(relativePath.substr(start, end - start)));
        start = end + 1;
    }
    return address;
}
