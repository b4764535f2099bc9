// Construction and the project lifecycle: new, open, revert, recent
// projects and change detection. Saving is in ProjectManagerSave.cpp.

#include "ProjectManager.h"

#include "ProductNames.h"

#include <wx/intl.h>
#include <wx/log.h>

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

// The five project templates that come with payments switched on.
const char* const kPaymentTemplates[] = {
    "Event Registration.qv", "Magazine Subscription.qv", "Online Payment Form.qv",
    "T-Shirt Order.qv",      "Membership Form.qv",
};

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
    m_fileVersion = FileVersion();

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
    // The version this window reads, before it is read: a save writes over
    // no other without asking.
    const FileVersion read = isTemplate ? FileVersion() : m_fileSystem->fileVersion(path);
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
        m_fileVersion = FileVersion();
        m_gui->setWinTitle(_("new form"), path);
    } else {
        // The project's name is needed by the email templates made from it.
        m_projectPath = path;
        m_projectFileName = fileName;
        // A file written while it was being read holds neither version for
        // sure: the first save asks.
        m_fileVersion = read;
        if (!m_fileSystem->fileVersion(path).sameAs(read))
            m_fileVersion = FileVersion{FileVersion::State::Unknown, std::string()};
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
