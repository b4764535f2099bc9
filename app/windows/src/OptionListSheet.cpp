/*
 * Shows the list names beside the options of the selected list and passes the user's choices to an
 * OptionListController. Events go from OptionListSheet to OptionListWindow, which forwards them to
 * the controller; the controller updates its own data and calls back reloadNames or reloadOptions,
 * which copy it into the list boxes. beginSheet has to come first, as it sets both the controller
 * and the sheet. When the sheet ends, sheetEnded drops the controller, and later requests find
 * none and do nothing.
 */
#include "OptionListSheet.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace qvwindows {

namespace {

// Room for a country name beside a long list of them, well inside a
// 1366x768 screen.
const wxSize kNamesSize(220, 320);
const wxSize kOptionsSize(300, 320);

// Keeps the order, so a row in a list box is also the index in the controller's vector;
// nameSelected relies on that.
wxArrayString toArray(const std::vector<wxString>& texts)
{
    wxArrayString array;
    array.reserve(texts.size());
    for (const wxString& text : texts)
        array.push_back(text);
    return array;
}

} // namespace

// ---------------------------------------------------------------------------
// The sheet

OptionListSheet::OptionListSheet(wxWindow* parent, OptionListWindow& owner)
    : Sheet(parent, _("Predefined Lists")), m_owner(owner)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY,
                                 _("Choose a list to fill the options of the selected element.")),
                0, wxLEFT | wxRIGHT | wxTOP, 12);

    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, _("Lists")), 0, wxBOTTOM, 4);
    m_names = new wxListBox(this, wxID_ANY, wxDefaultPosition, kNamesSize, 0, nullptr,
                            wxLB_SINGLE | wxLB_NEEDED_SB);
    m_names->SetName("optionListNames");
    left->Add(m_names, 1, wxEXPAND);
    // Proportion 0 here and 1 for the options: extra width goes to the options, whose texts may be
    // longer.
    lists->Add(left, 0, wxEXPAND | wxRIGHT, 12);

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(this, wxID_ANY, _("Options")), 0, wxBOTTOM, 4);
    m_options = new wxListBox(this, wxID_ANY, wxDefaultPosition, kOptionsSize, 0, nullptr,
                              wxLB_SINGLE | wxLB_NEEDED_SB);
    m_options->SetName("optionListOptions");
    right->Add(m_options, 1, wxEXPAND);
    lists->Add(right, 1, wxEXPAND);
    column->Add(lists, 1, wxEXPAND | wxALL, 12);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_browse = new wxButton(this, wxID_ANY, _("Open Lists Folder"));
    m_browse->SetToolTip(_("Add, change or remove lists: one text file per list, one option a "
                           "line. Refresh shows the changes."));
    m_refresh = new wxButton(this, wxID_ANY, _("Refresh"));
    m_cancel = new wxButton(this, wxID_ANY, _("Cancel"));
    m_apply = new wxButton(this, wxID_ANY, _("Apply"));
    buttons->Add(m_browse, 0, wxRIGHT, 8);
    buttons->Add(m_refresh, 0);
    buttons->AddStretchSpacer();
    buttons->Add(m_cancel, 0, wxRIGHT, 8);
    buttons->Add(m_apply, 0);
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(column);
    m_apply->SetDefault();

    // These handlers use m_owner, a reference, so the OptionListWindow must exist as long as the
    // sheet can send events.
    m_names->Bind(wxEVT_LISTBOX,
                  [this](wxCommandEvent&) { m_owner.nameSelected(m_names->GetSelection()); });
    // A double click (or Enter, which GTK's list delivers the same way)
    // chooses the list shown.
    m_names->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { m_owner.apply(); });
    m_options->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { m_owner.apply(); });
    m_apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_owner.apply(); });
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_owner.cancel(); });
    m_browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_owner.browse(); });
    m_refresh->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_owner.refresh(); });
    // The hook sees a key before the focused control does, which lets Enter apply from within
    // either list.
    Bind(wxEVT_CHAR_HOOK, &OptionListSheet::onKey, this);
}

// Set replaces all rows and loses the selection, so it is put back afterwards. SetSelection sends
// no selection event, so this does not run back into nameSelected. With three names, 0 highlights
// the first, while -1 or 3 highlights none.
void OptionListSheet::showNames(const std::vector<wxString>& names, int selected)
{
    m_names->Set(toArray(names));
    if (selected >= 0 && static_cast<unsigned>(selected) < m_names->GetCount())
        m_names->SetSelection(selected);
}

void OptionListSheet::showOptions(const std::vector<wxString>& options)
{
    m_options->Set(toArray(options));
}

// Gives the code for a close that comes from neither endSheet call of the view. The callback in
// beginSheet ignores the code, so it changes nothing there.
bool OptionListSheet::closeCode(int& returnCode) const
{
    returnCode = qvdesktop::AlertAlternateReturn;
    return true;
}

void OptionListSheet::onKey(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key != WXK_RETURN && key != WXK_NUMPAD_ENTER) {
        event.Skip();
        return;
    }
    // Enter on another button presses that button.
    wxWindow* focus = FindFocus();
    // With Apply focused the key falls through to the call below and is not skipped, so the button
    // is not pressed as well.
    if (focus && focus != m_apply && dynamic_cast<wxButton*>(focus)) {
        event.Skip();
        return;
    }
    m_owner.apply();
}

// ---------------------------------------------------------------------------
// The view

OptionListWindow::OptionListWindow(wxWindow* parent) : m_parent(parent) {}

OptionListWindow::~OptionListWindow()
{
    // Gone with the sheet up (the main window is being destroyed): the
    // controller must not use this view any more.
    if (isSheetUp())
        sheetEnded();
}

// A request while a sheet is up is ignored, and the open sheet keeps its controller. Both lists
// are filled before the sheet is shown, so it does not appear empty first.
void OptionListWindow::beginSheet(const std::shared_ptr<OptionListController>& controller)
{
    if (isSheetUp())
        return;
    m_controller = controller;
    auto* sheet = new OptionListSheet(m_parent, *this);
    m_sheet = sheet;
    sheet->showNames(controller->names(), controller->selectedName());
    sheet->showOptions(controller->options());
    sheet->beginSheet([this](int) { sheetEnded(); });
    // The keyboard starts on the lists, where the choice is made.
    sheet->namesList()->SetFocus();
}

// Used for Apply and Cancel alike. The controller is not let go here but in sheetEnded, once the
// sheet reports its end.
void OptionListWindow::endSheet()
{
    if (isSheetUp())
        m_sheet->endSheet(qvdesktop::AlertDefaultReturn);
}

bool OptionListWindow::isSheetUp() const
{
    return m_sheet && m_sheet->isSheetUp();
}

OptionListSheet* OptionListWindow::sheet() const
{
    // Null unless the sheet is up, even if its object still exists.
    return isSheetUp() ? m_sheet.get() : nullptr;
}

void OptionListWindow::sheetEnded()
{
    // The local pointer keeps the controller alive through the call below, while m_controller is
    // already cleared: anything that comes back to this view in between finds no controller. The
    // controller then forgets this view, if it is still the one it holds.
    std::shared_ptr<OptionListController> controller = m_controller.lock();
    m_controller.reset();
    if (controller)
        controller->sheetEnded(this);
}

// Refills the options too: the controller's reloadList selects the first row and loads its options
// before it calls this, so the old options would belong to another list.
void OptionListWindow::reloadNames()
{
    std::shared_ptr<OptionListController> controller = m_controller.lock();
    if (!controller || !isSheetUp())
        return;
    m_sheet->showNames(controller->names(), controller->selectedName());
    m_sheet->showOptions(controller->options());
}

// Leaves the names alone, so the row the user has just chosen stays highlighted.
void OptionListWindow::reloadOptions()
{
    std::shared_ptr<OptionListController> controller = m_controller.lock();
    if (controller && isSheetUp())
        m_sheet->showOptions(controller->options());
}

// The controller loads the options of that row and calls reloadOptions before this returns.
void OptionListWindow::nameSelected(int row)
{
    if (std::shared_ptr<OptionListController> controller = m_controller.lock())
        controller->selectName(row == wxNOT_FOUND ? -1 : row);
}

void OptionListWindow::apply()
{
    // Enter and a double click may both arrive for one gesture: one apply.
    if (!isSheetUp())
        return;
    // The controller sends its whole options array and then ends the sheet; a row highlighted in
    // the options box makes no difference to what is sent.
    if (std::shared_ptr<OptionListController> controller = m_controller.lock())
        controller->applyOptionsToEditor();
}

// Ends the sheet by the same path as apply, but sends no options.
void OptionListWindow::cancel()
{
    if (std::shared_ptr<OptionListController> controller = m_controller.lock())
        controller->closeNoApplyOptionsToEditor();
}

// The sheet stays up, and changes made in the folder show after refresh.
void OptionListWindow::browse()
{
    if (std::shared_ptr<OptionListController> controller = m_controller.lock())
        controller->browseLists();
}

// The controller has the lists read anew and selects the first one, so an earlier selection is not
// kept: with the third of five names chosen, the first is highlighted afterwards.
void OptionListWindow::refresh()
{
    if (std::shared_ptr<OptionListController> controller = m_controller.lock())
        controller->refreshLists();
}

} // namespace qvwindows
