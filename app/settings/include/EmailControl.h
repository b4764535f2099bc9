#pragma once
// The notification and confirm e-mail panels of the form settings window. (Until its controls exist it
// shows nothing and changes nothing.)

#include "FormSettings.h"
#include "SettingsPanel.h"

#include <memory>

namespace qvsettings {

class EmailControl : public SettingsPanel {
public:
    void loadSettings(ProjectManager* manager, IPanelHost* host) override;
    void apply() override;
    std::unique_ptr<EmailSettings> dataFromInterface();

    void setWebView(IEditorForm* page);
    // Reads the form's field names from the page again and shows the stored
    // settings again.
    void updateData();
    // 0 when every address is well formed, else which one is not.
    int verifyEmails();
    bool isEmailActive();
    void openImportFromTlv(bool isNotification);
    void setEmailTemplate(const wxString& key, const wxString& html, bool isFromTLV,
                          bool isNotification);
    void clearTLVTemplates(bool isNotification);
    void tlvTemplateToSettings(const wxString& path, const wxString& key, const wxString& name,
                               bool isNotification);
};

} // namespace qvsettings
