#pragma once
// What the editor page's "nativeApp" methods do: the project core answers
// the page's questions and records its undo states, the form settings follow
// element renames, and the application controller opens the sheets the page
// asks for.
//
// Every method runs while the page waits for its answer, on the main thread:
// nothing here calls into the page, and the sheets open without waiting for
// the user.

#include "AppShell.h"
#include "MyWebViewDelegate.h"

class ProjectManager;

namespace qvdesktop {

class ScriptBridge : public MyWebViewDelegate::Handler {
public:
    // Neither is owned; both must outlive the bridge.
    ScriptBridge(ProjectManager& manager, IEditorController& controller);
    ScriptBridge(const ScriptBridge&) = delete;
    ScriptBridge& operator=(const ScriptBridge&) = delete;

    void pushUndo(const wxString& state) override;
    wxString projectName() override;
    void bringToFront() override;
    void displayAlert(const wxString& message) override;
    bool canStoreInDataBase() override;
    bool canEnablePayments() override;
    bool canAttachToMail() override;
    void getPredefinedList(const wxString& elementId) override;
    void updateNameInSettings(const wxString& oldName, const wxString& newName) override;
    void updateNameInNewsTmp(const wxString& oldName, const wxString& newName) override;
    void restoreNameInSettings(const wxString& name) override;
    void updateOptionInSettings(const wxString& element, const wxString& oldOption,
                                const wxString& newOption) override;
    void getBackGroundImage(const wxString& elementId) override;
    void displayAlertEnablePayments() override;
    int32_t getColorboxAutoTime() override;
    wxString getApplicationLanguage() override;
    wxString validateConditionalRule(const wxString& rule) override;
    wxString getThemeType() override;
    bool useColorbox() override;
    wxString obfuscate(const wxString& text) override;
    wxString getPaymentDisplay() override;
    void editCommand(const wxString& command) override;
    int32_t keysPressed() override;

private:
    ProjectManager& m_manager;
    IEditorController& m_controller;
};

} // namespace qvdesktop
