#pragma once
// The Payment panel of the form settings window: payments on or off, the
// fixed amount and invoice label, the shop currency and its symbol, the
// payment type (through a gateway or by e-mail invoice), and the three
// gateways' credentials, one gateway on screen at a time. The other gateways'
// credentials wait in a working copy of the whole group until the panel is
// applied.
//
// Main thread only. Free of the GUI library: the controls are reached through
// IPaymentPanelView, which the wx panel of PaymentPanelView implements and a
// test fakes. The confirmation page is edited in the settings window's
// customize sheet, shared with the e-mail panels, as a page with the form's
// fields to insert.

#include "CustomizeMessagesControl.h"
#include "FormSettings.h"
#include "SettingsPanel.h"

#include <memory>
#include <vector>

namespace qvsettings {

// The panel's controls that are switched on and off.
enum class PaymentField {
    FixedAmount,
    InvoiceLabel,
    Currency,
    UseCustomSymbol,
    CustomSymbol,
    PaymentType,
    Customize,
    ConfigureEmail,
    GatewayChooser,
    UseGateway,
    CreateAccount,
    GatewayHelp,
    Credential1,
    Credential2,
    Credential3,
    TestMode,
};

// The Payment panel's controls. Pop-ups are addressed by position; -1 means
// nothing is chosen. Setting a value never reports back to the controller:
// only the user's own changes do (through the controller's actions).
class IPaymentPanelView {
public:
    virtual ~IPaymentPanelView() = default;

    virtual void setPaymentEnabled(bool on) = 0;
    virtual bool paymentEnabled() const = 0;
    virtual void setFixedAmount(const wxString& text) = 0;
    virtual wxString fixedAmount() const = 0;
    virtual void setInvoiceLabel(const wxString& text) = 0;
    virtual wxString invoiceLabel() const = 0;

    virtual void setCurrencies(const std::vector<wxString>& names) = 0;
    virtual void selectCurrency(int index) = 0;
    virtual int selectedCurrency() const = 0;
    virtual void setUseCustomSymbol(bool on) = 0;
    virtual bool useCustomSymbol() const = 0;
    virtual void setCustomSymbol(const wxString& symbol) = 0;
    virtual wxString customSymbol() const = 0;

    virtual void setPaymentTypes(const std::vector<wxString>& names) = 0;
    virtual void selectPaymentType(int index) = 0;
    virtual int selectedPaymentType() const = 0;

    virtual void setGateways(const std::vector<wxString>& names) = 0;
    virtual void selectGateway(int index) = 0;
    virtual int selectedGateway() const = 0;
    // A gateway that is not enabled has its title greyed in the chooser.
    virtual void setGatewayTitleEnabled(int index, bool enabled) = 0;

    // The credential rows. The second credential of every gateway (PayPal's
    // token, Authorize.Net's key, 2Checkout's secret) is a secret, typed
    // into a masked field.
    virtual void setCredentialLabels(const wxString& first, const wxString& second,
                                     const wxString& third) = 0;
    virtual void setCredentials(const wxString& first, const wxString& second) = 0;
    // What an empty credential field shows in grey, where a value is kept
    // that this installation cannot show (empty: nothing); typing replaces
    // it.
    virtual void setCredentialHints(const wxString& first, const wxString& second) = 0;
    virtual wxString firstCredential() const = 0;
    virtual wxString secondCredential() const = 0;
    virtual void showThirdRow(bool shown) = 0;
    virtual void showTestMode(bool shown) = 0;
    virtual void setTestMode(bool on) = 0;
    virtual bool testMode() const = 0;
    virtual void setUseGateway(bool on) = 0;
    virtual bool useGateway() const = 0;

    virtual void setFieldEnabled(PaymentField field, bool enabled) = 0;

    // Opens an http or https address in the default browser.
    virtual void openAddress(const wxString& address) = 0;
};

class PaymentControl : public SettingsPanel {
public:
    PaymentControl();

    // The view the panel shows itself in; null detaches it. A panel that was
    // loaded before its view came shows what it loaded at once.
    void setView(IPaymentPanelView* view);
    // The customize sheet the panel edits the confirmation page in; null
    // gives the panel a sheet of its own (a panel shown alone).
    void setCustomizeControl(CustomizeMessagesControl* control);
    CustomizeMessagesControl& customizeControl() { return *m_customizeControl; }
    // The page the form's field names are read from, for the sheet.
    void setWebView(IEditorForm* page) { m_page = page; }

    void loadSettings(ProjectManager* manager, IPanelHost* host) override;
    void apply() override;
    // The working copy is the stored group again; the gateway on screen
    // stays.
    void followStoredSettings(const FormSettingsChange& change) override;
    // The controls written into the working copy, and a new copy of it.
    // Without a view: a copy of the working copy as loaded.
    std::unique_ptr<PaymentSettings> dataFromInterface();

    // The payment problems as flags, 0 when there are none: 0x1, 0x2, 0x4
    // an enabled PayPal, Authorize.Net or 2Checkout lacking a credential;
    // 0x8 an e-mail invoice with no e-mail going out; 0x10 payment through a
    // gateway with none enabled. The first incomplete gateway is put on
    // screen. A credential kept as the project stored it, unreadable here
    // (another installation's, or the settings store closed), is not
    // lacking: the window closes with its gateway on.
    int verifyPayments();
    // Whether the credential (gateway 0 PayPal, 1 Authorize.Net, 2
    // 2Checkout; row 0 or 1) is kept as the project stored it and cannot be
    // shown here: written back as it stood while its field is empty, until
    // a value typed there is saved.
    bool keepsUnreadable(int gateway, int row) const;
    bool isPaymentActive();
    // Keeps the credentials on screen (with the gateway's enabled and test
    // mode boxes) in the working copy, for the gateway they belong to.
    void saveCurrentPaymentOptions();

    // --- the controls' actions ----------------------------------------------
    void enablePayments();
    void paymentTypeComboChange();
    void currencyComboChange();
    void useCustomSymbol();
    // The chooser switched gateways: what was typed for the gateway shown so
    // far is kept first.
    void paymentOptionsComboChange();
    void useGateway();
    void launchCreateGateWayAccount();
    void launchCurrentGatewayHelp();
    void launchGeneralHelp();
    void showAutoresponseTab();
    // Opens the customize sheet on the confirmation page the settings hold.
    void showCustomize();
    // The customize sheet has ended, holding `body` (the edited code after
    // OK, the page it was given after Cancel).
    void endCustomizeWin(const wxString& body);

    void enablePaymentGeneralFields(bool flag);
    void enablePaymentOptionsFields(bool flag);
    void enablePaymentOptionsEspecialFields(bool flag);
    // A set flag hides the third credential row; a clear one shows it.
    void setOptionsFieldsVisible(bool flag);
    // A set flag hides the test-mode box; a clear one shows it.
    void setTestModeVisible(bool flag);
    void setGatewayElementsState();

    // The working copy (for the window and the tests).
    const PaymentSettings& working() const { return *m_paymentTmp; }
    // The payment confirmation page the panel holds.
    const wxString& customizeBody() const { return m_customizeBody; }
    // The gateway whose credentials are on screen; -1 for none.
    int shownGateway() const { return m_shownGateway; }

private:
    void show();
    void showGatewayTitles();
    // The hints of the gateway on screen.
    void showCredentialHints(int gateway);
    void storeControls();
    wxString currencyCode(int index) const;

    IPaymentPanelView* m_view = nullptr;
    IEditorForm* m_page = nullptr;
    std::unique_ptr<CustomizeMessagesControl> m_ownCustomize;
    CustomizeMessagesControl* m_customizeControl = nullptr;
    bool m_loaded = false;
    // 0 while the customize sheet is open for the payment message.
    int m_customizePayments = 1;
    wxString m_customizeBody;
    std::unique_ptr<PaymentSettings> m_paymentTmp;
    int m_shownGateway = -1;
};

} // namespace qvsettings
