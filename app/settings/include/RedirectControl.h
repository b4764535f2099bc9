#pragma once
// The Confirm Options panel of the form settings window: what a visitor sees
// after submitting the form, a confirmation message in place of the form, a
// redirect to another page, or a custom confirmation page. A pop-up of the
// form's field names puts a bracketed field reference into the text being
// edited; a button puts back the default text of the chosen option.
//
// Main thread only. The controls are the only working copy of the settings.

#include "FormSettings.h"
#include "SettingsPanel.h"

#include <memory>
#include <vector>

namespace qvsettings {

// The three texts of the panel, each in a control of its own.
enum class RedirectText { None, GotoPage, ConfirmMessage, CustomHtml };

class RedirectControl;

// The panel's controls. The option is one of RedirectSettings::Type.
class IRedirectPanelView {
public:
    virtual ~IRedirectPanelView() = default;
    // The controller is going away: the controls stop reporting to it.
    virtual void detach() {}
    virtual void setOption(std::int32_t type) = 0;
    virtual std::int32_t option() const = 0;
    virtual void setText(RedirectText which, const wxString& text) = 0;
    virtual wxString text(RedirectText which) const = 0;
    // The address field is enabled or not; the two page texts are editable
    // or read-only, shown in the disabled text colour when read-only.
    virtual void setGotoPageEnabled(bool enabled) = 0;
    virtual void setTextEditable(RedirectText which, bool editable) = 0;
    virtual void setFieldsEnabled(bool enabled) = 0;
    virtual void setFieldNames(const std::vector<wxString>& names) = 0;
    // The name chosen in the pop-up; empty when there is none.
    virtual wxString chosenFieldName() const = 0;
    // The text control the user is typing in, None when no text control of
    // the panel has the keyboard.
    virtual RedirectText focusedText() const = 0;
    // Replaces the selection of a text control (at its insertion point when
    // nothing is selected) with the text.
    virtual void replaceSelection(RedirectText which, const wxString& text) = 0;
    // Takes the keyboard away from the panel's text controls.
    virtual void endEditing() = 0;
};

class RedirectControl : public SettingsPanel {
public:
    RedirectControl() = default;
    ~RedirectControl() override;
    RedirectControl(const RedirectControl&) = delete;
    RedirectControl& operator=(const RedirectControl&) = delete;

    // The view is not owned; null detaches it.
    void setView(IRedirectPanelView* view);

    void loadSettings(ProjectManager* manager, IPanelHost* host) override;
    void apply() override;
    void followStoredSettings(const FormSettingsChange& change) override;
    std::unique_ptr<RedirectSettings> dataFromInterface();

    void setWebView(IEditorForm* page);
    // Reads the form's field names from the page again.
    void updateData();

    // --- actions of the controls ---------------------------------------------
    void enableConfirmMessage();
    void enableRedirectPage();
    void enableCustomConfirmPage();
    // Puts "[name]" for the field chosen in the pop-up into the text being
    // edited.
    void insertFieldsFromCombo();
    void restoreDefaultValue();

    // The field names in the page's answer, in order.
    static std::vector<wxString> fieldNames(const wxString& pageAnswer);

private:
    // The look of the controls for an option; the pop-up of field names only
    // follows the option when the user chose it.
    void showOption(std::int32_t type, bool withFieldsPopUp);
    bool editable(RedirectText which) const;

    IRedirectPanelView* m_view = nullptr;
    IEditorForm* m_page = nullptr;
};

} // namespace qvsettings
