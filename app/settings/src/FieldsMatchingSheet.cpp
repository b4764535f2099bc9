/*
 * Shows the sheet on which MailChimp fields are matched with form elements and the subscription
 * conditions and opt-in are chosen. It keeps no matching of its own: each user action goes to the
 * FieldsMatchingWindowControl, and the reload methods read the controller's state back into the
 * controls. The controller gets the sheet from the maker at the end, fills it through the reload
 * methods and shows it with beginSheet. It is told through sheetEnded when the sheet ends or is
 * destroyed.
 */
#include "FieldsMatchingSheet.h"

#include "SettingsWindow.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <algorithm>

namespace qvsettings {

namespace {

const int kGap = 8;
const int kMargin = 16;
// Shared by the heading and the choices below it, so that the second column lines up.
const int kChoiceWidth = 240;
// Taller than this the rows scroll.
const int kMaxRowsHeight = 280;

// Replaces the items and selects the wanted one, matching case: with the items "-" and "Email", a
// wanted "email" is not found and "-" is selected. An empty list ends with no selection. None of
// this sends a choice event, so the controller is not told of the fallback.
void fill(wxChoice* choice, const std::vector<wxString>& items, const wxString& selected)
{
    choice->Freeze();
    choice->Clear();
    for (const wxString& item : items)
        choice->Append(item);
    int index = choice->FindString(selected, true);
    if (index == wxNOT_FOUND && !items.empty())
        index = 0;
    choice->SetSelection(index);
    choice->Thaw();
}

} // namespace

// Makes the controls without their content; list name, rows, conditions and the create button's
// title stay empty until the reload methods run.
FieldsMatchingSheet::FieldsMatchingSheet(wxWindow* window, FieldsMatchingWindowControl& control)
    : Sheet(window, _("Match Fields")), m_control(&control)
{
    SetName(kName);
    auto* column = new wxBoxSizer(wxVERTICAL);

    m_listName = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                  "listBeingEdited");
    wxFont bold = m_listName->GetFont();
    bold.MakeBold();
    m_listName->SetFont(bold);
    column->Add(m_listName, 0, wxLEFT | wxRIGHT | wxTOP, kMargin);
    auto* intro = new wxStaticText(
        this, wxID_ANY,
        _("Choose the form element that fills each MailChimp field. Tick fields to create "
          "elements for just those."));
    // Wraps at 2 * 240 + 4 * 16 = 544 pixels, so this text does not set the width of the sheet by
    // its full length.
    intro->Wrap(2 * kChoiceWidth + 4 * kMargin);
    column->Add(intro, 0, wxLEFT | wxRIGHT | wxTOP, kMargin);

    auto* headings = new wxBoxSizer(wxHORIZONTAL);
    auto* fieldHeading = new wxStaticText(this, wxID_ANY, _("MailChimp Field"));
    fieldHeading->SetFont(bold);
    headings->Add(fieldHeading, 1);
    auto* elementHeading = new wxStaticText(this, wxID_ANY, _("Form Element"));
    elementHeading->SetFont(bold);
    elementHeading->SetMinSize(wxSize(kChoiceWidth, -1));
    headings->Add(elementHeading, 0);
    column->Add(headings, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kMargin);

    m_rowsArea = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxVSCROLL | wxTAB_TRAVERSAL, "fieldRows");
    // A rate of 0 turns sideways scrolling off; up and down it goes in steps of 10 pixels.
    m_rowsArea->SetScrollRate(0, 10);
    // Two columns, with 4 pixels between rows and 8 between columns. The first one grows, so the
    // choices stay at the right under their heading.
    m_rowsGrid = new wxFlexGridSizer(2, kGap / 2, kGap);
    m_rowsGrid->AddGrowableCol(0);
    m_rowsArea->SetSizer(m_rowsGrid);
    column->Add(m_rowsArea, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kMargin);

    m_create = new wxButton(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "createFields");
    column->Add(m_create, 0, wxALIGN_RIGHT | wxRIGHT | wxTOP, kMargin);
    column->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kMargin);

    auto* conditions = new wxFlexGridSizer(2, kGap, kGap);
    conditions->AddGrowableCol(1);
    conditions->Add(new wxStaticText(this, wxID_ANY, _("Subscribe the visitor:")), 0,
                    wxALIGN_CENTER_VERTICAL);
    m_subscribe = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(kChoiceWidth, -1), 0,
                               nullptr, 0, wxDefaultValidator, "subscribeCondition");
    // As wide as the sheet: a condition reads whole, also one the page no
    // longer offers ("... (not in the form)").
    conditions->Add(m_subscribe, 1, wxEXPAND);
    conditions->Add(new wxStaticText(this, wxID_ANY, _("Unsubscribe the visitor:")), 0,
                    wxALIGN_CENTER_VERTICAL);
    m_unsubscribe = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(kChoiceWidth, -1), 0,
                                 nullptr, 0, wxDefaultValidator, "unsubscribeCondition");
    conditions->Add(m_unsubscribe, 1, wxEXPAND);
    column->Add(conditions, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kMargin);

    // wxRB_GROUP starts a new group and the next button, made without it, joins. The two must be
    // created in this order with no other radio button between them.
    m_optinOn = new wxRadioButton(
        this, wxID_ANY, _("Ask new subscribers to confirm by email (double opt-in)"),
        wxDefaultPosition, wxDefaultSize, wxRB_GROUP, wxDefaultValidator, "optinOn");
    column->Add(m_optinOn, 0, wxLEFT | wxRIGHT | wxTOP, kMargin);
    m_optinOff =
        new wxRadioButton(this, wxID_ANY, _("Subscribe them without confirmation"),
                          wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "optinOff");
    column->AddSpacer(kGap / 2);
    column->Add(m_optinOff, 0, wxLEFT | wxRIGHT, kMargin);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    m_cancel = new wxButton(this, wxID_ANY, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "cancelMatching");
    buttons->Add(m_cancel, 0, wxRIGHT, kGap);
    m_apply = new wxButton(this, wxID_ANY, _("Apply"), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, "applyMatching");
    buttons->Add(m_apply, 0);
    column->Add(buttons, 0, wxEXPAND | wxALL, kMargin);
    SetSizer(column);
    // Enter applies the matching.
    m_apply->SetDefault();

    m_create->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_control)
            m_control->createFieldsForSelectedFields();
    });
    // The condition is passed on as its text, not as an index, and reloadConditions selects by
    // text as well.
    m_subscribe->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        if (m_control)
            m_control->chooseSubscribe(m_subscribe->GetStringSelection());
    });
    m_unsubscribe->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        if (m_control)
            m_control->chooseUnsubscribe(m_unsubscribe->GetStringSelection());
    });
    // 1 stands for the confirmation e-mail and 0 for none; reloadOptin reads optinRow the same
    // way.
    m_optinOn->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        if (m_control)
            m_control->chooseOptin(1);
    });
    m_optinOff->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        if (m_control)
            m_control->chooseOptin(0);
    });
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_control)
            m_control->closeNoApplyFieldsChanges();
    });
    m_apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_control)
            m_control->applyChangesToCurrentList();
    });
    Bind(wxEVT_ACTIVATE, &FieldsMatchingSheet::onActivate, this);

    // The settings window puts the mailing-list alerts on this sheet while
    // it is up.
    if (auto* settings = dynamic_cast<SettingsWindow*>(window))
        settings->setFieldMatchingSheet(this);
}

// Covers a sheet that is deleted without having been ended, so that the controller does not keep a
// pointer to it.
FieldsMatchingSheet::~FieldsMatchingSheet()
{
    if (m_control)
        m_control->sheetEnded(this);
}

// The size is settled before the sheet is shown, because fitRows adjusts the sheet itself only
// once it is up.
void FieldsMatchingSheet::beginSheet()
{
    fitRows();
    Fit();
    Sheet::beginSheet([this](int) {
        if (m_control)
            m_control->sheetEnded(this);
        // The window is enabled again: the keyboard goes back into it, to
        // the panel shown, so that Tab and Escape reach it.
        if (auto* settings = dynamic_cast<SettingsWindow*>(sheetWindow());
            settings && !settings->IsBeingDeleted())
            settings->showWindow();
    });
    // The keyboard starts on Apply, not on the first row's box.
    m_apply->SetFocus();
}

bool FieldsMatchingSheet::closeCode(int& returnCode) const
{
    // Escape and the window's close box cancel: nothing is stored.
    returnCode = qvdesktop::AlertAlternateReturn;
    giveKeyboardBack();
    // True lets the sheet close. The window is raised just before, since afterwards it would be
    // too late.
    return true;
}

// Ends the sheet from the program's side with the same code as Escape. The callback in beginSheet
// does not look at the code.
void FieldsMatchingSheet::endSheet()
{
    giveKeyboardBack();
    Sheet::endSheet(qvdesktop::AlertAlternateReturn);
}

void FieldsMatchingSheet::giveKeyboardBack() const
{
    // While the sheet still has the keyboard: once it is hidden the display
    // hands the keyboard to no one, and a later request dated by the user's
    // last click is refused as older than that.
    wxWindow* window = sheetWindow();
    // Without a sheet on screen, raising the window would pull it forward for no reason; a window
    // being deleted is left alone.
    if (window && !window->IsBeingDeleted() && isSheetUp())
        window->Raise();
}

void FieldsMatchingSheet::onActivate(wxActivateEvent& event)
{
    // The base class and other handlers still get the event.
    event.Skip();
    if (IsBeingDeleted())
        return;
    // After the event: rebuilding asks the editor page for the form's
    // elements. Pending calls go with the sheet.
    const bool active = event.GetActive();
    CallAfter([this, active]() {
        // Tested again inside the deferred call: the sheet may have ended since the event.
        if (!m_control || !isSheetUp())
            return;
        if (active)
            m_control->windowDidBecomeKey();
        else
            m_control->windowDidResignKey();
    });
}

void FieldsMatchingSheet::reloadListName()
{
    if (m_control)
        m_listName->SetLabel(wxString::Format(_("List: %s"), m_control->listName()));
}

// Makes row i show record i. The index is the only link between a row and its record.
void FieldsMatchingSheet::reloadTable()
{
    if (!m_control)
        return;
    const std::vector<FieldMatchRow>& records = m_control->records();
    const std::vector<std::size_t>& selected = m_control->selectedRows();
    m_rowsArea->Freeze();
    // Rows are made again only when their number changes: a rebuild while
    // the user works in one must not take away the control in use.
    if (records.size() != m_rows.size()) {
        // Passing true deletes the boxes and choices themselves, not just their places in the
        // grid. The pointers in m_rows are invalid from then on, so it is emptied at once.
        m_rowsGrid->Clear(true);
        m_rows.clear();
        for (std::size_t i = 0; i < records.size(); ++i) {
            Row row;
            row.box =
                new wxCheckBox(m_rowsArea, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                               0, wxDefaultValidator, wxString::Format("fieldRow%zu", i));
            row.choice =
                new wxChoice(m_rowsArea, wxID_ANY, wxDefaultPosition, wxSize(kChoiceWidth, -1), 0,
                             nullptr, 0, wxDefaultValidator, wxString::Format("fieldChoice%zu", i));
            m_rowsGrid->Add(row.box, 1, wxALIGN_CENTER_VERTICAL | wxEXPAND);
            m_rowsGrid->Add(row.choice, 0, wxALIGN_CENTER_VERTICAL);
            row.box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { reportSelection(); });
            wxChoice* choice = row.choice;
            // The index is captured by value and stays right, because all rows are made anew when
            // the number of records changes.
            row.choice->Bind(wxEVT_CHOICE, [this, i, choice](wxCommandEvent&) {
                if (m_control)
                    m_control->setElementSelected(i, choice->GetStringSelection());
            });
            m_rows.push_back(row);
        }
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        m_rows[i].box->SetLabel(records[i].field);
        // With the selected rows {0, 2}, the first and third box are ticked and the others
        // cleared. SetValue sends no event, so this does not end up in reportSelection.
        m_rows[i].box->SetValue(std::find(selected.begin(), selected.end(), i) != selected.end());
        // A field without an element asks for "-"; if the list has no such entry, fill takes the
        // first one.
        fill(m_rows[i].choice, records[i].formElements,
             records[i].elementSelected.empty() ? wxString("-") : records[i].elementSelected);
    }
    m_rowsArea->Thaw();
    fitRows();
}

// Gives the rows their full height up to the limit. Five rows of 30 pixels need 5 * 30 + 4 * 4 =
// 166 and are shown whole; twelve need 404, so the area stops at 280 and scrolls.
void FieldsMatchingSheet::fitRows()
{
    m_rowsGrid->Layout();
    const wxSize needed = m_rowsGrid->GetMinSize();
    // The full size goes to the scrolled content, the limited one below to the visible area.
    m_rowsArea->SetVirtualSize(needed);
    m_rowsArea->SetMinSize(wxSize(needed.x + 24, std::min(needed.y, kMaxRowsHeight)));
    // Before the sheet is up beginSheet does the fitting, so it is left out here.
    if (isSheetUp()) {
        Layout();
        Fit();
    }
}

// Sends all ticked rows in ascending order, not just the one that changed. With nothing ticked the
// controller gets an empty list.
void FieldsMatchingSheet::reportSelection()
{
    if (!m_control)
        return;
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].box->GetValue())
            rows.push_back(i);
    }
    m_control->tableSelectionDidChange(rows);
}

// The items are read again together with the titles, since the conditions on offer can change with
// the form.
void FieldsMatchingSheet::reloadConditions()
{
    if (!m_control)
        return;
    fill(m_subscribe, m_control->subscribeItems(), m_control->subscribeTitle());
    fill(m_unsubscribe, m_control->unsubscribeItems(), m_control->unsubscribeTitle());
}

// 0 selects the second button and any other value the first. Setting one clears the other, as they
// form one group.
void FieldsMatchingSheet::reloadOptin()
{
    if (!m_control)
        return;
    if (m_control->optinRow() == 0)
        m_optinOff->SetValue(true);
    else
        m_optinOn->SetValue(true);
}

void FieldsMatchingSheet::reloadCreationButton()
{
    if (!m_control)
        return;
    m_create->SetLabel(m_control->creationButtonTitle());
    m_create->Enable(m_control->creationButtonEnabled());
    // A new title can need a different width, so the sheet is measured again. Before it is shown,
    // beginSheet takes care of that.
    if (isSheetUp()) {
        Layout();
        Fit();
    }
}

// The maker may be kept longer than the window lives, so it holds a weak reference, which turns
// null when the window is gone.
FieldsMatchingWindowControl::SheetMaker fieldsMatchingSheetMaker(wxWindow* window)
{
    wxWeakRef<wxWindow> over(window);
    return [over](FieldsMatchingWindowControl& control) -> IFieldsMatchingView* {
        // Also refuses a window whose destruction has begun but whose object still exists. Callers
        // must expect null.
        if (!over || over->IsBeingDeleted())
            return nullptr;
        return new FieldsMatchingSheet(over.get(), control);
    };
}

} // namespace qvsettings
