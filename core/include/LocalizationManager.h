#pragma once
// The texts the native side shows (alerts, titles, buttons, panel labels and
// help, the preferences message), each under a fixed number, and the
// process's English locale for the translation lookup.

#include <wx/string.h>

#include <cstdint>
#include <map>

class wxLocale;

// Numbers of the built-in texts. Callers in other layers pass the numbers, so
// a value never changes meaning; numbers without an enumerator have no text.
enum LocalizationStringsCodes : std::int32_t {
    LS_HELP_GENERAL_SETTINGS = 0,
    LS_HELP_NOTIFICATION_EMAIL = 1,
    LS_HELP_CONFIRM_EMAIL = 2,
    LS_BAD_NOTIFY_TO = 3,
    LS_BAD_NOTIFY_CC = 4,
    LS_BAD_NOTIFY_BCC = 5,
    LS_BAD_NOTIFY_FROM = 6,
    LS_MISSING_NOTIFY_TO = 7,
    LS_BAD_CONFIRM_FROM = 8,
    LS_CONFIRM_NEEDS_TO_AND_TEMPLATE = 9,
    LS_BAD_EMAIL_ADDRESSES = 10,
    LS_CHECK_EMAIL_SETTINGS = 11,
    LS_CUSTOMIZE_NOTIFICATION = 12,
    LS_CUSTOMIZE_CONFIRM = 13,
    LS_CUSTOMIZE_PAYMENT_CONFIRM = 14,
    LS_CHECK_PAYMENT_SETTINGS = 15,
    LS_HELP_PAYMENT = 16,
    LS_MISSING_INVOICE_EMAIL = 17,
    LS_NO_GATEWAY_CONFIGURED = 18,
    LS_MISSING_GATEWAY_INFO = 19,
    LS_ENTER_REQUIRED_INFO = 20,
    LS_PAYMENT_THIRD_PARTY = 21,
    LS_PAYMENT_EMAIL_INVOICE = 23,
    LS_POPUP_EXPORT_THREE_STEPS = 24,
    LS_POPUP_EXPORT_TWO_STEPS = 25,
    LS_CSV_SAVING_INFO = 26,
    LS_CSV_FILE_NAME = 27,
    LS_PLAN_LIMIT_TITLE = 28,
    LS_PLAN_LIMIT_MESSAGE = 29,
    LS_SAVE_BEFORE_EXPORT = 32,
    LS_SAVE_BEFORE_PUBLISH = 33,
    LS_NEEDS_SAVING = 34,
    LS_SAVE_PROJECT_QUESTION = 35,
    LS_CHANGES_MAY_BE_LOST = 36,
    LS_INVALID_NAME_CHARS = 37,
    LS_NAME_TOO_LONG_PRINTF = 38,
    LS_NAME_TOO_LONG = 39,
    LS_FORM_CHANGED = 40,
    LS_UNDO_PAST_SAVE = 41,
    LS_CONFIRM_DO_THIS = 42,
    LS_REVERT_TITLE = 43,
    LS_REVERT_QUESTION = 44,
    LS_THEME_MISSING = 45,
    LS_THEME_MISSING_CHOICE = 46,
    LS_CHOOSE_FOLDER = 47,
    LS_LOADING_THEMES = 48,
    LS_THEME_BROWSER = 49,
    LS_EXPORT_CHANGES_LOST = 50,
    LS_OVERWRITE_FILES = 51,
    LS_SELECT_EXPORT_FOLDER = 52,
    LS_FORM_NOT_FOUND = 53,
    LS_FORM_NAME_EXISTS = 54,
    LS_REPLACE_QUESTION = 55,
    LS_CLAIM_ADDRESS_INFO = 56,
    LS_NO_ADDRESS_YET = 57,
    LS_CLAIM_ADDRESS = 58,
    LS_PUBLISHING_LOGGED_IN = 59,
    LS_NO_FORMS = 60,
    LS_VERSION = 61,
    LS_BUILD = 62,
    LS_ALWAYS = 63,
    LS_NEVER = 64,
    LS_IDENTICAL_CONDITIONS = 65,
    LS_CREATE_SELECTED_ELEMENTS = 66,
    LS_CREATE_ALL_ELEMENTS = 67,
    LS_SELECT_LIST = 68,
    LS_LIST_CONFIG_TITLE = 69,
    LS_MAILCHIMP_WARNING = 70,
    LS_REOPEN_APP = 71,
    LS_PREFS_USING_ZENTRA = 73,
    LS_PREFS_NO_NOTIFICATION = 74,
    LS_PREFS_NO_CONFIRM = 75,
    LS_PREFS_MYSQL_INCOMPLETE = 76,
    LS_PREFS_ZENTRA_SAVING = 77,
    LS_PREFS_TEXT_FILE = 78,
    LS_PREFS_MYSQL = 79,
    LS_PREFS_NO_RESULTS = 80,
    LS_HOLD_ON = 81,
    LS_CHECK_LOGIN = 82,
    LS_UNKNOWN_USER = 83,
    LS_GO_TO_WEBSITE = 84,
    LS_CHECK_INTERNET = 85,
    LS_CANNOT_CONNECT = 86,
    LS_WRONG_ACCOUNT = 87,
    LS_CONNECTION_TIMEOUT = 88,
    LS_WARNING = 89,
    LS_HELP_TITLE = 90,
    LS_ABOUT = 91,
    LS_SHOW_TOOLBAR = 92,
    LS_HIDE_TOOLBAR = 93,
    LS_INFORMATION = 94,
    LS_ALERT = 95,
    LS_IMAGE_FILES = 96,
    LS_ERROR = 97,
    LS_THEMES = 98,
    LS_PANEL_NOTIFICATION = 99,
    LS_PANEL_CONFIRM = 100,
    LS_PANEL_SAVING_DATA = 101,
    LS_PANEL_CONFIRM_OPTIONS = 102,
    LS_PANEL_PUBLISHING = 103,
    LS_PANEL_MAILING_LISTS = 104,
    LS_PANEL_LIST_CONFIG = 105,
    LS_PANEL_PAYMENT = 106,
    LS_PANEL_GENERAL = 107,
    LS_INLINE_THANKS = 108,
    LS_SELECT_BROWSER = 109,
    LS_DEFAULT_BROWSER = 110,
    LS_ERR_OPEN_DIR = 111,
    LS_ERR_MAILCHIMP_LIST = 112,
    LS_ERR_ELEMENTS_BUTTON = 113,
    LS_ERR_LOAD_IMAGES = 114,
    LS_ERR_RECENT_MENU = 115,
    LS_ERR_NO_TEMPLATE = 116,
    LS_SLOW_SCRIPT_INFO = 117,
    LS_ERR_EMAIL_SETTINGS = 118,
    LS_ERR_DATA_SETTINGS = 119,
    LS_ERR_REDIRECT_SETTINGS = 120,
    LS_ERR_PAYMENT_SETTINGS = 121,
    LS_ERR_ZENTRA_SETTINGS = 122,
    LS_ERR_NEWSLETTER_SETTINGS = 123,
    LS_ERR_GENERAL_SETTINGS = 124,
    LS_CONNECTING = 125,
    LS_REFRESHING = 126,
    LS_GO = 127,
    LS_REFRESH = 128,
    LS_SAVE = 129,
    LS_SAVE_AS = 130,
    LS_SAVE_ELLIPSIS = 131,
    LS_DONT_SAVE = 132,
    LS_UNDO = 133,
    LS_DONT_UNDO = 134,
    LS_REVERT = 135,
    LS_CHOOSE = 136,
    LS_EXPORT_FILES = 137,
    LS_YES = 138,
    LS_NO = 139,
    LS_HELP = 140,
    LS_CLOSE = 141,
    LS_CANCEL = 142,
    LS_OK = 143,
    LS_EXPORT_SUFFIX = 144,
    LS_NO_RESPONSIVE_THEMES = 145,
    LS_THEME_CORRUPTED = 146,
    LS_PREFS_TOO_MANY_UPLOADS = 147,
    LS_MAILCHIMP_KEY_NOT_TRIED = 148,
    LS_THEME_IMPORTED = 149,
    LS_THEME_IMPORTED_BESIDE = 150,
    LS_THEME_ALREADY_INSTALLED = 151,
    LS_MAILCHIMP_KEY_UNTRIED = 152,
    LS_MAILCHIMP_KEY_UNTRIED_INFO = 153,
    LS_ZENTRA_USER_UNTRIED = 154,
    LS_ZENTRA_USER_UNTRIED_INFO = 155,
    LS_GO_BACK = 156,
    LS_GO_ON_WITHOUT_IT = 157,
    LS_NAMES_NOT_BACK = 158,
    LS_ZENTRA_PASSWORD_UNTRIED = 159,
    LS_ZENTRA_PASSWORD_UNTRIED_INFO = 160,
    LS_PREFS_LIST_WITHOUT_KEY = 181,
    LS_ANY_ANSWER_OF = 191,
    LS_REMOVED_ELEMENT = 192,
    LS_CONDITION_NOT_IN_FORM = 193,
    LS_PREFS_LIST_RULE_NOT_HOLDING = 194,
    // The question before a save writes over a project file that another
    // program or person changed, moved away or deleted.
    LS_PROJECT_CHANGED = 200,
    LS_PROJECT_CHANGED_INFO = 201,
    LS_PROJECT_GONE = 202,
    LS_PROJECT_GONE_INFO = 203,
    LS_SAVE_OVER_IT = 204,
    LS_SAVE_AS_BUTTON = 205,
};

// Names of the built-in theme resources.
enum LocalizationResourceCodes : std::int32_t {
    LR_DEFAULT = 0,
    LR_CLEAN_WHITE = 1,
    LR_SMOOTH_GREY = 2,
};

class LocalizationManager {
public:
    LocalizationManager() = default;
    // The locale made by Init is deliberately left installed: the texts and
    // the translation lookup stay valid for the rest of the process.
    ~LocalizationManager() = default;

    LocalizationManager(const LocalizationManager&) = delete;
    LocalizationManager& operator=(const LocalizationManager&) = delete;

    // Installs the English locale and (re)builds both tables. The interface
    // is always English, so the language and the catalogue folder are taken
    // for the callers' sake and change nothing.
    void Init(const wxString& language, const wxString& catalogFolder);

    // The text of a code. A code without a text gets an empty entry, which
    // is returned. The reference stays valid while the manager lives and
    // Init is not called again.
    const wxString& getString(LocalizationStringsCodes code);

    // The resource name of a code, in the same way as getString.
    const wxString& getResourcePath(LocalizationResourceCodes code);

private:
    std::map<LocalizationStringsCodes, wxString> m_strings;
    std::map<LocalizationResourceCodes, wxString> m_resources;
    wxLocale* m_pLocale = nullptr;
};
