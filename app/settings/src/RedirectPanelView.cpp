/*
 * Shows three radio buttons, each with its text control, and a row of tools for inserting form
 * field names and restoring a default. User actions go to the RedirectControl through tell(), and
 * the controller answers by calling the view methods. The panel also remembers which text last had
 * the keyboard, because pressing Insert takes the focus away from it. Panel and controller hold
 * plain pointers to each other, and whichever goes first clears the other's.
 */
#include "RedirectPanelView.h"

#include "LinkControls.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace qvsettings {

namespace {

// Both in pixels. The texts are indented further than the radio buttons, 24 against 8, so each is
// seen to belong to the button above it.
const int kGap = 8;
const int kIndent = 24;

// The panel and its controls. Either the panel or its controller may go
// first (a destroyed window lingers until the next idle time): each lets go
// of the other.
class RedirectPanel : public wxPanel, public IRedirectPanelView {
public:
    RedirectPanel(wxWindow* parent, RedirectControl& control);
    ~RedirectPanel() override
    {
        if (m_control)
            m_control->setView(nullptr);
    }
    // Called by the controller's destructor. The buttons stay bound, but tell() does nothing from
    // then on, and the panel's own destructor no longer calls the controller.
    void detach() override { m_control = nullptr; }

    void setOption(std::int32_t type) override;
    std::int32_t option() const override;
    void setText(RedirectText which, const wxString& text) override;
    wxString text(RedirectText which) const override;
    void setGotoPageEnabled(bool enabled) override { m_gotoPage->Enable(enabled); }
    void setTextEditable(RedirectText which, bool editable) override;
    void setFieldsEnabled(bool enabled) override;
    void setFieldNames(const std::vector<wxString>& names) override;
    wxString chosenFieldName() const override;
    // Gives the text last used, not the window that has the keyboard now: while Insert is being
    // pressed, the focus is on the button.
    RedirectText focusedText() const override { return m_lastText; }
    void replaceSelection(RedirectText which, const wxString& text) override;
    void endEditing() override { m_lastText = RedirectText::None; }

private:
    wxTextCtrl* control(RedirectText which) const;
    void tracksFocus(wxWindow* window, RedirectText which);

    // Tells the controller, while there is one.
    void tell(void (RedirectControl::*action)())
    {
        if (m_control)
            (m_control->*action)();
    }

    // Not owned. Set by the constructor and null after detach().
    RedirectControl* m_control;
    wxRadioButton* m_radioConfirmMessage = nullptr;
    wxRadioButton* m_radioRedirectPage = nullptr;
    wxRadioButton* m_radioCustomPage = nullptr;
    wxTextCtrl* m_confirmMessage = nullptr;
    qvwindows::TextFieldWithDefault* m_gotoPage = nullptr;
    wxTextCtrl* m_customHtml = nullptr;
    wxChoice* m_customCombo = nullptr;
    wxButton* m_insert = nullptr;
    wxButton* m_restore = nullptr;
    // The text control the user typed in last. Choosing a field name and
    // pressing Insert moves the keyboard to those two controls on this
    // desktop, so the insertion goes to the text they came from; any other
    // control taking the keyboard ends that.
    RedirectText m_lastText = RedirectText::None;
};

// Makes a window set m_lastText whenever it gets the keyboard. Passing RedirectText::None makes it
// clear the memory instead.
void RedirectPanel::tracksFocus(wxWindow* window, RedirectText which)
{
    window->Bind(wxEVT_SET_FOCUS, [this, which](wxFocusEvent& event) {
        // Without Skip() the control's own focus handling would not run, and a text control could
        // be left without its caret.
        event.Skip();
        m_lastText = which;
    });
}

RedirectPanel::RedirectPanel(wxWindow* parent, RedirectControl& control)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "redirectPanel"),
      m_control(&control)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    // wxRB_GROUP starts a new group, and the two later radio buttons, created without it, join it.
    // Choosing one therefore clears the others, and a further wxRB_GROUP among them would split
    // the group.
    m_radioConfirmMessage = new wxRadioButton(
        this, wxID_ANY, _("Show a confirmation message in place of the form"), wxDefaultPosition,
        wxDefaultSize, wxRB_GROUP, wxDefaultValidator, "radioConfirmMessage");
    top->Add(m_radioConfirmMessage, 0, wxLEFT | wxRIGHT | wxTOP, kGap);
    // Lines are not wrapped, so a long one scrolls sideways and line breaks are only those the
    // user typed.
    m_confirmMessage =
        new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(520, 90),
                       wxTE_MULTILINE | wxTE_DONTWRAP, wxDefaultValidator, "confirmMessage");
    top->AddSpacer(kGap / 2);
    top->Add(m_confirmMessage, 0, wxEXPAND | wxLEFT | wxRIGHT, kIndent);
    top->AddSpacer(kGap);

    m_radioRedirectPage =
        new wxRadioButton(this, wxID_ANY, _("Redirect to another page:"), wxDefaultPosition,
                          wxDefaultSize, 0, wxDefaultValidator, "radioRedirectPage");
    top->Add(m_radioRedirectPage, 0, wxLEFT | wxRIGHT | wxTOP, kGap);
    m_gotoPage = new qvwindows::TextFieldWithDefault(this, wxID_ANY);
    m_gotoPage->SetName("gotoPage");
    top->AddSpacer(kGap / 2);
    top->Add(m_gotoPage, 0, wxEXPAND | wxLEFT | wxRIGHT, kIndent);
    top->AddSpacer(kGap);

    m_radioCustomPage =
        new wxRadioButton(this, wxID_ANY, _("Show a custom confirmation page"), wxDefaultPosition,
                          wxDefaultSize, 0, wxDefaultValidator, "radioCustomConfirmationPage");
    top->Add(m_radioCustomPage, 0, wxLEFT | wxRIGHT | wxTOP, kGap);
    m_customHtml = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(520, 130),
                                  wxTE_MULTILINE | wxTE_DONTWRAP, wxDefaultValidator, "customHtml");
    top->AddSpacer(kGap / 2);
    top->Add(m_customHtml, 0, wxEXPAND | wxLEFT | wxRIGHT, kIndent);
    top->AddSpacer(kGap);

    auto* tools = new wxBoxSizer(wxHORIZONTAL);
    tools->Add(new wxStaticText(this, wxID_ANY, _("Form field:")), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    m_customCombo = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(180, -1), 0, nullptr, 0,
                                 wxDefaultValidator, "customCombo");
    tools->Add(m_customCombo, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    m_insert = new wxButton(this, wxID_ANY, _("Insert"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "insertField");
    tools->Add(m_insert, 0, wxALIGN_CENTER_VERTICAL);
    // Takes up the spare width, which pushes Restore Default to the right edge.
    tools->AddStretchSpacer();
    m_restore = new wxButton(this, wxID_ANY, _("Restore Default"), wxDefaultPosition, wxDefaultSize,
                             0, wxDefaultValidator, "buttonRestoreDefaultValue");
    tools->Add(m_restore, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(tools, 0, wxEXPAND | wxALL, kGap);
    SetSizer(top);

    tracksFocus(m_confirmMessage, RedirectText::ConfirmMessage);
    tracksFocus(m_gotoPage, RedirectText::GotoPage);
    tracksFocus(m_customHtml, RedirectText::CustomHtml);
    // The field list and Insert are left out on purpose: if they cleared m_lastText, Insert would
    // no longer know where to put the name.
    for (wxWindow* other : std::initializer_list<wxWindow*>{
             m_radioConfirmMessage, m_radioRedirectPage, m_radioCustomPage, m_restore})
        tracksFocus(other, RedirectText::None);

    // Bound to the panel's own method and not straight to the controller, because the event can
    // still arrive after the controller has gone.
    m_radioConfirmMessage->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        tell(&RedirectControl::enableConfirmMessage);
    });
    m_radioRedirectPage->Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { tell(&RedirectControl::enableRedirectPage); });
    m_radioCustomPage->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        tell(&RedirectControl::enableCustomConfirmPage);
    });
    m_insert->Bind(wxEVT_BUTTON,
                   [this](wxCommandEvent&) { tell(&RedirectControl::insertFieldsFromCombo); });
    m_restore->Bind(wxEVT_BUTTON,
                    [this](wxCommandEvent&) { tell(&RedirectControl::restoreDefaultValue); });
}

// Finds the control for a text. None gives null, which the callers check, so their calls with None
// do nothing or give an empty string.
wxTextCtrl* RedirectPanel::control(RedirectText which) const
{
    switch (which) {
    case RedirectText::GotoPage:
        return m_gotoPage;
    case RedirectText::ConfirmMessage:
        return m_confirmMessage;
    case RedirectText::CustomHtml:
        return m_customHtml;
    case RedirectText::None:
        break;
    }
    return nullptr;
}

// Selecting a button from code clears the others in the group but sends no radio event, so the
// controller can call this while handling one without being called again. Any type other than the
// two tested selects the confirmation message.
void RedirectPanel::setOption(std::int32_t type)
{
    if (type == RedirectSettings::GOTO_PAGE)
        m_radioRedirectPage->SetValue(true);
    else if (type == RedirectSettings::CONFIRM_PAGE)
        m_radioCustomPage->SetValue(true);
    else
        m_radioConfirmMessage->SetValue(true);
}

// Reads the choice from the buttons themselves, so no copy has to be kept in step. The message is
// the answer when neither of the other two is selected.
std::int32_t RedirectPanel::option() const
{
    if (m_radioRedirectPage->GetValue())
        return RedirectSettings::GOTO_PAGE;
    if (m_radioCustomPage->GetValue())
        return RedirectSettings::CONFIRM_PAGE;
    return RedirectSettings::INLINE_MESSAGE;
}

void RedirectPanel::setText(RedirectText which, const wxString& text)
{
    // ChangeValue, unlike SetValue, sends no text event, so filling the panel does not look like
    // typing.
    if (wxTextCtrl* ctrl = control(which))
        ctrl->ChangeValue(text);
}

wxString RedirectPanel::text(RedirectText which) const
{
    const wxTextCtrl* ctrl = control(which);
    return ctrl ? ctrl->GetValue() : wxString();
}

// Makes a text read-only rather than disabled, so the user can still scroll it, select from it and
// copy. The grey colour is then the only sign that it takes no typing.
void RedirectPanel::setTextEditable(RedirectText which, bool editable)
{
    wxTextCtrl* ctrl = control(which);
    if (!ctrl)
        return;
    ctrl->SetEditable(editable);
    const wxColour colour =
        wxSystemSettings::GetColour(editable ? wxSYS_COLOUR_WINDOWTEXT : wxSYS_COLOUR_GRAYTEXT);
    ctrl->SetForegroundColour(colour);
    // A multi-line text keeps the colour its characters were written in:
    // the text already there takes the new one too.
    const wxTextAttr style(colour);
    // The default style covers what is typed from now on, and SetStyle covers position 0 to the
    // end, which is the text already there.
    ctrl->SetDefaultStyle(style);
    ctrl->SetStyle(0, ctrl->GetLastPosition(), style);
    ctrl->Refresh();
}

// The list and its button go together: a name chosen without Insert would have no effect.
void RedirectPanel::setFieldsEnabled(bool enabled)
{
    m_customCombo->Enable(enabled);
    m_insert->Enable(enabled);
}

void RedirectPanel::setFieldNames(const std::vector<wxString>& names)
{
    m_customCombo->Clear();
    for (const wxString& name : names)
        m_customCombo->Append(name);
    // The first name is chosen so that Insert works at once. With no names nothing is selected,
    // and chosenFieldName() gives an empty string.
    if (!names.empty())
        m_customCombo->SetSelection(0);
}

wxString RedirectPanel::chosenFieldName() const
{
    // Nothing selected gives -1, which is not a valid index for GetString(), so it is tested
    // first.
    const int chosen = m_customCombo->GetSelection();
    return chosen == wxNOT_FOUND ? wxString()
                                 : m_customCombo->GetString(static_cast<unsigned>(chosen));
}

void RedirectPanel::replaceSelection(RedirectText which, const wxString& text)
{
    wxTextCtrl* ctrl = control(which);
    if (!ctrl)
        return;
    long from = 0;
    long to = 0;
    // With nothing selected both ends are the caret position, and Replace() then simply inserts
    // there.
    ctrl->GetSelection(&from, &to);
    ctrl->Replace(from, to, text);
    // Puts the caret right after the new text. In "Dear x" with the x selected, from is 5;
    // "[Name]" has 6 characters, so the caret goes to 11, the end of "Dear [Name]".
    ctrl->SetInsertionPoint(from + static_cast<long>(text.length()));
    // The user goes on typing where the name went in.
    ctrl->SetFocus();
}

} // namespace

// The panel belongs to parent, and the controller gets a plain pointer to it. The panel starts
// with empty texts; a loadSettings() call after this one fills them.
wxWindow* createRedirectPanel(wxWindow* parent, RedirectControl& control)
{
    auto* panel = new RedirectPanel(parent, control);
    // Done once the constructor has finished, so the controller is never handed a panel whose
    // controls are still missing.
    control.setView(panel);
    panel->Fit();
    return panel;
}

} // namespace qvsettings
