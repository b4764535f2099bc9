/*
 * Builds the two wx panels of the mailing-list settings, one for entering an API key and one for
 * the account's lists, and shows both to NewsLetterControl as a single INewsLetterPanelView. A
 * user event runs from a control's handler through tell() to the controller, which answers by
 * calling back to set titles, refill the table or mark the panels busy. The controller holds the
 * list data; the table is a picture of it, matched by row index. The log-in panel may outlive the
 * controller or the lists panel, so it tests m_control and m_lists before it uses them.
 */
#include "NewsLetterPanelView.h"

#include "DrawNow.h"
#include "LinkControls.h"

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>

namespace qvsettings {

namespace {

const int kGap = 8;
const int kMargin = 16;
const int kTextWidth = 560;
const int kTableHeight = 220;

// Wrap() breaks the text into lines at once, so the label already has its final height when a
// sizer measures it. The parent window owns the label.
wxStaticText* wrapped(wxWindow* parent, const wxString& text)
{
    auto* label = new wxStaticText(parent, wxID_ANY, text);
    label->Wrap(kTextWidth);
    return label;
}

// The lists view. The log-in view below holds the controller and reaches
// these controls only while this panel is there.
class ListsPanel : public wxPanel {
public:
    // Only lays the controls out. Their handlers are bound in LogInPanel::attachLists, because the
    // buttons need the controller and this panel has no pointer to it.
    explicit ListsPanel(wxWindow* parent)
        : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                  "newsLetterListsPanel")
    {
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(wrapped(this, _("Tick the lists that visitors who submit the form join. "
                                    "Double-click a list, or select it and press Match Fields, "
                                    "to choose the form elements that fill its fields.")),
                    0, wxLEFT | wxRIGHT | wxTOP, kMargin);
        // Single selection is what lets selectedRow() stand for "the chosen list" when the field
        // matching sheet is opened.
        table = new wxDataViewListCtrl(this, wxID_ANY, wxDefaultPosition,
                                       wxSize(kTextWidth, kTableHeight),
                                       wxDV_SINGLE | wxDV_ROW_LINES | wxDV_VERT_RULES);
        table->SetName("newsLettersTable");
        // The tick box has to stay column 0: the handlers in attachLists test for that number, and
        // reloadTable supplies the values of a row in the same order, tick first and name second.
        table->AppendToggleColumn(_("Subscribe"), wxDATAVIEW_CELL_ACTIVATABLE, FromDIP(90),
                                  wxALIGN_CENTER);
        table->AppendTextColumn(_("List"), wxDATAVIEW_CELL_INERT, FromDIP(400));
        column->Add(table, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kMargin);

        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        changeKey = new wxButton(this, wxID_ANY, _("Change API Key"), wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, "changeApiKey");
        buttons->Add(changeKey, 0, wxRIGHT, kGap);
        matchFields = new wxButton(this, wxID_ANY, _("Match Fields..."), wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, "matchFields");
        buttons->Add(matchFields, 0, wxRIGHT, kGap);
        buttons->AddStretchSpacer();
        help = new qvwindows::LinkButton(this, wxID_ANY, _("Help"));
        help->SetName("newsLetterHelp");
        buttons->Add(help, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
        refresh = new wxButton(this, wxID_ANY, _("Refresh"), wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "refresh");
        buttons->Add(refresh, 0);
        column->Add(buttons, 0, wxEXPAND | wxALL, kMargin);
        SetSizer(column);
    }

    // Child windows, deleted by wx together with this panel. They are public so that LogInPanel
    // can bind and update them.
    wxDataViewListCtrl* table = nullptr;
    wxButton* changeKey = nullptr;
    wxButton* matchFields = nullptr;
    wxButton* refresh = nullptr;
    qvwindows::LinkButton* help = nullptr;
};

// The log-in view, and the controller's view of both. Either the panel or
// its controller may go first: each lets go of the other.
class LogInPanel : public wxPanel, public INewsLetterPanelView {
public:
    LogInPanel(wxWindow* parent, NewsLetterControl& control);
    // If the panel goes while a fetch is running, the busy cursor it began must still be ended,
    // since wx counts begins and ends. Clearing the controller's view pointer keeps later
    // controller calls from reaching a deleted panel.
    ~LogInPanel() override
    {
        if (m_working)
            wxEndBusyCursor();
        if (m_control)
            m_control->setView(nullptr);
    }
    // Called from the controller's destructor. With m_control null, tell() does nothing and the
    // destructor above does not touch the controller.
    void detach() override { m_control = nullptr; }

    // ChangeValue, unlike SetValue, sends no wxEVT_TEXT, so a key loaded from the settings does
    // not come back to the controller as if the user had typed it.
    void setApiKey(const wxString& key) override { m_key->ChangeValue(key); }
    void setApiKeyHint(const wxString& hint) override { m_key->SetHint(hint); }
    // The text exactly as typed, outer spaces included; the controller strips it where it compares
    // keys.
    wxString apiKey() const override { return m_key->GetValue(); }
    void setGoButton(const wxString& title, bool enabled) override
    {
        m_go->SetLabel(title);
        m_go->Enable(enabled);
    }
    void setRefreshButton(const wxString& title, bool enabled) override
    {
        if (!m_lists)
            return;
        m_lists->refresh->SetLabel(title);
        m_lists->refresh->Enable(enabled);
    }
    void reloadTable() override;
    // wxNOT_FOUND is -1, and the controller takes any negative row as no selection, so a missing
    // lists panel reads the same as a table with nothing chosen.
    int selectedRow() const override
    {
        return m_lists ? m_lists->table->GetSelectedRow() : wxNOT_FOUND;
    }
    void deselectAll() override
    {
        if (m_lists)
            m_lists->table->UnselectAll();
    }
    void showWorking(bool working) override;

    void attachLists(ListsPanel* lists);

private:
    // Tells the controller, while there is one.
    template <typename Action>
    void tell(Action action)
    {
        if (m_control)
            action(*m_control);
    }

    // Not owned, and null once detach() has run.
    NewsLetterControl* m_control;
    wxTextCtrl* m_key = nullptr;
    wxButton* m_go = nullptr;
    // Goes null by itself when the lists panel is destroyed, which is why each use is preceded by
    // a test.
    wxWeakRef<ListsPanel> m_lists;
    // True between showWorking(true) and showWorking(false); it also records that one busy cursor
    // is outstanding.
    bool m_working = false;
};

LogInPanel::LogInPanel(wxWindow* parent, NewsLetterControl& control)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
              "newsLetterLogInPanel"),
      m_control(&control)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(wrapped(this, _("Subscribe the visitors who submit this form to your MailChimp "
                                "lists. Enter your MailChimp API key and press Go to see the "
                                "account's lists.")),
                0, wxLEFT | wxRIGHT | wxTOP, kMargin);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, _("API Key:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             kGap);
    // The key is a secret: typed into a masked field.
    m_key = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(360, -1),
                           wxTE_PASSWORD | wxTE_PROCESS_ENTER, wxDefaultValidator, "userApiKey");
    row->Add(m_key, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    m_go = new wxButton(this, wxID_ANY, _("Go"), wxDefaultPosition, wxDefaultSize, 0,
                        wxDefaultValidator, "go");
    // Wide enough for its busy title, so that nothing moves while it shows.
    m_go->SetMinSize(wxSize(
        std::max(m_go->GetBestSize().x, m_go->GetTextExtent("Connecting...").x + 4 * kGap), -1));
    row->Add(m_go, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kMargin);

    auto* links = new wxBoxSizer(wxHORIZONTAL);
    auto* account =
        new qvwindows::LinkButton(this, wxID_ANY, _("No MailChimp account yet? Sign up"));
    account->SetName("mailChimpAccount");
    links->Add(account, 0, wxRIGHT, kMargin);
    links->AddStretchSpacer();
    auto* help = new qvwindows::LinkButton(this, wxID_ANY, _("Help"));
    help->SetName("newsLetterLogInHelp");
    links->Add(help, 0);
    column->Add(links, 0, wxEXPAND | wxALL, kMargin);
    SetSizer(column);

    m_key->Bind(wxEVT_TEXT,
                [this](wxCommandEvent&) { tell([](auto& c) { c.controlTextDidChange(); }); });
    // Enter arrives here only because the field has wxTE_PROCESS_ENTER. It bypasses the Go button,
    // so a disabled button would not stop it; sendGoOnApiKeyEnter checks the controller's own
    // m_goEnabled instead.
    m_key->Bind(wxEVT_TEXT_ENTER,
                [this](wxCommandEvent&) { tell([](auto& c) { c.sendGoOnApiKeyEnter(); }); });
    m_go->Bind(wxEVT_BUTTON,
               [this](wxCommandEvent&) { tell([](auto& c) { c.newsLetterSendApiKey(); }); });
    account->Bind(wxEVT_BUTTON,
                  [this](wxCommandEvent&) { tell([](auto& c) { c.launchMailChimpAccount(); }); });
    help->Bind(wxEVT_BUTTON,
               [this](wxCommandEvent&) { tell([](auto& c) { c.showNewsLetterHelp(); }); });
}

// Must be given a live panel. Refresh makes the same call as Go: the fetch reads the key from this
// panel's field, even when the lists panel is the one on screen.
void LogInPanel::attachLists(ListsPanel* lists)
{
    m_lists = lists;
    lists->refresh->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { tell([](auto& c) { c.newsLetterSendApiKey(); }); });
    lists->changeKey->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        tell([](auto& c) { c.newsLetterSettingsChange(); });
    });
    lists->matchFields->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        tell([](auto& c) { c.newsLetterOpenFieldsMatchingWindow(); });
    });
    lists->help->Bind(wxEVT_BUTTON,
                      [this](wxCommandEvent&) { tell([](auto& c) { c.showNewsLetterHelp(); }); });
    // setObjectValue flips the stored state and is not told the new tick, so table and controller
    // agree as long as one event stands for one toggle: a stored "0" becomes "1", and the next
    // event turns it back to "0".
    lists->table->Bind(wxEVT_DATAVIEW_ITEM_VALUE_CHANGED, [this](wxDataViewEvent& event) {
        if (!m_lists || event.GetColumn() != 0)
            return;
        // The row number can serve as the controller's index because reloadTable appends the rows
        // in the controller's order.
        const int row = m_lists->table->ItemToRow(event.GetItem());
        if (row == wxNOT_FOUND)
            return;
        tell([row](auto& c) { c.setObjectValue(kEditedColumn, static_cast<std::size_t>(row)); });
    });
    lists->table->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, [this](wxDataViewEvent& event) {
        // Activating the check box toggles it; anywhere else opens the list.
        if (event.GetDataViewColumn() && event.GetColumn() == 0)
            return;
        // The sheet asks the editor page for the form's elements: not
        // inside the toolkit's handling of the click.
        CallAfter([this]() { tell([](auto& c) { c.doubleClickedTable(); }); });
    });
}

// Rebuilds all rows from the controller, so the old selection is lost. Freeze and Thaw hold back
// repainting until the last row is in.
void LogInPanel::reloadTable()
{
    if (!m_lists || !m_control)
        return;
    wxDataViewListCtrl* table = m_lists->table;
    table->Freeze();
    table->DeleteAllItems();
    for (std::size_t row = 0; row < m_control->numberOfRows(); ++row) {
        wxVector<wxVariant> values;
        // The toggle column takes a boolean, so the state text is converted: "1" gives a ticked
        // box, while "0" or an empty string gives an unticked one.
        values.push_back(wxVariant(m_control->objectValue(kEditedColumn, row) == "1"));
        values.push_back(wxVariant(m_control->objectValue("name", row)));
        table->AppendItem(values);
    }
    table->Thaw();
}

// The controller calls this with true just before its blocking fetch and with false after it. A
// repeated call with the same value returns early, which keeps the busy cursor's begin and end
// calls paired.
void LogInPanel::showWorking(bool working)
{
    if (working == m_working)
        return;
    m_working = working;
    // Go and Refresh are not handled here; the controller disables them through setGoButton and
    // setRefreshButton along with their busy titles.
    m_key->Enable(!working);
    if (m_lists) {
        m_lists->table->Enable(!working);
        m_lists->changeKey->Enable(!working);
        m_lists->matchFields->Enable(!working);
    }
    if (!working) {
        // The clicks and keys made at the busy panel are not taken now that
        // it is ready again: a second press of Go or Refresh made while the
        // lists were read would read them all over again.
        qvdesktop::dropQueuedInput();
        wxEndBusyCursor();
        return;
    }
    wxBeginBusyCursor();
    // The caller waits next: the busy titles go on the screen before the
    // first request leaves. The user's clicks and keys wait until the fetch
    // is over, and are then dropped.
    qvdesktop::drawNow();
    // Update() paints what is pending immediately. Waiting for the event loop would be too late,
    // since the fetch blocks it.
    if (wxWindow* top = wxGetTopLevelParent(this))
        top->Update();
}

} // namespace

// Both panels belong to the parent window; the returned pointers own nothing. The lists are
// attached before setView so that the controller's first call finds both panels in place. setView
// only stores the pointer, so the fields stay empty until the controller's loadSettings fills
// them.
NewsLetterPanels createNewsLetterPanels(wxWindow* parent, NewsLetterControl& control)
{
    auto* logIn = new LogInPanel(parent, control);
    auto* lists = new ListsPanel(parent);
    logIn->attachLists(lists);
    control.setView(logIn);
    logIn->Fit();
    lists->Fit();
    return {logIn, lists};
}

} // namespace qvsettings
