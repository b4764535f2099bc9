#pragma once
// The export folder chooser's panel on this desktop: the toolkit's save
// dialog over the main window, its accept button titled with the prompt, a
// line under it telling why the last name was refused, and a button to make
// new folders. A thin view: ExportFolderChooser decides.

#include "ExportFolderChooser.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include <functional>
#include <memory>

class wxFileDialog;

namespace qvwindows {

class ExportFolderPanel : public IExportFolderView {
public:
    // `mainWindow` is not owned; the panel shows over it.
    explicit ExportFolderPanel(wxWindow* mainWindow);
    ~ExportFolderPanel() override;
    ExportFolderPanel(const ExportFolderPanel&) = delete;
    ExportFolderPanel& operator=(const ExportFolderPanel&) = delete;

    // Test hook: answers the panel in the user's place instead of showing
    // it, true with the chosen path or false for Cancel.
    using Responder = std::function<bool(const ExportPanelRequest& request, wxString& path)>;
    void setResponder(Responder responder) { m_responder = std::move(responder); }
    // Whether the panel is on the screen now.
    bool isPanelUp() const;

    void bringMainWindowToFront() override;
    void showExportPanel(const ExportPanelRequest& request, PanelHandler onEnd) override;
    void closeExportPanel() override;

private:
    void runPanel(const ExportPanelRequest& request, const PanelHandler& onEnd);

    wxWeakRef<wxWindow> m_mainWindow;
    Responder m_responder;
    wxFileDialog* m_dialog = nullptr; // while its answer is handled
    // Cleared when the view goes, so that a panel still queued never runs.
    std::shared_ptr<bool> m_alive;
};

} // namespace qvwindows
