// Preview, exports and publishing: the requests, their confirmations, the
// confirmation snippet of an automated export and the start of a hosting
// transfer.

#include "ProjectManager.h"
#include "ZentraFormFolder.h"

#include <json/json.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The chosen folder and a name in it. An empty folder gives the name alone
// (the publish has no folder of its own).
wxString folderAndName(const wxString& folder, const wxString& name)
{
    if (folder.empty() || folder.EndsWith("/"))
        return folder + name;
    return folder + "/" + name;
}

// The text as it may stand inside a double- or single-quoted HTML attribute.
wxString escapeAttribute(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    for (const wxUniChar c : text) {
        switch (c.GetValue()) {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The number the leading decimal digits of the text make; 0 when it starts
// with none or the number does not fit.
long leadingNumber(const wxString& text)
{
    const std::string bytes = WxStrToStr(text);
    std::string::size_type end = 0;
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9')
        ++end;
    long value = 0;
    const auto result = std::from_chars(bytes.data(), bytes.data() + end, value);
    return result.ec == std::errc() ? value : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Preview

void ProjectManager::preview(const wxString& browser)
{
    if (m_settings.showAlertPreview())
        m_gui->displayAlertPreview(browser);
    else
        previewOK(browser);
}

void ProjectManager::previewOK(const wxString& browser)
{
    const wxString html = m_gui->getHtmlForPreview();
    const wxString validation = m_gui->getValidationForClient();
    m_fileSystem->doPreview(html, validation, browser);
}

// ---------------------------------------------------------------------------
// Requests

void ProjectManager::manualExport()
{
    exportRequest(AfterSaveManualExport);
}

void ProjectManager::manualIFrameExport()
{
    exportRequest(AfterSaveManualIFrameExport);
}

void ProjectManager::automatedExport()
{
    exportRequest(AfterSaveAutomatedExport);
}

void ProjectManager::zentrapublish()
{
    exportRequest(AfterSavePublish);
}

void ProjectManager::exportRequest(AfterSave action)
{
    // What leaves the application is what the project file holds.
    if (!isSaved() || isThereChanges()) {
        if (isSaved() && !m_settings.showAlreadySavedMessage()) {
            // The save's action runs this request again, which then finds
            // nothing unsaved.
            saveProjectOK(m_projectPath, m_projectFileName, action);
            return;
        }
        const bool saved = isSaved();
        switch (action) {
        case AfterSaveManualExport:
            m_gui->displaySaveBeforeManualExport(saved);
            break;
        case AfterSaveManualIFrameExport:
            m_gui->displaySaveBeforeManualIFrameExport(saved);
            break;
        case AfterSaveAutomatedExport:
            m_gui->displaySaveBeforeAutomatedExport(saved);
            break;
        case AfterSavePublish:
            m_gui->displaySaveBeforeZentraPublish(saved);
            break;
        default:
            break;
        }
        return;
    }

    std::uint32_t flags = 0;
    const FormElementsFacts form = formElementsFacts();
    int uploadFields = 0;
    for (const auto& element : form) {
        if (element.second.type == "fileupload")
            ++uploadFields;
    }
    m_listRulesNotHolding = m_formSettings.listRulesNotHolding(form);
    if (m_formSettings.checkErrorAndWarning(flags, action, uploadFields, &form)) {
        // The sheet decides from the flags whether the user may go on.
        m_gui->displayErrorsAndWarningAlert(static_cast<int>(flags), action);
        return;
    }
    if (action == AfterSavePublish)
        zentrapublishOK();
    else
        m_gui->displayDirForExport(action);
}

FormElementsFacts ProjectManager::formElementsFacts()
{
    // An object keyed by each element's name in lower case.
    Json::Value validation;
    FormElementsFacts form;
    if (!parsePageJson(m_gui->getValidationForServer(), validation) || !validation.isObject())
        return form;
    for (const std::string& key : validation.getMemberNames()) {
        const Json::Value& rule = validation[key];
        if (!rule.isObject())
            continue;
        FormElementFacts& element = form[StrToWxStr(key).Lower()];
        if (rule["type"].isString())
            element.type = StrToWxStr(rule["type"].asString());
        if (rule["values"].isArray()) {
            for (const Json::Value& value : rule["values"]) {
                if (value.isString())
                    element.options.push_back(StrToWxStr(value.asString()));
            }
        }
    }
    return form;
}

void ProjectManager::exportChooseDir(AfterSave afterSave)
{
    m_gui->displayDirForExport(afterSave);
}

// ---------------------------------------------------------------------------
// Confirmations

bool ProjectManager::writeExport(const wxString& folder, const wxString& base, const wxString& mode,
                                 bool forHosting, const wxString& confirmHtml,
                                 const wxString& lightboxThemeName, bool* leftOver)
{
    if (leftOver)
        *leftOver = false;
    const bool publish = mode == "publish";
    auto failed = [&]() {
        m_gui->displayAlert(
            publish ? _("Your form could not be prepared for publishing: not all of its files "
                        "could be written. Please try again. If this problem still persists, "
                        "please contact our support.")
                    : _("Your form could not be exported: not all of its files could be "
                        "written. Please check that the chosen folder can be written to and try "
                        "again. If this problem still persists, please contact our support."));
        return false;
    };

    // The server scripts read the form's settings from this copy.
    bool settingsMade = false;
    const wxString settings =
        m_formSettings.getSettings(projectName(false), m_settings.getEncryptKey(),
                                   m_gui->getBuildVersion(), true, &settingsMade);
    if (!settingsMade || !m_fileSystem->saveFile(settings, PathTempSettings)) {
        wxLogWarning("No export: the server copy of the form settings could not be written");
        return failed();
    }

    // The page is asked once for each text, in this order.
    const wxString example = m_gui->getExampleForPublish(base, mode);
    const wxString validationForClient = m_gui->getValidationForClient();
    const wxString validationForServer = m_gui->getValidationForServer();
    const wxString paymentsRulesForServer = m_gui->getPaymentsRulesForServer();
    const wxString conditionalRulesForServer = m_gui->getConditionalRulesForServer();
    const bool canEnablePayments = m_formSettings.canEnablePayments();
    const wxString imagesApplied = m_gui->getImagesApplied();

    if (!m_fileSystem->doPublish(folder, example, m_projectFileName, validationForClient,
                                 validationForServer, paymentsRulesForServer,
                                 conditionalRulesForServer, canEnablePayments, imagesApplied,
                                 forHosting, confirmHtml, lightboxThemeName)) {
        wxLogWarning("The export in mode \"%s\" is not complete", mode);
        // A refusal the person can act on is told as it is.
        const wxString refusal = m_fileSystem->publishRefusal();
        if (!refusal.empty()) {
            m_gui->displayAlert(_("Your form could not be exported.") + "\n\n" + refusal);
            return false;
        }
        return failed();
    }
    // Written, but not all of the earlier export could be deleted: that is
    // said in the window, not under a success.
    const wxString notice = m_fileSystem->publishNotice();
    if (!notice.empty()) {
        // No export goes on to a window that says it succeeded, nor to an
        // upload that ends in one.
        m_gui->displayAlert(notice + "\n\n" +
                            (forHosting ? _("Once it has gone, export again to put the form "
                                            "online.")
                                        : _("Once it has gone, export again for the code to put "
                                            "on your page.")));
        if (leftOver)
            *leftOver = true;
    }
    return true;
}

// The result windows show the folder they are handed without its extension
// and with "_exported" appended. Handed the chosen folder and the project file
// name, that is the export folder the platform wrote (named after the file
// name without its last extension), also for names with more dots
// ("Order.v2.qv").

void ProjectManager::manualExportOK(const wxString& folder)
{
    bool leftOver = false;
    if (!writeExport(folder, wxString(), "manual", false, wxString(), wxString(), &leftOver) ||
        leftOver)
        return;
    // Head and body name the form's files by the same front file: both
    // look for them beside the page.
    const wxString base = projectName(true) + ".php";
    const wxString body = m_gui->getHtmlForPublish(base, "manual");
    const wxString head = m_gui->getHeadForPublish(base);
    // The form goes into the page itself: its window says so, not what a
    // lightbox's says.
    m_gui->displayColorboxExportWin(body, head, folderAndName(folder, m_projectFileName),
                                    ExportManualInPage);
}

void ProjectManager::manualIFrameExportOK(const wxString& folder)
{
    bool leftOver = false;
    if (!writeExport(folder, wxString(), "manual_iframe", false, wxString(),
                     m_formSettings.getColorBoxName(), &leftOver) ||
        leftOver)
        return;
    if (m_formSettings.useColorbox()) {
        const wxString body = m_gui->getColorboxBody(wxString());
        const wxString head = m_gui->getColorboxHeader(wxString());
        m_gui->displayColorboxExportWin(body, head, folderAndName(folder, m_projectFileName),
                                        ExportManual);
    } else {
        m_gui->displayManualIFrameExportWin(m_gui->getManualIFrameCode(), folder,
                                            m_projectFileName);
    }
}

void ProjectManager::automatedExportOK(const wxString& folder)
{
    const wxString base = ZentraFormFolderAddress(m_formSettings.getZentraSettings()->urlSlug,
                                                  ZentraFormFolderName(projectName(false)));
    m_automatedExportKept.clear();
    bool leftOver = false;
    if (!writeExport(folder, base, "automated", true, getConfirmHtml(base),
                     m_formSettings.getColorBoxName(), &leftOver) ||
        leftOver)
        return;
    m_automatedExportKept = m_fileSystem->publishKept();
    ZentraStartTransfer(true, folder,
                        m_formSettings.useColorbox() ? ExportAutomatedLightbox : ExportAutomated);
}

void ProjectManager::zentrapublishOK()
{
    if (!writeExport(wxString(), "./", "publish", true, wxString(),
                     m_formSettings.getColorBoxName()))
        return;
    ZentraStartTransfer(false, wxString(),
                        m_formSettings.useColorbox() ? ExportPublishLightbox : ExportPublish);
}

wxString ProjectManager::getConfirmHtml(const wxString& base)
{
    const wxString address = escapeAttribute(base);
    return "<script type=\"text/javascript\" src=\"" + address +
           "confirm.js.php\"></script>\n"
           "<noscript>\n"
           "<html>\n"
           "<head></head>\n"
           "<body style=\"margin:0;\">\n"
           "<iframe src=\"" +
           address +
           "confirm.php\" allowtransparency=\"true\" "
           "scrolling=\"auto\" style=\"border:none;width:100%;height:100%;\" "
           "frameborder=\"0\"/>\n"
           "</body>\n"
           "</html>\n"
           "</noscript>\n";
}

// ---------------------------------------------------------------------------
// The hosting transfer

ProjectManager::HostingTransfer
ProjectManager::hostingTransfer(const bool& automated, const wxString& folder, ExportType type)
{
    const ZentraSettings& zentra = *m_formSettings.getZentraSettings();

    HostingTransfer transfer;
    // Servers are stored by name; only a hosting account's credentials may go
    // to the hosting service, never those of another server of the same name.
    const std::string storedName = WxStrToStr(zentra.userName) + SettingsAdapter::kServerTag;
    for (const ServerInfo& server : m_settings.getServerList()) {
        if (server.ServerName == storedName && server.Protocol == 7) {
            transfer.user = StrToWxStr(server.ServerUser);
            transfer.password = StrToWxStr(server.ServerPass);
            break;
        }
    }
    transfer.accountId = leadingNumber(zentra.idSlug);
    transfer.formsAddress = zentra.urlSlug;
    transfer.uploadFolder = m_fileSystem->pathTo(PathTempUpload, false);
    transfer.automated = automated;
    transfer.resourcesVersion = m_settings.getZentraResourcesVersion();
    transfer.localFolder = folderAndName(folder, projectName(false));
    transfer.type = type;
    return transfer;
}

void ProjectManager::ZentraStartTransfer(const bool& automated, const wxString& folder,
                                         ExportType type)
{
    const HostingTransfer t = hostingTransfer(automated, folder, type);
    // The user and the password stay out of the log.
    wxLogMessage("Hosting transfer: kind %d, automated %s, account %ld, address \"%s\", "
                 "upload folder \"%s\", local folder \"%s\"",
                 static_cast<int>(t.type), t.automated ? "yes" : "no", t.accountId, t.formsAddress,
                 t.uploadFolder, t.localFolder);
    m_zentra.ZentraStartTransfer(t.user, t.password, t.accountId, t.formsAddress, t.uploadFolder,
                                 t.automated, t.resourcesVersion, t.localFolder, t.type);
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

bool ProjectManager::ZentraFilesUploaded() const
{
    return m_zentra.filesUploaded();
}

void ProjectManager::RetryZentraTransfer()
{
    m_zentra.RetryZentraTransfer();
}

int ProjectManager::ReplaceZentraForm()
{
    return m_zentra.ReplaceZentraForm();
}

void ProjectManager::hostingTransferEnded()
{
    // The export folder of an automated export is written before its
    // upload: one that failed or was cancelled leaves pages on this
    // computer that show a form the service does not have.
    const wxString local = m_zentra.unfinishedLocalFolder();
    if (!local.empty()) {
        const wxString exported = local + wxGetTranslation("_exported");
        if (m_automatedExportKept.empty()) {
            m_gui->displayAlert(wxString::Format(
                _("The folder \"%s\" on this computer holds the pages of this export, but the "
                  "form did not reach Zentra: those pages show a form that is not there. Export "
                  "the form again once it can be uploaded, or delete the folder."),
                exported));
        } else {
            // The folder went on from an earlier export: what that one's form
            // received and the person's own files are there, and stay.
            wxString kept;
            for (const wxString& item : m_automatedExportKept) {
                const wxString name = item.AfterLast('/');
                if (name.StartsWith("storage"))
                    kept += "\n" + wxString::Format(_("\"%s\": the submissions and uploads the "
                                                      "form received"),
                                                    item);
                else if (name == "user.cfg.php")
                    kept += "\n" + wxString::Format(_("\"%s\": your server settings"), item);
                else
                    kept += "\n" + wxString::Format(_("\"%s\": yours"), item);
            }
            m_gui->displayAlert(wxString::Format(
                _("The folder \"%s\" on this computer holds the pages of this export, but the "
                  "form did not reach Zentra: those pages show a form that is not there. Export "
                  "the form again once it can be uploaded.\n\nDo not delete the folder: it also "
                  "holds what was there before the export, which stays as it was:%s"),
                exported, kept));
        }
    }
    // The hosting service's configuration file holds the database password
    // and the mailing-list key in clear, in a form only the service keeps
    // from visitors. Nothing sends the upload set again once the window has
    // gone (a new publish writes a new one), so no copy of it is left on
    // this computer, where it could end up on a server of the user's own.
    const std::string staging = WxStrToStr(m_fileSystem->pathTo(PathTempUpload, false));
    if (staging.empty())
        return;
    const std::filesystem::path configuration = std::filesystem::path(staging) / "form.cfg.dat";
    std::error_code error;
    if (!std::filesystem::remove(configuration, error) && error)
        wxLogMessage("Could not delete \"%s\": %s", StrToWxStr(configuration.string()),
                     wxString::FromUTF8(error.message()));
}

wxString ProjectManager::GetZentraUrl(const wxString& name)
{
    return m_zentra.GetZentraUrl(name);
}
