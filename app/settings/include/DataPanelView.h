#pragma once
// The wx view of DataControl: creates the panel's controls under the settings
// window's host area and hands them to the controller.

#include "DataControl.h"

#include <wx/window.h>

namespace qvsettings {

wxWindow* createDataPanel(wxWindow* parent, DataControl& control);

} // namespace qvsettings
