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
// The settings window's requests are in AppControllerSettings.cpp; the
// publish progress goes to its window (ZentraTransferController).

#include "AppController.h"
#include "AppControllerParts.h"
#include "Desktop.h"
#include "ExportFolderChooser.h"
#include "PreferencesControl.h"
#include "ProjectManager.h"
#include "QVWebAddresses.h"
#include "ResultWindows.h"
#include "ThemesBrowserControl.h"
#include "ZentraTransferController.h"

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
// Publish progress: the platform bridge has already handed each report to
// the main thread, and its window never waits for the user.

qvwindows::ZentraTransferController& AppController::zentraTransferController()
{
    if (!m_transfer) {
        m_transfer =
            std::make_unique<qvwindows::ZentraTransferController>(view().zentraTransferView());
        // Files handed over during the publish open once it is over.
        m_transfer->setWhenWindowsGone([this]() { openWaitingHandOvers(); });
    }
    // The core is asked only between start-up and termination.
    m_transfer->setManager(m_terminated ? nullptr : m_manager.get());
    return *m_transfer;
}

void AppController::startTransfer()
{
    if (m_resultWindows)
        m_resultWindows->hideTransferResults();
    qvwindows::ZentraTransferController& window = zentraTransferController();
    window.startTransfer();
    window.showTransferWindow();
}

void AppController::setMessageProgress(const wxString& text)
{
    zentraTransferController().setMessageProgress(text);
}

void AppController::setNotification(const wxString& text)
{
    zentraTransferController().setNotification(text);
}

void AppController::finishedProgress(bool success)
{
    zentraTransferController().finishedProgress(
        success ? qvwindows::ZentraTransferController::kSuccess
                : qvwindows::ZentraTransferController::kFailure);
}

void AppController::confirmReplaceForm()
{
    zentraTransferController().showConfirmReplaceForm();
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
