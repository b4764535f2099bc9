// The fixed tables behind the payment settings, the mailing-list address
// fields and the renaming of older theme files.

#include "QVUtils.h"
#include "QVWebAddresses.h"

#include <wx/intl.h>

#include <iterator>

namespace {

// Display texts go through the translation lookup once, when appended. The
// sources are UTF-8 whatever the C locale is, so they are decoded as such.
wxString translated(const char* text)
{
    // The source text is the lookup key, letter for letter, and it comes back unchanged when no
    // translation is found. Rewording a literal below therefore cuts it off from its translations
    // until the catalogs follow. The result is in the language active at the time of the call;
    // after a change of language the tables have to be built again.
    return wxGetTranslation(wxString::FromUTF8(text));
}

// For texts that must be the same in every language: codes, symbols, country names, addresses and
// file names. The bytes are read as UTF-8, so this source has to stay saved as UTF-8; in another
// encoding, literals such as "€" or "zł" would no longer decode to the symbol.
wxString utf8(const char* text)
{
    return wxString::FromUTF8(text);
}

// Builds one gateway record, with labels, name and help text translated and the addresses left as
// they are. The first six parameters have the same type, so two swapped arguments compile without
// a word; check their order when adding a gateway.
PaymentGatewayData makeGateway(const char* name, const char* firstLabel, const char* secondLabel,
                               const char* signUpAddress, const char* helpText,
                               const char* helpAnchor, bool hasTestMode)
{
    PaymentGatewayData data;
    data.name = translated(name);
    data.firstLabel = translated(firstLabel);
    data.secondLabel = translated(secondLabel);
    // thirdLabel stays empty: no gateway we support asks for a third value.
    data.signUpAddress = utf8(signUpAddress);
    // The address is joined on after the translation, because the lookup key is the help text
    // alone. Each caller ends that text with "|#|", which gives "text|#|address". A translation
    // has to keep this ending, or the address runs straight on from the sentence.
    data.helpText = translated(helpText) +
                    utf8(QVWeb::helpAddress(QVWeb::HelpPaymentsPath, helpAnchor).c_str());
    data.hasTestMode = hasTestMode;
    return data;
}

} // namespace

// Returns a new vector on each call, so a caller may change its copy. The names skip the
// translation and are the same strings in every language. Nothing sorts them here: the
// alphabetical order is that of the array, and a new name has to be put in at its place.
std::vector<wxString> initCountryChoices()
{
    static const char* const countries[] = {
        "Afghanistan",
        "Albania",
        "Algeria",
        "American Samoa",
        "Andorra",
        "Angola",
        "Anguilla",
        "Antarctica",
        "Antigua And Barbuda",
        "Argentina",
        "Armenia",
        "Aruba",
        "Australia",
        "Austria",
        "Azerbaijan",
        "Bahamas",
        "Bahrain",
        "Bangladesh",
        "Barbados",
        "Belarus",
        "Belgium",
        "Belize",
        "Benin",
        "Bermuda",
        "Bhutan",
        "Bolivia",
        "Bosnia And Herzegovina",
        "Botswana",
        "Bouvet Island",
        "Brazil",
        "British Indian Ocean Territory",
        "Brunei",
        "Bulgaria",
        "Burkina Faso",
        "Burundi",
        "Cambodia",
        "Cameroon",
        "Canada",
        "Cape Verde",
        "Cayman Islands",
        "Central African Republic",
        "Chad",
        "Chile",
        "China",
        "Christmas Island",
        "Cocos (Keeling) Islands",
        "Columbia",
        "Comoros",
        "Congo",
        "Cook Islands",
        "Costa Rica",
        "Cote D'Ivorie (Ivory Coast)",
        "Croatia (Hrvatska)",
        "Cuba",
        "Cyprus",
        "Czech Republic",
        "Democratic Republic Of Congo (Zaire)",
        "Denmark",
        "Djibouti",
        "Dominica",
        "Dominican Republic",
        "East Timor",
        "Ecuador",
        "Egypt",
        "El Salvador",
        "Equatorial Guinea",
        "Eritrea",
        "Estonia",
        "Ethiopia",
        "Falkland Islands (Malvinas)",
        "Faroe Islands",
        "Fiji",
        "Finland",
        "France",
        "France, Metropolitan",
        "French Guinea",
        "French Polynesia",
        "French Southern Territories",
        "Gabon",
        "Gambia",
        "Georgia",
        "Germany",
        "Ghana",
        "Gibraltar",
        "Greece",
        "Greenland",
        "Grenada",
        "Guadeloupe",
        "Guam",
        "Guatemala",
        "Guinea",
        "Guinea-Bissau",
        "Guyana",
        "Haiti",
        "Heard And McDonald Islands",
        "Honduras",
        "Hong Kong",
        "Hungary",
        "Iceland",
        "India",
        "Indonesia",
        "Iran",
        "Iraq",
        "Ireland",
        "Israel",
        "Italy",
        "Jamaica",
        "Japan",
        "Jordan",
        "Kazakhstan",
        "Kenya",
        "Kiribati",
        "Kuwait",
        "Kyrgyzstan",
        "Laos",
        "Latvia",
        "Lebanon",
        "Lesotho",
        "Liberia",
        "Libya",
        "Liechtenstein",
        "Lithuania",
        "Luxembourg",
        "Macau",
        "Macedonia",
        "Madagascar",
        "Malawi",
        "Malaysia",
        "Maldives",
        "Mali",
        "Malta",
        "Marshall Islands",
        "Martinique",
        "Mauritania",
        "Mauritius",
        "Mayotte",
        "Mexico",
        "Micronesia",
        "Moldova",
        "Monaco",
        "Mongolia",
        "Montserrat",
        "Morocco",
        "Mozambique",
        "Myanmar (Burma)",
        "Namibia",
        "Nauru",
        "Nepal",
        "Netherlands",
        "Netherlands Antilles",
        "New Caledonia",
        "New Zealand",
        "Nicaragua",
        "Niger",
        "Nigeria",
        "Niue",
        "Norfolk Island",
        "North Korea",
        "Northern Mariana Islands",
        "Norway",
        "Oman",
        "Pakistan",
        "Palau",
        "Panama",
        "Papua New Guinea",
        "Paraguay",
        "Peru",
        "Philippines",
        "Pitcairn",
        "Poland",
        "Portugal",
        "Puerto Rico",
        "Qatar",
        "Reunion",
        "Romania",
        "Russia",
        "Rwanda",
        "Saint Helena",
        "Saint Kitts And Nevis",
        "Saint Lucia",
        "Saint Pierre And Miquelon",
        "Saint Vincent And The Grenadines",
        "San Marino",
        "Sao Tome And Principe",
        "Saudi Arabia",
        "Senegal",
        "Seychelles",
        "Sierra Leone",
        "Singapore",
        "Slovak Republic",
        "Slovenia",
        "Solomon Islands",
        "Somalia",
        "South Africa",
        "South Georgia And South Sandwich Islands",
        "South Korea",
        "Spain",
        "Sri Lanka",
        "Sudan",
        "Suriname",
        "Svalbard And Jan Mayen",
        "Swaziland",
        "Sweden",
        "Switzerland",
        "Syria",
        "Taiwan",
        "Tajikistan",
        "Tanzania",
        "Thailand",
        "Togo",
        "Tokelau",
        "Tonga",
        "Trinidad And Tobago",
        "Tunisia",
        "Turkey",
        "Turkmenistan",
        "Turks And Caicos Islands",
        "Tuvalu",
        "Uganda",
        "Ukraine",
        "United Arab Emirates",
        "United Kingdom",
        "United States",
        "United States Minor Outlying Islands",
        "Uruguay",
        "Uzbekistan",
        "Vanuatu",
        "Vatican City (Holy See)",
        "Venezuela",
        "Vietnam",
        "Virgin Islands (British)",
        "Virgin Islands (US)",
        "Wallis And Futuna Islands",
        "Western Sahara",
        "Western Samoa",
        "Yemen",
        "Yugoslavia",
        "Zambia",
        "Zimbabwe",
    };

    std::vector<wxString> result;
    // The size is taken from the array, so adding or removing a name needs no count changed
    // elsewhere.
    result.reserve(std::size(countries));
    for (const char* country : countries)
        result.push_back(utf8(country));
    return result;
}

// Fills the three lists of the general payment data: currencies, payment types and gateways. Names
// are translated and so differ between languages; what stays the same is a currency's code and
// symbol, and the position of an entry in its list.
PaymentGeneralData initPaymentGeneralData()
{
    // The code is what tells the rows apart. Symbols repeat: "$" stands for both USD and ARS, and
    // "kr" for both SEK and NOK, so a currency cannot be found again by its symbol.
    struct CurrencyRow {
        const char* code;
        const char* name;
        const char* symbol;
    };
    static const CurrencyRow currencies[] = {
        {"USD", "U.S. Dollar (USD)", "$"},
        {"EUR", "Euro (EUR)", "€"},
        {"GBP", "Pound Sterling (GBP)", "£"},
        {"JPY", "Japanese Yen (JPY)", "¥"},
        {"CAD", "Canadian Dollar (CAD)", "C$"},
        {"AUD", "Australian Dollar (AUD)", "A$"},
        {"NZD", "New Zealand Dollar (NZD)", "NZ$"},
        {"CHF", "Swiss Franc (CHF)", "CHF"},
        {"HKD", "Hong Kong Dollar (HKD)", "HK$"},
        {"SGD", "Singapore Dollar (SGD)", "S$"},
        {"SEK", "Swedish Kronor (SEK)", "kr"},
        {"DKK", "Danish Kroner (DKK)", "Dkr"},
        {"PLN", "Polish Zloty (PLN)", "zł"},
        {"NOK", "Norwegian Kroner (NOK)", "kr"},
        {"HUF", "Hungarian Forint (HUF)", "Ft"},
        {"CZK", "Czech Koruna (CZK)", "Kč"},
        {"ILS", "Israeli Shekel (ILS)", "₪"},
        {"MXN", "Mexican Peso (MXN)", "Mex$"},
        {"BRL", "Brazilian Real (BRL)", "R$"},
        {"MYR", "Malaysian Ringgit (MYR)", "RM"},
        {"PHP", "Philippine Peso (PHP)", "₱"},
        {"TWD", "New Taiwan Dollar (TWD)", "NT$"},
        {"THB", "Thai Baht (THB)", "฿"},
        {"ARS", "Argentine Peso (ARS)", "$"},
        {"ZAR", "South African Rand (ZAR)", "R"},
        {"LKR", "Sri Lankan Rupee (LKR)", "₨"},
        {"TRY", "Turkish Lira (TRY)", "TL"},
    };

    PaymentGeneralData data;
    data.currencies.reserve(std::size(currencies));
    // The order changes here: a row holds code, name, symbol, while the record is built from name,
    // code, symbol. The JPY row, for example, goes in as the translated "Japanese Yen (JPY)", then
    // "JPY", then "¥". All three are strings, so a mix-up would not be caught by the compiler.
    for (const CurrencyRow& row : currencies)
        data.currencies.emplace_back(translated(row.name), utf8(row.code), utf8(row.symbol));

    // Position 0 is the third party gateway and position 1 the email invoice. The texts are
    // translated, so only the position identifies a type whatever the language; add new types at
    // the end to keep these two where they are.
    data.paymentTypes.push_back(translated("Third Party Gateway"));
    data.paymentTypes.push_back(translated("Email Invoice"));

    // Same order as the gateway records below: the position is the index.
    data.gateways.push_back(translated("PayPal Website Payments Standard"));
    // Index 1, matching initAuthorizeNetData; PayPal before it is index 0 and 2Checkout after it
    // is index 2. Inserting a gateway in between would shift the ones that follow.
    data.gateways.push_back(translated("Authorize.Net"));
    data.gateways.push_back(translated("2Checkout"));
    return data;
}

// Record for gateway index 0. Its name is the same literal as in the gateways list above, so both
// go through the same translation and come out equal; change the two together.
PaymentGatewayData initPayPalWPSData()
{
    // The adjacent literals of the help text join into one string, with nothing put between them.
    // That is why a piece that ends inside a sentence keeps its trailing space, and why the whole
    // paragraph, not each piece, is the translation key. The last argument leaves test mode off,
    // unlike for the other two gateways.
    return makeGateway(
        "PayPal Website Payments Standard",
        "PayPal Account Email Address:", "PayPal Identity Token:", QVWeb::PayPalSignUpAddress,
        "To get your PayPal identity token, you'll need to log in to your PayPal account and "
        "enable Auto Return and Payment Data Transfer in your account profile. If you've already "
        "enabled these options, your token is available in the Payment Data Transfer section.|#|",
        QVWeb::HelpPayPalAnchor, false);
}

// Record for gateway index 1, under the same name as in the gateways list.
PaymentGatewayData initAuthorizeNetData()
{
    // The ">" signs in the help text are part of the translation key too, as is the closing "|#|"
    // that makeGateway relies on.
    return makeGateway(
        "Authorize.Net", "API Login ID:", "Transaction Key:", QVWeb::AuthorizeNetSignUpAddress,
        "To obtain a transaction key, log into your Authorize.Net account and go to Account > "
        "Settings > API Login ID and Transaction Key.|#|",
        QVWeb::HelpAuthorizeNetAnchor, true);
}

// Record for gateway index 2, under the same name as in the gateways list.
PaymentGatewayData initTwoCheckoutData()
{
    return makeGateway(
        "2Checkout", "Vendor Account Number:", "Secret Key:", QVWeb::TwoCheckoutSignUpAddress,
        "To obtain your vendor account number and secret key, log into your 2Checkout account. "
        "Your vendor account number will be listed in the top left-hand corner of the page. To "
        "get your secret key, go to Account > Site Management > Secret Word.|#|",
        QVWeb::HelpTwoCheckoutAnchor, true);
}

// Maps the old file name of a theme to its present one, as "blue_pad.qvt" to
// "Quorvel_Blue_Pad.qvt". The keys are bare lower-case names with their extension, and the map
// compares by case: a full path, or "Blue_Pad.qvt", finds nothing, so a caller has to reduce the
// name to that form first. A name that is not found has no replacement here.
std::map<wxString, wxString> getOldThemesFiles()
{
    // Old name first, new name second. Neither is translated, since both name files.
    static const char* const rows[][2] = {
        {"academic.qvt", "Quorvel_Academic.qvt"},
        {"blank.qvt", "Quorvel_Blank.qvt"},
        {"blue_pad.qvt", "Quorvel_Blue_Pad.qvt"},
        {"chocolate.qvt", "Quorvel_Chocolate.qvt"},
        {"dark_grey.qvt", "Quorvel_Dark_Grey.qvt"},
        {"default.qvt", "Quorvel_Default.qvt"},
        {"greenland.qvt", "Quorvel_Greenland.qvt"},
        {"hipster.qvt", "Quorvel_Hipster.qvt"},
        {"one_note.qvt", "Quorvel_One_Note.qvt"},
        {"paper_note.qvt", "Quorvel_Paper_Note.qvt"},
        {"seaside.qvt", "Quorvel_Seaside.qvt"},
        {"sky.qvt", "Quorvel_Sky.qvt"},
        {"spring.qvt", "Quorvel_Spring.qvt"},
        {"terminal.qvt", "Quorvel_Terminal.qvt"},
        {"transparent.qvt", "Quorvel_Transparent.qvt"},
    };

    std::map<wxString, wxString> result;
    // emplace keeps the entry already there, so if an old name were listed twice the first row
    // would win, silently.
    for (const auto& row : rows)
        result.emplace(utf8(row[0]), utf8(row[1]));
    return result;
}
