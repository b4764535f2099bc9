// Preview, exports and publishing.
//
// STUB: only the hosting forwards below are in place. The requests and their
// confirmations (preview, manual, iFrame and automated exports, publishing)
// are filled in together with the export folders; until then each one only
// logs that it is not available and changes nothing.

#include "ProjectManager.h"

#include <wx/log.h>

namespace {

void notAvailableYet(const char* operation)
{
    wxLogMessage("ProjectManager::%s is not available yet", operation);
}

} // namespace

// ---------------------------------------------------------------------------
// Requests and confirmations (stubs)

void ProjectManager::preview(const wxString& /*browser*/)
{
    notAvailableYet("preview");
}

void ProjectManager::previewOK(const wxString& /*browser*/)
{
    notAvailableYet("previewOK");
}

void ProjectManager::manualExport()
{
    notAvailableYet("manualExport");
}

void ProjectManager::manualIFrameExport()
{
    notAvailableYet("manualIFrameExport");
}

void ProjectManager::automatedExport()
{
    notAvailableYet("automatedExport");
}

void ProjectManager::zentrapublish()
{
    notAvailableYet("zentrapublish");
}

void ProjectManager::exportChooseDir(AfterSave /*afterSave*/)
{
    notAvailableYet("exportChooseDir");
}

void ProjectManager::manualExportOK(const wxString& /*folder*/)
{
    notAvailableYet("manualExportOK");
}

void ProjectManager::manualIFrameExportOK(const wxString& /*folder*/)
{
    notAvailableYet("manualIFrameExportOK");
}

void ProjectManager::automatedExportOK(const wxString& /*folder*/)
{
    notAvailableYet("automatedExportOK");
}

void ProjectManager::zentrapublishOK()
{
    notAvailableYet("zentrapublishOK");
}

wxString ProjectManager::getConfirmHtml(const wxString& /*base*/)
{
    notAvailableYet("getConfirmHtml");
    return wxString();
}

void ProjectManager::ZentraStartTransfer(const bool& /*automated*/, const wxString& /*folder*/,
                                         ExportType /*type*/)
{
    notAvailableYet("ZentraStartTransfer");
}

// ---------------------------------------------------------------------------
// Forwards to the hosting adapter

void ProjectManager::ZentraStartGetAccountInfo(const wxString& user, const wxString& password)
{
    // The publishing panel's sign-in: an account look-up only.
    m_zentra.ZentraStartGetAccountInfo(user, password, false);
}

int ProjectManager::CancelZentraTransfer(bool flag)
{
    return m_zentra.CancelZentraTransfer(flag);
}

void ProjectManager::RetryZentraTransfer()
{
    m_zentra.RetryZentraTransfer();
}

int ProjectManager::ReplaceZentraForm()
{
    return m_zentra.ReplaceZentraForm();
}

wxString ProjectManager::GetZentraUrl(const wxString& name)
{
    return m_zentra.GetZentraUrl(name);
}
