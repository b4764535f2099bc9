#pragma once
// The Payment panel of the form settings window. (Until its controls exist it
// shows nothing and changes nothing.)

#include "FormSettings.h"
#include "SettingsPanel.h"

#include <memory>

namespace qvsettings {

class PaymentControl : public SettingsPanel {
public:
    void loadSettings(ProjectManager* manager, IPanelHost* host) override;
    void apply() override;
    std::unique_ptr<PaymentSettings> dataFromInterface();

    // The payment problems as flags; 0 when there are none.
    int verifyPayments();
    bool isPaymentActive();
    // Keeps the credentials typed for the gateway shown before another one
    // is chosen.
    void saveCurrentPaymentOptions();
};

} // namespace qvsettings
