#include "QVZentraAdapter.h"

#include "FormSettingsAdapter.h"
#include "IGui.h"
#include "ONDConfig.h"
#include "ONDFileList.h"
#include "Ondo.h"
#include "ProductNames.h"
#include "ProjectManager.h"
#include "QVFtpWorker.h"
#include "SettingsAdapter.h"
#include "TraceSystem.h"
#include "ZentraFormFolder.h"
#include "ZentraUploadList.h"

#include <json/json.h>
#include <wx/init.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <chrono>

namespace {

const char* const kLogFileName = "qvlog.txt";
const char* const kApplicationId = "QV";
const char* const kApiPath = "/api/zentra/";
const char* const kHomePagePath = "/zentra/";
// How long the end of the application waits for the service to take the
// close of a transaction still open.
constexpr std::chrono::milliseconds kCloseAtExit{3000};

std::string jsonSupplement()
{
    Json::Value all(Json::objectValue);
    all["is_appstore"] = "0";
    Json::Value root(Json::objectValue);
    root["all"] = all;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, root) + "\n";
}

} // namespace

QVZentraAdapter::QVZentraAdapter() = default;

QVZentraAdapter::~QVZentraAdapter()
{
    Release();
}

void QVZentraAdapter::Init(IGui* gui, ProjectManager* manager, const bool& loggingActivated)
{
    Release();

    m_baseStarted = wxInitialize();

    const wxString logDir = manager != nullptr ? manager->getLogDir() : wxString();
    // Without a log folder there is no place for the file; the trace log
    // then keeps writing to the standard error stream.
    const bool writeFile = loggingActivated && !logDir.empty();
    TraceSystem* trace = TraceSystem::GetInstance();
    // A user who asked for the log also sees it as it is written: the
    // trace log's own target feeds the application's log window.
    trace->Init(writeFile, nullptr, wxGetTranslation(QVProduct::Name),
                logDir.empty() ? wxString() : logDir + "/" + kLogFileName, true, writeFile, false,
                false);
    trace->SetVerboseMode(true);
    m_traceOpened = true;

    m_gui = gui;
    m_manager = manager;
    m_engine = new QVFtpWorker();
    m_client = new Ondo();
    m_client->SetFtpWorker(m_engine, kApplicationId);
    // The job status carries the service's answer to each upload: only
    // that answer says a file is on the service.
    m_client->SetCallbacks(&OnZentraConnect, &OnZentraTransaction, &OnZentraFinished, this,
                           &OnZentraOutput, &OnZentraJobStatus);
    ONDConfig config;
    config.jsonResults = true;
    config.serverId = -1;
    config.cleanUpFileJobs = true;
    config.progressWithUserData = false;
    config.jsonSupplement = jsonSupplement();
    m_client->Config(config);

    m_sharedFiles = ZentraSharedFileNames();
}

void QVZentraAdapter::Release()
{
    setMode(ModeCancelled);
    // An application that ends in the middle of a publish (or after one the
    // service stopped answering) tells the service the transaction is over,
    // so that the next publish does not meet it half open; but it does not
    // wait long for a service that does not answer.
    if (m_client != nullptr && !m_client->CloseForExit(kCloseAtExit))
        wxLogMessage("The service did not take the close of the upload transaction before the "
                     "application ended.");
    // The client first: its destructor cancels its jobs and waits for a
    // running callback, which may still use the engine and the interface.
    delete m_client;
    m_client = nullptr;
    delete m_engine;
    m_engine = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_password.clear();
    }
    m_gui = nullptr;
    m_manager = nullptr;
    if (m_traceOpened) {
        TraceSystem::ReleaseInstance();
        m_traceOpened = false;
    }
    if (m_baseStarted) {
        wxUninitialize();
        m_baseStarted = false;
    }
}

QVZentraAdapter::Mode QVZentraAdapter::mode() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_mode;
}

void QVZentraAdapter::setMode(Mode mode)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_mode = mode;
}

wxString QVZentraAdapter::homePageAddress() const
{
    SettingsAdapter* settings = m_manager != nullptr ? m_manager->settingsAdapter() : nullptr;
    return (settings != nullptr ? settings->getZentraServiceAddress() : wxString()) + kHomePagePath;
}

wxString QVZentraAdapter::apiBaseAddress() const
{
    SettingsAdapter* settings = m_manager != nullptr ? m_manager->settingsAdapter() : nullptr;
    return (settings != nullptr ? settings->getZentraServiceAddress() : wxString()) + kApiPath;
}

void QVZentraAdapter::ZentraStartGetAccountInfo(const wxString& user, const wxString& password,
                                                const bool& keepMode)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_user = user;
        m_password = password;
        m_formsLimitReached = false;
        m_accounts.clear();
        if (!keepMode) {
            m_mode = ModeLookUp;
            m_accountId = -1;
        }
    }
    if (m_client == nullptr)
        return;
    if (m_client->IsConnected())
        m_client->SetState(ONDS_IDLE);
    // Every outcome of a request that went out arrives through the
    // callbacks; a request the client refuses to send reports nothing, so
    // the look-up or the transfer ends here instead of waiting for ever.
    const OND_RESULTCODE sent = m_client->Connect(apiBaseAddress(), user, password, "basic", 0);
    if (sent >= 0 || m_gui == nullptr)
        return;
    const Mode now = mode();
    if (now == ModeLookUp) {
        m_gui->applyAccountResult(kNoConnection, wxString());
    } else if (now == ModeTransfer) {
        failTransfer(wxString(), ZentraFailure::Connection);
    }
}

void QVZentraAdapter::ZentraStartTransfer(const wxString& user, const wxString& password,
                                          const long& accountId, const wxString& formsAddress,
                                          const wxString& uploadFolder, const bool& automated,
                                          const int& resourcesVersion, const wxString& localFolder,
                                          ExportType type)
{
    wxString projectName;
    wxString language;
    wxString uid;
    if (m_manager != nullptr) {
        projectName = m_manager->projectName(false);
        language = m_manager->getApplicationLanguage();
        if (FormSettingsAdapter* form = m_manager->formSettingsAdapter())
            uid = form->getUID();
    }
    // An automated export has already written its pages for the form's
    // folder; a publish looks for the form where it may have been put
    // before, and keeps it there.
    std::vector<wxString> names = automated
                                      ? std::vector<wxString>{ZentraFormFolderName(projectName)}
                                      : ZentraFormFolderCandidates(projectName);
    if (names.empty())
        names.push_back(wxString());
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_user = user;
        m_password = password;
        m_accountId = accountId;
        m_resourcesVersion = resourcesVersion;
        m_automated = automated;
        m_exportType = type;
        m_language = language;
        m_formUid = uid;
    }
    wxLogMessage("LOG_RESOURCES_VERSION_ZENTRA: %d", resourcesVersion);

    // The page texts come from the editor page, on the main thread, before
    // anything is sent: those that name the form's address once for each
    // folder the form may turn out to have.
    std::vector<FormFolder> folders;
    for (const wxString& name : names) {
        FormFolder folder;
        folder.name = name;
        if (m_gui != nullptr) {
            const wxString address = ZentraFormFolderAddress(formsAddress, name);
            // The code goes on the owner's own pages: it must name the form
            // where it is published (an account id alone made it a path
            // relative to whatever page holds it).
            folder.embedCode = m_gui->getEmbeddedCode(address);
            if (automated && type == ExportAutomatedLightbox) {
                folder.lightboxBody = m_gui->getColorboxBody(wxString());
                folder.lightboxHead = m_gui->getColorboxHeader(wxString());
            } else if (automated && type == ExportAutomated) {
                folder.publishHtml = m_gui->getHtmlForPublish(address, "automated");
                // Pasted into the person's own page with the body: it names
                // the hosted style sheets by the same full address (a path
                // relative to that page finds nothing there).
                folder.publishHead = m_gui->getHeadForPublish(address);
            } else if (!automated && type == ExportPublishLightbox) {
                folder.lightboxBody = m_gui->getColorboxBody(address);
                folder.lightboxHead = m_gui->getColorboxHeader(address);
            } else if (!automated && type == ExportPublish) {
                // Relative to the page itself: the same for every folder.
                folder.publishHtml = folders.empty()
                                         ? m_gui->getHtmlForPublish(wxString(), "publish")
                                         : folders.front().publishHtml;
            }
        }
        folders.push_back(folder);
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_folders = folders;
        m_folderChosen = 0;
        m_localFolder = localFolder;
        m_uploadFolder = uploadFolder;
        // A retry keeps the count: what its failed attempt uploaded is on
        // the service all the same.
        m_filesUploaded = 0;
        m_filesSent = false;
        m_finished = false;
    }
    RetryZentraTransfer();
}

int QVZentraAdapter::CancelZentraTransfer(bool flag)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_mode = ModeCancelled;
        ++m_attempt;
    }
    if (m_client == nullptr)
        return 0;
    const int result = m_client->StopCurrentSync(flag, 0);
    // A sign-in still waiting for its answers is given up: they must not
    // drive the next publish.
    m_client->DropPendingReplies();
    return result;
}

unsigned QVZentraAdapter::attempt() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_attempt;
}

void QVZentraAdapter::RetryZentraTransfer()
{
    wxString user, password;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_mode = ModeTransfer;
        ++m_attempt;
        m_uploadStarted = false;
        m_shownErrorLines.clear();
        user = m_user;
        password = m_password;
    }
    if (m_gui != nullptr) {
        m_gui->startTransfer();
        m_gui->setMessageProgress(_("Upload"));
        m_gui->setNotification(_("Retrieving account information..."));
    }
    ZentraStartGetAccountInfo(user, password, true);
}

int QVZentraAdapter::ReplaceZentraForm()
{
    long accountId = -1;
    unsigned current = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        accountId = m_accountId;
        current = m_attempt;
    }
    return StartZentraUpload(accountId, current);
}

wxString QVZentraAdapter::GetZentraUrl(const wxString& name) const
{
    return m_client != nullptr ? m_client->UrlMapGetKey(name.utf8_string()) : wxString();
}

void QVZentraAdapter::ZentraSynchronization()
{
    wxString user, password;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_mode = ModeTransfer;
        ++m_attempt;
        m_uploadStarted = false;
        m_shownErrorLines.clear();
        user = m_user;
        password = m_password;
    }
    ZentraStartGetAccountInfo(user, password, true);
}

bool QVZentraAdapter::GetZentraFileListToUpload(ONDFileList* list, const wxString& folder,
                                                const wxString& root)
{
    ZentraUploadNames names;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        names.projectName = formFolderLocked();
        names.applicationLanguage = m_language;
        names.resourcesVersion = m_resourcesVersion;
    }
    names.sharedFiles = m_sharedFiles;
    return ZentraFillUploadList(list, folder, root, names);
}
