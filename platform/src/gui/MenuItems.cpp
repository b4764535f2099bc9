#include "MenuItems.h"

#include <gtk/gtk.h>
#include <wx/menuitem.h>

namespace qvdesktop {

namespace {

// The native item exists once the item has been appended to its menu.
GtkWidget* nativeItem(wxMenuItem* item)
{
    return item ? item->GetMenuItem() : nullptr;
}

} // namespace

void setMenuItemToolTip(wxMenuItem* item, const wxString& text)
{
    if (GtkWidget* widget = nativeItem(item))
        gtk_widget_set_tooltip_text(widget, text.empty() ? nullptr : text.utf8_str().data());
}

void showMenuItemImage(wxMenuItem* item)
{
    GtkWidget* widget = nativeItem(item);
    if (!widget)
        return;
    // Only items made with an image have the property; asked by name, the
    // item's kind needs no call the toolkit has retired.
    GObject* object = G_OBJECT(widget);
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(object), "always-show-image"))
        g_object_set(object, "always-show-image", TRUE, nullptr);
}

wxBitmap themeIcon(const wxString& name, int size)
{
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    if (!theme || name.empty() || size <= 0)
        return wxNullBitmap;
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gtk_icon_theme_load_icon(theme, name.utf8_str().data(), size,
                                                 GTK_ICON_LOOKUP_FORCE_SIZE, &error);
    if (error)
        g_error_free(error);
    // The bitmap takes the pixbuf over.
    return pixbuf ? wxBitmap(pixbuf) : wxNullBitmap;
}

} // namespace qvdesktop
