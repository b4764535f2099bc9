#include "PaymentPanelView.h"

#include <wx/panel.h>

namespace qvsettings {

wxWindow* createPaymentPanel(wxWindow* parent, PaymentControl&)
{
    return new wxPanel(parent);
}

} // namespace qvsettings
