#include "FileDialogs.h"

#include <gtk/gtk.h>
#include <wx/filedlg.h>
#include <wx/stattext.h>

namespace qvwindows {

namespace {

// The dialog builds the line itself, through a plain function: the text
// waits here for it. One dialog is up at a time.
wxString g_message;

wxWindow* createMessage(wxWindow* parent)
{
    auto* line = new wxStaticText(parent, wxID_ANY, wxString());
    // As written: the refusal lists "&" among the characters.
    line->SetLabelText(g_message);
    line->SetForegroundColour(*wxRED);
    return line;
}

GtkWidget* findChooserWidget(GtkWidget* widget)
{
    if (GTK_IS_FILE_CHOOSER_WIDGET(widget))
        return widget;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* c = children; c && !found; c = c->next)
            found = findChooserWidget(GTK_WIDGET(c->data));
        g_list_free(children);
    }
    return found;
}

// Runs before the name field sees the key. The toolkit greys its Save
// button until it has judged the typed name, which it does a moment after
// the typing: an Enter that comes first finds the button greyed and does
// nothing. Asking the toolkit to judge the name now lets the Enter act on
// what was typed, by the toolkit's own checks.
gboolean onDialogKey(GtkWidget* dialog, GdkEventKey* event, gpointer)
{
    if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter &&
        event->keyval != GDK_KEY_ISO_Enter)
        return FALSE;
    if (!GTK_IS_ENTRY(gtk_window_get_focus(GTK_WINDOW(dialog))))
        return FALSE;
    GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    if (accept == nullptr || gtk_widget_get_sensitive(accept))
        return FALSE;
    if (GtkWidget* chooser = findChooserWidget(dialog))
        g_signal_emit_by_name(chooser, "selection-changed");
    return FALSE;
}

} // namespace

void letEnterActOnTypedName(wxFileDialog& dialog)
{
    GtkWidget* widget = dialog.GetHandle();
    if (widget != nullptr && GTK_IS_DIALOG(widget))
        g_signal_connect(widget, "key-press-event", G_CALLBACK(onDialogKey), nullptr);
}

void addFilePanelMessage(wxFileDialog& dialog, const wxString& message)
{
    if (message.empty())
        return;
    g_message = message;
    dialog.SetExtraControlCreator(&createMessage);
}

} // namespace qvwindows
