// The save road: save, save as, writing the archive, the question before
// writing over a file that changed since this window read or wrote it, and
// the action that runs after a save.

#include "ProjectManager.h"
#include "QVWebAddresses.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where the user finds help when a save went wrong.
const char* const kSaveHelpPath = "/help/support";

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

} // namespace

// ---------------------------------------------------------------------------
// Save

void ProjectManager::saveProject(AfterSave afterSave)
{
    if (isSaved())
        saveProjectOK(m_projectPath, m_projectFileName, afterSave);
    else
        m_gui->displaySaveProject(m_projectFileName, afterSave);
}

void ProjectManager::saveProjectAs(AfterSave afterSave)
{
    m_gui->displaySaveProject(m_projectFileName, afterSave);
}

void ProjectManager::saveProjectOK(const wxString& path, const wxString& fileName,
                                   AfterSave afterSave)
{
    saveChecked(path, fileName, afterSave, nullptr);
}

void ProjectManager::saveProjectOverOK(const wxString& path, const wxString& fileName,
                                       AfterSave afterSave)
{
    // Only what the person was told of may be written over; an answer for
    // another file is a plain save.
    const bool told = !m_toldPath.empty() && m_toldPath == path;
    const FileVersion toldOf = m_toldVersion;
    m_toldPath.clear();
    saveChecked(path, fileName, afterSave, told ? &toldOf : nullptr);
}

bool ProjectManager::isOwnFile(const wxString& path) const
{
    if (m_projectPath.empty())
        return false;
    if (path == m_projectPath)
        return true;
    // The same file under another spelling (through a link, say).
    const std::string own = WxStrToStr(m_projectPath);
    const std::string other = WxStrToStr(path);
    if (own.find('\0') != std::string::npos || other.find('\0') != std::string::npos)
        return false;
    std::error_code error;
    return std::filesystem::equivalent(own, other, error) && !error;
}

void ProjectManager::saveChecked(const wxString& path, const wxString& fileName,
                                 AfterSave afterSave, const FileVersion* toldOf)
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

    // The version the file must still hold to be written over: the one the
    // person chose to write over, else the one this window read or wrote
    // there. A file this window never had is replaced as the save panel
    // asked.
    std::optional<FileVersion> expected;
    if (toldOf != nullptr) {
        // A file that could not be read when the person was asked cannot be
        // told apart from itself later: their answer stands for it.
        if (toldOf->state != FileVersion::State::Unknown)
            expected = *toldOf;
    } else if (isOwnFile(path)) {
        expected = m_fileVersion;
    }
    if (expected) {
        const FileVersion now = m_fileSystem->fileVersion(path);
        if (!now.sameAs(*expected)) {
            askOverChanged(path, fileName, afterSave, now);
            return;
        }
    }

    switch (writeProject(path, fileName, expected ? &*expected : nullptr)) {
    case ArchiveWrite::Written:
        runAfterSave(afterSave);
        break;
    case ArchiveWrite::Changed:
        // Saved by someone else while the archive was being made.
        askOverChanged(path, fileName, afterSave, m_fileSystem->fileVersion(path));
        break;
    case ArchiveWrite::Failed:
        break;
    }
}

void ProjectManager::askOverChanged(const wxString& path, const wxString& fileName,
                                    AfterSave afterSave, const FileVersion& now)
{
    const bool gone = now.state == FileVersion::State::Missing;
    wxLogWarning(gone ? "Not saved: %s was moved or deleted since it was read or written here"
                      : "Not saved: %s was changed since it was read or written here",
                 path);
    m_toldPath = path;
    m_toldVersion = now;
    m_gui->displayProjectChanged(path, fileName, afterSave, gone);
}

ArchiveWrite ProjectManager::writeProject(const wxString& path, const wxString& fileName,
                                          const FileVersion* expected)
{
    const wxString backupPath = backupPathFor(path);

    // The new name is in force while the archive is written (the settings
    // document carries it); a save that does not happen restores the old.
    const wxString previousPath = m_projectPath;
    const wxString previousFileName = m_projectFileName;
    auto fail = [&](ArchiveWrite outcome = ArchiveWrite::Failed) {
        m_projectPath = previousPath;
        m_projectFileName = previousFileName;
        return outcome;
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

    // copyResources, saveFile and compresSaveDataOver show the cause of a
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

    FileVersion written;
    switch (m_fileSystem->compresSaveDataOver(path, expected, written)) {
    case ArchiveWrite::Written:
        break;
    case ArchiveWrite::Changed:
        return fail(ArchiveWrite::Changed);
    case ArchiveWrite::Failed:
        return writeFailed();
    }

    // What the file holds now is this window's: the next save writes over
    // it without asking.
    m_fileVersion = written;
    m_gui->setWinTitle(fileName, path);
    m_undo.save();
    m_formSettings.saveProject();
    m_gui->thereisChanges(false);
    m_settings.saveRecentProject(path, fileName);
    loadRecentProjects();
    return ArchiveWrite::Written;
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
