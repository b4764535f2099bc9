#pragma once
// The Saving Data panel of the form settings window. (Until its controls exist it
// shows nothing and changes nothing.)

#include "FormSettings.h"
#include "SettingsPanel.h"

#include <memory>

namespace qvsettings {

class DataControl : public SettingsPanel {
public:
    void loadSettings(ProjectManager* manager, IPanelHost* host) override;
    void apply() override;
    std::unique_ptr<DataSettings> dataFromInterface();

    // An empty data file name becomes the default one.
    void verifyCsvName();
};

} // namespace qvsettings
