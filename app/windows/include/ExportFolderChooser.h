#pragma once
// The folder chooser that starts the manual, automated and iFrame exports: a
// save panel on the main window proposing the project's name followed by
// "_exported", which may create folders and refuses the names a project file
// may not have. OK hands the chosen folder to the export of the request;
// Cancel exports nothing. Accepting the proposed name chooses the export
// folder itself; any other folder chosen receives the export folder, but
// never an export folder of the form or a folder inside one: the export
// then goes where that one is. An export folder that holds something
// already is exported over only after a question naming it. The panel opens
// where the last export of this run was chosen, else beside the project's
// file, else in the documents folder.
//
// ExportFolderChooser holds the logic and reaches the panel through
// IExportFolderView; ExportFolderPanel is the wx view. Main thread only. The
// panel never waits: its answer arrives later through the handler.

#include "Alerts.h"

#include <wx/string.h>

#include <functional>
#include <memory>

class ProjectManager;

namespace qvwindows {

// What the panel shows.
struct ExportPanelRequest {
    wxString proposedName; // the name field
    wxString prompt;       // the button that accepts
    wxString message;      // why the last name was refused; empty at first
    wxString startFolder;  // where the panel opens; empty for the toolkit's choice
};

class IExportFolderView {
public:
    virtual ~IExportFolderView() = default;

    // The answer: true and the chosen path, or false for Cancel.
    using PanelHandler = std::function<void(bool ok, const wxString& path)>;

    // The main window in front, as the key window.
    virtual void bringMainWindowToFront() = 0;
    // The panel, over the main window. It returns at once.
    virtual void showExportPanel(const ExportPanelRequest& request, PanelHandler onEnd) = 0;
    // Takes the panel off the screen, when it is still there.
    virtual void closeExportPanel() = 0;
};

// Why a name the user typed for a project file or an export folder is
// refused: text 37 for a character a file name may not hold, text 38 (with
// the limit) for a name longer than kMaxFileNameLength UTF-16 units; empty
// when the name is accepted.
wxString fileNameRefusal(ProjectManager& manager, const wxString& name);
// The folder a chosen path lies in ("/" for a path at the root).
wxString parentFolder(const wxString& path);
// The number of UTF-16 units of a text.
size_t utf16Length(const wxString& text);
inline constexpr size_t kMaxFileNameLength = 250;

class ExportFolderChooser {
public:
    // Neither is owned.
    ExportFolderChooser(ProjectManager& manager, IExportFolderView* view);
    ~ExportFolderChooser();
    ExportFolderChooser(const ExportFolderChooser&) = delete;
    ExportFolderChooser& operator=(const ExportFolderChooser&) = delete;

    void detachView() { m_view = nullptr; }
    // Where the question before an export over an earlier one is asked;
    // not owned. Without one, such an export is not made.
    void setAlertsView(IAlertsView* alerts) { m_alerts = alerts; }

    // Asks for the folder of an export (AfterSave 7, 9 or 10).
    void showDirExport(int afterSave);
    // The suffix of the proposed name and of the folders shown: text 144.
    wxString getFolderNameExported();
    // The folder of the last export chosen in this run; empty before one.
    const wxString& lastFolder() const { return m_lastFolder; }
    // The panel is up (or on its way), or the export it was answered for
    // is being written: nothing may replace the project meanwhile.
    bool isAnswering() const { return m_answering > 0; }

private:
    void showPanel(int afterSave, const wxString& name, const wxString& message,
                   const wxString& folder);
    void onPanel(int afterSave, bool ok, const wxString& path);
    // The folder the export writes its export folder into, for a path the
    // panel gave.
    wxString exportDestination(const wxString& path);
    void startExport(int afterSave, const wxString& folder);
    // Where the panel opens when nothing was refused.
    wxString startFolder() const;

    ProjectManager& m_manager;
    IExportFolderView* m_view;
    IAlertsView* m_alerts = nullptr;
    // Cleared when the chooser goes, so that a question answered later
    // starts nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // The folder the last accepted choice was made in.
    wxString m_lastFolder;
    // Panels asked for and not yet answered and handled.
    int m_answering = 0;
};

} // namespace qvwindows
