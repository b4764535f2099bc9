#pragma once
// The settings groups of one form: plain value records that the project core
// and the settings panels copy out of FormSettingsAdapter, edit and hand back.
// Member names follow the keys of settings.json wherever a key exists and is
// a valid C++ name; the two exceptions are RedirectSettings::inline_message
// (key "inline") and PaymentSettings::twocheckout (key "2co").
//
// A default-constructed group holds the values a form gets when its document
// has no such group.

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

// The customisable default texts. The numbers are stored by callers, so a
// value never changes meaning.
enum EDefaultMessages : std::int32_t {
    DM_NOTIFICATION_SUBJECT = 0,
    DM_NOTIFICATION_BODY = 1,
    DM_AUTORESPONSE_SUBJECT = 2,
    DM_AUTORESPONSE_BODY = 3,
    DM_PAYMENT_CONFIRMATION = 4,
    DM_INLINE_MESSAGE = 5,
    DM_REDIRECT_ADDRESS = 6,
    DM_CONFIRMATION_PAGE = 7,
};

// The default text of a value, translated except DM_REDIRECT_ADDRESS
// ("http://"); any value outside 0..7 gives the empty text.
wxString getDefaultMessageText(EDefaultMessages message);

// Number of a form element type by its name, exactly as the editor page
// spells it ("text" 0, "textarea" 1, ... "tel" 12); any other name gives 0.
std::int32_t getFieldType(const std::string& typeName);

// ---------------------------------------------------------------------------

struct EmailSettings {
    // A message text chosen or written by the user, or made from a template.
    struct CustomMessage {
        wxString key; // email template applied to the message
        wxString subject;
        wxString body; // HTML
        bool is_present = false;
        bool is_from_tlv = false; // body made with the email-design application
    };

    // Sent to the form owner on every submission.
    struct NotifMessage {
        NotifMessage();
        wxString to;
        wxString cc;
        wxString bcc;
        wxString from;
        wxString replyto;
        CustomMessage custom;
        bool is_present = false;
    };

    // Sent to the person who submitted the form.
    struct AutoMessage {
        AutoMessage();
        wxString from;
        wxString to; // token of the form field holding the submitter's address
        CustomMessage custom;
        bool is_present = false;
    };

    NotifMessage notification_message;
    AutoMessage auto_response_message;
};

struct DataSettings {
    struct SaveFile {
        SaveFile();
        bool is_present = false;
        wxString filename;
    };

    struct SaveDatabase {
        bool is_present = false;
        wxString server;
        std::int32_t port = 3306;
        wxString username;
        wxString password; // kept as entered, also in the project file
        wxString database;
        wxString tablename;
    };

    SaveFile save_file;
    SaveDatabase save_database;
};

struct RedirectSettings {
    // What follows a submission.
    enum Type : std::int32_t { GOTO_PAGE = 0, CONFIRM_PAGE = 1, INLINE_MESSAGE = 2 };

    RedirectSettings();
    std::int32_t type = INLINE_MESSAGE;
    wxString gotopage;
    wxString confirmpage;    // HTML page
    wxString inline_message; // HTML fragment, key "inline"
};

// Binding of the form to the hosting service.
struct ZentraSettings {
    wxString idSlug;   // chosen hosting account id as decimal text; empty: none
    wxString userName; // hosting user whose stored account holds the credentials
    wxString urlSlug;  // the form's folder in that account
};

// One field of a mailing list. The parts of composite fields ("address",
// "birthday") are separate entries whose tag carries the part name in
// brackets, e.g. "ADDRESS[city]".
struct MailChimpFields {
    wxString tag;
    wxString name;
    wxString field_type;
    wxString dateformat;
    bool req = false;
    bool isGrouping = false;
    std::vector<wxString> groupingIDs; // parallel to choices
    std::vector<wxString> choices;
    wxString qv_name;                       // matched form element; empty when none
    std::vector<wxString> matchingElements; // not stored: filled when matching
};

struct MailChimpList {
    wxString listid; // compared case-sensitively
    wxString name;
    // "Always", "Never" (both translated) or "<element>=<value>".
    wxString subscribe;
    wxString unsubscribe;
    bool double_optin = true;
    bool is_present = false;
    std::vector<wxString> subscribeElements; // not stored: filled when matching
    std::vector<MailChimpFields> merge_tags;
};

struct MailChimpSettings {
    wxString apiKey;
    std::vector<MailChimpList> lists;
};

struct PaymentSettings {
    struct PayPalWPS {
        wxString business;
        wxString pdt_token;
        bool enabled = false;
    };
    struct AuthorizeNetSIM {
        wxString api_login;
        wxString api_key;
        bool enabled = false;
        bool test_mode = false;
    };
    struct TwoCheckout {
        wxString vendor_number;
        wxString secret;
        bool enabled = false;
        bool test_mode = false;
    };

    // The payment confirmation stays empty here: the reader fills in the
    // default text for a form without payment settings.
    PaymentSettings();
    bool is_present = false;
    wxString fixedprice;
    wxString invoicelabel;
    wxString shopcurrency;
    bool usecustomsymbol = false;
    wxString currencysymbol;
    wxString confirmpayment; // HTML
    wxString paymenttype;    // "redirect" (through a gateway) or "invoice"
    PayPalWPS paypalwps;
    AuthorizeNetSIM authorizenetsim;
    TwoCheckout twocheckout; // key "2co"
};

struct GeneralSettings {
    GeneralSettings();
    wxString formname;
    wxString timezone; // "<region>/<city>" as the general settings panel lists them
    bool colorboxenabled = false;
    wxString colorboxname;
    bool colorboxautoenabled = false;
    std::int32_t colorboxautotime = 3; // seconds
};
