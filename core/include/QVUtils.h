#pragma once
// Free helpers shared by the project core, the form settings model, the
// online-service adapters and the settings panels: text conversions, in-place
// replacement, URL encoding, the obfuscation of short secrets, and the fixed
// data tables of the form settings (countries, payment data, old theme names).
//
// Nothing here keeps state: any thread may call these functions.

#include <wx/string.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Json {
class Value;
}

// ---------------------------------------------------------------------------
// Text conversions

// UTF-8 bytes of the whole text; a U+0000 becomes a 0 byte, so the result
// may hold NUL bytes and must not be handed on as a C string (a path or a
// name with one is refused where it is used). Empty when the text holds a
// value UTF-8 cannot carry (a surrogate or anything above U+10FFFF).
std::string WxStrToStr(const wxString& str);

// Text decoded from UTF-8 bytes, read up to the first NUL byte. Any invalid
// UTF-8 (stray or missing continuation bytes, overlong forms, surrogates,
// values above U+10FFFF) gives an empty text, never a partial one.
wxString StrToWxStr(const std::string& str);

// Parses a JSON text of the editor page into `value`; comments are allowed.
// False for an empty or unreadable text.
bool parsePageJson(const wxString& text, Json::Value& value);

// Replaces, from left to right and without overlap, every occurrence of
// `search` in `subject` by `replace`. Text that a replacement inserted is not
// searched again, so replacing "a" by "aa" ends after one pass. An empty
// `search` leaves `subject` unchanged.
void replaceStandardString(wxString& subject, const wxString& search, const wxString& replace);

// The text percent-encoded for a URL path or query: ASCII letters, digits and
// "-._~" stay, every other UTF-8 byte becomes "%" and two upper-case hex
// digits. No letter is composed or decomposed first, so the address names
// exactly the bytes of the text. A text that UTF-8 cannot carry (see
// WxStrToStr) gives an empty result.
wxString encodeUrlChars(const wxString& str);

// ---------------------------------------------------------------------------
// Obfuscation of short secrets
//
// The gateway secrets written to the server copy of the form settings, and
// the tokens the editor page asks for, go through ObfuscateString with this
// shift. The PHP scripts on the server undo it, so the shift and the rule
// below must never change without changing those scripts too.
//
// Rule, per character, with code c and shift s:
//   * c in 33..126 (the printable ASCII characters "!" to "~", space excluded):
//         out = 33 + ((c - 33 + s) mod 94)
//     where "mod" gives the non-negative remainder (0..93), also for negative
//     values of c - 33 + s.
//   * any other character (space, control characters, everything beyond
//     ASCII) is kept as it is.
// Reverse, for an obfuscated code o in 33..126:
//         c = 33 + ((o - 33 - s) mod 94)          (non-negative remainder)
//     in PHP: chr(33 + ((((ord($o) - 33 - S) % 94) + 94) % 94))
//     where S is this shift; characters outside 33..126 are copied back as
//     they are.
// The output has exactly as many characters as the input.
inline constexpr std::int32_t QV_OBFUSCATION_SHIFT = 37;

wxString ObfuscateString(const wxString& str, std::int32_t shift);

// ---------------------------------------------------------------------------
// Form data tables. Each function builds a new table; nothing is cached.
// Display names and labels pass through the translation lookup; codes,
// symbols, country names and addresses do not.

struct Currency {
    Currency() = default;
    // Note the argument order: display name first, then the code.
    Currency(const wxString& displayName, const wxString& isoCode, const wxString& sign)
        : code(isoCode), name(displayName), symbol(sign)
    {
    }

    wxString code;   // ISO 4217 code, e.g. "USD"
    wxString name;   // display name, e.g. "U.S. Dollar (USD)"
    wxString symbol; // e.g. "$"
};

struct PaymentGeneralData {
    std::vector<Currency> currencies;
    std::vector<wxString> paymentTypes;
    // The position in this list is the gateway index used everywhere:
    // 0 PayPal Website Payments Standard, 1 Authorize.Net, 2 2Checkout.
    std::vector<wxString> gateways;
};

struct PaymentGatewayData {
    wxString name;
    wxString firstLabel;
    wxString secondLabel;
    wxString thirdLabel;    // empty for every gateway we support
    wxString signUpAddress; // provider's page for opening an account
    wxString helpText;      // message, "|#|", then the help address
    bool hasTestMode = false;
};

// Country names for the country part of a mailing-list address field.
std::vector<wxString> initCountryChoices();

// Currencies, payment types and gateway names of the payment settings.
PaymentGeneralData initPaymentGeneralData();

// The records of gateways 0, 1 and 2.
PaymentGatewayData initPayPalWPSData();
PaymentGatewayData initAuthorizeNetData();
PaymentGatewayData initTwoCheckoutData();

// Lower-case theme file names of older versions mapped to the current file
// names. Callers lower-case the name before the lookup.
std::map<wxString, wxString> getOldThemesFiles();

// The name a theme file is installed and known by: the themes folder is
// read for ".qvt" in these letters, the thumbnails are kept under the name
// without it. A name ending in ".qvt" in any case takes the extension in
// these letters; any other name has it added.
wxString installedThemeFileName(const wxString& fileName);
