#include "GeneralPanelView.h"

#include <wx/panel.h>

namespace qvsettings {

wxWindow* createGeneralPanel(wxWindow* parent, GeneralControl&)
{
    return new wxPanel(parent);
}

} // namespace qvsettings
