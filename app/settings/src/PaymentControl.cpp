/*
 * Runs the payment settings panel on a working copy of the project's PaymentSettings,
 * m_paymentTmp. loadSettings fills the copy and show() puts it in the controls; dataFromInterface
 * reads the controls back into it, and apply() hands the result to the project. The three gateways
 * share one set of credential fields, so m_shownGateway records whose values are in them, and they
 * must be saved before the fields are refilled for another gateway. The text of the payment
 * confirmation page is edited in a separate sheet and kept in m_customizeBody until it is stored
 * with the rest.
 */
#include "PaymentControl.h"

#include "FormSettingsAdapter.h"
#include "LocalizationManager.h"
#include "ProjectManager.h"
#include "QVUtils.h"
#include "QVWebAddresses.h"

#include <algorithm>

namespace qvsettings {

namespace {

constexpr int kPayPal = 0;
constexpr int kAuthorizeNet = 1;
constexpr int kTwoCheckout = 2;
constexpr int kGateways = 3;

// Positions in the payment type pop-up.
constexpr int kTypeGateway = 0;
constexpr int kTypeInvoice = 1;

// Guards the lookups by gateway. Both -1, which m_shownGateway holds when no gateway's values are
// on screen, and 3 are rejected.
bool isGateway(int index)
{
    return index >= 0 && index < kGateways;
}

// The secret each credential row of each gateway holds.
constexpr FormSecret kCredentialSecrets[kGateways][2] = {
    {FormSecret::PayPalBusiness, FormSecret::PayPalToken},
    {FormSecret::AuthorizeNetLogin, FormSecret::AuthorizeNetKey},
    {FormSecret::TwoCheckoutVendor, FormSecret::TwoCheckoutSecret},
};

// Returns a reference into the given settings, so assigning to the result changes them. Row 0 is
// the first field and any other row the second; a gateway other than 0 or 1 falls to 2Checkout, so
// callers pass checked indexes. The rows must match the order in kCredentialSecrets.
wxString& credential(PaymentSettings& payment, int gateway, int row)
{
    switch (gateway) {
    case kPayPal:
        return row == 0 ? payment.paypalwps.business : payment.paypalwps.pdt_token;
    case kAuthorizeNet:
        return row == 0 ? payment.authorizenetsim.api_login : payment.authorizenetsim.api_key;
    default:
        return row == 0 ? payment.twocheckout.vendor_number : payment.twocheckout.secret;
    }
}

} // namespace

// m_customizeControl is initialised from m_ownCustomize, and members are initialised in the order
// the class declares them, so m_ownCustomize has to be declared first.
PaymentControl::PaymentControl()
    : m_ownCustomize(std::make_unique<CustomizeMessagesControl>()),
      m_customizeControl(m_ownCustomize.get()), m_paymentTmp(std::make_unique<PaymentSettings>())
{
}

// A control passed in is borrowed, not owned. Null goes back to the panel's own one, so
// m_customizeControl is not left null and can be used without a test.
void PaymentControl::setCustomizeControl(CustomizeMessagesControl* control)
{
    m_customizeControl = control ? control : m_ownCustomize.get();
}

// View and settings may arrive in either order: whichever comes second triggers show().
void PaymentControl::setView(IPaymentPanelView* view)
{
    m_view = view;
    if (m_view && m_loaded)
        show();
}

// A null manager ends the call early and leaves the working copy as it was. Otherwise the copy is
// replaced, along with any edits that were not applied.
void PaymentControl::loadSettings(ProjectManager* manager, IPanelHost* host)
{
    m_manager = manager;
    m_host = host;
    if (!m_manager)
        return;
    *m_paymentTmp = *m_manager->formSettingsAdapter()->getPaymentSettings();
    m_customizeBody = m_paymentTmp->confirmpayment;
    m_loaded = true;
    // The fields may still hold the previous settings' credentials. With -1 here,
    // saveCurrentPaymentOptions ignores them until setGatewayElementsState has filled in the new
    // ones.
    m_shownGateway = -1;
    // A reload while the sheet is open drops what the sheet holds: the page
    // the settings now carry is the one shown next time.
    if (m_customizeControl->isSheetUp()) {
        m_customizeControl->orderOut();
        m_customizePayments = 1;
    }
    if (m_view)
        show();
}

// Fills the whole panel from the working copy. Needs a view and a manager, which callers check or
// imply by m_loaded. The order matters near the end: the enable methods read the payment type, the
// custom symbol box and the gateway box back from the view, so those must be set first.
void PaymentControl::show()
{
    const PaymentSettings& payment = *m_paymentTmp;
    const PaymentGeneralData& data = m_manager->getPaymentGeneralData();

    m_view->setFixedAmount(payment.fixedprice);
    m_view->setInvoiceLabel(payment.invoicelabel);

    m_view->setPaymentTypes(data.paymentTypes);
    const bool throughGateway = payment.paymenttype == "redirect";
    const wxString typeTitle = m_manager->getLocalizedString(
        throughGateway ? LS_PAYMENT_THIRD_PARTY : LS_PAYMENT_EMAIL_INVOICE);
    // The type is looked up by its localized title, so the pop-up's order need not be known here.
    // If the title is not in the list, the fixed positions 0 and 1 are used instead.
    const auto type = std::find(data.paymentTypes.begin(), data.paymentTypes.end(), typeTitle);
    m_view->selectPaymentType(type != data.paymentTypes.end()
                                  ? static_cast<int>(type - data.paymentTypes.begin())
                                  : (throughGateway ? kTypeGateway : kTypeInvoice));
    m_view->setFieldEnabled(PaymentField::ConfigureEmail, !throughGateway);

    std::vector<wxString> names;
    int currency = -1;
    // The match is on the display name, not on the code member. With a stored "USD" and the names
    // "Euro (EUR)" and "US Dollar (USD)", the second matches and currency becomes 1; with no match
    // it stays -1 and nothing is selected.
    for (const Currency& c : data.currencies) {
        // The last name holding the code wins; an empty code, which every
        // name would hold, chooses none.
        if (!payment.shopcurrency.empty() && c.name.Contains(payment.shopcurrency))
            currency = static_cast<int>(names.size());
        names.push_back(c.name);
    }
    m_view->setCurrencies(names);
    m_view->selectCurrency(currency);

    m_view->setUseCustomSymbol(payment.usecustomsymbol);
    m_view->setCustomSymbol(payment.currencysymbol);

    // A freshly filled pop-up chooses its first item.
    m_view->setGateways(data.gateways);
    m_view->selectGateway(data.gateways.empty() ? -1 : kPayPal);
    // The enabled marks belong to the items in the chooser, so they are set after setGateways has
    // filled it.
    showGatewayTitles();
    setGatewayElementsState();

    m_view->setPaymentEnabled(payment.is_present);
    // The gateway fields need both conditions: payments switched on and the gateway type chosen.
    // The call below also corrects the e-mail button, which was set above from the payment type
    // alone.
    enablePaymentOptionsFields(payment.is_present && throughGateway);
    enablePaymentGeneralFields(payment.is_present);
}

void PaymentControl::showGatewayTitles()
{
    const PaymentSettings& payment = *m_paymentTmp;
    m_view->setGatewayTitleEnabled(kPayPal, payment.paypalwps.enabled);
    m_view->setGatewayTitleEnabled(kAuthorizeNet, payment.authorizenetsim.enabled);
    m_view->setGatewayTitleEnabled(kTwoCheckout, payment.twocheckout.enabled);
}

// Does no range check of its own; storeControls tests the index before calling.
wxString PaymentControl::currencyCode(int index) const
{
    const std::vector<Currency>& currencies = m_manager->getPaymentGeneralData().currencies;
    return currencies[static_cast<std::size_t>(index)].code;
}

// Covers everything except the gateway fields, which saveCurrentPaymentOptions stores. The page
// text comes from m_customizeBody because no control on the panel shows it.
void PaymentControl::storeControls()
{
    PaymentSettings& payment = *m_paymentTmp;
    payment.is_present = m_view->paymentEnabled();
    payment.fixedprice = m_view->fixedAmount();
    payment.invoicelabel = m_view->invoiceLabel();
    payment.usecustomsymbol = m_view->useCustomSymbol();
    payment.currencysymbol = m_view->customSymbol();
    payment.confirmpayment = m_customizeBody;
    // With no type selected neither branch runs and the working copy keeps its earlier type. The
    // currency below is treated the same way when its index is out of range.
    const int type = m_view->selectedPaymentType();
    if (type == kTypeGateway)
        payment.paymenttype = "redirect";
    else if (type == kTypeInvoice)
        payment.paymenttype = "invoice";
    const int currency = m_view->selectedCurrency();
    if (currency >= 0 &&
        static_cast<std::size_t>(currency) < m_manager->getPaymentGeneralData().currencies.size())
        payment.shopcurrency = currencyCode(currency);
}

// Returns a separate copy that the caller owns. Without a view or loaded settings the controls are
// not read, so the working copy goes out unchanged and empty controls cannot overwrite it.
std::unique_ptr<PaymentSettings> PaymentControl::dataFromInterface()
{
    if (m_view && m_loaded) {
        storeControls();
        saveCurrentPaymentOptions();
    }
    return std::make_unique<PaymentSettings>(*m_paymentTmp);
}

void PaymentControl::apply()
{
    if (!m_manager)
        return;
    const std::unique_ptr<PaymentSettings> data = dataFromInterface();
    m_manager->formSettingsAdapter()->setPaymentSettings(data.get());
}

// Takes over settings that were changed elsewhere. Values in the controls that have not been
// applied are replaced by the stored ones.
void PaymentControl::followStoredSettings(const FormSettingsChange& /*change*/)
{
    if (!m_manager || !m_loaded)
        return;
    *m_paymentTmp = *m_manager->formSettingsAdapter()->getPaymentSettings();
    m_customizeBody = m_paymentTmp->confirmpayment;
    if (!m_view)
        return;
    // Read before show(), which always goes back to the first gateway. Selecting it again
    // afterwards, and refilling the fields, leaves the user on the gateway they were looking at.
    const int gateway = m_view->selectedGateway();
    show();
    if (isGateway(gateway)) {
        m_view->selectGateway(gateway);
        setGatewayElementsState();
    }
}

// The check box on screen counts before the working copy, which learns of a click only when the
// controls are stored.
bool PaymentControl::isPaymentActive()
{
    return m_view && m_loaded ? m_view->paymentEnabled() : m_paymentTmp->is_present;
}

// Copies the shared credential fields into the working copy, under m_shownGateway and not under
// the chooser's current selection. With m_shownGateway at -1 it does nothing.
void PaymentControl::saveCurrentPaymentOptions()
{
    // The fields belong to the gateway they were filled for, which is the
    // one chosen except while the chooser is changing over.
    if (!m_view || !isGateway(m_shownGateway))
        return;
    PaymentSettings& payment = *m_paymentTmp;
    const wxString first = m_view->firstCredential();
    const wxString second = m_view->secondCredential();
    const bool enabled = m_view->useGateway();
    const bool testMode = m_view->testMode();
    switch (m_shownGateway) {
    // PayPal has no test mode in these settings, and setGatewayElementsState hides that box for
    // it, so testMode is not stored here.
    case kPayPal:
        payment.paypalwps.business = first;
        payment.paypalwps.pdt_token = second;
        payment.paypalwps.enabled = enabled;
        break;
    case kAuthorizeNet:
        payment.authorizenetsim.api_login = first;
        payment.authorizenetsim.api_key = second;
        payment.authorizenetsim.enabled = enabled;
        payment.authorizenetsim.test_mode = testMode;
        break;
    case kTwoCheckout:
        payment.twocheckout.vendor_number = first;
        payment.twocheckout.secret = second;
        payment.twocheckout.enabled = enabled;
        payment.twocheckout.test_mode = testMode;
        break;
    default:
        break;
    }
}

// Returns the problem flags, 0 meaning none were found. The controls are stored first, both so
// that the check sees what is on screen and because showing another gateway below would overwrite
// the fields.
int PaymentControl::verifyPayments()
{
    PaymentSettings& payment = *m_paymentTmp;
    if (m_view && m_loaded) {
        saveCurrentPaymentOptions();
        payment.is_present = m_view->paymentEnabled();
        const int type = m_view->selectedPaymentType();
        if (type == kTypeGateway)
            payment.paymenttype = "redirect";
        else if (type == kTypeInvoice)
            payment.paymenttype = "invoice";
    }

    // The exports run the same check on the stored settings. A credential
    // kept as the project stored it is there, only not readable on this
    // installation: the window lets the person enter one gateway's values
    // and close with the others on as they were, for the installation that
    // can read them. (An export from here asks about them all the same.)
    PaymentSettings judged = payment;
    // Fills the gaps in the copy only. The working settings keep their empty value, so the filler
    // text cannot reach the project.
    for (int gateway = 0; gateway < kGateways; ++gateway) {
        for (int row = 0; row < 2; ++row) {
            wxString& value = credential(judged, gateway, row);
            if (value.empty() && keepsUnreadable(gateway, row))
                value = "kept";
        }
    }
    // The second argument is false in one case only: payments are on, the type is invoice, there
    // is a host, and the host says e-mail is not active. A missing host counts as e-mail being
    // active.
    const bool invoice = payment.is_present && payment.paymenttype == "invoice";
    const int flags = FormSettingsAdapter::paymentProblems(judged, !invoice || !m_host ||
                                                                       m_host->isEmailActive());
    // The low three bits stand for the gateways in chooser order, and the lowest one set wins:
    // flags of 0x6 skip PayPal and select index 1, Authorize.Net. Other bits leave the chooser
    // where it is.
    if ((flags & 0x7) && m_view && m_loaded) {
        // Put the first incomplete gateway's empty fields on screen.
        const int first = (flags & 0x1) ? kPayPal : (flags & 0x2) ? kAuthorizeNet : kTwoCheckout;
        m_view->selectGateway(first);
        setGatewayElementsState();
    }
    return flags;
}

// The index checks come first, so the table is not read out of bounds, and a missing manager gives
// false.
bool PaymentControl::keepsUnreadable(int gateway, int row) const
{
    return isGateway(gateway) && (row == 0 || row == 1) && m_manager &&
           m_manager->formSettingsAdapter()->keepsUnreadable(kCredentialSecrets[gateway][row]);
}

void PaymentControl::showCredentialHints(int gateway)
{
    // An empty field would read as a value the project lacks.
    if (!isGateway(gateway)) {
        m_view->setCredentialHints(wxString(), wxString());
        return;
    }
    m_view->setCredentialHints(keptSecretHint(*m_manager, kCredentialSecrets[gateway][0]),
                               keptSecretHint(*m_manager, kCredentialSecrets[gateway][1]));
}

// Follows a click on the main check box. Only the enabled state of the controls changes here; the
// value is stored later by storeControls or verifyPayments.
void PaymentControl::enablePayments()
{
    if (!m_view)
        return;
    const bool on = m_view->paymentEnabled();
    enablePaymentOptionsFields(on && m_view->selectedPaymentType() == kTypeGateway);
    enablePaymentGeneralFields(on);
}

// The two types exclude each other: gateway fields for one, the e-mail button for the other. With
// nothing selected the controls stay as they are.
void PaymentControl::paymentTypeComboChange()
{
    if (!m_view)
        return;
    const int type = m_view->selectedPaymentType();
    if (type == kTypeGateway) {
        enablePaymentOptionsFields(true);
        m_view->setFieldEnabled(PaymentField::ConfigureEmail, false);
    } else if (type == kTypeInvoice) {
        enablePaymentOptionsFields(false);
        m_view->setFieldEnabled(PaymentField::ConfigureEmail, true);
    }
}

// A symbol the user has chosen to customize survives a change of currency; otherwise the new
// currency's own symbol goes to both the field and the working copy.
void PaymentControl::currencyComboChange()
{
    if (!m_view || !m_loaded)
        return;
    const int index = m_view->selectedCurrency();
    const std::vector<Currency>& currencies = m_manager->getPaymentGeneralData().currencies;
    if (index < 0 || static_cast<std::size_t>(index) >= currencies.size())
        return;
    const Currency& currency = currencies[static_cast<std::size_t>(index)];
    if (!m_view->useCustomSymbol()) {
        m_view->setCustomSymbol(currency.symbol);
        m_paymentTmp->currencysymbol = currency.symbol;
    }
    m_paymentTmp->shopcurrency = currency.code;
}

// Ticking the box only opens the field for typing. Clearing it puts the selected currency's symbol
// back, in the field and in the working copy, and locks the field.
void PaymentControl::useCustomSymbol()
{
    if (!m_view || !m_loaded)
        return;
    if (m_view->useCustomSymbol()) {
        m_view->setFieldEnabled(PaymentField::CustomSymbol, true);
        return;
    }
    const int index = m_view->selectedCurrency();
    const std::vector<Currency>& currencies = m_manager->getPaymentGeneralData().currencies;
    if (index >= 0 && static_cast<std::size_t>(index) < currencies.size()) {
        const wxString& symbol = currencies[static_cast<std::size_t>(index)].symbol;
        m_view->setCustomSymbol(symbol);
        m_paymentTmp->currencysymbol = symbol;
    }
    m_view->setFieldEnabled(PaymentField::CustomSymbol, false);
}

// The chooser has already moved when this runs, while the fields still hold the old gateway's
// values. Going from 0 to 1, the first call saves them under PayPal because m_shownGateway is
// still 0; the second fills in Authorize.Net's values and sets it to 1. In the opposite order the
// typed values would be lost.
void PaymentControl::paymentOptionsComboChange()
{
    if (!m_view || !m_loaded)
        return;
    saveCurrentPaymentOptions();
    setGatewayElementsState();
}

// Updates the fields and the mark in the chooser at once. The enabled flag itself reaches the
// working copy with the next saveCurrentPaymentOptions.
void PaymentControl::useGateway()
{
    if (!m_view)
        return;
    const bool on = m_view->useGateway();
    enablePaymentOptionsEspecialFields(on);
    const int gateway = m_view->selectedGateway();
    if (isGateway(gateway))
        m_view->setGatewayTitleEnabled(gateway, on);
}

// With no gateway chosen, the general site address is opened instead of a sign-up page.
void PaymentControl::launchCreateGateWayAccount()
{
    if (!m_view || !m_manager)
        return;
    const int gateway = m_view->selectedGateway();
    m_view->openAddress(isGateway(gateway) ? m_manager->getPaymentGatewayData(gateway).signUpAddress
                                           : wxString(QVWeb::SiteAddress));
}

void PaymentControl::launchCurrentGatewayHelp()
{
    if (!m_view || !m_manager || !m_host)
        return;
    const int gateway = m_view->selectedGateway();
    if (isGateway(gateway))
        m_host->displayAlert(m_manager->getPaymentGatewayData(gateway).helpText);
}

void PaymentControl::launchGeneralHelp()
{
    if (m_manager && m_host)
        m_host->displayAlert(m_manager->getLocalizedString(LS_HELP_PAYMENT));
}

void PaymentControl::showAutoresponseTab()
{
    if (m_host)
        m_host->showAutoresponsePanel();
}

void PaymentControl::showCustomize()
{
    CustomizeMessagesControl& sheet = *m_customizeControl;
    // One sheet at a time on the settings window.
    if (!m_view || !m_manager || sheet.isSheetUp())
        return;
    // 0 marks an edit in progress whose text endCustomizeWin may take. A reload sets it to 1, so
    // text from a sheet opened on the earlier settings is not taken.
    m_customizePayments = 0;
    // Starts from the stored page, which the previous endCustomizeWin had already applied, and not
    // from the working copy.
    m_customizeBody = m_manager->formSettingsAdapter()->getPaymentSettings()->confirmpayment;
    sheet.showAsEmail(false, false);
    // The page thanks the visitor for a payment: the payment's own fields
    // are among those it can show.
    sheet.fillCombo(m_page ? formFieldNames(m_page->getElementsForm(isPaymentActive()))
                           : std::vector<wxString>{});
    sheet.setBody(m_customizeBody);
    // The handler runs when the sheet ends, after this method has returned, so it captures this
    // and fetches the text then.
    sheet.beginSheet([this](int) { endCustomizeWin(m_customizeControl->getBody()); });
}

// Takes the sheet's text only if the edit is still current. m_customizeBody has to be set before
// apply(), because storeControls copies it into the settings from there.
void PaymentControl::endCustomizeWin(const wxString& body)
{
    if (m_customizePayments == 0)
        m_customizeBody = body;
    m_customizePayments = 1;
    // The page and the whole payment group reach the settings at once.
    apply();
}

// Two of the fields need more than the flag: the e-mail button also needs the invoice type, and
// the symbol field needs its check box ticked. Both are read from the view, so the view must be up
// to date first.
void PaymentControl::enablePaymentGeneralFields(bool flag)
{
    if (!m_view)
        return;
    for (PaymentField field :
         {PaymentField::FixedAmount, PaymentField::InvoiceLabel, PaymentField::Currency,
          PaymentField::UseCustomSymbol, PaymentField::PaymentType, PaymentField::Customize})
        m_view->setFieldEnabled(field, flag);
    m_view->setFieldEnabled(PaymentField::ConfigureEmail,
                            flag && m_view->selectedPaymentType() == kTypeInvoice);
    m_view->setFieldEnabled(PaymentField::CustomSymbol, flag && m_view->useCustomSymbol());
}

// The chooser and its companions follow the flag alone. The credential fields also need the
// gateway's own check box, so a gateway that is switched off can still be selected and switched
// on.
void PaymentControl::enablePaymentOptionsFields(bool flag)
{
    if (!m_view)
        return;
    for (PaymentField field : {PaymentField::GatewayChooser, PaymentField::UseGateway,
                               PaymentField::CreateAccount, PaymentField::GatewayHelp})
        m_view->setFieldEnabled(field, flag);
    enablePaymentOptionsEspecialFields(flag && m_view->useGateway());
}

void PaymentControl::enablePaymentOptionsEspecialFields(bool flag)
{
    if (!m_view)
        return;
    for (PaymentField field : {PaymentField::Credential1, PaymentField::Credential2,
                               PaymentField::Credential3, PaymentField::TestMode})
        m_view->setFieldEnabled(field, flag);
}

// The flag works the other way round from the name: true hides the third credential row.
void PaymentControl::setOptionsFieldsVisible(bool flag)
{
    if (m_view)
        m_view->showThirdRow(!flag);
}

// Inverted in the same way: true hides the test mode box, as for PayPal, and false shows it.
void PaymentControl::setTestModeVisible(bool flag)
{
    if (m_view)
        m_view->showTestMode(!flag);
}

// Refills the shared fields from the working copy for the gateway now selected. It saves nothing,
// so text still in the fields is lost unless saveCurrentPaymentOptions has run before.
void PaymentControl::setGatewayElementsState()
{
    if (!m_view || !m_manager)
        return;
    const PaymentSettings& payment = *m_paymentTmp;
    const int gateway = m_view->selectedGateway();
    switch (gateway) {
    case kPayPal:
        setOptionsFieldsVisible(true);
        setTestModeVisible(true);
        m_view->setCredentials(payment.paypalwps.business, payment.paypalwps.pdt_token);
        m_view->setUseGateway(payment.paypalwps.enabled);
        break;
    case kAuthorizeNet:
        setOptionsFieldsVisible(true);
        setTestModeVisible(false);
        m_view->setCredentials(payment.authorizenetsim.api_login, payment.authorizenetsim.api_key);
        m_view->setUseGateway(payment.authorizenetsim.enabled);
        m_view->setTestMode(payment.authorizenetsim.test_mode);
        break;
    case kTwoCheckout:
        setOptionsFieldsVisible(true);
        setTestModeVisible(false);
        m_view->setCredentials(payment.twocheckout.vendor_number, payment.twocheckout.secret);
        m_view->setUseGateway(payment.twocheckout.enabled);
        m_view->setTestMode(payment.twocheckout.test_mode);
        break;
    default:
        break;
    }
    // From here on the fields count as this gateway's, so this comes after they are filled. An
    // index outside the three gateways leaves -1, and later saves are skipped.
    m_shownGateway = isGateway(gateway) ? gateway : -1;
    showCredentialHints(m_shownGateway);
    const PaymentGatewayData& data = m_manager->getPaymentGatewayData(gateway);
    m_view->setCredentialLabels(data.firstLabel, data.secondLabel, data.thirdLabel);
    // Reads the check box that the switch above has just set, so the credential fields open only
    // for a gateway that is in use.
    enablePaymentOptionsEspecialFields(m_view->useGateway());
}

} // namespace qvsettings
