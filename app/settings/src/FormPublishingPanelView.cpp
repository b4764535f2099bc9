/*
 * Builds the two publishing panels, one for signing in and one for picking the address a form is
 * published under, and ties their controls to one FormPublishingControl. A single
 * FormPublishingViews object holds pointers to the controls of both panels and is the view the
 * controller talks to. User events pass through onUser to the controller, which answers through
 * the view's setters. createFormPublishingPanels registers the view last, when the controls it
 * points to exist. Destroying either panel cuts the controller off from both.
 */
#include "FormPublishingPanelView.h"

#include "LinkControls.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dataview.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>

namespace qvsettings {

namespace {

const int kGap = 8;
const int kIndent = 24;
const int kFieldWidth = 300;
const int kTableRows = 6;

// The controls of both views, as the controller sees them. Setting a control
// from the controller is never reported back as the user's doing.
class FormPublishingViews : public IFormPublishingPanelView {
public:
    explicit FormPublishingViews(FormPublishingControl& control) : m_control(&control) {}

    // After this listener() gives null, so handlers still bound to a surviving panel do nothing
    // but skip their event. LogInPanel::detach reads control() first, because the controller
    // cannot be reached from here afterwards.
    void detach() override { m_control = nullptr; }
    FormPublishingControl* control() const { return m_control; }
    // The controller, unless the change comes from it.
    FormPublishingControl* listener() const { return m_quiet ? nullptr : m_control; }

    // The control pointers are null until the build functions fill them and again after
    // LogInPanel::detach. The getters then give an empty string and the setters do nothing.
    wxString userName() const override { return user ? user->GetValue() : wxString(); }
    void setUserName(const wxString& text) override
    {
        // ChangeValue sends no wxEVT_TEXT, unlike SetValue, so text put in here does not come back
        // to the controller as controlTextDidChange.
        if (user)
            user->ChangeValue(text);
    }
    wxString password() const override { return pass ? pass->GetValue() : wxString(); }
    void setPassword(const wxString& text) override
    {
        if (pass)
            pass->ChangeValue(text);
    }
    void setLoadLastCredentials(bool on) override
    {
        // wxCheckBox::SetValue sends no wxEVT_CHECKBOX, so this needs no Quiet guard.
        if (loadLast)
            loadLast->SetValue(on);
    }
    void setSignInEnabled(bool enabled) override
    {
        if (signIn)
            signIn->Enable(enabled);
    }
    void setLoggedUser(const wxString& text) override
    {
        if (!loggedUser)
            return;
        // The label is created with wxST_NO_AUTORESIZE, so a new text does not resize it; laying
        // out its panel again places it for the new name.
        loggedUser->SetLabel(text);
        loggedUser->GetParent()->Layout();
    }
    void setAddresses(const std::vector<wxString>& addresses) override
    {
        if (!table)
            return;
        // Clearing the table can raise selection events while this method runs. With the guard up
        // they find no listener, so the controller does not take a refill for the user dropping
        // the selection.
        const Quiet quiet(*this);
        table->UnselectAll();
        table->DeleteAllItems();
        for (const wxString& address : addresses) {
            // AppendItem wants one value per column, and buildLoggedIn adds a single column. A
            // second column there needs a second value here.
            wxVector<wxVariant> row;
            row.push_back(wxVariant(address));
            table->AppendItem(row);
        }
    }
    void selectRow(std::optional<std::size_t> row) override
    {
        if (!table)
            return;
        const Quiet quiet(*this);
        table->UnselectAll();
        // No row, or a row past the end, leaves the table with nothing selected. With three
        // addresses, rows 0 to 2 can be selected, while 3 only clears.
        if (row && *row < static_cast<std::size_t>(table->GetItemCount())) {
            table->SelectRow(static_cast<unsigned>(*row));
            table->EnsureVisible(table->RowToItem(static_cast<int>(*row)));
        }
    }

    // The row an event of the table is about; none for no row.
    std::optional<std::size_t> rowOf(const wxDataViewItem& item) const
    {
        // The table is used without a null check, so call this only from a handler run by onUser:
        // detach takes the controller away before it clears the table pointer. An invalid item, as
        // when nothing is selected, must become nullopt, since -1 cast to size_t would be a huge
        // row number.
        const int row = item.IsOk() ? table->ItemToRow(item) : wxNOT_FOUND;
        if (row == wxNOT_FOUND)
            return std::nullopt;
        return static_cast<std::size_t>(row);
    }

    wxTextCtrl* user = nullptr;
    wxTextCtrl* pass = nullptr;
    wxCheckBox* loadLast = nullptr;
    wxButton* signIn = nullptr;
    wxStaticText* loggedUser = nullptr;
    wxDataViewListCtrl* table = nullptr;

private:
    // Silences listener() for the length of a scope. It puts back the earlier value rather than
    // false, so guards may nest: an inner one restores true and the outer one restores false.
    class Quiet {
    public:
        explicit Quiet(FormPublishingViews& views) : m_views(views), m_was(views.m_quiet)
        {
            m_views.m_quiet = true;
        }
        ~Quiet() { m_views.m_quiet = m_was; }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;

    private:
        FormPublishingViews& m_views;
        bool m_was;
    };

    // Not owned; null once detached.
    FormPublishingControl* m_control;
    bool m_quiet = false;
};

// The log-in view owns the controls' view; whichever of the two views goes
// first lets the controller go, so it never reaches a control that has gone.
class LogInPanel : public wxPanel {
public:
    LogInPanel(wxWindow* parent, FormPublishingControl& control)
        : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                  "formPublishingPanel"),
          m_views(std::make_shared<FormPublishingViews>(control))
    {
    }
    // wxWidgets deletes the child controls in the base class destructor, after this body has run,
    // so the pointers are cleared while the controls still exist.
    ~LogInPanel() override { detach(); }

    // Runs from the destructor and also when the logged-in panel is destroyed first. A second call
    // is harmless: control() is null by then and the pointers are simply cleared again.
    void detach()
    {
        FormPublishingControl* control = m_views->control();
        // The controller is told to drop the view only if it still uses this one; a view set on it
        // later by other panels stays in place.
        if (control && control->view() == m_views.get())
            control->setView(nullptr);
        m_views->detach();
        m_views->user = nullptr;
        m_views->pass = nullptr;
        m_views->loadLast = nullptr;
        m_views->signIn = nullptr;
        m_views->loggedUser = nullptr;
        m_views->table = nullptr;
    }

    const std::shared_ptr<FormPublishingViews>& views() const { return m_views; }

private:
    // Shared with the controls' event handlers, which may outlive the panel
    // for as long as the other view is still there.
    std::shared_ptr<FormPublishingViews> m_views;
};

// Runs an action of the controller for an event, while there is one and the
// event is the user's.
using Views = std::shared_ptr<FormPublishingViews>;

template <typename Event>
std::function<void(Event&)> onUser(const Views& views,
                                   std::function<void(FormPublishingControl&, Event&)> action)
{
    // The lambda holds its own shared pointer, so the views object lives as long as a handler is
    // bound, even after the log-in panel that created it has gone.
    return [views, action = std::move(action)](Event& event) {
        // Skipping comes first and without condition, so wxWidgets goes on with its own handling
        // of the event even when no controller is listening.
        event.Skip();
        // The listener is looked up at each event, not when the handler is bound. That is how
        // detach and Quiet take effect on handlers already in place.
        if (FormPublishingControl* control = views->listener())
            action(*control, event);
    };
}

// Creates the log-in controls, stores those the controller needs in the shared views, and only
// then binds their events.
void buildLogIn(LogInPanel* panel, const Views& shared)
{
    FormPublishingViews& views = *shared;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* intro = new wxStaticText(
        panel, wxID_ANY,
        _("Sign in with your Zentra account to choose where this form is published."));
    top->Add(intro, 0, wxALL, kGap);

    auto* grid = new wxFlexGridSizer(2, kGap, kGap);
    // Column 1 holds the text fields, so they take up the spare width while the labels keep
    // theirs.
    grid->AddGrowableCol(1);
    views.user = new wxTextCtrl(panel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "zentraUser");
    views.user->SetMinSize(wxSize(kFieldWidth, -1));
    // A secret: typed into a masked field; Return in it signs in.
    views.pass =
        new wxTextCtrl(panel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                       wxTE_PASSWORD | wxTE_PROCESS_ENTER, wxDefaultValidator, "zentraPassword");
    views.pass->SetMinSize(wxSize(kFieldWidth, -1));
    grid->Add(new wxStaticText(panel, wxID_ANY, _("User name:")), 0,
              wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
    grid->Add(views.user, 1, wxEXPAND);
    grid->Add(new wxStaticText(panel, wxID_ANY, _("Password:")), 0,
              wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
    grid->Add(views.pass, 1, wxEXPAND);
    top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, kIndent);

    views.loadLast =
        new wxCheckBox(panel, wxID_ANY, _("Load the last valid credentials"), wxDefaultPosition,
                       wxDefaultSize, 0, wxDefaultValidator, "loadLastCredentials");
    top->Add(views.loadLast, 0, wxLEFT | wxRIGHT | wxTOP, kIndent);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* home = new qvwindows::LinkButton(panel, wxID_ANY, _("Go to the Zentra website"));
    home->SetName("zentraHomePage");
    views.signIn = new wxButton(panel, wxID_ANY, _("Sign In"), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "zentraSignIn");
    // Sign In starts disabled and stays so until the controller calls setSignInEnabled.
    views.signIn->Disable();
    buttons->Add(home, 0, wxALIGN_CENTER_VERTICAL);
    buttons->AddStretchSpacer();
    buttons->Add(views.signIn, 0, wxALIGN_CENTER_VERTICAL);
    top->AddSpacer(kGap);
    top->Add(buttons, 0, wxEXPAND | wxALL, kGap);
    panel->SetSizer(top);

    // One handler serves both fields. The call carries no text; the current values are to be had
    // from userName() and password().
    const auto edited =
        onUser<wxCommandEvent>(shared, [](FormPublishingControl& control, wxCommandEvent&) {
            control.controlTextDidChange();
        });
    views.user->Bind(wxEVT_TEXT, edited);
    views.pass->Bind(wxEVT_TEXT, edited);
    // This event is sent only because the field was created with wxTE_PROCESS_ENTER.
    views.pass->Bind(
        wxEVT_TEXT_ENTER,
        onUser<wxCommandEvent>(shared, [](FormPublishingControl& control, wxCommandEvent&) {
            control.sendGoActionOnPassWordEnter();
        }));
    views.loadLast->Bind(
        wxEVT_CHECKBOX,
        onUser<wxCommandEvent>(shared, [](FormPublishingControl& control, wxCommandEvent& event) {
            control.setLoadLastZentraValidCredentials(event.IsChecked());
        }));
    views.signIn->Bind(
        wxEVT_BUTTON,
        onUser<wxCommandEvent>(shared, [](FormPublishingControl& control, wxCommandEvent&) {
            control.formPublishingSettingsLoggedIn();
        }));
    home->Bind(wxEVT_BUTTON,
               onUser<wxCommandEvent>(shared, [](FormPublishingControl& control, wxCommandEvent&) {
                   control.launchZentraDashBoard();
               }));
}

// Fills in the rest of the same shared views, so one object covers both panels.
wxPanel* buildLoggedIn(wxWindow* parent, const Views& shared)
{
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                              "formPublishingLoggedInPanel");
    FormPublishingViews& views = *shared;
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* userRow = new wxBoxSizer(wxHORIZONTAL);
    userRow->Add(new wxStaticText(panel, wxID_ANY, _("Signed in as:")), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    views.loggedUser = new wxStaticText(panel, wxID_ANY, wxString(), wxDefaultPosition,
                                        wxDefaultSize, wxST_NO_AUTORESIZE, "loggedUser");
    views.loggedUser->SetFont(views.loggedUser->GetFont().Bold());
    views.loggedUser->SetMinSize(wxSize(kFieldWidth, -1));
    userRow->Add(views.loggedUser, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(userRow, 0, wxEXPAND | wxALL, kGap);

    top->Add(
        new wxStaticText(panel, wxID_ANY, _("Choose the address this form is published under:")), 0,
        wxLEFT | wxRIGHT | wxTOP, kGap);
    views.table = new wxDataViewListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxDV_SINGLE | wxDV_ROW_LINES, wxDefaultValidator);
    views.table->SetName("publishUrls");
    views.table->AppendTextColumn(_("Forms address"), wxDATAVIEW_CELL_INERT, wxCOL_WIDTH_AUTOSIZE);
    const int rowHeight = views.table->GetCharHeight() + 10;
    // Asks for one row more than kTableRows, which leaves room for the column header. With a
    // character height of 16, a row counts as 26 and the least height is 26 * 7 = 182.
    views.table->SetMinSize(wxSize(kFieldWidth, rowHeight * (kTableRows + 1)));
    top->Add(views.table, 1, wxEXPAND | wxALL, kGap);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* change = new wxButton(panel, wxID_ANY, _("Change Account"), wxDefaultPosition,
                                wxDefaultSize, 0, wxDefaultValidator, "changeAccount");
    buttons->AddStretchSpacer();
    buttons->Add(change, 0);
    top->Add(buttons, 0, wxEXPAND | wxALL, kGap);
    panel->SetSizer(top);

    // The row is read from the table itself, so losing the selection reaches the controller as
    // nullopt. The raw pointer stays valid because the wrapper made by onUser holds the shared
    // one.
    views.table->Bind(
        wxEVT_DATAVIEW_SELECTION_CHANGED,
        onUser<wxDataViewEvent>(
            shared, [raw = shared.get()](FormPublishingControl& control, wxDataViewEvent&) {
                control.tableViewSelectionDidChange(raw->rowOf(raw->table->GetSelection()));
            }));
    // A double click, or Return on a row.
    views.table->Bind(
        wxEVT_DATAVIEW_ITEM_ACTIVATED,
        onUser<wxDataViewEvent>(
            shared, [raw = shared.get()](FormPublishingControl& control, wxDataViewEvent& event) {
                // Uses the item the event names, which is the activated row, rather than asking
                // for the selection.
                control.tableDoubleClick(raw->rowOf(event.GetItem()));
            }));
    change->Bind(wxEVT_BUTTON, onUser<wxCommandEvent>(
                                   shared, [](FormPublishingControl& control, wxCommandEvent&) {
                                       control.formPublishingSettingsChange();
                                   }));
    return panel;
}

} // namespace

// Both panels become children of the parent, which deletes them. The controller must outlive the
// attached panels, because detach still calls it.
FormPublishingPanels createFormPublishingPanels(wxWindow* parent, FormPublishingControl& control)
{
    auto* logIn = new LogInPanel(parent, control);
    const Views views = logIn->views();
    buildLogIn(logIn, views);
    wxPanel* loggedIn = buildLoggedIn(parent, views);

    // The logged-in view going first takes the controls' view with it; gone
    // second, it finds the log-in view gone already.
    loggedIn->Bind(wxEVT_DESTROY,
                   [owner = wxWeakRef<LogInPanel>(logIn), loggedIn](wxWindowDestroyEvent& event) {
                       event.Skip();
                       // Destroy events of child windows climb to this panel as well, so the
                       // object is compared to react to the panel's own end alone. The weak
                       // reference is empty if the log-in panel went first, and its destructor has
                       // then detached already.
                       if (event.GetEventObject() == loggedIn && owner)
                           owner->detach();
                   });

    logIn->Fit();
    loggedIn->Fit();
    // Comes after both build functions, so a controller that fills its view at once finds the
    // controls there.
    control.setView(views.get());
    return {logIn, loggedIn};
}

} // namespace qvsettings
