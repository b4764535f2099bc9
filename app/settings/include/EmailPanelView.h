#pragma once
// The wx view of EmailControl: creates the panel's controls under the settings
// window's host area and hands them to the controller.

#include "EmailControl.h"

#include <wx/window.h>

namespace qvsettings {

// The two panel views the e-mail controller serves.
struct EmailPanels {
    wxWindow* notification = nullptr;
    wxWindow* confirm = nullptr;
};
EmailPanels createEmailPanels(wxWindow* parent, EmailControl& control);

} // namespace qvsettings
