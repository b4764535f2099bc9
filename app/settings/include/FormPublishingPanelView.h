#pragma once
// The wx view of FormPublishingControl: the log-in view and the logged-in
// view of the Form Publishing panel under the settings window's host area.
// The window shows one of them at a time, as the controller chooses.

#include "FormPublishingControl.h"

#include <wx/window.h>

namespace qvsettings {

// The two views the form publishing controller serves. Their controls carry
// names for the tests: "zentraUser", "zentraPassword", "loadLastCredentials",
// "zentraSignIn", "zentraHomePage"; "loggedUser", "publishUrls",
// "changeAccount".
struct FormPublishingPanels {
    wxWindow* logIn = nullptr;
    wxWindow* loggedIn = nullptr;
};
FormPublishingPanels createFormPublishingPanels(wxWindow* parent, FormPublishingControl& control);

} // namespace qvsettings
