// Construction and the project lifecycle: new, open, save, save as, revert,
// recent projects, the action after a save and change detection.

#include "ProjectManager.h"

#include "ProductNames.h"
#include "QVWebAddresses.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Marks the project as being loaded for the life of the object.
class LoadingScope {
public:
    explicit LoadingScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~LoadingScope() { --m_depth; }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    int& m_depth;
};

// Where the user finds help when a save went wrong.
const char* const kSaveHelpPath = "/help/support";

// The five project templates that come with payments switched on.
const char* const kPaymentTemplates[] = {
    "Event Registration.qv", "Magazine Subscription.qv", "Online Payment Form.qv",
    "T-Shirt Order.qv",      "Membership Form.qv",
};

wxString backupPathFor(const wxString& path)
{
    wxString stem;
    if (path.EndsWith(".qv", &stem))
        return stem + ".bak.qv";
    return path + ".bak.qv";
}

// Copies the project file aside once: an existing backup is never replaced,
// as it may be the last good state of the form.
void keepBackup(const wxString& path, const wxString& backupPath)
{
    const std::string fromBytes = WxStrToStr(path);
    const std::string toBytes = WxStrToStr(backupPath);
    // A NUL would end the path early for the system: another file than named.
    if (fromBytes.empty() || toBytes.empty() || fromBytes.find('\0') != std::string::npos ||
        toBytes.find('\0') != std::string::npos)
        return;
    const std::filesystem::path from(fromBytes);
    const std::filesystem::path to(toBytes);
    std::error_code error;
    if (!std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, error) && error)
        wxLogWarning("No backup copy of the project was made: %s",
                     wxString::FromUTF8(error.message()));
}

// What keeps a save from replacing the file at `path`: the file itself or
// its folder. The rule is the file system's (FileOps.h, writeBlock): no
// write permission for the owner counts for everyone, the superuser
// included, so a file the user marked read-only is never replaced. A
// symbolic link counts by the file it names.
struct ReadOnlyPlace {
    bool blocked = false;
    bool folder = false;
    wxString folderPath;
};

ReadOnlyPlace readOnlyPlace(const wxString& path)
{
    ReadOnlyPlace place;
    const std::string native = WxStrToStr(path);
    if (native.empty() || native.find('\0') != std::string::npos)
        return place;
    std::error_code error;
    const std::filesystem::path target = std::filesystem::weakly_canonical(native, error);
    if (error)
        return place;
    auto refused = [](const std::filesystem::path& item, int mode) {
        struct stat st;
        if (::stat(item.c_str(), &st) != 0)
            return false;
        if ((st.st_mode & S_IWUSR) == 0)
            return true;
        return ::access(item.c_str(), mode) != 0 &&
               (errno == EACCES || errno == EPERM || errno == EROFS);
    };
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && refused(target, W_OK)) {
        place.blocked = true;
        return place;
    }
    const std::filesystem::path folder = target.parent_path();
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && refused(folder, W_OK | X_OK)) {
        place.blocked = true;
        place.folder = true;
        place.folderPath = wxString::FromUTF8(folder.string());
    }
    return place;
}

// What the user is told of a project file that was not opened because a
// part of it cannot be read.
wxString notOpenedText(const wxString& fileName, UnreadablePart part)
{
    switch (part) {
    case UnreadablePart::Form:
        return wxString::Format(_("\"%s\" was not opened: its form could not be read. The file has "
                                  "been left as it is."),
                                fileName);
    case UnreadablePart::Settings:
        return wxString::Format(_("\"%s\" was not opened: its settings could not be read. The file "
                                  "has been left as it is."),
                                fileName);
    case UnreadablePart::Counters:
        return wxString::Format(_("\"%s\" was not opened: the numbering of its fields could not be "
                                  "read. The file has been left as it is."),
                                fileName);
    case UnreadablePart::None:
        break;
    }
    return wxString();
}

// Whether the page named any image in use: an empty answer may just mean
// the page did not answer, so it must not count as "no image in use".
bool namesAnImage(const wxString& imagesApplied)
{
    for (wxUniChar c : imagesApplied)
        if (c != '|')
            return true;
    return false;
}

} // namespace

ProjectManager::ProjectManager(IFileSystem* fileSystem, IGui* gui, const wxString& language)
    : m_fileSystem(fileSystem), m_gui(gui), m_language(language)
{
    wxLogMessage("Initializing ProjectManager");

    wxLogMessage("Initializing Settings Adapter");
    if (!m_settings.initSettings(m_fileSystem->pathTo(PathSharedSettings, false),
                                 m_fileSystem->pathTo(PathResSharedSettings, false)))
        wxLogWarning("The shared settings could not be opened: %s", m_settings.getLastError());

    wxLogMessage("Initializing Zentra Adapter");
    m_zentra.Init(m_gui, this, m_settings.getLoggingActivated());

    wxLogMessage("Initializing Localization Manager with language \"%s\"", m_language);
    m_localization.Init(m_language, m_fileSystem->getLanguagesCatalogPath());

    wxLogMessage("Initializing Payments Data");
    m_paymentData = initPaymentGeneralData();
    m_gateways[0] = initPayPalWPSData();
    m_gateways[1] = initAuthorizeNetData();
    m_gateways[2] = initTwoCheckoutData();

    wxLogMessage("Initializing Themes Adapter language");
    m_themeSettings.setLanguage(m_language);

    wxLogMessage("Initializing TLV Templates Adapter");
    m_tlvTemplates.Init(m_gui, m_fileSystem);

    wxLogMessage("Exiting initialization of ProjectManager");
}

ProjectManager::~ProjectManager() = default;

// ---------------------------------------------------------------------------
// State

void ProjectManager::setSettingsUI(ISettingsUI* settingsUI)
{
    m_settingsUI = settingsUI;
}

bool ProjectManager::isSaved() const
{
    return !m_projectPath.empty();
}

bool ProjectManager::isThereChanges() const
{
    return m_undo.isThereUndo() || m_formSettings.isThereChanges() ||
           (isSaved() && m_undo.wasBeforeSave());
}

wxString ProjectManager::projectName(const bool& encoded) const
{
    if (m_projectFileName.empty())
        return wxString();
    wxString name = m_projectFileName.AfterLast('/');
    // The extension ".qv" is three characters, the dot included.
    name = name.length() > 3 ? name.Left(name.length() - 3) : wxString();
    return encoded ? encodeUrlChars(name) : name;
}

wxString ProjectManager::applicationName() const
{
    return wxGetTranslation(QVProduct::Name);
}

// ---------------------------------------------------------------------------
// New and open

void ProjectManager::newProject()
{
    const LoadingScope loading(m_loadingDepth);
    m_fileSystem->newTempDir();
    m_gui->setUrlToTempDir(m_fileSystem->pathTo(PathTempEditorPage, false));

    m_undo.cleanUndo(true);
    forgetSettingsSteps();
    m_projectPath.clear();
    m_projectFileName.clear();

    // An empty document gives every settings group its defaults.
    try {
        m_formSettings.initSettings("{ }", wxString(), m_gui->getBuildVersion());
    } catch (const DamagedSettingsError& error) {
        wxLogError("Default form settings: %s", error.what());
    }
    if (m_settingsUI != nullptr)
        m_settingsUI->refresh();

    m_gui->setWinTitle(_("new form"), wxString());
    // The working folder already shows the resources' copy of this theme, so
    // nothing is applied.
    m_themePath = m_fileSystem->pathTo(PathUserDefaultTheme, false);
    m_themeOnScreen = true;
    m_gui->updateThemeBrowserSelectedTheme();
}

void ProjectManager::openProject()
{
    m_gui->displayOpenProject();
}

void ProjectManager::openProject(int id)
{
    const RecentProject record = m_settings.projectById(id);
    const wxString path = StrToWxStr(record.ProjectPath);
    if (record.IDProject != -1 && !path.empty() && m_fileSystem->existsFile(path)) {
        openProjectOK(path, StrToWxStr(record.ProjectName), false);
        return;
    }
    m_gui->displayNotExistsProject();
    m_settings.delRecentProject(id);
    loadRecentProjects();
}

void ProjectManager::openProjectOK(const wxString& path, const wxString& fileName, bool isTemplate)
{
    const LoadingScope loading(m_loadingDepth);
    const wxString previousPath = m_projectPath;
    const wxString previousFileName = m_projectFileName;

    wxString refusal;
    bool changed = false;
    const UnpackResult result = loadProject(path, fileName, isTemplate, refusal, changed);
    // A file this computer could not unpack is no damaged project: the user
    // was told why, and the form on screen stays.
    if (result != UnpackResult::Damaged)
        return;

    // The damaged file never becomes the open project, so no save can write
    // over it.
    m_gui->displayAlert(
        refusal.empty() ? wxString::Format(_("This file is not a %s project"), applicationName())
                        : refusal);
    // A refusal before anything changed leaves the form on screen as it
    // was, with its edits, its edited mark and its undo history: the person
    // may have chosen "Don't Save" for it, and it is all they have.
    if (!changed)
        return;
    // Only a settings store that changed between the check and the load
    // gets here, with the working folder already holding the refused
    // project's files: one try with the project that was open; if that file
    // is no project either (it may have changed on disk), a new project
    // starts.
    wxString ignored;
    if (!previousPath.empty() && loadProject(previousPath, previousFileName, false, ignored,
                                             changed) != UnpackResult::Damaged)
        return;
    newProject();
}

UnpackResult ProjectManager::loadProject(const wxString& path, const wxString& fileName,
                                         bool isTemplate, wxString& refusal, bool& changed)
{
    changed = false;
    m_fileSystem->createCompresDir();
    const UnpackResult unpacked = m_fileSystem->decompresDataFile(path);
    if (unpacked != UnpackResult::Unpacked) {
        wxLogWarning("The project archive was not unpacked: %s", path);
        return unpacked;
    }

    // Everything is read and checked, and the project's parts are in the
    // working folder, before the page, the settings or the undo history
    // change: a damaged file, or one this computer could not copy, leaves
    // the open form alone.
    wxString counters, settings, validation;
    wxString payments = "{}";
    const wxString themePath =
        m_fileSystem->loadData(PathCompresDir, counters, settings, validation, payments);
    // Only a file that reads is a form: a folder or a pipe named like the
    // form is no empty form.
    wxString html;
    const bool formRead = m_fileSystem->GetFileContents(
        m_fileSystem->pathTo(PathCompresContainer, false), html, false);
    // The page judges its own texts, the form and the field counters that
    // keep the names of removed fields from coming back. A part that cannot
    // be read refuses the file: opened, the form would come up empty or
    // changed under the file's name, for the next save to write over.
    UnreadablePart unreadable =
        formRead ? m_gui->checkProjectTexts(html, counters) : UnreadablePart::Form;
    if (unreadable != UnreadablePart::Form && !isTemplate && !settingsReadable(settings))
        unreadable = UnreadablePart::Settings;
    if (unreadable != UnreadablePart::None) {
        refusal = notOpenedText(fileName, unreadable);
        wxLogWarning("%s (%s)", refusal, path);
        return UnpackResult::Damaged;
    }

    const std::vector<std::pair<TypePath, TypePath>> parts = {
        {PathCompresCommon, PathTempCommon},
        {PathCompresAutoResponse, PathTempAutoResponse},
        {PathCompresNotification, PathTempNotification},
        {PathCompresSettings, PathTempSettings},
    };
    if (!m_fileSystem->copyResources(parts)) {
        // The file system showed the cause; the user also learns that the
        // open as a whole did not happen.
        wxLogWarning("The project's files were not copied to the working folder: %s", path);
        m_gui->displayAlert(wxString::Format(
            _("The form \"%s\" could not be opened: its files could not be copied into the "
              "application's working folder. The form you had open has not been changed."),
            fileName));
        return UnpackResult::NotWritten;
    }

    changed = true;
    m_undo.cleanUndo(true);
    forgetSettingsSteps();
    if (isTemplate) {
        // A template starts from default settings; its own are not read.
        try {
            m_formSettings.initSettings("{ }", wxString(), m_gui->getBuildVersion());
        } catch (const DamagedSettingsError& error) {
            wxLogError("Default form settings: %s", error.what());
        }
    } else if (!setSettings(settings)) {
        // Read once already: only a settings store that changed in between
        // gets here.
        wxLogWarning("The settings of the project cannot be read: %s", path);
        refusal = notOpenedText(fileName, UnreadablePart::Settings);
        return UnpackResult::Damaged;
    }

    m_gui->setValidation(validation);
    m_gui->setPaymentsRules(payments);
    m_gui->setHtml(html);
    m_gui->setCounters(counters);

    if (isTemplate) {
        if (isPaymentTemplate(m_fileSystem->lastComponentOfPath(path))) {
            PaymentSettings payment = *m_formSettings.getPaymentSettings();
            payment.is_present = true;
            m_formSettings.setPaymentSettings(&payment);
        }
        if (m_settingsUI != nullptr)
            m_settingsUI->refresh();
        m_projectPath.clear();
        m_projectFileName.clear();
        m_gui->setWinTitle(_("new form"), path);
    } else {
        // The project's name is needed by the email templates made from it.
        m_projectPath = path;
        m_projectFileName = fileName;
        loadEmailTemplateFromProject();
        if (m_settingsUI != nullptr)
            m_settingsUI->refresh();
        m_settings.saveRecentProject(path, fileName);
        loadRecentProjects();
        m_gui->setWinTitle(fileName, path);
    }

    // A theme that cannot be applied stays the project's theme, the form
    // keeping the looks it had on the screen: saved, the project still names
    // it, unless the person picks another.
    const wxString themeFile = m_fileSystem->lastComponentOfPath(themePath);
    if (getOldThemesFiles().count(themeFile.Lower()) == 0 && !m_fileSystem->existsFile(themePath)) {
        keepThemeNotApplied(themePath);
        m_gui->displayOpenThemeNotFound(themePath);
    } else if (!openThemeOK(themePath, false)) {
        keepThemeNotApplied(themePath);
    }

    // Once, now that the project is open: what of its settings this
    // installation could not carry over, and what the person has to do.
    if (!isTemplate) {
        const wxString notice = openNotice(m_formSettings.readNotes(), fileName);
        if (!notice.empty())
            m_gui->displayAlert(notice);
    }

    const wxString imagesApplied = m_gui->getImagesApplied();
    if (namesAnImage(imagesApplied))
        m_fileSystem->cleanUnusedImages(m_fileSystem->pathTo(PathTempCommon, false) + "/images",
                                        imagesApplied);
    return UnpackResult::Unpacked;
}

void ProjectManager::openTemplateProject()
{
    m_gui->openLastTemplate();
}

void ProjectManager::fileFromFileManager(const wxString& path, const wxString& fileName)
{
    m_pendingFilePath = path;
    m_pendingFileName = fileName;
}

void ProjectManager::processFileFromFileManager()
{
    if (m_pendingFileName.empty())
        return;
    // Cleared first: opening reloads the page, which calls back here.
    const wxString path = m_pendingFilePath;
    const wxString fileName = m_pendingFileName;
    m_pendingFilePath.clear();
    m_pendingFileName.clear();
    openProjectOK(path, fileName, false);
}

void ProjectManager::revertToSave()
{
    if (!m_projectPath.empty() && !m_projectFileName.empty())
        openProjectOK(m_projectPath, m_projectFileName, false);
}

bool ProjectManager::settingsReadable(const wxString& json)
{
    // A scratch model: the form's own keeps what it holds until the open
    // goes through.
    FormSettingsAdapter probe;
    try {
        probe.initSettings(json, m_settings.getEncryptKey(), m_gui->getBuildVersion());
    } catch (const DamagedSettingsError& error) {
        wxLogWarning("Form settings not loaded: %s", error.what());
        return false;
    }
    return true;
}

bool ProjectManager::setSettings(const wxString& json)
{
    try {
        m_formSettings.initSettings(json, m_settings.getEncryptKey(), m_gui->getBuildVersion());
    } catch (const DamagedSettingsError& error) {
        wxLogWarning("Form settings not loaded: %s", error.what());
        return false;
    }
    return true;
}

void ProjectManager::loadEmailTemplateFromProject()
{
    // Which installed template holds the project's email is this computer's
    // bookkeeping, not an edit: the project opens as saved, unmarked.
    const bool asSaved = !m_formSettings.isThereChanges();
    EmailSettings email = *m_formSettings.getEmailSettings();
    const wxString name = projectName(false);

    EmailSettings::CustomMessage& notification = email.notification_message.custom;
    if (!notification.body.empty() &&
        notification.body != m_formSettings.getDefaultCustomizeValue(DM_NOTIFICATION_BODY)) {
        const auto [key, body] =
            m_tlvTemplates.loadNotifTemplateProject(notification.key, notification.body, name);
        notification.key = key;
        notification.body = body;
    }

    EmailSettings::CustomMessage& confirmation = email.auto_response_message.custom;
    if (!confirmation.body.empty() &&
        confirmation.body != m_formSettings.getDefaultCustomizeValue(DM_AUTORESPONSE_BODY)) {
        const auto [key, body] =
            m_tlvTemplates.loadAutoTemplateProject(confirmation.key, confirmation.body, name);
        confirmation.key = key;
        confirmation.body = body;
    }

    m_formSettings.setEmailSettings(&email);
    if (asSaved)
        m_formSettings.saveProject();
}

// ---------------------------------------------------------------------------
// Save

void ProjectManager::saveProject(AfterSave afterSave)
{
    if (isSaved())
        saveProjectOK(m_projectPath, m_projectFileName, afterSave);
    else
        m_gui->displaySaveProject(m_projectFileName, afterSave);
}

void ProjectManager::saveProjectAs()
{
    m_gui->displaySaveProject(m_projectFileName, AfterSaveNothing);
}

void ProjectManager::saveProjectOK(const wxString& path, const wxString& fileName,
                                   AfterSave afterSave)
{
    const ReadOnlyPlace readOnly = readOnlyPlace(path);
    if (readOnly.blocked) {
        wxLogWarning("Not saved over a read-only file or folder: %s", path);
        m_gui->displayAlert(
            readOnly.folder
                ? wxString::Format(_("The folder \"%s\" is read-only, so your form cannot be "
                                     "saved in it. Please choose another folder."),
                                   readOnly.folderPath)
                : wxString::Format(_("\"%s\" is read-only, so your changes cannot be saved to "
                                     "it. Please save your form under another name or in "
                                     "another folder."),
                                   fileName));
        // The save panel, so that the save and what was to follow it can
        // still happen.
        m_gui->displaySaveProject(fileName, afterSave);
        return;
    }
    if (writeProject(path, fileName))
        runAfterSave(afterSave);
}

bool ProjectManager::writeProject(const wxString& path, const wxString& fileName)
{
    const wxString backupPath = backupPathFor(path);

    // The new name is in force while the archive is written (the settings
    // document carries it); a save that does not happen restores the old.
    const wxString previousPath = m_projectPath;
    const wxString previousFileName = m_projectFileName;
    auto fail = [&]() {
        m_projectPath = previousPath;
        m_projectFileName = previousFileName;
        return false;
    };
    m_projectFileName = fileName;
    m_projectPath = path;

    const wxString html = m_gui->getHtml();
    if (html.empty()) {
        // The page gave nothing: writing that would replace the form with an
        // empty one. The file stays as it is, with a backup beside it.
        const wxString text =
            _("Your project might have not been fully saved. A backup has been saved next to "
              "your project:\n\n ") +
            backupPath +
            _("\n\nPlease review your changes and try again. If this problem still persists, "
              "please contact our support.") +
            "|#|" + wxString::FromUTF8(QVWeb::helpAddress(kSaveHelpPath));
        m_gui->displayAlert(wxGetTranslation(text));
        if (m_fileSystem->existsFile(path) && !m_fileSystem->existsFile(backupPath))
            keepBackup(path, backupPath);
        return fail();
    }

    m_fileSystem->createCompresDir();
    // The pictures and the form's runtime are only in the working folder:
    // without it (a cleaning tool emptied the cache folder, say) the save
    // would replace the project with one that lost them.
    if (!m_fileSystem->existsFile(m_fileSystem->pathTo(PathTempCommon, false))) {
        wxLogWarning("The working folder lost the form's files: %s",
                     m_fileSystem->pathTo(PathTempCommon, false));
        m_gui->displayAlert(
            _("Your form could not be saved: its pictures and form files are no longer in the "
              "application's working folder (a cleaning tool may have removed it). The project "
              "file has not been changed."));
        return fail();
    }

    // copyResources, saveFile and compresSaveData show the cause of a
    // failure themselves; the user still learns here that the save as a
    // whole did not happen.
    auto writeFailed = [&]() {
        m_gui->displayAlert(
            _("Your form could not be saved. The project file has not been changed."));
        return fail();
    };
    // The email designs exist only once the user made one; a part that is
    // missing is simply not in the archive.
    if (!m_fileSystem->copyResources(PathTempCommon, PathCompresCommon) ||
        !m_fileSystem->copyResources(PathTempAutoResponse, PathCompresAutoResponse) ||
        !m_fileSystem->copyResources(PathTempNotification, PathCompresNotification))
        return writeFailed();
    if (!m_fileSystem->saveFile(html, PathCompresContainer))
        return writeFailed();
    if (!m_fileSystem->saveFile(m_gui->getCounters(), PathCompresCounters))
        return writeFailed();

    bool settingsWritten = false;
    const wxString settings =
        m_formSettings.getSettings(projectName(false), m_settings.getEncryptKey(),
                                   m_gui->getBuildVersion(), false, &settingsWritten);
    if (!settingsWritten) {
        m_gui->displayAlert(
            _("Your form could not be saved: the key that protects its passwords and API keys "
              "on this computer is not available. Please check that the application's settings "
              "can be written, then try again."));
        return fail();
    }
    if (!m_fileSystem->saveFile(settings, PathCompresSettings))
        return writeFailed();
    // The working copy, read by the preview and the exports.
    if (!m_fileSystem->saveFile(settings, PathTempSettings))
        return writeFailed();

    if (!m_fileSystem->saveFile(m_gui->getValidation(), PathCompresValidation))
        return writeFailed();
    if (!m_fileSystem->saveFile(m_gui->getPaymentsRules(), PathCompresPayments))
        return writeFailed();
    if (!m_fileSystem->saveFile(m_fileSystem->lastComponentOfPath(m_themePath),
                                PathCompresThemeName))
        return writeFailed();

    if (!m_fileSystem->compresSaveData(path))
        return writeFailed();

    m_gui->setWinTitle(fileName, path);
    m_undo.save();
    m_formSettings.saveProject();
    m_gui->thereisChanges(false);
    m_settings.saveRecentProject(path, fileName);
    loadRecentProjects();
    return true;
}

void ProjectManager::runAfterSave(AfterSave afterSave)
{
    switch (afterSave) {
    case AfterSaveNothing:
        break;
    case AfterSaveNewProject:
        newProject();
        break;
    case AfterSaveOpenProject:
        m_gui->displayOpenProject();
        break;
    case AfterSaveOpenRecent:
        openProject(m_gui->getIdProject());
        break;
    case AfterSaveOpenDragged: {
        const wxString path = m_gui->getPathFromDrag();
        const wxString fileName = m_gui->getFilenameFromDrag();
        openProjectOK(path, fileName, false);
        break;
    }
    case AfterSaveExit:
        m_gui->exit();
        break;
    case AfterSaveCloseWindow:
        newProject();
        m_gui->sendToDock();
        break;
    case AfterSaveManualExport:
        manualExport();
        break;
    case AfterSavePublish:
        zentrapublish();
        break;
    case AfterSaveAutomatedExport:
        automatedExport();
        break;
    case AfterSaveManualIFrameExport:
        manualIFrameExport();
        break;
    case AfterSaveOpenTemplate:
        m_gui->openLastTemplate();
        break;
    }
}

// ---------------------------------------------------------------------------
// Recent projects and templates

void ProjectManager::loadRecentProjects()
{
    m_gui->cleanRecentsMenu();
    const std::vector<RecentProject> records = m_settings.recentProjects();
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        const wxString path = StrToWxStr(it->ProjectPath);
        if (!path.empty() && m_fileSystem->existsFile(path))
            m_gui->projectToRecentsMenu(StrToWxStr(it->ProjectName), it->IDProject);
        else
            m_settings.delRecentProject(it->IDProject);
    }
}

bool ProjectManager::isPaymentTemplate(const wxString& fileName)
{
    for (const char* name : kPaymentTemplates)
        if (fileName == wxGetTranslation(name))
            return true;
    return false;
}
