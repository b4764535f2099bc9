#include "QVZentraAdapter.h"

#include "IGui.h"
#include "ProductNames.h"
#include "ProjectManager.h"
#include "TraceSystem.h"

#include <wx/init.h>
#include <wx/intl.h>
#include <wx/log.h>

namespace {

const char* const kLogFileName = "qvlog.txt";

void logNoClient()
{
    wxLogMessage("The hosting service cannot be reached: this build has no client for it.");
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
    m_gui = gui;
    m_manager = manager;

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
}

void QVZentraAdapter::Release()
{
    m_mode = ModeCancelled;
    m_password.clear();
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

void QVZentraAdapter::ZentraStartGetAccountInfo(const wxString& user, const wxString& password,
                                                const bool& keepMode)
{
    m_user = user;
    m_password = password;
    if (!keepMode) {
        m_mode = ModeLookUp;
        m_accountId = -1;
    }

    logNoClient();
    if (m_gui == nullptr)
        return;
    if (m_mode == ModeLookUp)
        m_gui->applyAccountResult(kNoConnection, wxString());
    else if (m_mode == ModeTransfer)
        failTransfer();
}

void QVZentraAdapter::ZentraStartTransfer(const wxString& user, const wxString& password,
                                          const long& accountId, const wxString& formsAddress,
                                          const wxString& uploadFolder, const bool& automated,
                                          const int& resourcesVersion, const wxString& localFolder,
                                          ExportType type)
{
    m_user = user;
    m_password = password;
    m_accountId = accountId;
    m_formsAddress = formsAddress;
    m_uploadFolder = uploadFolder;
    m_automated = automated;
    m_resourcesVersion = resourcesVersion;
    m_localFolder = localFolder;
    m_exportType = type;
    wxLogMessage("LOG_RESOURCES_VERSION_ZENTRA: %d", resourcesVersion);

    RetryZentraTransfer();
}

int QVZentraAdapter::CancelZentraTransfer(bool /*flag*/)
{
    m_mode = ModeCancelled;
    return 0;
}

void QVZentraAdapter::RetryZentraTransfer()
{
    m_mode = ModeTransfer;
    if (m_gui != nullptr) {
        m_gui->startTransfer();
        m_gui->setMessageProgress(_("Upload"));
        m_gui->setNotification(_("Retrieving account information..."));
    }
    ZentraStartGetAccountInfo(m_user, m_password, true);
}

int QVZentraAdapter::ReplaceZentraForm()
{
    // The upload cannot start without a client.
    if (m_mode == ModeTransfer) {
        logNoClient();
        failTransfer();
    }
    return 0;
}

wxString QVZentraAdapter::GetZentraUrl(const wxString& /*name*/) const
{
    return wxString();
}

void QVZentraAdapter::failTransfer()
{
    if (m_gui == nullptr)
        return;
    const wxString text = _("There has been an error while connecting to Zentra.");
    m_gui->setNotification(text);
    m_gui->setMessageProgress(text);
    // The publish window stays open and offers Retry.
    m_gui->finishedProgress(false);
}
