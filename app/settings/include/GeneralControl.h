#pragma once
// The General panel of the form settings window. (Until its controls exist it
// shows nothing and changes nothing.)

#include "FormSettings.h"
#include "SettingsPanel.h"

#include <memory>

namespace qvsettings {

class GeneralControl : public SettingsPanel {
public:
    void loadSettings(ProjectManager* manager, IPanelHost* host) override;
    void apply() override;
    std::unique_ptr<GeneralSettings> dataFromInterface();

    // An empty lightbox delay becomes "0".
    void verifyApplyAfterValue();
};

} // namespace qvsettings
