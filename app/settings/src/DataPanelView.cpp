#include "DataPanelView.h"

#include <wx/panel.h>

namespace qvsettings {

wxWindow* createDataPanel(wxWindow* parent, DataControl&)
{
    return new wxPanel(parent);
}

} // namespace qvsettings
