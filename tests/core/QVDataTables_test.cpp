/*
 * Checks the built-in country, payment and theme tables against literal values and against each
 * other. Each test builds its own table by calling an init or get function, so the tests share no
 * state and can run in any order. Size checks mostly come first as fatal assertions, because the
 * lines after them read the first, last or indexed entries. The payment tests also compare the
 * tables with strings from LocalizationManager and addresses from QVWeb, so changing a wording or
 * a help path in one place only makes them fail.
 */
#include "LocalizationManager.h"
#include "QVUtils.h"
#include "QVWebAddresses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

// Comparing numbers shows how a symbol was decoded, whatever font or console prints the failure. A
// euro sign whose UTF-8 bytes were read as Latin-1 would give 0xE2, 0x82, 0xAC instead of the
// single value 0x20AC.
std::vector<wxUint32> codePoints(const wxString& s)
{
    std::vector<wxUint32> cps;
    for (const wxUniChar ch : s)
        cps.push_back(ch.GetValue());
    return cps;
}

size_t countOf(const wxString& text, const wxString& part)
{
    size_t n = 0;
    // The search resumes one character after the last match, not after its end, so overlapping
    // matches count too: "|#|#|" holds "|#|" twice.
    for (size_t pos = text.find(part); pos != wxString::npos; pos = text.find(part, pos + 1))
        ++n;
    return n;
}

// The result points into data.currencies, so it is valid only while data lives and that vector is
// unchanged. An unknown code gives nullptr, which callers assert on before dereferencing.
const Currency* findCurrency(const PaymentGeneralData& data, const char* code)
{
    for (const Currency& c : data.currencies) {
        if (c.code == code)
            return &c;
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Countries

TEST(QVDataTablesCountries, ListIsCompleteSortedAndUnique)
{
    const std::vector<wxString> countries = initCountryChoices();
    ASSERT_EQ(countries.size(), 239u);
    EXPECT_EQ(countries.front(), "Afghanistan");
    EXPECT_EQ(countries.back(), "Zimbabwe");

    const std::set<wxString> unique(countries.begin(), countries.end());
    EXPECT_EQ(unique.size(), countries.size());
    // is_sorted accepts equal neighbours, so the set comparison above is what rules out
    // duplicates. The order is that of wxString's case-sensitive operator<.
    EXPECT_TRUE(std::is_sorted(countries.begin(), countries.end()));

    for (const wxString& c : countries) {
        EXPECT_FALSE(c.empty());
        // Trim changes the string it is called on, hence the temporary copy. The first call strips
        // the right end, Trim(false) the left.
        EXPECT_EQ(c, wxString(c).Trim().Trim(false)) << c;
    }
}

TEST(QVDataTablesCountries, NamesWithPunctuationAreSingleEntries)
{
    const std::vector<wxString> countries = initCountryChoices();
    // Splitting the list at commas would turn "France, Metropolitan" into two entries, and its
    // count here would drop to 0.
    for (const char* name : {"France, Metropolitan", "Cote D'Ivorie (Ivory Coast)", "Guinea-Bissau",
                             "Cocos (Keeling) Islands"}) {
        EXPECT_EQ(std::count(countries.begin(), countries.end(), name), 1) << name;
    }
    // std::find compares whole strings, so this stops at plain "France" and not at the longer name
    // that begins with it.
    const auto france = std::find(countries.begin(), countries.end(), "France");
    ASSERT_NE(france, countries.end());
    EXPECT_EQ(*(france + 1), "France, Metropolitan");
}

// ---------------------------------------------------------------------------
// Payment data

TEST(QVDataTablesPayment, CurrenciesInOrderWithUniqueCodes)
{
    const PaymentGeneralData data = initPaymentGeneralData();
    ASSERT_EQ(data.currencies.size(), 27u);
    EXPECT_EQ(data.currencies.front().code, "USD");
    EXPECT_EQ(data.currencies.front().name, "U.S. Dollar (USD)");
    EXPECT_EQ(data.currencies.back().code, "TRY");
    EXPECT_EQ(data.currencies.back().name, "Turkish Lira (TRY)");

    std::set<wxString> codes;
    for (const Currency& c : data.currencies) {
        codes.insert(c.code);
        // Three capital letters, and the display name ends with them.
        EXPECT_EQ(c.code.length(), 3u) << c.code;
        EXPECT_EQ(c.code, wxString(c.code).Upper()) << c.code;
        // For code "USD" the name has to end in " (USD)", including the space and brackets.
        EXPECT_TRUE(c.name.EndsWith(" (" + c.code + ")")) << c.name;
        EXPECT_FALSE(c.symbol.empty()) << c.code;
    }
    EXPECT_EQ(codes.size(), 27u);
}

TEST(QVDataTablesPayment, SymbolsAreDecodedCodePoints)
{
    const PaymentGeneralData data = initPaymentGeneralData();
    // A symbol may be several code points: PLN is 'z' followed by 0x0142. LKR is the single
    // character 0x20A8, whereas TRY is the two plain letters T and L.
    const std::pair<const char*, std::vector<wxUint32>> symbols[] = {
        {"USD", {'$'}},         {"EUR", {0x20AC}},
        {"GBP", {0x00A3}},      {"JPY", {0x00A5}},
        {"PLN", {'z', 0x0142}}, {"CZK", {'K', 0x010D}},
        {"ILS", {0x20AA}},      {"MXN", {'M', 'e', 'x', '$'}},
        {"PHP", {0x20B1}},      {"THB", {0x0E3F}},
        {"LKR", {0x20A8}},      {"TRY", {'T', 'L'}},
    };
    for (const auto& [code, cps] : symbols) {
        const Currency* c = findCurrency(data, code);
        ASSERT_NE(c, nullptr) << code;
        EXPECT_EQ(codePoints(c->symbol), cps) << code;
    }
}

TEST(QVDataTablesPayment, SharedSymbols)
{
    const PaymentGeneralData data = initPaymentGeneralData();
    const std::pair<const char*, const char*> same[] = {{"USD", "ARS"}, {"SEK", "NOK"}};
    for (const auto& [a, b] : same) {
        ASSERT_NE(findCurrency(data, a), nullptr);
        ASSERT_NE(findCurrency(data, b), nullptr);
        EXPECT_EQ(findCurrency(data, a)->symbol, findCurrency(data, b)->symbol) << a << " " << b;
    }
    // The pairs above would still match if both symbols were wrong in the same way, so literal
    // values pin them down.
    EXPECT_EQ(findCurrency(data, "USD")->symbol, "$");
    EXPECT_EQ(findCurrency(data, "SEK")->symbol, "kr");
    EXPECT_EQ(findCurrency(data, "CHF")->symbol, "CHF");
}

TEST(QVDataTablesPayment, CurrencyTakesNameBeforeCode)
{
    // All three arguments are text, so swapping name and code could still compile; the checks
    // below catch that.
    const Currency c("Euro (EUR)", "EUR", wxString::FromUTF8("€"));
    EXPECT_EQ(c.code, "EUR");
    EXPECT_EQ(c.name, "Euro (EUR)");
    EXPECT_EQ(codePoints(c.symbol), std::vector<wxUint32>{0x20AC});

    Currency copy = c;
    EXPECT_EQ(copy.code, "EUR");
    Currency moved = std::move(copy);
    EXPECT_EQ(moved.name, "Euro (EUR)");
}

TEST(QVDataTablesPayment, TypesAndGatewaysMatchTheBuiltInTexts)
{
    const PaymentGeneralData data = initPaymentGeneralData();
    // Order matters as well as content: the positions are used as indexes here and in the
    // GatewayRecords test.
    const std::vector<wxString> types = {"Third Party Gateway", "Email Invoice"};
    EXPECT_EQ(data.paymentTypes, types);
    const std::vector<wxString> gateways = {"PayPal Website Payments Standard", "Authorize.Net",
                                            "2Checkout"};
    EXPECT_EQ(data.gateways, gateways);

    // The payment panel shows the same words from the text table.
    LocalizationManager texts;
    texts.Init("en", "");
    EXPECT_EQ(data.paymentTypes[0], texts.getString(LS_PAYMENT_THIRD_PARTY));
    EXPECT_EQ(data.paymentTypes[1], texts.getString(LS_PAYMENT_EMAIL_INVOICE));
}

TEST(QVDataTablesPayment, GatewayRecords)
{
    struct Case {
        // Each row holds the function that builds its record, and index is the position of that
        // gateway's name in PaymentGeneralData::gateways.
        PaymentGatewayData (*make)();
        size_t index;
        const char* firstLabel;
        const char* secondLabel;
        const char* helpStart;
        const char* anchor;
        bool testMode;
    };
    const Case cases[] = {
        {initPayPalWPSData, 0, "PayPal Account Email Address:", "PayPal Identity Token:",
         "To get your PayPal identity token,", QVWeb::HelpPayPalAnchor, false},
        {initAuthorizeNetData, 1, "API Login ID:", "Transaction Key:",
         "To obtain a transaction key,", QVWeb::HelpAuthorizeNetAnchor, true},
        {initTwoCheckoutData, 2, "Vendor Account Number:", "Secret Key:",
         "To obtain your vendor account number and secret key,", QVWeb::HelpTwoCheckoutAnchor,
         true},
    };

    const PaymentGeneralData general = initPaymentGeneralData();
    std::set<wxString> signUps, helpAddresses;
    for (const Case& c : cases) {
        const PaymentGatewayData g = c.make();
        // Every row runs the same lines, so the trace adds the gateway's name to a failure
        // message.
        SCOPED_TRACE(g.name.ToStdString());
        ASSERT_LT(c.index, general.gateways.size());
        EXPECT_EQ(g.name, general.gateways[c.index]);
        EXPECT_EQ(g.firstLabel, c.firstLabel);
        EXPECT_EQ(g.secondLabel, c.secondLabel);
        EXPECT_TRUE(g.thirdLabel.empty());
        EXPECT_EQ(g.hasTestMode, c.testMode);

        EXPECT_TRUE(g.helpText.StartsWith(c.helpStart)) << g.helpText;
        ASSERT_EQ(countOf(g.helpText, "|#|"), 1u);
        // Help text has the form "words|#|address". The first AfterFirst leaves "#|address" and
        // the second leaves "address", which relies on no earlier '|' in the words.
        const wxString help = g.helpText.AfterFirst('|').AfterFirst('|');
        EXPECT_EQ(help, wxString(QVWeb::helpAddress(QVWeb::HelpPaymentsPath, c.anchor)));
        helpAddresses.insert(help);

        EXPECT_TRUE(g.signUpAddress.StartsWith("https://")) << g.signUpAddress;
        signUps.insert(g.signUpAddress);
    }
    // A set drops repeats, so a size of 3 means no two gateways share an address.
    EXPECT_EQ(signUps.size(), 3u);
    EXPECT_EQ(helpAddresses.size(), 3u);

    // The gateway help shares its page with the payment panel's help text.
    LocalizationManager texts;
    texts.Init("en", "");
    const wxString& panelText = texts.getString(LS_HELP_PAYMENT);
    // The 3 skips the length of "|#|", leaving only the panel's page address.
    const wxString panelHelp = panelText.substr(panelText.find("|#|") + 3);
    // Each gateway address must be the panel's page followed by '#', so they differ only in the
    // anchor.
    for (const wxString& help : helpAddresses)
        EXPECT_TRUE(help.StartsWith(panelHelp + "#")) << help;
}

TEST(QVDataTablesPayment, EachCallBuildsItsOwnTable)
{
    PaymentGeneralData first = initPaymentGeneralData();
    first.currencies.clear();
    first.gateways[0] = "changed";
    // The second table has to be requested after the edits above, or it could not show that they
    // leave later calls unaffected.
    const PaymentGeneralData second = initPaymentGeneralData();
    EXPECT_EQ(second.currencies.size(), 27u);
    EXPECT_EQ(second.gateways[0], "PayPal Website Payments Standard");
}

// ---------------------------------------------------------------------------
// Old theme names

TEST(QVDataTablesThemes, OldNamesMapToCurrentNames)
{
    const std::map<wxString, wxString> themes = getOldThemesFiles();
    ASSERT_EQ(themes.size(), 15u);
    // std::map keeps its keys sorted, so begin and rbegin give the lowest and highest names,
    // whatever order they were inserted in.
    EXPECT_EQ(themes.begin()->first, "academic.qvt");
    EXPECT_EQ(themes.rbegin()->first, "transparent.qvt");

    for (const auto& [oldName, current] : themes) {
        // "blue_pad.qvt" becomes "Quorvel_Blue_Pad.qvt": each word capitalised.
        wxString expected = oldName;
        bool startOfWord = true;
        for (size_t i = 0; i < expected.length(); ++i) {
            if (startOfWord && expected[i] >= 'a' && expected[i] <= 'z')
                expected[i] = wxUniChar(expected[i].GetValue() - 'a' + 'A');
            // Only an underscore starts a new word. In "blue_pad.qvt" the 'b' and 'p' are raised,
            // while the 'q' after the dot stays small.
            startOfWord = expected[i] == '_';
        }
        EXPECT_EQ(current, "Quorvel_" + expected) << oldName;
        // Map lookup is case-sensitive, so a key with a capital could never be found by a
        // lower-cased name.
        EXPECT_EQ(oldName, oldName.Lower()) << oldName;
    }
}

TEST(QVDataTablesThemes, LookupIsByLowerCaseName)
{
    const std::map<wxString, wxString> themes = getOldThemesFiles();
    // This assertion is fatal because at() throws std::out_of_range for a missing key.
    ASSERT_EQ(themes.count("default.qvt"), 1u);
    EXPECT_EQ(themes.at("default.qvt"), "Quorvel_Default.qvt");
    EXPECT_EQ(themes.count("Default.qvt"), 0u);
    EXPECT_EQ(themes.count("DEFAULT.QVT"), 0u);
    // Callers lower-case first, so a name in capitals still maps.
    EXPECT_EQ(themes.at(wxString("DEFAULT.QVT").Lower()), "Quorvel_Default.qvt");
    EXPECT_EQ(themes.at("dark_grey.qvt"), "Quorvel_Dark_Grey.qvt");
    // Current names are not keys themselves, so a name that has already been mapped finds no
    // second mapping.
    EXPECT_EQ(themes.count("Quorvel_Default.qvt"), 0u);
}
