#include "ExportFolderChooser.h"

#include "Desktop.h"
#include "FileOps.h"
#include "LocalizationManager.h"
#include "ProjectManager.h"
#include "ProjectTypes.h"

namespace qvwindows {

size_t utf16Length(const wxString& text)
{
    size_t units = 0;
    for (wxUniChar c : text)
        units += c.GetValue() > 0xFFFF ? size_t{2} : size_t{1};
    return units;
}

wxString fileNameRefusal(ProjectManager& manager, const wxString& name)
{
    if (ProjectManager::hasNoValidChars(name))
        return manager.getLocalizedString(LS_INVALID_NAME_CHARS);
    if (utf16Length(name) <= kMaxFileNameLength)
        return wxString();
    wxString message = manager.getLocalizedString(LS_NAME_TOO_LONG_PRINTF);
    message.Replace("%i", wxString::Format("%d", static_cast<int>(kMaxFileNameLength)));
    return message;
}

wxString parentFolder(const wxString& path)
{
    const wxString parent = path.BeforeLast('/');
    return parent.empty() && path.StartsWith("/") ? wxString("/") : parent;
}

ExportFolderChooser::ExportFolderChooser(ProjectManager& manager, IExportFolderView* view)
    : m_manager(manager), m_view(view)
{
}

ExportFolderChooser::~ExportFolderChooser()
{
    *m_alive = false;
}

wxString ExportFolderChooser::getFolderNameExported()
{
    return m_manager.getLocalizedString(LS_EXPORT_SUFFIX);
}

void ExportFolderChooser::showDirExport(int afterSave)
{
    if (!m_view)
        return;
    m_view->bringMainWindowToFront();
    showPanel(afterSave, m_manager.projectName(false) + getFolderNameExported(), wxString(),
              startFolder());
}

wxString ExportFolderChooser::startFolder() const
{
    // Never the application's working folder, where the toolkit would open:
    // nothing the person knows of is there.
    if (!m_lastFolder.empty())
        return m_lastFolder;
    if (!m_manager.projectPath().empty())
        return parentFolder(m_manager.projectPath());
    return qvdesktop::fromNative(qvdesktop::documentsFolder());
}

void ExportFolderChooser::showPanel(int afterSave, const wxString& name, const wxString& message,
                                    const wxString& folder)
{
    if (!m_view)
        return;
    ExportPanelRequest request;
    request.proposedName = name;
    request.prompt = m_manager.getLocalizedString(LS_EXPORT_FILES);
    request.message = message;
    request.startFolder = folder;
    ++m_answering;
    m_view->showExportPanel(request, [this, afterSave](bool ok, const wxString& path) {
        onPanel(afterSave, ok, path);
        --m_answering;
    });
}

void ExportFolderChooser::onPanel(int afterSave, bool ok, const wxString& path)
{
    if (!ok || path.empty()) {
        if (m_view)
            m_view->closeExportPanel();
        return;
    }
    const wxString name = path.AfterLast('/');
    const wxString holder = parentFolder(path);
    const wxString refusal = fileNameRefusal(m_manager, name);
    if (!refusal.empty()) {
        // The panel comes back for a correction where the user was, with
        // what was typed, and says why.
        showPanel(afterSave, name, refusal, holder);
        return;
    }
    const wxString folder = exportDestination(path);
    // The next panel opens where the export went when it was led into one.
    m_lastFolder = folder.length() < holder.length() ? folder : holder;
    const wxString exportName = m_manager.projectName(false) + getFolderNameExported();
    const std::string exportFolder = qvdesktop::toNative(folder + "/" + exportName);
    if (!qvfiles::existsNoFollow(exportFolder) ||
        (qvfiles::isDirectory(exportFolder) && qvfiles::listNames(exportFolder).empty())) {
        startExport(afterSave, folder);
        return;
    }
    // The panel has answered: the question comes on the main window.
    if (m_view)
        m_view->closeExportPanel();
    if (!m_alerts)
        return;
    AlertContent question;
    question.message = wxString::Format(
        _("\"%s\" is already in \"%s\". Do you want to export over it?"), exportName, folder);
    question.informative =
        _("The export's own files in it are replaced by the new ones, and so is anything put "
          "inside its folders \"common\", \"theme\", \"qvapp\" and \"colorbox\". What the "
          "form has received there (submissions, uploads, the CSV file) and any other files you "
          "put in the folder are kept.");
    const wxString stem = m_manager.projectName(false);
    const std::string frontFile =
        qvdesktop::toNative(folder + "/" + exportName + "/" + stem + ".php");
    if (afterSave == AfterSaveAutomatedExport && qvfiles::existsNoFollow(frontFile)) {
        // An automated export's pages send to Zentra and bring no server
        // side: the form served from this folder ends.
        question.informative = wxString::Format(
            _("It holds a manual export that your web server may be serving: after this "
              "automated export, the form at \"%s.php\" stops working: its server files "
              "(\"%s.php\", \"qvapp\" and the form's configuration) are removed and the new "
              "pages send their submissions to Zentra. What the form has received there "
              "(submissions, uploads, the CSV file), your server settings and any other files "
              "you put in the folder are kept."),
            stem, stem);
    }
    question.defaultButton = _("Export Over It");
    question.alternateButton = m_manager.getLocalizedString(LS_CANCEL);
    std::weak_ptr<bool> alive = m_alive;
    m_alerts->showAlert(question, AlertPlace::MainWindow,
                        [this, alive, afterSave, folder](int answer) {
                            const auto living = alive.lock();
                            if (answer == AnswerDefault && living && *living)
                                startExport(afterSave, folder);
                        });
}

wxString ExportFolderChooser::exportDestination(const wxString& path)
{
    const wxString exportName = m_manager.projectName(false) + getFolderNameExported();
    // The export writes the folder named after the project inside the
    // folder it is given: the proposed name accepted is that folder itself,
    // so the export goes to the folder holding it, not into a second one.
    wxString folder = path.AfterLast('/') == exportName ? parentFolder(path) : path;
    // Nor into an export folder of the form, or anywhere inside one, the
    // toolkit's panel having been led into it: the export goes over it.
    const wxString formFolder = "/" + m_manager.projectName(false);
    for (wxString above = folder; !above.empty() && above != "/"; above = parentFolder(above)) {
        if (above.AfterLast('/') == exportName &&
            qvfiles::isDirectory(qvdesktop::toNative(above + formFolder)))
            folder = parentFolder(above);
    }
    return folder;
}

void ExportFolderChooser::startExport(int afterSave, const wxString& folder)
{
    const auto closePanel = [this]() {
        if (m_view)
            m_view->closeExportPanel();
    };
    switch (afterSave) {
    case AfterSaveManualIFrameExport:
        closePanel();
        m_manager.manualIFrameExportOK(folder);
        break;
    case AfterSaveAutomatedExport:
        closePanel();
        m_manager.automatedExportOK(folder);
        break;
    case AfterSaveManualExport:
        // The panel stays up while the export is written.
        m_manager.manualExportOK(folder);
        closePanel();
        break;
    default:
        closePanel();
        break;
    }
}

} // namespace qvwindows
