#pragma once
// What the toolkit's menu items do not offer on this desktop: a tool tip
// (an item's help string shows nowhere without a status bar), an image that
// is shown (the desktop hides menu images unless an item asks to show its
// own), and the icons of the desktop's theme by name, as application
// entries give them. Main thread only.

#include <wx/bitmap.h>
#include <wx/string.h>

class wxMenuItem;

namespace qvdesktop {

// Sets the tool tip of an item already in its menu; an empty text removes
// it. Does nothing for an item not yet in a menu.
void setMenuItemToolTip(wxMenuItem* item, const wxString& text);

// Makes an item already in its menu show its image whatever the desktop's
// setting. Does nothing for an item without an image or not yet in a menu.
void showMenuItemImage(wxMenuItem* item);

// The icon `name` of the desktop's icon theme at `size` pixels square;
// not ok when the theme has none of that name.
wxBitmap themeIcon(const wxString& name, int size);

} // namespace qvdesktop
