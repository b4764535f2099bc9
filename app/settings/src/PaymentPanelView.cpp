/*
 * Builds the payment settings page from wxWidgets controls and offers it to a PaymentControl as an
 * IPaymentPanelView. Clicks and choices call a method of the controller, which can read and change
 * the controls through the view's getters and setters; those only pass values along and decide
 * nothing. The controls must exist before the controller is given the view, and the view is
 * withdrawn when the panel is destroyed. The gateway list is a combo box that draws its own rows,
 * so that single titles can be greyed.
 */
#include "PaymentPanelView.h"

#include "CustomizeMessagesSheet.h"
#include "Desktop.h"
#include "LinkControls.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dc.h>
#include <wx/intl.h>
#include <wx/odcombo.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace qvsettings {

namespace {

// Replaces the whole list. Clear() also drops the selection, so a caller that wants an entry
// chosen has to select it again afterwards.
void fillChoice(wxChoice* choice, const std::vector<wxString>& items)
{
    // Frozen while it is refilled, so the control is not repainted for each added entry. Each
    // Freeze() needs its Thaw(), so an early return between them would leave the control
    // unpainted.
    choice->Freeze();
    choice->Clear();
    for (const wxString& item : items)
        choice->Append(item);
    choice->Thaw();
}

// The gateway chooser: a pop-up whose titles of gateways that are not enabled
// are drawn in the disabled text colour.
class GatewayChooser : public wxOwnerDrawnComboBox {
public:
    explicit GatewayChooser(wxWindow* parent)
        : wxOwnerDrawnComboBox(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                               nullptr, wxCB_READONLY)
    {
    }

    // Replaces the titles and starts them all as enabled. Earlier setItemEnabled() calls are
    // forgotten, so the greying has to be set again after the list changes.
    void setItems(const std::vector<wxString>& names)
    {
        Clear();
        for (const wxString& name : names)
            Append(name);
        // One flag per title, in the same order: an item's index in the combo box is its index
        // here.
        m_enabled.assign(names.size(), true);
    }

    // Changes only the colour in which the title is drawn; the entry can still be chosen. An index
    // outside the list, such as wxNOT_FOUND, is ignored.
    void setItemEnabled(int index, bool enabled)
    {
        if (index >= 0 && static_cast<std::size_t>(index) < m_enabled.size()) {
            m_enabled[static_cast<std::size_t>(index)] = enabled;
            // The closed control may be showing this very title, so it is repainted as well.
            Refresh();
        }
    }

    // An index without a flag counts as enabled. With three titles, -1 and 3 both give true, so
    // drawing never reads past the end of m_enabled.
    bool itemEnabled(int index) const
    {
        return index < 0 || static_cast<std::size_t>(index) >= m_enabled.size() ||
               m_enabled[static_cast<std::size_t>(index)];
    }

protected:
    // Draws one title, both for a row of the open list and for the closed control; flags tells the
    // two apart.
    void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override
    {
        // The closed control is painted with this value while nothing is selected, and there is no
        // title to fetch then.
        if (item == wxNOT_FOUND)
            return;
        // The greyed case is tested first, so a title that is not enabled stays grey even on the
        // highlighted row. The highlight colour is for rows of the open list only: the closed
        // control uses the plain window text colour even when it is painted as selected.
        wxColour colour;
        if (!itemEnabled(item))
            colour = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
        else if ((flags & wxODCB_PAINTING_SELECTED) && !(flags & wxODCB_PAINTING_CONTROL))
            colour = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
        else
            colour = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
        dc.SetTextForeground(colour);
        dc.SetFont(GetFont());
        const wxString text = GetString(static_cast<unsigned int>(item));
        // Centres the line of text in the row. With a row 24 high and characters 16 high, the text
        // starts (24 - 16) / 2 = 4 below the top of the row.
        const int y = rect.y + (rect.height - dc.GetCharHeight()) / 2;
        dc.DrawText(text, rect.x + FromDIP(4), y);
    }

    // One line of text with 4 device-independent pixels above and below it. Every row has the same
    // height, so the index is not needed.
    wxCoord OnMeasureItem(size_t) const override { return GetCharHeight() + FromDIP(8); }

private:
    // Kept the same length as the list by setItems(), the one place that resizes it.
    std::vector<bool> m_enabled;
};

// The panel and its controls. It holds the controller by reference and uses it in its destructor,
// so the controller has to outlive the panel.
class PaymentPanel : public wxPanel, public IPaymentPanelView {
public:
    PaymentPanel(wxWindow* parent, PaymentControl& control)
        : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL),
          m_control(control)
    {
        SetName("PaymentPanel");
        // Comes before the controller learns of the view: until build() has run, the control
        // pointers are null and any setter would dereference one.
        build();
        m_customizeView = customizeViewFor(this, m_control.customizeControl());
        m_control.setView(this);
    }

    // Runs before the child windows are destroyed, so the controller drops its pointer while the
    // controls still exist.
    ~PaymentPanel() override { m_control.setView(nullptr); }

    // Setting a value from code does not come back as a user action: wxCheckBox::SetValue,
    // wxTextCtrl::ChangeValue and SetSelection send no event, whereas wxTextCtrl::SetValue would
    // send a text event.
    void setPaymentEnabled(bool on) override { m_enable->SetValue(on); }
    bool paymentEnabled() const override { return m_enable->GetValue(); }
    void setFixedAmount(const wxString& text) override { m_amount->ChangeValue(text); }
    wxString fixedAmount() const override { return m_amount->GetValue(); }
    void setInvoiceLabel(const wxString& text) override { m_invoice->ChangeValue(text); }
    wxString invoiceLabel() const override { return m_invoice->GetValue(); }

    void setCurrencies(const std::vector<wxString>& names) override
    {
        fillChoice(m_currency, names);
    }
    // The index is the position in the last list given to setCurrencies(). The getter gives
    // wxNOT_FOUND, which is -1, while nothing is chosen.
    void selectCurrency(int index) override { m_currency->SetSelection(index); }
    int selectedCurrency() const override { return m_currency->GetSelection(); }
    void setUseCustomSymbol(bool on) override { m_useSymbol->SetValue(on); }
    bool useCustomSymbol() const override { return m_useSymbol->GetValue(); }
    void setCustomSymbol(const wxString& symbol) override { m_symbol->ChangeValue(symbol); }
    wxString customSymbol() const override { return m_symbol->GetValue(); }

    void setPaymentTypes(const std::vector<wxString>& names) override { fillChoice(m_type, names); }
    void selectPaymentType(int index) override { m_type->SetSelection(index); }
    int selectedPaymentType() const override { return m_type->GetSelection(); }

    void setGateways(const std::vector<wxString>& names) override { m_gateway->setItems(names); }
    void selectGateway(int index) override { m_gateway->SetSelection(index); }
    int selectedGateway() const override { return m_gateway->GetSelection(); }
    void setGatewayTitleEnabled(int index, bool enabled) override
    {
        m_gateway->setItemEnabled(index, enabled);
    }

    // The new texts can have other widths, so the sizers are run again; without Layout() the
    // labels would keep places worked out for the old texts.
    void setCredentialLabels(const wxString& first, const wxString& second,
                             const wxString& third) override
    {
        m_label1->SetLabel(first);
        m_label2->SetLabel(second);
        m_label3->SetLabel(third);
        Layout();
    }
    void setCredentials(const wxString& first, const wxString& second) override
    {
        m_text1->ChangeValue(first);
        m_text2->ChangeValue(second);
    }
    // A hint is a prompt shown in an empty field. It is not part of the value, so
    // firstCredential() and secondCredential() still give an empty string while only a hint is
    // showing.
    void setCredentialHints(const wxString& first, const wxString& second) override
    {
        m_text1->SetHint(first);
        m_text2->SetHint(second);
    }
    wxString firstCredential() const override { return m_text1->GetValue(); }
    wxString secondCredential() const override { return m_text2->GetValue(); }
    // Sizers leave out hidden windows, so after Layout() the row takes no room. Label and text
    // have to be hidden together, or half of the row would stay.
    void showThirdRow(bool shown) override
    {
        m_label3->Show(shown);
        m_text3->Show(shown);
        Layout();
    }
    // The stretching space in the same row keeps the link and the Help button at the right edge
    // whether or not the box is shown.
    void showTestMode(bool shown) override
    {
        m_testMode->Show(shown);
        Layout();
    }
    void setTestMode(bool on) override { m_testMode->SetValue(on); }
    bool testMode() const override { return m_testMode->GetValue(); }
    void setUseGateway(bool on) override { m_useGateway->SetValue(on); }
    bool useGateway() const override { return m_useGateway->GetValue(); }

    // Enables or greys a field as the user sees it, which for many fields means the control
    // together with its label.
    void setFieldEnabled(PaymentField field, bool enabled) override
    {
        for (wxWindow* window : windowsOf(field))
            window->Enable(enabled);
    }

    // The namespace has to be spelled out: a plain openAddress() here would find this method and
    // call itself without end.
    void openAddress(const wxString& address) override { qvdesktop::openAddress(address); }

private:
    // Maps a field to the windows that are enabled and greyed with it. Currency covers the list
    // and its label but not the symbol box and text beside it, which are fields of their own.
    std::vector<wxWindow*> windowsOf(PaymentField field) const
    {
        switch (field) {
        case PaymentField::FixedAmount:
            return {m_amount, m_amountLabel};
        case PaymentField::InvoiceLabel:
            return {m_invoice, m_invoiceLabel};
        case PaymentField::Currency:
            return {m_currency, m_currencyLabel};
        case PaymentField::UseCustomSymbol:
            return {m_useSymbol};
        case PaymentField::CustomSymbol:
            return {m_symbol};
        case PaymentField::PaymentType:
            return {m_type, m_typeLabel};
        case PaymentField::Customize:
            return {m_customize};
        case PaymentField::ConfigureEmail:
            return {m_configureEmail};
        case PaymentField::GatewayChooser:
            return {m_gateway, m_gatewayLabel};
        case PaymentField::UseGateway:
            return {m_useGateway};
        case PaymentField::CreateAccount:
            return {m_createAccount};
        case PaymentField::GatewayHelp:
            return {m_gatewayHelp};
        case PaymentField::Credential1:
            return {m_text1, m_label1};
        case PaymentField::Credential2:
            return {m_text2, m_label2};
        case PaymentField::Credential3:
            return {m_text3, m_label3};
        case PaymentField::TestMode:
            return {m_testMode};
        }
        // Reached only for a value without a case above; setFieldEnabled() then has nothing to
        // loop over and changes nothing.
        return {};
    }

    static wxStaticText* label(wxWindow* parent, const wxString& text)
    {
        return new wxStaticText(parent, wxID_ANY, text);
    }

    // Creates the controls, lays them out and binds their events, in that order. Windows are
    // tabbed through in the order they are created, so moving a creation also moves its place in
    // the tab order.
    void build()
    {
        // FromDIP scales to the display: on Windows at 150 percent, 8 becomes 12 pixels. The other
        // distances are multiples or halves of this one.
        const int gap = FromDIP(8);
        const int right = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL;

        // Payments on, with the general help beside the box.
        m_enable = new wxCheckBox(this, wxID_ANY, _("Enable payments for this form"));
        // These names are not shown to the user. wxWindow::FindWindowByName looks windows up by
        // them, so a changed name breaks such a lookup.
        m_enable->SetName("buttonEnablePayment");
        // No label is given because wxWidgets supplies the standard one for wxID_HELP.
        auto* generalHelp = new wxButton(this, wxID_HELP);
        generalHelp->SetName("buttonGeneralHelp");
        auto* top = new wxBoxSizer(wxHORIZONTAL);
        top->Add(m_enable, 1, wxALIGN_CENTER_VERTICAL);
        top->Add(generalHelp, 0, wxALIGN_CENTER_VERTICAL);

        auto* grid = new wxFlexGridSizer(2, wxSize(gap * 2, gap));
        // Columns count from 0, so extra width goes to the second column, the controls, and the
        // labels keep theirs.
        grid->AddGrowableCol(1, 1);

        m_amount = new wxTextCtrl(this, wxID_ANY);
        m_amount->SetName("fixedAmountText");
        m_amount->SetMinSize(wxSize(FromDIP(100), -1));
        m_amountLabel = label(this, _("Fixed amount:"));
        grid->Add(m_amountLabel, 0, right);
        grid->Add(m_amount, 0);

        m_invoice = new wxTextCtrl(this, wxID_ANY);
        m_invoice->SetName("invoiceText");
        m_invoiceLabel = label(this, _("Invoice label:"));
        grid->Add(m_invoiceLabel, 0, right);
        grid->Add(m_invoice, 1, wxEXPAND);

        m_currency = new wxChoice(this, wxID_ANY);
        m_currency->SetName("currencyCombo");
        m_useSymbol = new wxCheckBox(this, wxID_ANY, _("Custom symbol:"));
        m_useSymbol->SetName("buttonUseCustomSymbol");
        m_symbol = new wxTextCtrl(this, wxID_ANY);
        m_symbol->SetName("customSymbolText");
        m_symbol->SetMinSize(wxSize(FromDIP(60), -1));
        // A grid cell takes a single item, so controls that share a cell are first gathered in a
        // row sizer.
        auto* currencyRow = new wxBoxSizer(wxHORIZONTAL);
        currencyRow->Add(m_currency, 0, wxALIGN_CENTER_VERTICAL);
        currencyRow->AddSpacer(gap * 2);
        currencyRow->Add(m_useSymbol, 0, wxALIGN_CENTER_VERTICAL);
        currencyRow->AddSpacer(gap / 2);
        currencyRow->Add(m_symbol, 0, wxALIGN_CENTER_VERTICAL);
        m_currencyLabel = label(this, _("Currency:"));
        grid->Add(m_currencyLabel, 0, right);
        grid->Add(currencyRow, 0);

        m_type = new wxChoice(this, wxID_ANY);
        m_type->SetName("paymentTypeCombo");
        m_configureEmail = new wxButton(this, wxID_ANY, _("Configure Email..."));
        m_configureEmail->SetName("buttonConfigureEmail");
        auto* typeRow = new wxBoxSizer(wxHORIZONTAL);
        typeRow->Add(m_type, 0, wxALIGN_CENTER_VERTICAL);
        typeRow->AddSpacer(gap);
        typeRow->Add(m_configureEmail, 0, wxALIGN_CENTER_VERTICAL);
        m_typeLabel = label(this, _("Payment type:"));
        grid->Add(m_typeLabel, 0, right);
        grid->Add(typeRow, 0);

        m_customize = new wxButton(this, wxID_ANY, _("Customize..."));
        m_customize->SetName("buttonCustomize");
        // This label is kept in no member, so it is not greyed when the Customize button is.
        grid->Add(label(this, _("Confirmation page:")), 0, right);
        grid->Add(m_customize, 0);

        // The gateways, one at a time.
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Payment Options"));
        // Controls inside the frame are children of the static box, not of the panel, as wxWidgets
        // advises for a wxStaticBoxSizer.
        wxWindow* inBox = box->GetStaticBox();
        auto* gatewayGrid = new wxFlexGridSizer(2, wxSize(gap * 2, gap));
        gatewayGrid->AddGrowableCol(1, 1);

        m_gateway = new GatewayChooser(inBox);
        m_gateway->SetName("paymentOptionsCombo");
        m_gateway->SetMinSize(wxSize(FromDIP(300), -1));
        m_useGateway = new wxCheckBox(inBox, wxID_ANY, _("Use this payment option"));
        m_useGateway->SetName("useSelectedGateWay");
        auto* chooserRow = new wxBoxSizer(wxHORIZONTAL);
        chooserRow->Add(m_gateway, 0, wxALIGN_CENTER_VERTICAL);
        chooserRow->AddSpacer(gap * 2);
        chooserRow->Add(m_useGateway, 0, wxALIGN_CENTER_VERTICAL);
        m_gatewayLabel = label(inBox, _("Gateway:"));
        gatewayGrid->Add(m_gatewayLabel, 0, right);
        gatewayGrid->Add(chooserRow, 0);

        // Room for the longest label ("PayPal Account Email Address:") so
        // the column keeps its width whichever gateway is shown.
        m_label1 = label(inBox, _("PayPal Account Email Address:"));
        m_label1->SetMinSize(m_label1->GetBestSize());
        m_text1 = new wxTextCtrl(inBox, wxID_ANY);
        m_text1->SetName("gateWayText1");
        gatewayGrid->Add(m_label1, 0, right);
        gatewayGrid->Add(m_text1, 1, wxEXPAND);
        // Created empty; setCredentialLabels() fills in the text for this row and the next.
        m_label2 = label(inBox, wxString());
        // Every gateway's second value is a secret: typed unseen.
        m_text2 = new wxTextCtrl(inBox, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_PASSWORD);
        m_text2->SetName("gateWayText2");
        gatewayGrid->Add(m_label2, 0, right);
        gatewayGrid->Add(m_text2, 1, wxEXPAND);
        m_label3 = label(inBox, wxString());
        m_text3 = new wxTextCtrl(inBox, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_PASSWORD);
        m_text3->SetName("gateWayText3");
        gatewayGrid->Add(m_label3, 0, right);
        gatewayGrid->Add(m_text3, 1, wxEXPAND);
        box->Add(gatewayGrid, 0, wxEXPAND | wxALL, gap);

        m_testMode = new wxCheckBox(inBox, wxID_ANY, _("Test mode"));
        m_testMode->SetName("setTestMode");
        m_createAccount = new qvwindows::LinkButton(inBox, wxID_ANY, _("Create an account"));
        m_createAccount->SetName("buttonCreateAccount");
        m_gatewayHelp = new wxButton(inBox, wxID_ANY, _("Help"));
        m_gatewayHelp->SetName("buttonHelp");
        auto* gatewayRow = new wxBoxSizer(wxHORIZONTAL);
        gatewayRow->Add(m_testMode, 0, wxALIGN_CENTER_VERTICAL);
        gatewayRow->AddStretchSpacer();
        gatewayRow->Add(m_createAccount, 0, wxALIGN_CENTER_VERTICAL);
        gatewayRow->AddSpacer(gap * 2);
        gatewayRow->Add(m_gatewayHelp, 0, wxALIGN_CENTER_VERTICAL);
        // No top border here, because the grid above already has one on all sides. The outer sizer
        // follows the same rule, so neighbouring parts are one border apart instead of two.
        box->Add(gatewayRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);

        auto* outer = new wxBoxSizer(wxVERTICAL);
        outer->Add(top, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap * 2);
        outer->Add(grid, 0, wxEXPAND | wxALL, gap * 2);
        outer->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap * 2);
        // Also makes the fitted size the panel's minimum, so it has to follow the last item added
        // to the sizers.
        SetSizerAndFit(outer);

        // Binds an action that does not need the event. The action is copied into the handler,
        // since the local lambda is gone once build() returns; the handler does not skip the
        // event, so it goes no further.
        auto on = [](wxWindow* window, auto type, auto action) {
            window->Bind(type, [action](wxCommandEvent&) { action(); });
        };
        on(m_enable, wxEVT_CHECKBOX, [this]() { m_control.enablePayments(); });
        on(generalHelp, wxEVT_BUTTON, [this]() { m_control.launchGeneralHelp(); });
        on(m_currency, wxEVT_CHOICE, [this]() { m_control.currencyComboChange(); });
        on(m_useSymbol, wxEVT_CHECKBOX, [this]() { m_control.useCustomSymbol(); });
        on(m_type, wxEVT_CHOICE, [this]() { m_control.paymentTypeComboChange(); });
        on(m_configureEmail, wxEVT_BUTTON, [this]() { m_control.showAutoresponseTab(); });
        on(m_customize, wxEVT_BUTTON, [this]() { m_control.showCustomize(); });
        // By the time this event arrives the selection has already changed, and selectedGateway()
        // gives the new gateway. That is why the texts of the old one are saved earlier, when the
        // list drops down.
        on(m_gateway, wxEVT_COMBOBOX, [this]() { m_control.paymentOptionsComboChange(); });
        // What was typed for the gateway shown is kept before the list opens.
        m_gateway->Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent& event) {
            // Lets the normal handling of the event go on as well.
            event.Skip();
            m_control.saveCurrentPaymentOptions();
        });
        on(m_useGateway, wxEVT_CHECKBOX, [this]() { m_control.useGateway(); });
        on(m_createAccount, wxEVT_BUTTON, [this]() { m_control.launchCreateGateWayAccount(); });
        on(m_gatewayHelp, wxEVT_BUTTON, [this]() { m_control.launchCurrentGatewayHelp(); });
    }

    PaymentControl& m_control;
    // The controls belong to their parent windows, which delete them; these pointers only refer to
    // them and must not be deleted here. They are null until build() sets them.
    wxCheckBox* m_enable = nullptr;
    wxStaticText* m_amountLabel = nullptr;
    wxTextCtrl* m_amount = nullptr;
    wxStaticText* m_invoiceLabel = nullptr;
    wxTextCtrl* m_invoice = nullptr;
    wxStaticText* m_currencyLabel = nullptr;
    wxChoice* m_currency = nullptr;
    wxCheckBox* m_useSymbol = nullptr;
    wxTextCtrl* m_symbol = nullptr;
    wxStaticText* m_typeLabel = nullptr;
    wxChoice* m_type = nullptr;
    wxButton* m_configureEmail = nullptr;
    wxButton* m_customize = nullptr;
    wxStaticText* m_gatewayLabel = nullptr;
    GatewayChooser* m_gateway = nullptr;
    wxCheckBox* m_useGateway = nullptr;
    wxStaticText* m_label1 = nullptr;
    wxTextCtrl* m_text1 = nullptr;
    wxStaticText* m_label2 = nullptr;
    wxTextCtrl* m_text2 = nullptr;
    wxStaticText* m_label3 = nullptr;
    wxTextCtrl* m_text3 = nullptr;
    wxCheckBox* m_testMode = nullptr;
    qvwindows::LinkButton* m_createAccount = nullptr;
    wxButton* m_gatewayHelp = nullptr;
    // The customize sheet's view, when this panel made it.
    std::unique_ptr<CustomizeMessagesWindow> m_customizeView;
};

} // namespace

// The new panel belongs to parent, which deletes it. It has already registered itself with control
// when this returns.
wxWindow* createPaymentPanel(wxWindow* parent, PaymentControl& control)
{
    return new PaymentPanel(parent, control);
}

} // namespace qvsettings
