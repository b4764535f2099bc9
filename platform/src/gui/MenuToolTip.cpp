#include "MenuToolTip.h"

#include <wx/menuitem.h>

#include <gtk/gtk.h>

namespace qvdesktop {

void setMenuItemToolTip(wxMenuItem* item, const wxString& text)
{
    // The native item exists once the item has been appended to its menu.
    GtkWidget* widget = item ? item->GetMenuItem() : nullptr;
    if (!widget)
        return;
    gtk_widget_set_tooltip_text(widget, text.empty() ? nullptr : text.utf8_str().data());
}

} // namespace qvdesktop
