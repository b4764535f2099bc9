#pragma once
// The Confirm Options panel of the form settings window. (Until its controls exist it
// shows nothing and changes nothing.)

#include "FormSettings.h"
#include "SettingsPanel.h"

#include <memory>

namespace qvsettings {

class RedirectControl : public SettingsPanel {
public:
    void loadSettings(ProjectManager* manager, IPanelHost* host) override;
    void apply() override;
    std::unique_ptr<RedirectSettings> dataFromInterface();

    void setWebView(IEditorForm* page);
    // Reads the form's field names from the page again.
    void updateData();
};

} // namespace qvsettings
