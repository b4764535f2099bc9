// What the controller does when the project core, the platform bridge or the
// editor page asks: the general alert, the save-before notices, the missing
// theme and project alerts, the result windows and the export folder chooser
// (handed to their controllers), the publish progress, the hosting results,
// and the page's requests for option lists and images.
//
// The alerts themselves, the account results and the option-list sheet are
// windows of their own (Alerts, AccountResults, OptionListController), as
// are the preferences and their notices (PreferencesControl), the result
// windows, the export folder chooser and the themes browser: the requests
// are only routed to them here.
//
// The settings window's requests are in AppControllerSettings.cpp. The
// publish progress window is built later; until then its requests show their
// content in a plain sheet, so each request still does something the user
// sees and continues where the window would.

#include "AppController.h"
#include "AppControllerParts.h"
#include "Desktop.h"
#include "ExportFolderChooser.h"
#include "PreferencesControl.h"
#include "ProjectManager.h"
#include "QVWebAddresses.h"
#include "ResultWindows.h"
#include "ThemesBrowserControl.h"

#include <wx/intl.h>

namespace qvapp {

// ---------------------------------------------------------------------------
// The general alert

void AppController::displayAlert(const wxString& text)
{
    alerts().displayAlert(text);
}

void AppController::displaysNotExistsProject()
{
    alerts().displaysNotExistsProject();
}

void AppController::openThemeNotFound(const wxString& themeName)
{
    alerts().openThemeNotFound(themeName);
}

// ---------------------------------------------------------------------------
// Save-before notices

void AppController::saveBeforeNotice(bool saved, AfterSave afterSave, int informative)
{
    if (!saved) {
        alerts().showNeedsSaving(afterSave);
        return;
    }
    if (m_preferences) {
        m_preferences->showAlertSave(view().mainWindow(), afterSave);
        return;
    }
    AlertRequest alert;
    // A project saved before has changed since: the preferences' notice
    // says so; a never-saved one needs saving first.
    alert.message = saved ? text(LS_FORM_CHANGED) : text(LS_NEEDS_SAVING);
    alert.defaultButton = text(LS_SAVE_ELLIPSIS);
    alert.alternateButton = text(LS_CANCEL);
    alert.informative = text(informative);
    view().showAlert(alert, [this, afterSave](int code) {
        if (code == AlertDefault && m_manager)
            m_manager->saveProject(afterSave);
    });
}

void AppController::showSaveBeforeManualExport(bool saved)
{
    saveBeforeNotice(saved, AfterSaveManualExport, LS_SAVE_BEFORE_EXPORT);
}

void AppController::showSaveBeforeManualIFrameExport(bool saved)
{
    saveBeforeNotice(saved, AfterSaveManualIFrameExport, LS_SAVE_BEFORE_EXPORT);
}

void AppController::showSaveBeforeAutomatedExport(bool saved)
{
    saveBeforeNotice(saved, AfterSaveAutomatedExport, LS_SAVE_BEFORE_EXPORT);
}

void AppController::showSaveBeforeZentraPublish(bool saved)
{
    saveBeforeNotice(saved, AfterSavePublish, LS_SAVE_BEFORE_PUBLISH);
}

// ---------------------------------------------------------------------------
// Exports and their result windows

void AppController::showDirExport(int afterSave)
{
    if (m_exportFolderChooser)
        m_exportFolderChooser->showDirExport(afterSave);
}

wxString AppController::getFolderNameExported()
{
    return m_exportFolderChooser ? m_exportFolderChooser->getFolderNameExported()
                                 : text(LS_EXPORT_SUFFIX);
}

void AppController::setExporType(int exportType)
{
    if (m_resultWindows)
        m_resultWindows->setExporType(exportType);
}

void AppController::showColorboxExportWin(const wxString& headCode, const wxString& bodyCode,
                                          const wxString& folder)
{
    if (m_resultWindows)
        m_resultWindows->showColorboxExportWin(headCode, bodyCode, folder);
}

void AppController::showAutomatedExportSuccessWin(const wxString& headCode,
                                                  const wxString& bodyCode, const wxString& folder)
{
    if (m_resultWindows)
        m_resultWindows->showAutomatedExportSuccessWin(headCode, bodyCode, folder);
}

void AppController::showZentraPublishWin(const wxString& embedCode, const wxString& address)
{
    if (m_resultWindows)
        m_resultWindows->showZentraPublishWin(embedCode, address);
}

void AppController::showManualIFrameExportWin(const wxString& code, const wxString& folder)
{
    if (m_resultWindows)
        m_resultWindows->showManualIFrameExportWin(code, folder);
}

void AppController::openResourcesFolder()
{
    if (m_resultWindows)
        m_resultWindows->openResourcesFolder();
}

void AppController::openThemeResourcesFolder()
{
    if (m_resultWindows)
        m_resultWindows->openThemeResourcesFolder();
}

void AppController::openHelp()
{
    if (m_resultWindows)
        m_resultWindows->openHelp();
}

// ---------------------------------------------------------------------------
// Themes browser

void AppController::openTheme()
{
    if (!m_themesBrowser)
        return;
    m_themesBrowser->showWindow();
    m_themesBrowser->selectLoaded();
}

void AppController::updateThemeBrowserSelectedTheme()
{
    if (m_themesBrowser)
        m_themesBrowser->selectLoaded();
}

// ---------------------------------------------------------------------------
// Publish progress

void AppController::startTransfer()
{
    m_progressMessage = text(LS_CONNECTING);
    m_progressText.clear();
    view().showProgress(m_progressMessage);
}

void AppController::setMessageProgress(const wxString& text)
{
    m_progressMessage = text;
    view().showProgress(m_progressMessage + "\n\n" + m_progressText);
}

void AppController::setNotification(const wxString& text)
{
    m_progressText += text + "\n";
    view().showProgress(m_progressMessage + "\n\n" + m_progressText);
}

void AppController::finishedProgress(bool success)
{
    if (success) {
        forgetProgress();
        return;
    }
    AlertRequest alert;
    alert.message = m_progressMessage;
    alert.informative = m_progressText;
    alert.defaultButton = _("Retry");
    alert.alternateButton = text(LS_CLOSE);
    forgetProgress();
    view().showAlert(alert, [this](int code) {
        if (code == AlertDefault && m_manager)
            m_manager->RetryZentraTransfer();
    });
}

void AppController::forgetProgress()
{
    m_progressText.clear();
    m_progressMessage.clear();
    view().closeProgress();
}

void AppController::confirmReplaceForm()
{
    AlertRequest alert;
    alert.message = text(LS_FORM_NAME_EXISTS);
    alert.informative = text(LS_REPLACE_QUESTION);
    alert.defaultButton = text(LS_YES);
    alert.alternateButton = text(LS_NO);
    view().showAlert(alert, [this](int code) {
        if (!m_manager)
            return;
        if (code == AlertDefault) {
            m_manager->ReplaceZentraForm();
        } else {
            finishedProgress(true);
            m_manager->CancelZentraTransfer(true);
        }
    });
}

void AppController::showMaximunFormsForSlugReached()
{
    alerts().showMaximumFormsReached();
}

// ---------------------------------------------------------------------------
// The editor page's requests

wxWindow* AppController::getMainWindow()
{
    return view().mainWindow();
}

qvdesktop::MyWebView* AppController::getWebView()
{
    return view().webView();
}

void AppController::getPredefinedList(const wxString& elementId)
{
    if (m_optionLists)
        m_optionLists->showOptionsWindow(view().optionListView(), elementId);
}

void AppController::applyList(const wxString& list, const wxString& itemId)
{
    view().applyOptionsList(list, itemId);
}

void AppController::getBackGroundImage(const wxString& elementId)
{
    if (!m_manager)
        return;
    wxString start = m_manager->getImagesResourceFolder();
    if (start.StartsWith("~"))
        start = wxString::FromUTF8(qvdesktop::homeFolder()) + start.Mid(1);
    view().showOpenPanel(OpenPanelKind::Image, start,
                         [this, elementId](bool ok, const wxString& path) {
                             if (!ok || !m_manager)
                                 return;
                             const wxString copy = m_manager->copyImageToTempDir(path);
                             view().applyBackGroundImage(copy, elementId);
                         });
}

void AppController::showPaymentsAlert()
{
    alerts().showPaymentsAlert();
}

} // namespace qvapp
