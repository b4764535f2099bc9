// The Payment panel's controller over the real project core: every field
// from the form settings model to the controls and back (and through a saved
// project, where the credentials are stored encrypted), switching gateways
// without losing what was typed, currencies and symbols, the payment checks,
// the enabled states, the help alerts and the confirmation page sheet.

#include "EmailTestSupport.h"
#include "PaymentControl.h"
#include "QVUtils.h"
#include "QVWebAddresses.h"
#include "SettingsTestSupport.h"

#include <algorithm>
#include <functional>
#include <map>

using namespace settingstest;
using pmplatform::member;
using pmplatform::parseJson;
using pmplatform::wx;
using qvsettings::PaymentControl;
using qvsettings::PaymentField;

namespace {

// The controls as a person sees them: an emptied pop-up chooses nothing.
class FakePaymentView : public qvsettings::IPaymentPanelView {
public:
    void setPaymentEnabled(bool on) override { payments = on; }
    bool paymentEnabled() const override { return payments; }
    void setFixedAmount(const wxString& text) override { amount = text; }
    wxString fixedAmount() const override { return amount; }
    void setInvoiceLabel(const wxString& text) override { invoice = text; }
    wxString invoiceLabel() const override { return invoice; }

    // Refilling a pop-up drops its choice to -1, so a controller that selects first and fills
    // afterwards ends up with nothing chosen, and the index checks in the tests catch that order.
    // The payment type and gateway pop-ups below behave the same way.
    void setCurrencies(const std::vector<wxString>& names) override
    {
        currencies = names;
        currency = -1;
    }
    void selectCurrency(int index) override { currency = index; }
    int selectedCurrency() const override { return currency; }
    void setUseCustomSymbol(bool on) override { customSymbolOn = on; }
    bool useCustomSymbol() const override { return customSymbolOn; }
    void setCustomSymbol(const wxString& text) override { symbol = text; }
    wxString customSymbol() const override { return symbol; }

    void setPaymentTypes(const std::vector<wxString>& names) override
    {
        types = names;
        type = -1;
    }
    void selectPaymentType(int index) override { type = index; }
    int selectedPaymentType() const override { return type; }

    // A new list of gateways also forgets which titles were greyed. What titleEnabled holds
    // afterwards was set since the last fill, so a controller that refills the chooser has to set
    // the titles again.
    void setGateways(const std::vector<wxString>& names) override
    {
        gateways = names;
        gateway = -1;
        titleEnabled.clear();
    }
    void selectGateway(int index) override { gateway = index; }
    int selectedGateway() const override { return gateway; }
    void setGatewayTitleEnabled(int index, bool on) override { titleEnabled[index] = on; }

    void setCredentialLabels(const wxString& a, const wxString& b, const wxString& c) override
    {
        labels = {a, b, c};
    }
    void setCredentials(const wxString& a, const wxString& b) override
    {
        first = a;
        second = b;
    }
    void setCredentialHints(const wxString& a, const wxString& b) override
    {
        firstHint = a;
        secondHint = b;
    }
    wxString firstCredential() const override { return first; }
    wxString secondCredential() const override { return second; }
    void showThirdRow(bool shown) override { thirdRowShown = shown; }
    void showTestMode(bool shown) override { testModeShown = shown; }
    void setTestMode(bool on) override { testModeOn = on; }
    bool testMode() const override { return testModeOn; }
    void setUseGateway(bool on) override { useGatewayOn = on; }
    bool useGateway() const override { return useGatewayOn; }

    void setFieldEnabled(PaymentField field, bool on) override { enabled[field] = on; }

    // Addresses are recorded in order and no browser is opened, so a test can compare the whole
    // list and notice an extra or a missing opening.
    void openAddress(const wxString& address) override { opened.push_back(address); }

    // Reading goes through at(), which throws std::out_of_range for a field the controller has not
    // set. A forgotten setFieldEnabled call therefore fails the test and does not pass as
    // "disabled".
    bool on(PaymentField field) const { return enabled.at(field); }

    bool payments = false;
    wxString amount, invoice, symbol;
    std::vector<wxString> currencies, types, gateways;
    // An index of -1 means that nothing is chosen, as in a pop-up that was just filled.
    int currency = -1, type = -1, gateway = -1;
    bool customSymbolOn = false;
    std::map<int, bool> titleEnabled;
    std::vector<wxString> labels;
    wxString first, second;
    wxString firstHint, secondHint;
    // The third row and the test mode box start as shown, so a check that one is hidden passes
    // only if the controller really hid it.
    bool thirdRowShown = true, testModeShown = true, testModeOn = false, useGatewayOn = false;
    std::map<PaymentField, bool> enabled;
    std::vector<wxString> opened;
};

// A payment group with every field filled and a different text in each credential, so that two
// swapped fields show up in a comparison. Authorize.Net is the one gateway that is off, yet it has
// both credentials and its test mode on, which shows whether a disabled gateway's values survive.
PaymentSettings everyPaymentField()
{
    PaymentSettings payment;
    payment.is_present = true;
    payment.fixedprice = "12.50";
    payment.invoicelabel = wx("Caf\xC3\xA9 order");
    payment.shopcurrency = "EUR";
    payment.usecustomsymbol = true;
    payment.currencysymbol = "EUR ";
    payment.confirmpayment = "<p>Thank you for paying [amount]</p>";
    payment.paymenttype = "redirect";
    payment.paypalwps = {"shop@example.com", "pdt-token-1", true};
    payment.authorizenetsim = {"login-2", "transaction-key-2", false, true};
    payment.twocheckout = {"vendor-3", "secret-word-3", true, true};
    return payment;
}

// Compares field by field with EXPECT, so one run reports every difference. A field added to
// PaymentSettings goes unchecked by the round-trip tests until it gets a line here.
void expectSamePayment(const PaymentSettings& a, const PaymentSettings& b)
{
    EXPECT_EQ(a.is_present, b.is_present);
    EXPECT_EQ(a.fixedprice, b.fixedprice);
    EXPECT_EQ(a.invoicelabel, b.invoicelabel);
    EXPECT_EQ(a.shopcurrency, b.shopcurrency);
    EXPECT_EQ(a.usecustomsymbol, b.usecustomsymbol);
    EXPECT_EQ(a.currencysymbol, b.currencysymbol);
    EXPECT_EQ(a.confirmpayment, b.confirmpayment);
    EXPECT_EQ(a.paymenttype, b.paymenttype);
    EXPECT_EQ(a.paypalwps.business, b.paypalwps.business);
    EXPECT_EQ(a.paypalwps.pdt_token, b.paypalwps.pdt_token);
    EXPECT_EQ(a.paypalwps.enabled, b.paypalwps.enabled);
    EXPECT_EQ(a.authorizenetsim.api_login, b.authorizenetsim.api_login);
    EXPECT_EQ(a.authorizenetsim.api_key, b.authorizenetsim.api_key);
    EXPECT_EQ(a.authorizenetsim.enabled, b.authorizenetsim.enabled);
    EXPECT_EQ(a.authorizenetsim.test_mode, b.authorizenetsim.test_mode);
    EXPECT_EQ(a.twocheckout.vendor_number, b.twocheckout.vendor_number);
    EXPECT_EQ(a.twocheckout.secret, b.twocheckout.secret);
    EXPECT_EQ(a.twocheckout.enabled, b.twocheckout.enabled);
    EXPECT_EQ(a.twocheckout.test_mode, b.twocheckout.test_mode);
}

class PaymentControlTest : public SettingsPanelTest {
protected:
    // The base set-up runs first, then the fakes are attached. Nothing is loaded here: each test
    // first puts its settings into the model and then calls load().
    void SetUp() override
    {
        SettingsPanelTest::SetUp();
        control.setView(&view);
        control.customizeControl().setView(&sheet);
        control.setWebView(&page);
    }

    // Writes to the settings model only. The panel goes on showing what it had until load() or
    // restore() is called, and some tests use that gap on purpose.
    void store(const PaymentSettings& payment) { settings().setPaymentSettings(&payment); }
    const PaymentSettings& stored() { return *settings().getPaymentSettings(); }
    void load() { control.loadSettings(pm.get(), &host); }

    // The person picks a gateway in the chooser.
    void chooseGateway(int index)
    {
        // The new index is set before the handler runs, while the credential fields still hold the
        // previous gateway's text. That is the state the handler meets in the window: it has to
        // put the old fields away under the old gateway before it shows the new one's.
        view.selectGateway(index);
        control.paymentOptionsComboChange();
    }
    // Fills the fields of the gateway on screen and fires the tick box's handler. The test mode
    // box is not part of it; tests set view.testModeOn themselves and rely on the next switch or
    // apply to collect it.
    void type(const wxString& first, const wxString& second, bool use)
    {
        view.first = first;
        view.second = second;
        view.useGatewayOn = use;
        control.useGateway();
    }
    // Gives the position of a code in the project's currency list, which is also its row in the
    // pop-up. An unknown code gives -1, the same value as "nothing chosen".
    int currencyIndex(const wxString& code) const
    {
        const std::vector<Currency>& all = pm->getPaymentGeneralData().currencies;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].code == code)
                return static_cast<int>(i);
        return -1;
    }

    // The sheet outlives the controller, as the window's may.
    emailtest::FakeCustomizeView sheet;
    FakeEditorForm page;
    FakePaymentView view;
    // Declared after the views it is given. Members are destroyed in reverse order, so the
    // controller goes first, while the sheet, the page and the view it was handed still exist.
    PaymentControl control;
};

// The round trip without an edit: whatever the panel fails to show or to read back appears as a
// difference in the final comparison, including the credentials of the two gateways that were
// never on screen.
TEST_F(PaymentControlTest, EveryFieldIsShownAndAnUnchangedApplyGivesItBack)
{
    const PaymentSettings payment = everyPaymentField();
    store(payment);
    load();

    EXPECT_TRUE(view.payments);
    EXPECT_EQ("12.50", view.amount);
    EXPECT_EQ(wx("Caf\xC3\xA9 order"), view.invoice);
    // An ASSERT, because the next line uses the index: a selection of -1 cast to size_t would be a
    // huge number, and at() would throw.
    ASSERT_EQ(currencyIndex("EUR"), view.currency);
    EXPECT_EQ("Euro (EUR)", view.currencies.at(static_cast<std::size_t>(view.currency)));
    EXPECT_TRUE(view.customSymbolOn);
    // The trailing blank belongs to the stored symbol and must not be trimmed.
    EXPECT_EQ("EUR ", view.symbol);
    // The confirmation page has no field in this view. The controller holds its text itself, so it
    // is read from the controller.
    EXPECT_EQ(payment.confirmpayment, control.customizeBody());
    EXPECT_EQ((std::vector<wxString>{"Third Party Gateway", "Email Invoice"}), view.types);
    // Row 0 stands for the stored type "redirect" and row 1 for "invoice".
    EXPECT_EQ(0, view.type);
    EXPECT_EQ(
        (std::vector<wxString>{"PayPal Website Payments Standard", "Authorize.Net", "2Checkout"}),
        view.gateways);
    // PayPal is on screen.
    EXPECT_EQ(0, view.gateway);
    EXPECT_EQ(0, control.shownGateway());
    EXPECT_EQ("shop@example.com", view.first);
    EXPECT_EQ("pdt-token-1", view.second);
    EXPECT_TRUE(view.useGatewayOn);
    // A disabled gateway's title is greyed.
    EXPECT_EQ((std::map<int, bool>{{0, true}, {1, false}, {2, true}}), view.titleEnabled);

    control.apply();
    expectSamePayment(payment, stored());
}

// Goes through a real file in both directions: typed values are applied, saved, looked for in the
// written text, and read again after a new project has emptied the panel.
TEST_F(PaymentControlTest, ASavedProjectKeepsTheCredentialsEncryptedAndOpensWithThem)
{
    load();
    view.payments = true;
    control.enablePayments();
    view.amount = "20.00";
    view.invoice = "Tickets";
    view.selectCurrency(currencyIndex("GBP"));
    control.currencyComboChange();
    type("shop@example.com", "pdt-token-1", true);
    chooseGateway(1);
    type("login-2", "transaction-key-2", true);
    // No handler is called for this box. The switch to 2Checkout on the next line has to collect
    // it for Authorize.Net, and the saved document shows below that it did.
    view.testModeOn = true;
    chooseGateway(2);
    type("vendor-3", "secret-word-3", true);
    control.apply();

    saved("Tickets.qv");
    const std::string document = member(form("Tickets.qv"), "settings.json");
    // The account address, the login and the vendor number are searched for as well as the tokens
    // and keys: none of the six may appear in the document as typed.
    for (const char* secret : {"shop@example.com", "pdt-token-1", "login-2", "transaction-key-2",
                               "vendor-3", "secret-word-3"})
        EXPECT_EQ(std::string::npos, document.find(secret)) << secret;
    const Json::Value payment = parseJson(document)["payment_settings"];
    EXPECT_TRUE(payment["is_present"].asBool());
    EXPECT_EQ("20.00", payment["fixedprice"].asString());
    EXPECT_EQ("GBP", payment["shopcurrency"].asString());
    // Nobody typed a symbol. Choosing GBP put the pound sign in, and it is compared as wide text
    // because the document holds it as UTF-8.
    EXPECT_EQ(wx("\xC2\xA3"), wx(payment["currencysymbol"].asString()));
    EXPECT_TRUE(payment["authorizenetsim"]["test_mode"].asBool());
    // The document names this group "2co", while the settings struct calls it twocheckout.
    EXPECT_TRUE(payment["2co"]["enabled"].asBool());

    // The new project clears the panel first, so the values seen after opening the file cannot be
    // left over from the typing above.
    pm->newProject();
    control.restore();
    EXPECT_FALSE(view.payments);
    EXPECT_EQ("", view.first);
    pm->openProjectOK(wx(form("Tickets.qv")), "Tickets.qv", false);
    control.restore();
    EXPECT_TRUE(view.payments);
    EXPECT_EQ("Tickets", view.invoice);
    // The panel comes back on PayPal, although 2Checkout was on screen when the values were
    // applied.
    EXPECT_EQ("shop@example.com", view.first);
    EXPECT_EQ("pdt-token-1", view.second);
    chooseGateway(1);
    EXPECT_EQ("login-2", view.first);
    EXPECT_EQ("transaction-key-2", view.second);
    EXPECT_TRUE(view.testModeOn);
    chooseGateway(2);
    EXPECT_EQ("vendor-3", view.first);
    EXPECT_EQ("secret-word-3", view.second);
}

// A project saved on another installation, its gateways' values encrypted
// under that installation's key: the panel shows them as kept rather than
// empty, closes with their gateways ticked, and takes one gateway's new
// values while the others stay as they were, readable where they were made.
TEST_F(PaymentControlTest, ValuesKeptFromAnotherInstallationCanBeKeptBesideNewOnes)
{
    const wxString otherKey = "7a1d4e3f8b6c2a9d0e1f3a4b5f2b9c0e";
    PaymentSettings there = everyPaymentField();
    // With Authorize.Net left empty there are four encrypted values in the document, two for
    // PayPal and two for 2Checkout. That is the 4 expected from the read notes further down.
    there.authorizenetsim = {"", "", false, false};
    FormSettingsAdapter madeThere;
    madeThere.setPaymentSettings(&there);
    bool written = false;
    const wxString document = madeThere.getSettings("Order", otherKey, "6012", false, &written);
    ASSERT_TRUE(written);
    // The document was written under otherKey and is read with this project's own key. The "6012"
    // is the same on both sides, so the key is the only thing that differs.
    settings().initSettings(document, pm->settingsAdapter()->getEncryptKey(), "6012");
    ASSERT_EQ(4u, settings().readNotes().unreadable.size());
    load();

    // Shown as kept, PayPal first, then 2Checkout; nothing on Authorize.Net.
    const wxString kept = "Kept from the computer that saved it";
    EXPECT_EQ(0, view.gateway);
    EXPECT_EQ("", view.first);
    EXPECT_EQ(kept, view.firstHint);
    EXPECT_EQ(kept, view.secondHint);
    // The fields are empty, but the tick is kept: a value that cannot be read does not turn its
    // gateway off.
    EXPECT_TRUE(view.useGatewayOn);
    chooseGateway(1);
    EXPECT_EQ("", view.firstHint);
    EXPECT_EQ("", view.secondHint);
    chooseGateway(2);
    EXPECT_EQ(kept, view.firstHint);
    EXPECT_EQ(kept, view.secondHint);
    EXPECT_TRUE(view.useGatewayOn);
    // The window closes as it is: nothing is missing.
    EXPECT_EQ(0, control.verifyPayments());

    // PayPal's values entered here, 2Checkout left on as it was.
    chooseGateway(0);
    type("here@example.com", "PDT-here", true);
    EXPECT_EQ(0, control.verifyPayments());
    // Applied with PayPal on screen, so 2Checkout goes back to the settings without its values
    // ever having been readable here. Writing its empty fields as they look would lose them.
    control.apply();
    EXPECT_TRUE(stored().twocheckout.enabled);
    EXPECT_TRUE(stored().paypalwps.enabled);
    saved("Order.qv");

    // Where it was made, 2Checkout reads as before; PayPal's new values are
    // this installation's.
    FormSettingsAdapter backThere;
    // The same saved file is read twice, once under each key. Together the two reads show that one
    // document can hold values of both installations, each still readable with its own key.
    backThere.initSettings(wx(member(form("Order.qv"), "settings.json")), otherKey, "6012");
    EXPECT_EQ("vendor-3", backThere.getPaymentSettings()->twocheckout.vendor_number);
    EXPECT_EQ("secret-word-3", backThere.getPaymentSettings()->twocheckout.secret);
    EXPECT_TRUE(backThere.getPaymentSettings()->twocheckout.enabled);
    FormSettingsAdapter here;
    here.initSettings(wx(member(form("Order.qv"), "settings.json")),
                      pm->settingsAdapter()->getEncryptKey(), "6012");
    EXPECT_EQ("here@example.com", here.getPaymentSettings()->paypalwps.business);
    EXPECT_EQ("PDT-here", here.getPaymentSettings()->paypalwps.pdt_token);
}

TEST_F(PaymentControlTest, SwitchingGatewaysKeepsWhatWasTypedForEach)
{
    load();
    view.payments = true;
    control.enablePayments();

    type("shop@example.com", "pdt-token-1", true);
    chooseGateway(1);
    // Authorize.Net comes up empty: PayPal's text was put away and must not stay in the fields, or
    // it would be taken as this gateway's on the next switch.
    EXPECT_EQ("", view.first);
    EXPECT_EQ("", view.second);
    type("login-2", "transaction-key-2", true);
    view.testModeOn = true;
    chooseGateway(2);
    // The gateway is left off but its values are typed. The end of the test expects both
    // credentials in the settings with enabled false, so turning a gateway off does not clear it.
    type("vendor-3", "secret-word-3", false);
    chooseGateway(0);
    EXPECT_EQ("shop@example.com", view.first);
    EXPECT_EQ("pdt-token-1", view.second);
    EXPECT_TRUE(view.useGatewayOn);
    chooseGateway(1);
    EXPECT_EQ("login-2", view.first);
    EXPECT_EQ("transaction-key-2", view.second);
    EXPECT_TRUE(view.testModeOn);

    // The window's forward before the chooser's menu opens keeps them too.
    view.second = "transaction-key-2b";
    control.saveCurrentPaymentOptions();
    // This call updates only the controller's working copy. The model gets the new key with
    // apply() below.
    EXPECT_EQ("transaction-key-2b", control.working().authorizenetsim.api_key);

    // One apply writes all three gateways, though Authorize.Net alone is on screen; the other two
    // come from the working copy.
    control.apply();
    EXPECT_EQ("shop@example.com", stored().paypalwps.business);
    EXPECT_EQ("pdt-token-1", stored().paypalwps.pdt_token);
    EXPECT_TRUE(stored().paypalwps.enabled);
    EXPECT_EQ("login-2", stored().authorizenetsim.api_login);
    EXPECT_EQ("transaction-key-2b", stored().authorizenetsim.api_key);
    EXPECT_TRUE(stored().authorizenetsim.enabled);
    EXPECT_TRUE(stored().authorizenetsim.test_mode);
    EXPECT_EQ("vendor-3", stored().twocheckout.vendor_number);
    EXPECT_EQ("secret-word-3", stored().twocheckout.secret);
    EXPECT_FALSE(stored().twocheckout.enabled);
}

TEST_F(PaymentControlTest, EachGatewayShowsItsLabelsAndTestModeBox)
{
    struct Case {
        int gateway;
        const char* first;
        const char* second;
        bool testMode;
    };
    const Case cases[] = {
        {0, "PayPal Account Email Address:", "PayPal Identity Token:", false},
        {1, "API Login ID:", "Transaction Key:", true},
        {2, "Vendor Account Number:", "Secret Key:", true},
    };
    load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gateway);
        // PayPal is the gateway without a test mode box, and choosing it must hide the box again
        // if it was shown. The third label is empty and its row hidden for each of the three.
        chooseGateway(c.gateway);
        EXPECT_EQ((std::vector<wxString>{c.first, c.second, ""}), view.labels);
        EXPECT_FALSE(view.thirdRowShown);
        EXPECT_EQ(c.testMode, view.testModeShown);
    }
    // With no gateway chosen the labels are the first gateway's and the
    // fields keep what they hold.
    view.first = "typed";
    chooseGateway(-1);
    // 2Checkout was on screen until now, so this label shows that the text really changed back to
    // the first gateway's and was not just left alone.
    EXPECT_EQ("PayPal Account Email Address:", view.labels[0]);
    EXPECT_EQ("typed", view.first);
    EXPECT_EQ(-1, control.shownGateway());
}

TEST_F(PaymentControlTest, CurrenciesSetTheCodeAndTheSymbolUnlessACustomOneIsUsed)
{
    load();
    view.payments = true;
    control.enablePayments();
    const std::vector<Currency>& all = pm->getPaymentGeneralData().currencies;
    // Rows and list must match one to one, because the loop below uses the same index for both.
    ASSERT_EQ(all.size(), view.currencies.size());
    // A new form's currency.
    EXPECT_EQ("U.S. Dollar (USD)", view.currencies.at(static_cast<std::size_t>(view.currency)));

    // Every currency, whichever gateway is on screen.
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].code.utf8_string());
        // Takes the three gateways in turn: currency 4, for example, is chosen with gateway 4 % 3
        // = 1, Authorize.Net, on screen. The currency must not depend on that.
        chooseGateway(static_cast<int>(i % 3));
        view.selectCurrency(static_cast<int>(i));
        control.currencyComboChange();
        EXPECT_EQ(all[i].symbol, view.symbol);
        control.apply();
        EXPECT_EQ(all[i].code, stored().shopcurrency);
        EXPECT_EQ(all[i].symbol, stored().currencysymbol);
        // Reloading from the settings has to find the row again from the stored code alone. Two
        // currencies with the same code would fail the check after it for the later one.
        control.restore();
        EXPECT_EQ(static_cast<int>(i), view.currency);
    }

    // A custom symbol stays when the currency changes, and the currency's
    // own comes back when the custom symbol is turned off.
    view.customSymbolOn = true;
    // The handler reads the box, so the box is set first. Ticking it opens the symbol field for
    // editing.
    control.useCustomSymbol();
    EXPECT_TRUE(view.on(PaymentField::CustomSymbol));
    view.symbol = "Fr.";
    view.selectCurrency(currencyIndex("CHF"));
    control.currencyComboChange();
    EXPECT_EQ("Fr.", view.symbol);
    EXPECT_EQ("CHF", control.working().shopcurrency);
    // The typed "Fr." has had no handler of its own, so apply() must read the symbol field from
    // the view.
    control.apply();
    EXPECT_EQ("CHF", stored().shopcurrency);
    EXPECT_EQ("Fr.", stored().currencysymbol);
    EXPECT_TRUE(stored().usecustomsymbol);

    view.selectCurrency(currencyIndex("JPY"));
    // The currency changes while the custom symbol is still on, so only the code moves to JPY.
    // When the box is then cleared, the symbol has to come from JPY, the current choice, and not
    // from CHF, which was current when "Fr." was typed.
    control.currencyComboChange();
    view.customSymbolOn = false;
    control.useCustomSymbol();
    EXPECT_EQ(wx("\xC2\xA5"), view.symbol);
    EXPECT_FALSE(view.on(PaymentField::CustomSymbol));

    // An index outside the list changes nothing.
    view.selectCurrency(static_cast<int>(all.size()));
    // The index is one past the last row. The handler must check the range before it looks into
    // the list, and the code stays JPY.
    control.currencyComboChange();
    EXPECT_EQ("JPY", control.working().shopcurrency);
}

// Tried with an unknown code and with an empty one. No row can be selected for either, and apply()
// must take a selection of -1 as "leave the code alone", or merely opening the panel would change
// the project's currency.
TEST_F(PaymentControlTest, AStoredCodeNoCurrencyHoldsIsKept)
{
    for (const char* code : {"XYZ", ""}) {
        SCOPED_TRACE(code);
        PaymentSettings payment = everyPaymentField();
        payment.shopcurrency = code;
        store(payment);
        load();
        EXPECT_EQ(-1, view.currency);
        control.apply();
        EXPECT_EQ(wx(code), stored().shopcurrency);
    }
}

TEST_F(PaymentControlTest, ThePaymentChecksFlagWhatIsMissing)
{
    using Setup = std::function<void(PaymentSettings&)>;
    struct Case {
        const char* name;
        Setup setup;
        bool emailActive;
        // The expected result is a sum of bits: 0x1 PayPal, 0x2 Authorize.Net and 0x4 2Checkout
        // incomplete, 0x8 an invoice with no e-mail going out, 0x10 no gateway enabled. Two
        // incomplete gateways, 0x2 and 0x4, give 0x6.
        int flags;
        int shown; // the gateway on screen afterwards
    };
    // Empties and turns off the three gateways but leaves payments on and the type as it is. A
    // case that calls it first checks just the gateway it then fills; the other cases start from
    // three complete, enabled gateways.
    auto none = [](PaymentSettings& p) {
        p.paypalwps = {"", "", false};
        p.authorizenetsim = {"", "", false, false};
        p.twocheckout = {"", "", false, false};
    };
    const Case cases[] = {
        {"payments off",
         [&](PaymentSettings& p) {
             p.is_present = false;
             // PayPal is enabled and has no address, which would give 0x1 with payments on. With
             // payments off nothing is examined.
             p.paypalwps = {"", "x", true};
         },
         false, 0, 0},
        {"no gateway enabled", none, true, 0x10, 0},
        {"complete", [](PaymentSettings&) {}, false, 0, 0},
        {"PayPal without token",
         [&](PaymentSettings& p) {
             none(p);
             p.paypalwps = {"shop@example.com", "", true};
         },
         true, 0x1, 0},
        {"PayPal without address",
         [&](PaymentSettings& p) {
             none(p);
             p.paypalwps = {"", "tok", true};
         },
         true, 0x1, 0},
        {"Authorize.Net without key",
         [&](PaymentSettings& p) {
             none(p);
             p.authorizenetsim = {"login", "", true, false};
         },
         true, 0x2, 1},
        {"Authorize.Net without login",
         [&](PaymentSettings& p) {
             none(p);
             p.authorizenetsim = {"", "key", true, false};
         },
         true, 0x2, 1},
        {"2Checkout without vendor",
         [&](PaymentSettings& p) {
             none(p);
             p.twocheckout = {"", "secret", true, true};
         },
         true, 0x4, 2},
        {"PayPal complete, the others without their secrets",
         [](PaymentSettings& p) {
             p.authorizenetsim = {"login", "", true, false};
             // PayPal is complete, so the first incomplete gateway is Authorize.Net. The check
             // brings that one on screen, hence the 1 as the gateway shown.
             p.twocheckout = {"vendor", "", true, false};
         },
         true, 0x6, 1},
        {"all three incomplete",
         [](PaymentSettings& p) {
             p.paypalwps = {"", "tok", true};
             p.authorizenetsim = {"login", "", true, false};
             p.twocheckout = {"vendor", "", true, false};
         },
         true, 0x7, 0},
        {"blanks count as content",
         [&](PaymentSettings& p) {
             none(p);
             // A single blank is not an empty string, so both fields pass. The check does not
             // trim.
             p.twocheckout = {" ", " ", true, false};
         },
         true, 0, 0},
        {"a disabled incomplete gateway is not checked",
         [](PaymentSettings& p) {
             p.authorizenetsim = {"", "", false, false};
         },
         true, 0, 0},
        {"invoice without e-mail", [](PaymentSettings& p) { p.paymenttype = "invoice"; }, false,
         0x8, 0},
        {"invoice with e-mail", [](PaymentSettings& p) { p.paymenttype = "invoice"; }, true, 0, 0},
        {"invoice without e-mail, the gateways not examined",
         [&](PaymentSettings& p) {
             none(p);
             p.paymenttype = "invoice";
             // 2Checkout is on without its values and would add 0x4 under "redirect". With
             // "invoice" only the e-mail is looked at, so the result is 0x8 alone.
             p.twocheckout = {"", "", true, false};
         },
         false, 0x8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaymentSettings payment = everyPaymentField();
        // everyPaymentField() leaves this gateway off. It is turned on before the case's own
        // change, so that "complete" covers all three and the cases that replace only some of them
        // start from a full set.
        payment.authorizenetsim.enabled = true;
        c.setup(payment);
        store(payment);
        load();
        // Set after the load on purpose: the controller has to ask the host when it checks and not
        // remember an answer from loading.
        host.emailActive = c.emailActive;
        EXPECT_EQ(c.flags, control.verifyPayments());
        EXPECT_EQ(c.shown, view.gateway);
        // The controller's own record must agree with the chooser, because what is typed next is
        // stored under the gateway the controller believes is shown.
        EXPECT_EQ(c.shown, control.shownGateway());
    }
}

TEST_F(PaymentControlTest, TheChecksTakeWhatIsOnScreenFirst)
{
    PaymentSettings payment = everyPaymentField();
    payment.is_present = false;
    store(payment);
    load();
    EXPECT_EQ(0, control.verifyPayments());

    // Turned on and the token erased, not applied yet.
    view.payments = true;
    control.enablePayments();
    // The token is erased with no handler called. verifyPayments() has to collect the fields
    // itself before it judges them, and putting the token back on screen is enough to clear the
    // flag.
    view.second = "";
    EXPECT_EQ(0x1, control.verifyPayments());
    view.second = "pdt-token-1";
    EXPECT_EQ(0, control.verifyPayments());

    // The type switched to invoice, with no e-mail going out.
    view.selectPaymentType(1);
    // Row 1 is "invoice". From here the gateways no longer count and the answer depends on the
    // host alone: 0x8 without e-mail, 0 with it.
    control.paymentTypeComboChange();
    host.emailActive = false;
    EXPECT_EQ(0x8, control.verifyPayments());
    host.emailActive = true;
    EXPECT_EQ(0, control.verifyPayments());
}

TEST_F(PaymentControlTest, PaymentsAreActiveWhileTheBoxIsTicked)
{
    load();
    EXPECT_FALSE(control.isPaymentActive());
    view.payments = true;
    control.enablePayments();
    EXPECT_TRUE(control.isPaymentActive());
    // The answer follows the box at once, while the model keeps the old value until apply().
    EXPECT_FALSE(stored().is_present);
    control.apply();
    EXPECT_TRUE(stored().is_present);

    // A controller without a view has no box to read, so it answers from the settings it loaded,
    // which the apply above has just turned on.
    PaymentControl alone;
    alone.loadSettings(pm.get(), &host);
    EXPECT_TRUE(alone.isPaymentActive());
}

TEST_F(PaymentControlTest, TheFieldsAreEnabledByPaymentsTypeAndGateway)
{
    // Three groups with growing conditions. These fields need payments on; the options also need
    // the type "redirect"; the last group also needs the gateway's own tick.
    const std::vector<PaymentField> general = {
        PaymentField::FixedAmount,     PaymentField::InvoiceLabel, PaymentField::Currency,
        PaymentField::UseCustomSymbol, PaymentField::PaymentType,  PaymentField::Customize};
    const std::vector<PaymentField> options = {
        PaymentField::GatewayChooser, PaymentField::UseGateway, PaymentField::CreateAccount,
        PaymentField::GatewayHelp};
    const std::vector<PaymentField> especial = {PaymentField::Credential1,
                                                PaymentField::Credential2,
                                                PaymentField::Credential3, PaymentField::TestMode};
    struct Case {
        bool payments;
        const char* type;
        bool customSymbol;
        bool useGateway;
    };
    const Case cases[] = {
        {false, "redirect", true, true},  {true, "redirect", false, true},
        {true, "redirect", true, false},  {true, "invoice", true, true},
        {false, "invoice", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.payments << c.type << c.customSymbol << c.useGateway);
        PaymentSettings payment = everyPaymentField();
        payment.is_present = c.payments;
        payment.paymenttype = c.type;
        payment.usecustomsymbol = c.customSymbol;
        payment.paypalwps.enabled = c.useGateway;
        store(payment);
        // Emptied for each case, so that on() throws for a field this load did not set and cannot
        // read a state left by the previous case.
        view.enabled.clear();
        load();
        const bool gateway = c.payments && std::string(c.type) == "redirect";
        auto check = [&]() {
            for (PaymentField field : general)
                EXPECT_EQ(c.payments, view.on(field)) << static_cast<int>(field);
            // The e-mail button is for invoices: on with {true, "invoice"}, since gateway is then
            // false, and off with {false, "invoice"}, since payments are off.
            EXPECT_EQ(c.payments && !gateway, view.on(PaymentField::ConfigureEmail));
            EXPECT_EQ(c.payments && c.customSymbol, view.on(PaymentField::CustomSymbol));
            for (PaymentField field : options)
                EXPECT_EQ(gateway, view.on(field)) << static_cast<int>(field);
            for (PaymentField field : especial)
                EXPECT_EQ(gateway && c.useGateway, view.on(field)) << static_cast<int>(field);
        };
        check();
        // The same when the person ticks the box off and on again.
        view.payments = !c.payments;
        // Flips the box to the opposite state and back. The second check shows that the handler
        // works out the states anew from type, symbol and gateway, and does not simply enable or
        // disable everything.
        control.enablePayments();
        view.payments = c.payments;
        control.enablePayments();
        check();
    }

    // The type pop-up switches the gateway controls and the e-mail button.
    PaymentSettings payment = everyPaymentField();
    store(payment);
    load();
    view.selectPaymentType(1);
    control.paymentTypeComboChange();
    EXPECT_FALSE(view.on(PaymentField::GatewayChooser));
    EXPECT_FALSE(view.on(PaymentField::Credential1));
    EXPECT_TRUE(view.on(PaymentField::ConfigureEmail));
    view.selectPaymentType(0);
    control.paymentTypeComboChange();
    EXPECT_TRUE(view.on(PaymentField::GatewayChooser));
    EXPECT_TRUE(view.on(PaymentField::Credential1));
    EXPECT_FALSE(view.on(PaymentField::ConfigureEmail));
    // Turning the gateway off greys its title and its fields.
    type("shop@example.com", "pdt-token-1", false);
    EXPECT_FALSE(view.titleEnabled.at(0));
    EXPECT_FALSE(view.on(PaymentField::Credential2));
    type("shop@example.com", "pdt-token-1", true);
    EXPECT_TRUE(view.titleEnabled.at(0));
    EXPECT_TRUE(view.on(PaymentField::Credential2));
}

TEST_F(PaymentControlTest, HelpAndSignUpGoThroughTheHostAndTheBrowser)
{
    load();
    control.launchGeneralHelp();
    ASSERT_EQ(1u, host.alerts.size());
    EXPECT_EQ(pm->getLocalizedString(LS_HELP_PAYMENT), host.alerts[0]);
    // The check above compares two results of the same lookup, which would also match if the text
    // were missing. This literal beginning pins the wording.
    EXPECT_TRUE(host.alerts[0].StartsWith("Enable and configure your form's payment settings."));

    for (int gateway : {0, 1, 2}) {
        SCOPED_TRACE(gateway);
        chooseGateway(gateway);
        // Cleared after the switch, so that the single alert counted next comes from the help
        // call.
        host.alerts.clear();
        control.launchCurrentGatewayHelp();
        ASSERT_EQ(1u, host.alerts.size());
        EXPECT_EQ(pm->getPaymentGatewayData(gateway).helpText, host.alerts[0]);
        EXPECT_TRUE(host.alerts[0].Contains("|#|https://"));
        view.opened.clear();
        control.launchCreateGateWayAccount();
        EXPECT_EQ(std::vector<wxString>{pm->getPaymentGatewayData(gateway).signUpAddress},
                  view.opened);
    }

    // No gateway chosen: no help, and the sign-up link opens our site.
    chooseGateway(-1);
    host.alerts.clear();
    control.launchCurrentGatewayHelp();
    EXPECT_TRUE(host.alerts.empty());
    view.opened.clear();
    control.launchCreateGateWayAccount();
    EXPECT_EQ(std::vector<wxString>{QVWeb::SiteAddress}, view.opened);

    control.showAutoresponseTab();
    // The controller does not open the e-mail panel itself; it asks the host for it by this name.
    EXPECT_EQ(std::vector<std::string>{"autoresponse"}, host.shownPanels);
}

TEST_F(PaymentControlTest, TheConfirmationPageSheetAppliesWhatItEndsWith)
{
    PaymentSettings payment = everyPaymentField();
    store(payment);
    load();
    page.elements = "[name,email]";
    page.elementsWithPayments = "[name,email,payment_total]";
    // Typed but not applied. It is there to show that ending the sheet with OK applies the other
    // fields of the panel too.
    view.amount = "99.00";
    control.showCustomize();
    // The customize sheet as a page, with the form's fields, payments on.
    ASSERT_TRUE(sheet.up);
    EXPECT_FALSE(sheet.layout.asEmail);
    EXPECT_FALSE(sheet.layout.withNote);
    EXPECT_EQ("HTML Code:", sheet.layout.bodyLabel);
    // The list with payment_total is the one expected, because payments are on; the page's other
    // list lacks it.
    EXPECT_EQ((std::vector<wxString>{"name", "email", "payment_total"}), sheet.fields);
    EXPECT_EQ(payment.confirmpayment, sheet.code);

    // A field inserted where the person is typing, then OK.
    sheet.code = "<p>Paid, thanks </p>";
    // Position 16 is just after "<p>Paid, thanks ": 3 characters of tag, 5 for "Paid,", a blank, 6
    // for "thanks" and a blank. Field 0 is "name", so "[name]" goes in right before the closing
    // tag.
    sheet.caret = 16;
    sheet.focusInCode = true;
    sheet.chosen = 0;
    control.customizeControl().insertField();
    control.customizeControl().endCustomizeWin();
    EXPECT_FALSE(sheet.up);
    EXPECT_EQ("<p>Paid, thanks [name]</p>", control.customizeBody());
    // The message and the whole group reach the settings at once.
    EXPECT_EQ("<p>Paid, thanks [name]</p>", stored().confirmpayment);
    EXPECT_EQ("99.00", stored().fixedprice);

    // Cancel keeps the page as it was.
    control.showCustomize();
    ASSERT_TRUE(sheet.up);
    sheet.code = "<p>lost</p>";
    control.customizeControl().cancelCustomizeWin();
    EXPECT_EQ("<p>Paid, thanks [name]</p>", stored().confirmpayment);

    // A reload while the sheet is up closes it, and its text is not taken.
    control.showCustomize();
    ASSERT_TRUE(sheet.up);
    control.restore();
    EXPECT_FALSE(sheet.up);
    EXPECT_FALSE(control.customizeControl().isSheetUp());
    // Calls the end handler directly, as a late answer from the closed sheet would. With no sheet
    // up the controller must ignore the text, or the reloaded page would be overwritten.
    control.endCustomizeWin("<p>From a sheet that was closed</p>");
    EXPECT_EQ("<p>Paid, thanks [name]</p>", stored().confirmpayment);
}

TEST_F(PaymentControlTest, WithoutItsViewThePanelGivesBackWhatItLoaded)
{
    const PaymentSettings payment = everyPaymentField();
    store(payment);
    PaymentControl alone;
    alone.loadSettings(pm.get(), &host);
    // Overwrites the model with a default group after the load, so the match below can come only
    // from what the controller kept. Without a view, apply() must not read controls that are not
    // there.
    store(PaymentSettings());
    alone.apply();
    expectSamePayment(payment, stored());

    FakePaymentView late;
    // A view attached after loading is filled at once, with no further load.
    alone.setView(&late);
    EXPECT_EQ("shop@example.com", late.first);
    EXPECT_TRUE(late.payments);
    // The view was declared after the controller and is destroyed before it. Detaching it here
    // keeps the controller from holding a pointer to a dead view.
    alone.setView(nullptr);
}

} // namespace
