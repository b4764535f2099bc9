// What the controller does when the project core, the platform bridge or the
// editor page asks: the general alert, the save-before notices, the missing
// theme and project alerts, the result windows, the publish progress, the
// hosting results, and the page's requests for option lists and images.
//
// The result windows, the settings window, the themes browser, the publish progress window and the option-list sheet are built
// later; until then their requests show their content in plain sheets, so
// each request still does something the user sees and continues where the
// window would.

#include "AppController.h"
#include "AppControllerParts.h"
#include "Desktop.h"
#include "PreferencesControl.h"
#include "ProjectManager.h"
#include "QVWebAddresses.h"

#include <wx/intl.h>

namespace qvapp {

namespace {

const char* const kDefaultResponsiveTheme = "Quorvel_Default_Responsive.qvt";
const char* const kFormsDashboardPath = "/zentra/dashboard/forms/";

// The built-in texts mark list items with "[*]".
wxString bullets(wxString text)
{
    text.Replace("[*]", wxString::FromUTF8("\xE2\x80\xA2"));
    return text;
}

} // namespace

// ---------------------------------------------------------------------------
// The general alert

void AppController::displayAlert(const wxString& text)
{
    const wxString separator = "|#|";
    const int at = text.Find(separator);
    wxString message = text;
    wxString address;
    if (at != wxNOT_FOUND) {
        const wxString rest = text.Mid(static_cast<size_t>(at) + separator.length());
        // Exactly two parts, the second one an address.
        if (rest.Find(separator) == wxNOT_FOUND && !rest.empty()) {
            message = text.Left(static_cast<size_t>(at));
            address = rest;
        }
    }
    AlertRequest alert;
    alert.message = message;
    alert.defaultButton = this->text(LS_OK);
    if (address.empty()) {
        view().showAlert(alert, IAppView::EndHandler());
        return;
    }
    alert.otherButton = this->text(LS_HELP);
    view().showAlert(alert, [address](int code) {
        if (code == AlertOther)
            qvdesktop::openAddress(address);
    });
}

void AppController::displaysNotExistsProject()
{
    AlertRequest alert;
    alert.message = text(LS_FORM_NOT_FOUND);
    alert.defaultButton = text(LS_OK);
    view().showAlert(alert, IAppView::EndHandler());
}

void AppController::openThemeNotFound(const wxString& themeName)
{
    AlertRequest alert;
    alert.message = text(LS_THEME_MISSING);
    alert.message.Replace("%@", themeName);
    alert.defaultButton = text(LS_CANCEL);
    alert.alternateButton = text(LS_CHOOSE);
    alert.informative = text(LS_THEME_MISSING_CHOICE);
    view().showAlert(alert, [this](int code) {
        if (!m_manager)
            return;
        if (code == AlertDefault) {
            m_manager->newProject();
        } else if (code == AlertAlternate) {
            m_manager->openThemeOK(m_manager->getOpenThemePath(kDefaultResponsiveTheme), true);
            openTheme();
        }
    });
}

// ---------------------------------------------------------------------------
// Save-before notices

void AppController::saveBeforeNotice(bool saved, AfterSave afterSave, int informative)
{
    if (saved && m_preferences) {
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
    const wxString proposed =
        (m_manager ? m_manager->projectName(false) : wxString()) + getFolderNameExported();
    view().showFolderPanel(proposed, [this, afterSave](bool ok, const wxString& folder) {
        if (!ok || !m_manager)
            return;
        switch (afterSave) {
        case AfterSaveManualExport:
            m_manager->manualExportOK(folder);
            break;
        case AfterSaveAutomatedExport:
            m_manager->automatedExportOK(folder);
            break;
        case AfterSaveManualIFrameExport:
            m_manager->manualIFrameExportOK(folder);
            break;
        default:
            break;
        }
    });
}

wxString AppController::getFolderNameExported()
{
    return text(LS_EXPORT_SUFFIX);
}

void AppController::showColorboxExportWin(const wxString& headCode, const wxString& bodyCode,
                                          const wxString& folder)
{
    const int kind = m_exportType;
    const wxString intro =
        text(kind == ExportManual || kind == ExportAutomatedLightbox ? LS_POPUP_EXPORT_THREE_STEPS
                                                                     : LS_POPUP_EXPORT_TWO_STEPS);
    view().showTextSheet(text(LS_EXPORT_FILES),
                         intro + "\n\n" + folder + "\n\n" + headCode + "\n\n" + bodyCode);
}

void AppController::showAutomatedExportSuccessWin(const wxString& headCode,
                                                  const wxString& bodyCode, const wxString& folder)
{
    view().showTextSheet(text(LS_EXPORT_FILES), folder + "\n\n" + headCode + "\n\n" + bodyCode);
}

void AppController::showZentraPublishWin(const wxString& embedCode, const wxString& address)
{
    view().showTextSheet(text(LS_PANEL_PUBLISHING), address + "\n\n" + embedCode);
}

void AppController::showManualIFrameExportWin(const wxString& code, const wxString& folder)
{
    view().showTextSheet(text(LS_EXPORT_FILES), folder + "\n\n" + code);
}

// ---------------------------------------------------------------------------
// Themes browser and settings window

void AppController::openTheme()
{
    const wxString name = m_manager ? m_manager->GetThemeName() : wxString();
    view().showTextSheet(text(LS_THEME_BROWSER), name);
}

void AppController::updateThemeBrowserSelectedTheme()
{
    // The browser selects the loaded theme when it shows (openTheme).
}

void AppController::showSettingsPanel()
{
    view().showTextSheet(text(LS_PANEL_GENERAL), _("The form settings of this project."));
}

void AppController::clearTLVTemplates(bool) {}

void AppController::tlvTemplateToSettings(const wxString&, const wxString&, const wxString&, bool)
{
}

void AppController::setEmailTemplate(const wxString&, const wxString&, bool, bool) {}

void AppController::openImportFromTLV(bool isNotification)
{
    view().showTextSheet(
        isNotification ? text(LS_PANEL_NOTIFICATION) : text(LS_PANEL_CONFIRM),
        _("Email templates are imported on the email panels of the form settings."));
}

void AppController::updateNameInNewsTmp(const wxString&, const wxString&)
{
    // The mailing-list panel's pending matches: none while it does not exist.
}

void AppController::showNewsLetterLogginAlert(const wxString& title, const wxString& message, bool)
{
    AlertRequest alert;
    alert.message = title;
    alert.informative = bullets(message);
    alert.defaultButton = text(LS_OK);
    view().showAlert(alert, IAppView::EndHandler());
}

void AppController::applyAccountResult(int code, const wxString& sitesList)
{
    AlertRequest alert;
    alert.defaultButton = text(LS_OK);
    switch (code) {
    case 0:
        alert.message = text(LS_PUBLISHING_LOGGED_IN);
        alert.informative = sitesList;
        break;
    case -1:
        alert.message = text(LS_NO_FORMS);
        break;
    case -2:
        alert.message = text(LS_WRONG_ACCOUNT);
        alert.informative = text(LS_CHECK_LOGIN);
        break;
    case -3:
        alert.message = text(LS_CONNECTION_TIMEOUT);
        alert.informative = text(LS_CHECK_INTERNET);
        break;
    default:
        qvdesktop::systemLog("Result code unknown");
        return;
    }
    view().showAlert(alert, IAppView::EndHandler());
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
    AlertRequest alert;
    alert.message = text(LS_PLAN_LIMIT_TITLE);
    alert.informative = text(LS_PLAN_LIMIT_MESSAGE);
    alert.defaultButton = text(LS_CANCEL);
    alert.alternateButton = _("Upgrade");
    alert.otherButton = _("Remove");
    view().showAlert(alert, [this](int code) {
        finishedProgress(true);
        const wxString dashboard = wxString(QVWeb::SiteAddress) + kFormsDashboardPath;
        if (code == AlertAlternate)
            qvdesktop::openAddress(dashboard + "?upgrade");
        else if (code == AlertOther)
            qvdesktop::openAddress(dashboard + "?remove");
    });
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

void AppController::getPredefinedList(const wxString&)
{
    const wxString titles = m_manager ? m_manager->getOptionListsTitles() : wxString();
    view().showTextSheet(_("Predefined Lists"), titles);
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
    AlertRequest alert;
    alert.message = text(LS_CHECK_PAYMENT_SETTINGS);
    alert.defaultButton = text(LS_OK);
    alert.alternateButton = text(LS_CANCEL);
    view().showAlert(alert, [this](int code) {
        if (code == AlertDefault)
            showSettingsPanel();
    });
}

} // namespace qvapp
