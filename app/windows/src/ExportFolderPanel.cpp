#include "ExportFolderPanel.h"

#include "Desktop.h"
#include "FileDialogs.h"

#include <gtk/gtk.h>
#include <wx/filedlg.h>
#include <wx/frame.h>

#include <string>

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

// The toolkit's save dialog, given the name of a folder that is there,
// opens that folder instead of answering: the proposed name of an earlier
// export could not be accepted, and the next answer made an export inside
// it. Accepting such a name, or the proposed name's folder the dialog was
// led into, ends the dialog with this answer of ours and the folder.
constexpr gint kExistingFolderChosen = 1;

struct ExistingFolderAnswer {
    std::string proposedName;
    std::string chosen; // the folder, once answered so
};

// The existing folder of the proposed name the dialog's answer names: the
// name field's (the name, or a path typed with it), or with the field empty
// the folder shown. Empty when there is none: other folders' names open
// them, as the toolkit does.
std::string existingFolderNamed(GtkFileChooser* chooser, const std::string& proposedName)
{
    gchar* shownFolder = gtk_file_chooser_get_current_folder(chooser);
    const std::string folder = shownFolder ? shownFolder : "";
    g_free(shownFolder);
    gchar* typed = gtk_file_chooser_get_current_name(chooser);
    const std::string name = typed ? typed : "";
    g_free(typed);
    std::string path;
    if (!name.empty() && name[0] == '/')
        path = name;
    else if (!folder.empty())
        path = name.empty() ? folder : folder + "/" + name;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty() || path.substr(path.rfind('/') + 1) != proposedName)
        return std::string();
    return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) ? path : std::string();
}

bool answerWithExistingFolder(GtkWidget* dialog, ExistingFolderAnswer& answer)
{
    const std::string path = existingFolderNamed(GTK_FILE_CHOOSER(dialog), answer.proposedName);
    if (path.empty())
        return false;
    answer.chosen = path;
    gtk_dialog_response(GTK_DIALOG(dialog), kExistingFolderChosen);
    return true;
}

gboolean onExistingFolderKey(GtkWidget* dialog, GdkEventKey* event, gpointer data)
{
    if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter &&
        event->keyval != GDK_KEY_ISO_Enter)
        return FALSE;
    if (!GTK_IS_ENTRY(gtk_window_get_focus(GTK_WINDOW(dialog))))
        return FALSE;
    return answerWithExistingFolder(dialog, *static_cast<ExistingFolderAnswer*>(data));
}

void onAcceptClicked(GtkButton* button, gpointer data)
{
    GtkWidget* dialog = gtk_widget_get_toplevel(GTK_WIDGET(button));
    if (!answerWithExistingFolder(dialog, *static_cast<ExistingFolderAnswer*>(data)))
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
}

// The dialog's own handler of its accept button is set aside for ours,
// which answers as it does unless the name is of an existing folder.
void acceptExistingFolders(wxFileDialog& dialog, ExistingFolderAnswer& answer)
{
    GtkWidget* widget = dialog.GetHandle();
    if (!widget || !GTK_IS_FILE_CHOOSER_DIALOG(widget))
        return;
    g_signal_connect(widget, "key-press-event", G_CALLBACK(onExistingFolderKey), &answer);
    GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(widget), GTK_RESPONSE_ACCEPT);
    if (!accept || !GTK_IS_BUTTON(accept))
        return;
    const gulong dialogs = g_signal_handler_find(accept, G_SIGNAL_MATCH_ID,
                                                 g_signal_lookup("clicked", GTK_TYPE_BUTTON), 0,
                                                 nullptr, nullptr, nullptr);
    if (dialogs == 0)
        return;
    g_signal_handler_block(accept, dialogs);
    g_signal_connect(accept, "clicked", G_CALLBACK(onAcceptClicked), &answer);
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
        // Outlives the dialog, whose handlers point to it.
        ExistingFolderAnswer existing{qvdesktop::toNative(request.proposedName), std::string()};
        wxFileDialog dialog(m_mainWindow, request.prompt, request.startFolder, request.proposedName,
                            wxFileSelectorDefaultWildcardStr, wxFD_SAVE);
        setAcceptTitle(dialog, request.prompt);
        acceptExistingFolders(dialog, existing);
        letEnterActOnTypedName(dialog);
        addFilePanelMessage(dialog, request.message);
        m_dialog = &dialog;
        ok = dialog.ShowModal() == wxID_OK;
        path = dialog.GetPath();
        if (!existing.chosen.empty()) {
            ok = true;
            path = qvdesktop::fromNative(existing.chosen);
        }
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
