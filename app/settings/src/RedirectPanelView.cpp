#include "RedirectPanelView.h"

#include <wx/panel.h>

namespace qvsettings {

wxWindow* createRedirectPanel(wxWindow* parent, RedirectControl&)
{
    return new wxPanel(parent);
}

} // namespace qvsettings
