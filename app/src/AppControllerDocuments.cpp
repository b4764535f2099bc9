// Document commands: new, open, recent, templates, save, save as, revert, the
// export and publish commands, the theme commands, dropped files; the save
// and open panels, the recent and template menus, menu validation, the
// window title and the edited mark.

#include "AppController.h"
#include "AppControllerParts.h"
#include "Desktop.h"
#include "ExportFolderChooser.h"
#include "ProjectManager.h"
#include "ThemesBrowserControl.h"

#include <wx/intl.h>

namespace qvapp {

wxString lastPathComponent(const wxString& path)
{
    const int slash = path.Find('/', true);
    return slash == wxNOT_FOUND ? path : path.Mid(static_cast<size_t>(slash) + 1);
}

// ---------------------------------------------------------------------------
// Opening commands

void AppController::alertNewDoc()
{
    if (!view().isMainWindowVisible())
        view().showMainWindow();
    openingCommand(AfterSaveNewProject, [this]() { m_manager->newProject(); });
}

void AppController::alertOpenDoc()
{
    if (!view().isMainWindowVisible())
        view().showMainWindow();
    openingCommand(AfterSaveOpenProject, [this]() { m_manager->openProject(); });
}

void AppController::alertOpenRecent(int id)
{
    if (!view().isMainWindowVisible())
        view().showMainWindow();
    m_idProject = id;
    openingCommand(AfterSaveOpenRecent, [this, id]() { m_manager->openProject(id); });
}

void AppController::alertOpenTemplate(int tag)
{
    if (templatePath(tag).empty())
        return;
    if (!view().isMainWindowVisible())
        view().showMainWindow();
    m_lastTemplateIndex = tag;
    // After "Don't Save" the sheet's own tag counts; after a save the
    // remembered index (openLastTemplate).
    openingCommand(AfterSaveOpenTemplate, [this, tag]() {
        const wxString path = templatePath(tag);
        m_manager->openProjectOK(path, lastPathComponent(path), true);
    });
}

void AppController::openLastTemplate()
{
    const wxString path = templatePath(m_lastTemplateIndex);
    if (path.empty() || !m_manager)
        return;
    m_manager->openProjectOK(path, lastPathComponent(path), true);
}

wxString AppController::templatePath(int tag) const
{
    if (tag < 0 || static_cast<size_t>(tag) >= m_templatesPaths.size())
        return wxString();
    return m_templatesPaths[static_cast<size_t>(tag)];
}

void AppController::openDocFromDrag(const wxString& path)
{
    if (!m_manager)
        return;
    m_pathFromDrag = path;
    openingCommand(AfterSaveOpenDragged, [this, path]() {
        m_manager->openProjectOK(path, lastPathComponent(path), false);
    });
}

// ---------------------------------------------------------------------------
// Panels

void AppController::openDoc()
{
    view().showOpenPanel(OpenPanelKind::Project, wxString(), [this](bool ok, const wxString& path) {
        if (ok && m_manager)
            m_manager->openProjectOK(path, lastPathComponent(path), false);
    });
}

void AppController::saveDoc(int afterSave, const wxString& proposedName)
{
    m_savePanelUp = true;
    view().showSavePanel(
        proposedSaveName(proposedName), saveStartFolder(), wxString(),
        [this, afterSave](bool ok, const wxString& path) { onSavePanel(afterSave, ok, path); });
}

wxString AppController::proposedSaveName(const wxString& projectFileName)
{
    if (!projectFileName.empty() || !m_manager)
        return projectFileName;
    const GeneralSettings* general = m_manager->formSettingsAdapter()->getGeneralSettings();
    const wxString name = general ? general->formname.Strip(wxString::both) + ".qv" : wxString();
    // A form's name a file may not have ("Orders/Returns") proposes
    // nothing rather than a name the panel would refuse.
    return name.length() > 3 && checkFileName(name).empty() ? name : wxString();
}

wxString AppController::saveStartFolder() const
{
    // Never where the toolkit would open (the folder the application was
    // started from): beside the project, else where the person last saved
    // or exported, else in the documents folder.
    if (m_manager && !m_manager->projectPath().empty())
        return qvwindows::parentFolder(m_manager->projectPath());
    if (!m_lastSaveFolder.empty())
        return m_lastSaveFolder;
    if (m_exportFolderChooser && !m_exportFolderChooser->lastFolder().empty())
        return m_exportFolderChooser->lastFolder();
    return qvdesktop::fromNative(qvdesktop::documentsFolder());
}

void AppController::onSavePanel(int afterSave, bool ok, const wxString& chosen)
{
    // The save and what it was asked for (an export, an opening) are steps
    // of the command that opened the panel.
    const CommandScope answer(*this);
    if (!ok || !m_manager) {
        m_savePanelUp = false;
        wentBack();
        // Cancelling the panel cancels a pending quit.
        replyToTermination(false);
        openWaitingHandOvers();
        return;
    }
    wxString path = chosen;
    const bool appended = !lastPathComponent(path).EndsWith(".qv");
    if (appended)
        path += ".qv";
    const wxString name = lastPathComponent(path);
    wxString refusal = checkFileName(name);
    // The panel asked about replacing the name without ".qv" only: a file
    // under the full name is replaced only once the user chose that name.
    if (refusal.empty() && appended && m_fileSystem && m_fileSystem->existsFile(path))
        refusal = wxString::Format(
            wxString::FromUTF8("\u201C%s\u201D already exists. Choose it again to replace it."),
            name);
    if (!refusal.empty()) {
        // The panel comes back for a correction, in the folder the user
        // was in, with what was typed and the reason.
        view().showSavePanel(name, qvwindows::parentFolder(path), refusal,
                             [this, afterSave](bool again, const wxString& next) {
                                 onSavePanel(afterSave, again, next);
                             });
        return;
    }
    m_savePanelUp = false;
    m_lastSaveFolder = qvwindows::parentFolder(path);
    m_manager->saveProjectOK(path, name, static_cast<AfterSave>(afterSave));
    // A save that did not end in exit() and asks nothing more (the panel
    // again for a read-only place, the question about a file someone else
    // changed) failed: a quit waiting for it is cancelled.
    if (!saveIsAsking())
        replyToTermination(false);
    openWaitingHandOvers();
}

size_t AppController::utf16Length(const wxString& text)
{
    return qvwindows::utf16Length(text);
}

// The export folder chooser refuses the same names.
wxString AppController::checkFileName(const wxString& name)
{
    return m_manager ? qvwindows::fileNameRefusal(*m_manager, name) : wxString();
}

// ---------------------------------------------------------------------------
// Save, revert, exports

void AppController::alertSaveDoc()
{
    // From a window other than the main one the key comes whatever the
    // item's state: what that window shows is taken first, and a saved
    // project that has nothing new is not written again.
    const CommandScope command(*this);
    if (!takePendingEdits() || !unkeptValuesTold([this]() { alertSaveDoc(); }) ||
        (m_manager->isSaved() && !m_manager->isThereChanges()))
        return;
    m_manager->saveProject(AfterSaveNothing);
}

void AppController::alertSaveAs()
{
    const CommandScope command(*this);
    if (takePendingEdits() && unkeptValuesTold([this]() { alertSaveAs(); }))
        m_manager->saveProjectAs();
}

void AppController::revertToSave()
{
    const CommandScope command(*this);
    if (!takePendingEdits() || !unkeptValuesTold([this]() { revertToSave(); }) ||
        !m_manager->isThereChanges())
        return;
    AlertRequest alert;
    alert.message = text(LS_REVERT_TITLE);
    alert.defaultButton = text(LS_REVERT);
    alert.alternateButton = text(LS_CANCEL);
    alert.informative = text(LS_REVERT_QUESTION);
    view().showAlert(alert, [this](int code) {
        const CommandScope answer(*this);
        if (code == AlertDefault)
            m_manager->revertToSave();
    });
}

void AppController::showRevertUndoBeforeSave()
{
    if (!view().isMainWindowVisible())
        view().showMainWindow();
    AlertRequest alert;
    alert.message = text(LS_UNDO_PAST_SAVE);
    alert.defaultButton = text(LS_UNDO);
    alert.alternateButton = text(LS_DONT_UNDO);
    alert.informative = text(LS_CONFIRM_DO_THIS);
    view().showAlert(alert, [this](int code) {
        if (code == AlertDefault && m_manager)
            m_manager->revertBeforeSave();
    });
}

void AppController::exportCommand(void (AppController::*again)(), void (ProjectManager::*request)())
{
    // From here to the export written (or the publish's window gone), files
    // handed over wait: the export is of the project it was asked for.
    const CommandScope command(*this);
    forgetWaitingExport();
    // What leaves the application is what the project file holds: what the
    // settings window shows goes in first, and what it leaves out is told.
    if (m_manager && takePendingEdits() && unkeptValuesTold([this, again]() { (this->*again)(); }))
        (m_manager.get()->*request)();
}

void AppController::publish()
{
    exportCommand(&AppController::publish, &ProjectManager::manualExport);
}

void AppController::manualIFrameExport()
{
    exportCommand(&AppController::manualIFrameExport, &ProjectManager::manualIFrameExport);
}

void AppController::automatedExport()
{
    exportCommand(&AppController::automatedExport, &ProjectManager::automatedExport);
}

void AppController::zentrapublish()
{
    exportCommand(&AppController::zentrapublish, &ProjectManager::zentrapublish);
}

// ---------------------------------------------------------------------------
// Themes

void AppController::alertOpenTheme()
{
    if (m_manager)
        m_manager->openTheme();
}

void AppController::importTheme()
{
    view().showOpenPanel(OpenPanelKind::Theme, wxString(), [this](bool ok, const wxString& path) {
        if (ok)
            importThemeFile(path);
    });
}

void AppController::importThemeFile(const wxString& path)
{
    if (!m_manager)
        return;
    // A browser not filled yet finds the theme among the installed ones
    // when it is first shown.
    const bool browserFilled = m_themesBrowser && m_themesBrowser->isInit();
    const ThemeImport imported = m_manager->importTheme(path);
    if (!imported.installed()) {
        displayAlert(text(LS_THEME_CORRUPTED));
        return;
    }
    if (browserFilled)
        m_themesBrowser->showImported(imported);
    // Imported from the menu or handed over from outside, the theme is
    // named, as the browser shows it: it may have been given another name,
    // or have been there already.
    displayAlert(m_manager->themeImportNotice(imported));
}

void AppController::importEmailTemplateFile(const wxString& path, const wxString& cameWith)
{
    if (!m_manager)
        return;
    // A package does not say which email it was made for, and importing
    // applies it to the form: the user decides, as choosing the panel to
    // import from does in the settings window. The form is the project open
    // now, named; one the package came with that did not open (the person
    // went back at the save question, or it could not be read) leaves it
    // for no form, and the package is only added to the templates.
    const wxString project = m_manager->projectPath();
    const bool intoProject = cameWith.empty() || project == cameWith;
    const wxString file = lastPathComponent(path);
    const wxString form =
        project.empty() ? wxString(_("the new form")) : "\"" + lastPathComponent(project) + "\"";
    AlertRequest alert;
    if (intoProject) {
        alert.message = wxString::Format(_("Import the email template into %s?"), form);
        alert.informative = wxString::Format(
            _("\"%s\" becomes one of your templates and the email of %s that you choose: the "
              "notification email, sent to you, or the confirm email, sent to the person who "
              "submitted the form."),
            file, form);
    } else {
        alert.message = _("Add the email template to your templates?");
        alert.informative = wxString::Format(
            _("\"%s\" came with \"%s\", which is not open, so it goes into no form's email. It "
              "can be added to the templates of the notification email, sent to you, or of the "
              "confirm email, sent to the person who submitted the form."),
            file, lastPathComponent(cameWith));
    }
    alert.defaultButton = _("Notification Email");
    alert.alternateButton = _("Confirm Email");
    alert.otherButton = text(LS_CANCEL);
    view().showAlert(alert, [this, path, file, form, project, intoProject](int code) {
        TLVTemplatesAdapter* templates = m_manager ? m_manager->tlvTemplatesAdapter() : nullptr;
        if (code == AlertOther || templates == nullptr)
            return;
        const bool notification = code == AlertDefault;
        // Files handed over wait while the question is up; a form other than
        // the one it names takes nothing all the same.
        const bool apply = intoProject && m_manager->projectPath() == project;
        // A failure has been told by the adapter.
        const wxString key = apply ? (notification ? templates->importEmailNotificationOK(path)
                                                   : templates->importEmailAutoResponseOK(path))
                                   : (notification ? templates->addNotifTemplateFile(path)
                                                   : templates->addAutoTemplateFile(path));
        if (key.empty())
            return;
        const EmailSettings* email = m_manager->formSettingsAdapter()->getEmailSettings();
        const wxString inUse = email == nullptr ? wxString()
                               : notification   ? email->notification_message.custom.key
                                                : email->auto_response_message.custom.key;
        const wxString emailName = notification ? _("Notification Email") : _("Confirm Email");
        // One that could not be applied has been told of too: it is in the
        // list all the same.
        if (apply && inUse == key)
            displayAlert(wxString::Format(_("\"%s\" has been imported and is now the %s of %s."),
                                          file, emailName, form));
        else
            displayAlert(wxString::Format(_("\"%s\" has been added to the templates of the %s."),
                                          file, emailName));
    });
}

// ---------------------------------------------------------------------------
// Menus

void AppController::recentMenu()
{
    if (m_manager)
        m_manager->loadRecentProjects();
}

void AppController::cleanRecentsMenu()
{
    view().clearRecentMenu();
}

void AppController::projectToRecentsMenu(const wxString& path, int id)
{
    view().addRecentItem(path, id);
}

void AppController::templateToTemplatesMenu(const wxString& path, const wxString& toolTip,
                                            bool isPaymentTemplate)
{
    wxString title = lastPathComponent(path);
    const int dot = title.Find('.', true);
    if (dot != wxNOT_FOUND && dot > 0)
        title.Truncate(static_cast<size_t>(dot));
    m_templatesPaths.push_back(path);
    view().addTemplateItem(isPaymentTemplate, title, toolTip,
                           static_cast<int>(m_templatesPaths.size() - 1));
}

bool AppController::validateMenuItem(AppCommand command)
{
    if (!m_manager)
        return false;
    switch (command) {
    case AppCommand::NewDoc:
    case AppCommand::OpenDoc:
    case AppCommand::RecentMenu:
    case AppCommand::TemplatesMenu:
        return view().isMainWindowKey() || !view().isMainWindowVisible();
    case AppCommand::SaveDoc:
        // A key typed and never tried too: saving tells what becomes of it.
        // Keys the page has yet to receive are changes too: saving waits
        // for them.
        return m_manager->isThereChanges() || unkeptValuesShown() || view().keysOnTheirWay();
    case AppCommand::SaveAs:
        return !view().formIsEmpty();
    case AppCommand::RevertToSave:
        return m_manager->isSaved() && m_manager->isThereChanges();
    default:
        return view().isMainWindowKey();
    }
}

// ---------------------------------------------------------------------------
// The window title and the edited mark

void AppController::setWinTitle(const wxString& title, const wxString& filePath)
{
    view().setTitle(title + " - " + (m_manager ? m_manager->applicationName() : wxString()));
    if (!filePath.empty())
        view().setRepresentedFile(filePath);
}

void AppController::thereisChanges(bool changed)
{
    view().setDocumentEdited(changed || unkeptValuesShown());
}

void AppController::updateEditedMark()
{
    if (m_manager)
        view().setDocumentEdited(m_manager->isThereChanges() || unkeptValuesShown());
}

} // namespace qvapp
