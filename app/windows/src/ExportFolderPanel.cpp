#include "ExportFolderPanel.h"

#include "FileDialogs.h"

#include <gtk/gtk.h>
#include <wx/filedlg.h>
#include <wx/frame.h>

namespace qvwindows {

namespace {

// The toolkit's save dialog titles its accept button "Save"; ours says what
// accepting does.
void setAcceptTitle(wxFileDialog& dialog, const wxString& prompt)
{
    GtkWidget* widget = dialog.GetHandle();
    if (prompt.empty() || !widget || !GTK_IS_DIALOG(widget))
        return;
    GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(widget), GTK_RESPONSE_ACCEPT);
    if (accept && GTK_IS_BUTTON(accept))
        gtk_button_set_label(GTK_BUTTON(accept), prompt.utf8_str());
}

} // namespace

ExportFolderPanel::ExportFolderPanel(wxWindow* mainWindow)
    : m_mainWindow(mainWindow), m_alive(std::make_shared<bool>(true))
{
}

ExportFolderPanel::~ExportFolderPanel()
{
    *m_alive = false;
}

bool ExportFolderPanel::isPanelUp() const
{
    return m_dialog && m_dialog->IsShown();
}

void ExportFolderPanel::bringMainWindowToFront()
{
    wxWindow* window = m_mainWindow;
    if (!window)
        return;
    if (!window->IsShown())
        window->Show();
    if (auto* frame = dynamic_cast<wxFrame*>(window); frame && frame->IsIconized())
        frame->Iconize(false);
    window->Raise();
}

void ExportFolderPanel::showExportPanel(const ExportPanelRequest& request, PanelHandler onEnd)
{
    wxWindow* window = m_mainWindow;
    if (!window)
        return;
    // Never inside the caller: the request may come from a page call, and
    // the dialog runs a loop of its own.
    std::weak_ptr<bool> alive = m_alive;
    window->CallAfter([this, alive, request, onEnd]() {
        if (alive.expired() || !*alive.lock())
            return;
        runPanel(request, onEnd);
    });
}

void ExportFolderPanel::runPanel(const ExportPanelRequest& request, const PanelHandler& onEnd)
{
    wxString path;
    bool ok = false;
    if (m_responder) {
        ok = m_responder(request, path);
    } else {
        wxFileDialog dialog(m_mainWindow, request.prompt, request.startFolder, request.proposedName,
                            wxFileSelectorDefaultWildcardStr, wxFD_SAVE);
        setAcceptTitle(dialog, request.prompt);
        letEnterActOnTypedName(dialog);
        addFilePanelMessage(dialog, request.message);
        m_dialog = &dialog;
        ok = dialog.ShowModal() == wxID_OK;
        path = dialog.GetPath();
        if (onEnd)
            onEnd(ok && !path.empty(), ok ? path : wxString());
        m_dialog = nullptr;
        return;
    }
    if (onEnd)
        onEnd(ok && !path.empty(), ok ? path : wxString());
}

void ExportFolderPanel::closeExportPanel()
{
    // The toolkit's dialog leaves the screen as it answers; what remains is
    // its object, which goes once the answer has been handled.
    if (m_dialog && m_dialog->IsShown())
        m_dialog->Hide();
}

} // namespace qvwindows
