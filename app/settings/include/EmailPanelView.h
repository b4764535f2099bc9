#pragma once
// The wx view of EmailControl: the Notification Email and Confirm Email
// panels under the settings window's host area, with their fields, template
// menus, edit and add menus, previews and the customize sheet. A thin view:
// the controller decides everything.

#include "EmailControl.h"

#include <wx/window.h>

#include <functional>

namespace qvsettings {

class EmailPreview;

// The two panel views the e-mail controller serves.
struct EmailPanels {
    wxWindow* notification = nullptr;
    wxWindow* confirm = nullptr;
};
EmailPanels createEmailPanels(wxWindow* parent, EmailControl& control);

// For the tests and the screenshots: the controls of the panels made by
// createEmailPanels, found by the names the view gives them ("notifTo",
// "autoTemplate", ...), the previews, and a stand-in for the open panel.
EmailPreview* emailPreview(const EmailPanels& panels, bool isNotification);
// While set, the import's open panel is not shown: `responder` answers it
// (true and a path for a chosen file).
void setEmailImportResponder(std::function<bool(wxString& path)> responder);

} // namespace qvsettings
