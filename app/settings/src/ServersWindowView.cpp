/*
 * Shows the stored servers in a dialog: a list on the left, one server's fields on the right, and
 * a sheet that asks for a new server's name. The window stores nothing itself: picks and button
 * presses go to ServersControl, which calls back to fill the list and fields and to read what was
 * typed. The constructor registers the window with the control, and the destructor takes that
 * back.
 */
#include "ServersWindowView.h"

#include "Sheet.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace qvsettings {

namespace {

const int kGap = 8;
const int kMargin = 16;

// The new-server sheet: a name, Add (also Return) and Cancel (also Escape).
class NewServerSheet : public qvdesktop::Sheet {
public:
    // nameField is a reference to the caller's own pointer: the new text control is stored there,
    // so the window can read the field directly.
    NewServerSheet(wxWindow* parent, wxTextCtrl*& nameField) : Sheet(parent, _("New Server"))
    {
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(new wxStaticText(this, wxID_ANY, _("Name of the new server:")), 0,
                    wxLEFT | wxRIGHT | wxTOP, kMargin);
        nameField = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                   wxTE_PROCESS_ENTER, wxDefaultValidator, "nameNewServer");
        nameField->SetMinSize(wxSize(280, -1));
        column->Add(nameField, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kMargin);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        m_cancel = new wxButton(this, wxID_ANY, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "cancelNewServer");
        m_add = new wxButton(this, wxID_ANY, _("Add"), wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "addNewServer");
        buttons->AddStretchSpacer();
        buttons->Add(m_cancel, 0, wxRIGHT, kGap);
        buttons->Add(m_add, 0);
        column->Add(buttons, 0, wxEXPAND | wxALL, kMargin);
        SetSizerAndFit(column);
        m_add->SetDefault();
        nameField->SetFocus();
    }

    wxButton* addButton() const { return m_add; }
    wxButton* cancelButton() const { return m_cancel; }

protected:
    bool closeCode(int& returnCode) const override
    {
        returnCode = qvdesktop::AlertAlternateReturn;
        return true;
    }

private:
    wxButton* m_add = nullptr;
    wxButton* m_cancel = nullptr;
};

} // namespace

ServersWindow::ServersWindow(wxWindow* parent, ServersControl& control, ProjectManager* manager)
    : wxDialog(parent, wxID_ANY, _("Servers"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, kWindowName),
      m_control(&control)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);

    auto* left = new wxBoxSizer(wxVERTICAL);
    // The list has no sort style: a row number here is used as an index into the control's array
    // of names, so both must keep the same order.
    m_serverList = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(220, 260), 0, nullptr,
                                 wxLB_SINGLE, wxDefaultValidator, "serverList");
    left->Add(m_serverList, 1, wxEXPAND);
    auto* listButtons = new wxBoxSizer(wxHORIZONTAL);
    auto* add = new wxButton(this, wxID_ANY, _("Add..."), wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "showNewServer");
    auto* remove = new wxButton(this, wxID_ANY, _("Delete"), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "delServer");
    listButtons->Add(add, 0, wxRIGHT, kGap);
    listButtons->Add(remove, 0);
    left->Add(listButtons, 0, wxTOP, kGap);
    row->Add(left, 0, wxEXPAND | wxALL, kMargin);

    auto* grid = new wxFlexGridSizer(2, kGap, kGap);
    grid->AddGrowableCol(1);
    // The store cannot rename a server: its name is shown, not edited.
    m_server = field("server", wxTE_READONLY);
    m_url = field("url");
    m_userName = field("userName");
    // A secret: typed into a masked field.
    m_password = field("password", wxTE_PASSWORD);
    m_puerto = field("puerto");
    m_localDir = field("localDir");
    m_remoteDir = field("remoteDir");
    const auto line = [&](const wxString& label, wxTextCtrl* text) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0,
                  wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
        grid->Add(text, 1, wxEXPAND);
    };
    line(_("Name:"), m_server);
    line(_("Address:"), m_url);
    line(_("User name:"), m_userName);
    line(_("Password:"), m_password);
    line(_("Port:"), m_puerto);
    line(_("Local folder:"), m_localDir);
    line(_("Remote folder:"), m_remoteDir);
    m_url->SetMinSize(wxSize(280, -1));
    row->Add(grid, 1, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, kMargin);
    SetSizerAndFit(row);

    m_serverList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
        if (!m_control || m_quiet)
            return;
        const int selected = event.GetSelection();
        // The fields still hold the server shown before, and for a valid row the control saves
        // them before it loads the picked one. No selection is passed as nullopt, since
        // wxNOT_FOUND is -1 and a cast would turn it into a huge row number.
        m_control->serverListSelectionDidChange(
            selected == wxNOT_FOUND ? std::nullopt
                                    : std::optional<std::size_t>(static_cast<size_t>(selected)));
    });
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_control)
            m_control->showNewServerSheet();
    });
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_control)
            m_control->delServer();
    });

    // This stays last: setManager loads the names and calls setServerNames at once, which needs
    // m_serverList to exist.
    control.setManager(manager, this);
}

ServersWindow::~ServersWindow()
{
    // If another window has registered with the control since, its registration is left alone.
    // setManager clears the control's window pointer before it reloads, so no call comes back into
    // this window while it is being destroyed.
    if (m_control && m_control->window() == this)
        m_control->setManager(nullptr, nullptr);
}

wxTextCtrl* ServersWindow::field(const char* name, long style)
{
    return new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, style,
                          wxDefaultValidator, name);
}

// A selected row outside the names clears the selection: with three names, row 2 picks the last
// one and row 3 picks none.
void ServersWindow::setServerNames(const std::vector<wxString>& names,
                                   std::optional<std::size_t> selected)
{
    // While m_quiet is set the list's handler returns early, so a selection event raised by the
    // refill cannot make the control save or switch servers.
    m_quiet = true;
    wxArrayString items;
    for (const wxString& name : names)
        items.Add(name);
    m_serverList->Set(items);
    if (selected && *selected < names.size())
        m_serverList->SetSelection(static_cast<int>(*selected));
    else
        m_serverList->SetSelection(wxNOT_FOUND);
    m_quiet = false;
}

void ServersWindow::setFields(const ServerFields& fields)
{
    // ChangeValue, unlike SetValue, sends no wxEVT_TEXT, so filling the fields does not look like
    // typing.
    m_server->ChangeValue(fields.name);
    m_url->ChangeValue(fields.url);
    m_userName->ChangeValue(fields.userName);
    m_password->ChangeValue(fields.password);
    m_puerto->ChangeValue(fields.port);
    m_localDir->ChangeValue(fields.localDir);
    m_remoteDir->ChangeValue(fields.remoteDir);
}

ServerFields ServersWindow::fields() const
{
    ServerFields fields;
    fields.name = m_server->GetValue();
    fields.url = m_url->GetValue();
    fields.userName = m_userName->GetValue();
    fields.password = m_password->GetValue();
    // The port travels as text: the control turns it into a number when it saves, and sends an
    // empty string for port 0.
    fields.port = m_puerto->GetValue();
    fields.localDir = m_localDir->GetValue();
    fields.remoteDir = m_remoteDir->GetValue();
    return fields;
}

void ServersWindow::showNewServerSheet()
{
    if (m_sheet)
        return;
    auto* sheet = new NewServerSheet(this, m_nameNewServer);
    m_sheet = sheet;
    m_newServerName.clear();
    sheet->addButton()->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_control)
            m_control->endNewServerSheet();
    });
    m_nameNewServer->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        if (m_control)
            m_control->endNewServerSheet();
    });
    sheet->cancelButton()->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_control)
            m_control->cancelNewServerSheet();
    });
    // Escape or the window manager's close ends it as Cancel does.
    sheet->beginSheet([this](int) { m_nameNewServer = nullptr; });
}

void ServersWindow::closeNewServerSheet()
{
    if (!m_sheet)
        return;
    // The name is copied before the sheet ends, because the end handler sets m_nameNewServer to
    // null and the control asks for the name only after closing the sheet.
    if (m_nameNewServer)
        m_newServerName = m_nameNewServer->GetValue();
    // Add and Cancel both end with this code, and the end handler ignores it. What sets them apart
    // is that only endNewServerSheet goes on to addServer.
    m_sheet->endSheet(qvdesktop::AlertDefaultReturn);
}

// Gives the text as typed while the sheet is up, and afterwards the copy kept by
// closeNewServerSheet.
wxString ServersWindow::newServerName() const
{
    if (m_sheet && m_sheet->isSheetUp() && m_nameNewServer)
        return m_nameNewServer->GetValue();
    return m_newServerName;
}

} // namespace qvsettings
