#pragma once
// The wx view of PaymentControl: creates the panel's controls under the settings
// window's host area and hands them to the controller.

#include "PaymentControl.h"

#include <wx/window.h>

namespace qvsettings {

wxWindow* createPaymentPanel(wxWindow* parent, PaymentControl& control);

} // namespace qvsettings
