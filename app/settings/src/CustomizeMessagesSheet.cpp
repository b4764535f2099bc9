/*
 * Puts up the sheet in which a message template's name and code are edited, and links it to its
 * controller through a view object. The view keeps a copy of the layout, name, body and field
 * names it is given, so they can be set before any sheet exists, and beginSheet() fills a new
 * sheet from them. While a sheet is up, the same setters also write into its controls, and typed
 * text is read straight from those. Button presses reach the controller through the view, which
 * may have lost it, so each handler asks for it anew.
 */
#include "CustomizeMessagesSheet.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace qvsettings {

namespace {

// Room for a table row of e-mail HTML without wrapping, well inside a
// 1366x768 screen.
const wxSize kCodeSize(640, 300);

} // namespace

CustomizeMessagesSheet::CustomizeMessagesSheet(wxWindow* window, CustomizeMessagesWindow& owner)
    : Sheet(window, _("Customize Message")), m_owner(owner)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_heading = new wxStaticText(this, wxID_ANY, wxString());
    m_heading->SetFont(m_heading->GetFont().Bold());
    column->Add(m_heading, 0, wxLEFT | wxRIGHT | wxTOP, 12);

    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    m_nameLabel = new wxStaticText(this, wxID_ANY, _("Template Name:"));
    // wxTE_PROCESS_ENTER makes the field send wxEVT_TEXT_ENTER, which is bound below to the same
    // handler as OK.
    m_name = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                            wxTE_PROCESS_ENTER);
    m_name->SetName("customizeName");
    nameRow->Add(m_nameLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    nameRow->Add(m_name, 1, wxALIGN_CENTER_VERTICAL);
    column->Add(nameRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);

    m_bodyLabel = new wxStaticText(this, wxID_ANY, wxString());
    column->Add(m_bodyLabel, 0, wxLEFT | wxRIGHT | wxTOP, 12);
    m_code = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, kCodeSize,
                            wxTE_MULTILINE | wxTE_DONTWRAP | wxHSCROLL);
    m_code->SetName("customizeCode");
    m_code->SetFont(wxSystemSettings::GetFont(wxSYS_ANSI_FIXED_FONT));
    column->Add(m_code, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);

    m_note = new wxStaticText(this, wxID_ANY,
                              _("OK saves your code as the template, under the name above. A "
                                "template made with Talvio becomes plain HTML when its code "
                                "changes."));
    // Breaks the note at the width of the code field, so that its one long line does not widen the
    // sheet.
    m_note->Wrap(kCodeSize.GetWidth());
    column->Add(m_note, 0, wxLEFT | wxRIGHT | wxTOP, 12);

    auto* fieldsRow = new wxBoxSizer(wxHORIZONTAL);
    m_varsLabel = new wxStaticText(this, wxID_ANY, _("Form fields:"));
    m_fields = new wxChoice(this, wxID_ANY);
    m_fields->SetName("customizeFields");
    m_insert = new wxButton(this, wxID_ANY, _("Insert"));
    m_insert->SetToolTip(_("Puts the chosen field, in square brackets, where the cursor is in "
                           "the code"));
    fieldsRow->Add(m_varsLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    fieldsRow->Add(m_fields, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    fieldsRow->Add(m_insert, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(fieldsRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_cancel = new wxButton(this, wxID_ANY, _("Cancel"));
    m_ok = new wxButton(this, wxID_ANY, _("OK"));
    buttons->AddStretchSpacer();
    buttons->Add(m_cancel, 0, wxRIGHT, 8);
    buttons->Add(m_ok, 0);
    column->Add(buttons, 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(column);
    m_ok->SetDefault();

    // These two handlers note which text field had the focus last. Pressing Insert can move the
    // focus to the button, so the focus at that moment would not tell. Skip() lets the control do
    // its own focus handling as well.
    m_code->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        m_codeLastFocused = true;
        event.Skip();
    });
    m_name->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        m_codeLastFocused = false;
        event.Skip();
    });
    const auto ok = [this](wxCommandEvent&) {
        if (CustomizeMessagesControl* control = m_owner.control())
            control->endCustomizeWin();
    };
    m_name->Bind(wxEVT_TEXT_ENTER, ok);
    m_ok->Bind(wxEVT_BUTTON, ok);
    m_insert->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (CustomizeMessagesControl* control = m_owner.control())
            control->insertField();
    });
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (CustomizeMessagesControl* control = m_owner.control())
            control->cancelCustomizeWin();
    });
    Bind(wxEVT_CHAR_HOOK, &CustomizeMessagesSheet::onKey, this);
}

void CustomizeMessagesSheet::arrange(const CustomizeLayout& layout)
{
    m_nameLabel->Show(layout.asEmail);
    m_name->Show(layout.asEmail);
    m_note->Show(layout.withNote);
    m_bodyLabel->SetLabel(layout.bodyLabel);
    m_heading->SetLabel(layout.heading);
    // The code takes the room the hidden rows leave.
    Layout();
    // The minimum size set in the constructor counted the name row and the note as shown; this one
    // counts only the rows left visible.
    GetSizer()->SetSizeHints(this);
}

// Appending selects nothing, so the first field is chosen here and Insert has something to work on
// at once. Without names both the menu and the button are disabled.
void CustomizeMessagesSheet::showFields(const std::vector<wxString>& names)
{
    m_fields->Clear();
    for (const wxString& name : names)
        m_fields->Append(name);
    if (!names.empty())
        m_fields->SetSelection(0);
    m_fields->Enable(!names.empty());
    m_insert->Enable(!names.empty());
}

// Gives the code that detach() also ends with, while the view's endSheet() uses
// SheetReturnDefault. The end handler in beginSheet() ignores which one it gets.
bool CustomizeMessagesSheet::closeCode(int& returnCode) const
{
    returnCode = SheetReturnAlternate;
    return true;
}

// A wxEVT_CHAR_HOOK handler that does not skip the event keeps the key from the focused control,
// so typing in the sheet depends on this Skip().
void CustomizeMessagesSheet::onKey(wxKeyEvent& event)
{
    // Enter is a line break in the code and presses whatever button has
    // the focus; the name field sends its own Enter.
    event.Skip();
}

// ---------------------------------------------------------------------------
// The view

CustomizeMessagesWindow::CustomizeMessagesWindow(wxWindow* window,
                                                 CustomizeMessagesControl& control)
    : m_window(window), m_control(&control)
{
}

// The controller may have been given another view since, and that one must stay registered. The
// sheet is tested through m_sheet and not sheet(), so one that has ended but still exists is
// destroyed too.
CustomizeMessagesWindow::~CustomizeMessagesWindow()
{
    if (m_control && m_control->view() == this)
        m_control->setView(nullptr);
    if (m_sheet)
        m_sheet->Destroy();
}

void CustomizeMessagesWindow::detach()
{
    // Cleared before the sheet is ended, because the end handler set in beginSheet() tests it and
    // would otherwise call back into the controller that is letting go.
    m_control = nullptr;
    // Nobody is left to hear how it ends.
    if (CustomizeMessagesSheet* up = sheet())
        up->endSheet(SheetReturnAlternate);
}

// A sheet that has ended counts as none here, even if its window still exists, so callers need
// only one null check.
CustomizeMessagesSheet* CustomizeMessagesWindow::sheet() const
{
    return m_sheet && m_sheet->isSheetUp() ? m_sheet.get() : nullptr;
}

void CustomizeMessagesWindow::arrange(const CustomizeLayout& layout)
{
    m_layout = layout;
    if (CustomizeMessagesSheet* up = sheet())
        up->arrange(layout);
}

void CustomizeMessagesWindow::showName(const wxString& name)
{
    m_name = name;
    if (CustomizeMessagesSheet* up = sheet())
        up->nameField()->ChangeValue(name);
}

// Typing does not change m_name, which holds the last name given to showName(). With no sheet up
// the answer is therefore empty and not that name, and the controller has to read the text before
// it ends the sheet. typedBody() works the same way.
wxString CustomizeMessagesWindow::typedName() const
{
    CustomizeMessagesSheet* up = sheet();
    return up ? up->nameField()->GetValue() : wxString();
}

void CustomizeMessagesWindow::showBody(const wxString& body)
{
    m_body = body;
    if (CustomizeMessagesSheet* up = sheet()) {
        up->codeField()->ChangeValue(body);
        up->codeField()->SetInsertionPoint(0);
    }
}

wxString CustomizeMessagesWindow::typedBody() const
{
    CustomizeMessagesSheet* up = sheet();
    return up ? up->codeField()->GetValue() : wxString();
}

void CustomizeMessagesWindow::showFields(const std::vector<wxString>& names)
{
    m_fields = names;
    if (CustomizeMessagesSheet* up = sheet())
        up->showFields(names);
}

// -1 stands both for no sheet and for a menu without a selection, since wxChoice reports that as
// wxNOT_FOUND, which is -1.
int CustomizeMessagesWindow::chosenField() const
{
    CustomizeMessagesSheet* up = sheet();
    return up ? up->fieldMenu()->GetSelection() : -1;
}

bool CustomizeMessagesWindow::codeHasFocus() const
{
    CustomizeMessagesSheet* up = sheet();
    return up && up->codeHasFocus();
}

void CustomizeMessagesWindow::insertInCode(const wxString& text)
{
    CustomizeMessagesSheet* up = sheet();
    if (up == nullptr)
        return;
    wxTextCtrl* code = up->codeField();
    // Without a selection both ends are the cursor position and Replace() simply inserts. With
    // characters 5 to 9 selected, those four give way to the new text.
    long from = 0;
    long to = 0;
    code->GetSelection(&from, &to);
    code->Replace(from, to, text);
    // Back where the user was typing.
    code->SetFocus();
}

void CustomizeMessagesWindow::beginSheet()
{
    if (isSheetUp())
        return;
    // Filled through this local pointer, because sheet() only answers for a sheet that is already
    // up, and the view's own setters would just store their values again.
    auto* sheet = new CustomizeMessagesSheet(m_window, *this);
    m_sheet = sheet;
    sheet->showFields(m_fields);
    sheet->nameField()->ChangeValue(m_name);
    sheet->codeField()->ChangeValue(m_body);
    sheet->arrange(m_layout);
    sheet->beginSheet([this](int) {
        // Escape or the close button: the controller hears of it as Cancel
        // (a sheet it ended itself is already down there).
        if (m_control)
            m_control->cancelCustomizeWin();
    });
    // The work is in the code, or in the name of a new template.
    if (sheet->nameField()->IsShown() && sheet->nameField()->GetValue().empty())
        sheet->nameField()->SetFocus();
    else
        sheet->codeField()->SetFocus();
}

void CustomizeMessagesWindow::endSheet()
{
    if (CustomizeMessagesSheet* up = sheet())
        up->endSheet(SheetReturnDefault);
}

bool CustomizeMessagesWindow::isSheetUp() const
{
    return sheet() != nullptr;
}

// The caller owns the view; the controller keeps only a plain pointer, which the view's destructor
// takes back. A null result means that the controller already has a view, not that something
// failed.
std::unique_ptr<CustomizeMessagesWindow> customizeViewFor(wxWindow* panel,
                                                          CustomizeMessagesControl& control)
{
    if (control.view() != nullptr)
        return nullptr;
    auto view = std::make_unique<CustomizeMessagesWindow>(wxGetTopLevelParent(panel), control);
    control.setView(view.get());
    return view;
}

} // namespace qvsettings
