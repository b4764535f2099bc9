/*
 * Shows the settings for saving form results to a CSV file and to a MySQL database, and serves as
 * the controller's view of them. What the user does goes to the controller through tell(); the
 * controller then reads the whole panel with values() and answers through the setters. Those
 * setters send no change events, so filling the panel is not mistaken for an edit. The panel
 * decides nothing about the settings itself: defaults, name rules and enabled states come from the
 * controller.
 */
#include "DataPanelView.h"

#include "LinkControls.h"

#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <map>

namespace qvsettings {

namespace {

// In pixels. A check box sits 8 from the edge and the fields that belong to it 24, so they stand
// 16 to its right.
const int kGap = 8;
const int kIndent = 24;

// The panel and its controls. Either the panel or its controller may go
// first (a destroyed window lingers until the next idle time): each lets go
// of the other.
class DataPanel : public wxPanel, public IDataPanelView {
public:
    DataPanel(wxWindow* parent, DataControl& control);
    ~DataPanel() override
    {
        if (m_control)
            m_control->setView(nullptr);
    }
    // From here on tell() does nothing: the controls still take input, but nobody hears of it.
    void detach() override { m_control = nullptr; }

    void setSavingInfo(const wxString& text) override
    {
        m_info->SetLabel(text);
        // The label is created empty, so its room has to be worked out again once it has text.
        Layout();
    }
    void setValues(const DataPanelValues& values) override;
    DataPanelValues values() const override;
    void setFilename(const wxString& name) override { m_filename->ChangeValue(name); }
    void setFilenameEnabled(bool enabled) override { enableField(m_filename, enabled); }
    void setDatabaseFieldsEnabled(bool enabled) override;
    void endEditing() override;

private:
    wxTextCtrl* field(const char* name, long style = 0);
    // The label before a field, greyed with it: a disabled entry alone looks
    // much like an empty one that takes input.
    wxStaticText* labelOf(wxTextCtrl* text, const wxString& label);
    void enableField(wxTextCtrl* text, bool enabled);
    bool editingField() const;

    // Tells the controller, while there is one.
    void tell(void (DataControl::*action)())
    {
        if (m_control)
            (m_control->*action)();
    }

    // Not owned, and null once the controller has called detach().
    DataControl* m_control;
    wxStaticText* m_info = nullptr;
    wxCheckBox* m_saveTextFile = nullptr;
    wxTextCtrl* m_filename = nullptr;
    wxCheckBox* m_saveDatabase = nullptr;
    wxTextCtrl* m_server = nullptr;
    wxTextCtrl* m_port = nullptr;
    wxTextCtrl* m_username = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxTextCtrl* m_databaseName = nullptr;
    wxTextCtrl* m_tableName = nullptr;
    std::map<wxTextCtrl*, wxStaticText*> m_labels;
};

// Creates an empty field under the given window name. Leaving any field, even the port, makes the
// controller put its default into an empty file name.
wxTextCtrl* DataPanel::field(const char* name, long style)
{
    auto* text = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, style,
                                wxDefaultValidator, name);
    // Leaving any field ends its editing, as the controller expects.
    text->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        tell(&DataControl::controlTextDidEndEditing);
    });
    return text;
}

// Besides creating the label, this records it for enableField(), so each field that is to be
// enabled or disabled needs one call.
wxStaticText* DataPanel::labelOf(wxTextCtrl* text, const wxString& label)
{
    auto* shown = new wxStaticText(this, wxID_ANY, label);
    m_labels[text] = shown;
    return shown;
}

// The field must have been through labelOf() first: at() throws for one that has no label on
// record.
void DataPanel::enableField(wxTextCtrl* text, bool enabled)
{
    text->Enable(enabled);
    m_labels.at(text)->Enable(enabled);
}

DataPanel::DataPanel(wxWindow* parent, DataControl& control)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "dataPanel"),
      m_control(&control)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    // The text file.
    m_saveTextFile =
        new wxCheckBox(this, wxID_ANY, _("Save the form results to a text file (CSV)"),
                       wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "saveTextFile");
    top->Add(m_saveTextFile, 0, wxALL, kGap);
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    // The style is needed for the wxEVT_TEXT_ENTER bound below, with which the controller reduces
    // the typed text to a file name.
    m_filename = field("saveFilename", wxTE_PROCESS_ENTER);
    fileRow->Add(labelOf(m_filename, _("File name:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    m_filename->SetMinSize(wxSize(260, -1));
    fileRow->Add(m_filename, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(fileRow, 0, wxEXPAND | wxLEFT | wxRIGHT, kIndent);
    m_info = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                              "savingInfo");
    m_info->SetFont(m_info->GetFont().Smaller());
    top->AddSpacer(kGap / 2);
    top->Add(m_info, 0, wxLEFT | wxRIGHT, kIndent);
    top->AddSpacer(kGap * 2);

    // The database.
    m_saveDatabase =
        new wxCheckBox(this, wxID_ANY, _("Save the form results to a MySQL database"),
                       wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "saveDatabase");
    top->Add(m_saveDatabase, 0, wxALL, kGap);
    auto* grid = new wxFlexGridSizer(2, kGap / 2, kGap);
    grid->AddGrowableCol(1);
    const auto row = [&](const wxString& label, wxTextCtrl* text) {
        grid->Add(labelOf(text, label), 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
        grid->Add(text, 1, wxEXPAND);
    };
    // The Tab key follows the order of creation, so the fields are made in the order in which the
    // rows show them.
    m_server = field("server");
    m_port = field("port");
    m_username = field("username");
    // A secret: typed into a masked field.
    m_password = field("password", wxTE_PASSWORD);
    m_databaseName = field("databaseName");
    m_tableName = field("tableName");
    row(_("Server:"), m_server);
    // Unlike the fields added with row(), the port is not stretched across the column and keeps
    // its own short width.
    auto* portRow = new wxBoxSizer(wxHORIZONTAL);
    m_port->SetMinSize(wxSize(90, -1));
    portRow->Add(m_port, 0);
    grid->Add(labelOf(m_port, _("Port:")), 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
    grid->Add(portRow, 0);
    row(_("User name:"), m_username);
    row(_("Password:"), m_password);
    row(_("Database name:"), m_databaseName);
    row(_("Table name:"), m_tableName);
    top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, kIndent);
    top->AddSpacer(kGap * 2);

    // The links.
    auto* links = new wxBoxSizer(wxHORIZONTAL);
    auto* dashboard = new qvwindows::LinkButton(this, wxID_ANY, _("Open the forms dashboard"));
    dashboard->SetName("openZentraDashboard");
    auto* help = new qvwindows::LinkButton(this, wxID_ANY, _("Help"));
    help->SetName("dataHelp");
    links->Add(dashboard, 0, wxALIGN_CENTER_VERTICAL);
    links->AddStretchSpacer();
    links->Add(help, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(links, 0, wxEXPAND | wxALL, kGap);
    SetSizer(top);

    // The boxes do not grey their fields themselves. The controller reads the new tick through
    // values() and calls setFilenameEnabled() or setDatabaseFieldsEnabled() in return.
    m_saveTextFile->Bind(wxEVT_CHECKBOX,
                         [this](wxCommandEvent&) { tell(&DataControl::enableSaveFile); });
    m_saveDatabase->Bind(wxEVT_CHECKBOX,
                         [this](wxCommandEvent&) { tell(&DataControl::enableDatabase); });
    m_filename->Bind(wxEVT_TEXT_ENTER,
                     [this](wxCommandEvent&) { tell(&DataControl::filenameEntered); });
    dashboard->Bind(wxEVT_BUTTON,
                    [this](wxCommandEvent&) { tell(&DataControl::launchZentraDashboard); });
    help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { tell(&DataControl::showdDataHelp); });
}

// SetValue() on a check box sends no event, so the fields keep their enabled state here. The
// controller sets that separately after loading.
void DataPanel::setValues(const DataPanelValues& values)
{
    m_saveTextFile->SetValue(values.saveTextFile);
    m_filename->ChangeValue(values.filename);
    m_saveDatabase->SetValue(values.saveDatabase);
    m_server->ChangeValue(values.server);
    m_port->ChangeValue(values.port);
    m_username->ChangeValue(values.username);
    m_password->ChangeValue(values.password);
    m_databaseName->ChangeValue(values.databaseName);
    m_tableName->ChangeValue(values.tableName);
}

// Gives the texts as typed, from disabled fields too, so the database details are still stored
// when the box is unticked. The port is text as well; the controller reads its leading digits, so
// "3306x" becomes 3306.
DataPanelValues DataPanel::values() const
{
    DataPanelValues values;
    values.saveTextFile = m_saveTextFile->GetValue();
    values.filename = m_filename->GetValue();
    values.saveDatabase = m_saveDatabase->GetValue();
    values.server = m_server->GetValue();
    values.port = m_port->GetValue();
    values.username = m_username->GetValue();
    values.password = m_password->GetValue();
    values.databaseName = m_databaseName->GetValue();
    values.tableName = m_tableName->GetValue();
    return values;
}

void DataPanel::setDatabaseFieldsEnabled(bool enabled)
{
    for (wxTextCtrl* text : {m_server, m_port, m_username, m_password, m_databaseName, m_tableName})
        enableField(text, enabled);
}

// True only for a text field placed directly in this panel. The port counts too, since the row
// around it is a sizer and not a window.
bool DataPanel::editingField() const
{
    const wxWindow* focus = wxWindow::FindFocus();
    return focus && dynamic_cast<const wxTextCtrl*>(focus) && focus->GetParent() == this;
}

// Lets the controller end an edit when the focus has not moved and no wxEVT_KILL_FOCUS has come.
// It cannot loop, because the controller's answer is at most a setFilename(), which sends no
// event.
void DataPanel::endEditing()
{
    // The keyboard stays where it is; what ends is the editing, which is what
    // the controller hears about when a field is left.
    if (editingField())
        tell(&DataControl::controlTextDidEndEditing);
}

} // namespace

// The parent window owns the panel, so the caller must not delete it. The controller's
// loadSettings() fills in nothing while it has no view, so it has to run after this.
wxWindow* createDataPanel(wxWindow* parent, DataControl& control)
{
    auto* panel = new DataPanel(parent, control);
    control.setView(panel);
    panel->Fit();
    return panel;
}

} // namespace qvsettings
