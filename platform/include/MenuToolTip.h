#pragma once
// A tool tip on a menu item. The toolkit's menu items carry only a help
// string, which this desktop shows nowhere without a status bar; the
// native item can show a tool tip of its own. Main thread only.

#include <wx/string.h>

class wxMenuItem;

namespace qvdesktop {

// Sets the tool tip of an item already in its menu; an empty text removes
// it. Does nothing for an item not yet in a menu.
void setMenuItemToolTip(wxMenuItem* item, const wxString& text);

} // namespace qvdesktop
