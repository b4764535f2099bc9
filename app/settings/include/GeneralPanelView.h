#pragma once
// The wx view of GeneralControl: creates the panel's controls under the settings
// window's host area and hands them to the controller.

#include "GeneralControl.h"

#include <wx/window.h>

namespace qvsettings {

wxWindow* createGeneralPanel(wxWindow* parent, GeneralControl& control);

} // namespace qvsettings
