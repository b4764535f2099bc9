#pragma once
// The wx view of RedirectControl: creates the panel's controls under the settings
// window's host area and hands them to the controller.

#include "RedirectControl.h"

#include <wx/window.h>

namespace qvsettings {

wxWindow* createRedirectPanel(wxWindow* parent, RedirectControl& control);

} // namespace qvsettings
