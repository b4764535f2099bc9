#include "EmailPanelView.h"

#include <wx/panel.h>

namespace qvsettings {

EmailPanels createEmailPanels(wxWindow* parent, EmailControl&)
{
    return {new wxPanel(parent), new wxPanel(parent)};
}

} // namespace qvsettings
