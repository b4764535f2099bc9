/*
 * Builds the table of interface texts once and then serves it by code. The English texts and names
 * are static rows. Init sets up the locale, sends each row through the wxWidgets translation
 * lookup, finishes the text where the row asks for it, and stores the result in m_strings or
 * m_resources. The two getters only look a code up in those stores, so Init has to run before
 * them, and a language change after it does not reach texts already stored. A new text needs both
 * its code and a row here, since Init fills the stores from nothing else.
 */
#include "LocalizationManager.h"

#include "QVWebAddresses.h"

#include <wx/intl.h>
#include <wx/log.h>

namespace {

// A row holds pointers to constant text and owns nothing, so the whole table can be constant data
// with no clean-up. The finished text is not kept here: Init works it out from the row and leaves
// the row as it was, which is why Init can run again and start from the same English.
struct TextRow {
    // The key under which Init stores the finished text. It should appear in one row only: with
    // two rows for a code, the later one would overwrite the earlier without any message.
    LocalizationStringsCodes code;
    // Also the key for the translation catalog, so changing a single character, a line break or a
    // marker here makes an existing translation of the old wording stop matching, and the English
    // text is shown instead. Placeholders such as {0}, %i and %@ are part of the key too and are
    // stored unfilled.
    const char* text; // UTF-8
    // Help page the text points to: it ends with "|#|" and the full address
    // of this page is appended. Null for texts without help.
    const char* helpPath;
};

// English texts, in code order.
const TextRow textRows[] = {
    {LS_HELP_GENERAL_SETTINGS,
     "The form name is used as a label for data collected from the form. The form's file name "
     "will be used if this field is left blank.\n\n"
     "The time zone configures the timestamp for confirmation messages and form results. Choose a "
     "major city that is in the desired time zone from the list.\n\n"
     " A form can appear as a pop-up over the webpage it is embedded within. You can even "
     "configure it to pop up automatically when the page is loaded.",
     nullptr},
    {LS_HELP_NOTIFICATION_EMAIL,
     "Enabling the notification message means an email will be sent to the address specified in "
     "the \"To:\" field each time the form is submitted.|#|",
     QVWeb::HelpEmailsPath},
    {LS_HELP_CONFIRM_EMAIL,
     "Enabling the confirm message means an email will be sent to the person who submitted the "
     "form, using the email address field selected in the \"To:\" drop-down.|#|",
     QVWeb::HelpEmailsPath},
    {LS_BAD_NOTIFY_TO,
     "The notification \"To\" field does not contain a properly formatted email address.", nullptr},
    {LS_BAD_NOTIFY_CC,
     "The notification \"CC\" field does not contain a properly formatted email address.", nullptr},
    {LS_BAD_NOTIFY_BCC,
     "The notification \"BCC\" field does not contain a properly formatted email address.",
     nullptr},
    {LS_BAD_NOTIFY_FROM,
     "The notification \"From\" field does not contain a properly formatted email address.",
     nullptr},
    {LS_MISSING_NOTIFY_TO,
     "Please enter an email address that will receive form notifications in the To: field.",
     nullptr},
    {LS_BAD_CONFIRM_FROM,
     "The confirm email \"From\" field does not contain a properly formatted email address.",
     nullptr},
    {LS_CONFIRM_NEEDS_TO_AND_TEMPLATE,
     "To enable the confirm email, you must select an email address in the To: field and choose a "
     "template.",
     nullptr},
    {LS_BAD_EMAIL_ADDRESSES,
     "One or more email addresses that you have entered may not be properly formatted.", nullptr},
    {LS_CHECK_EMAIL_SETTINGS, "Please Check Email Settings.", nullptr},
    {LS_CUSTOMIZE_NOTIFICATION, "Customize Notification Message", nullptr},
    {LS_CUSTOMIZE_CONFIRM, "Customize Confirm Email Message", nullptr},
    {LS_CUSTOMIZE_PAYMENT_CONFIRM, "Customize Payment Confirmation Message", nullptr},
    {LS_CHECK_PAYMENT_SETTINGS, "Please Check Payment Settings", nullptr},
    {LS_HELP_PAYMENT,
     "Enable and configure your form's payment settings. If you choose \"Third Party Gateway\" as "
     "the Payment Type, you'll need to configure at least one payment option below.|#|",
     QVWeb::HelpPaymentsPath},
    {LS_MISSING_INVOICE_EMAIL, "Please enter an email address that will receive the Email Invoice.",
     nullptr},
    {LS_NO_GATEWAY_CONFIGURED,
     "Please enable and configure a payment option to use the \"Third Party Gateway\" payment "
     "type.",
     nullptr},
    {LS_MISSING_GATEWAY_INFO, "Information for the following payment option(s) is missing:\n",
     nullptr},
    {LS_ENTER_REQUIRED_INFO,
     "\n\n"
     "Please enter the required information before proceeding.",
     nullptr},
    {LS_PAYMENT_THIRD_PARTY, "Third Party Gateway", nullptr},
    {LS_PAYMENT_EMAIL_INVOICE, "Email Invoice", nullptr},
    {LS_POPUP_EXPORT_THREE_STEPS,
     "Pop-up export successful! Now you're ready to add the link to the page of your choice. Just "
     "follow these three simple steps.",
     nullptr},
    {LS_POPUP_EXPORT_TWO_STEPS,
     "Pop-up export successful! Now you're ready to add the link to the page of your choice. Just "
     "follow these two simple steps.",
     nullptr},
    {LS_CSV_SAVING_INFO, "{0} can save the form data to a CSV file on your server.", nullptr},
    {LS_CSV_FILE_NAME, "form-results.csv", nullptr},
    {LS_PLAN_LIMIT_TITLE, "Make room for this form!", nullptr},
    {LS_PLAN_LIMIT_MESSAGE,
     "Oh no! You've reached the maximum number of forms for your plan. You can remove a form to "
     "make more room or check out our other plan options.",
     nullptr},
    {LS_SAVE_BEFORE_EXPORT, "Please save your form before exporting.", nullptr},
    {LS_SAVE_BEFORE_PUBLISH, "Please save your form before publishing.", nullptr},
    {LS_NEEDS_SAVING, "Your form needs to be saved!", nullptr},
    {LS_SAVE_PROJECT_QUESTION, "Do you want to save the current project?", nullptr},
    {LS_CHANGES_MAY_BE_LOST, "Changes to the project may be lost if you don't save.", nullptr},
    {LS_INVALID_NAME_CHARS, "The following characters are not valid: & \\ / : * ? \" < > |",
     nullptr},
    {LS_NAME_TOO_LONG_PRINTF, "The project name can not exceed %i characters", nullptr},
    {LS_NAME_TOO_LONG, "The project name can not exceed {0} characters", nullptr},
    {LS_FORM_CHANGED, "The form has been changed!", nullptr},
    {LS_UNDO_PAST_SAVE, "You are about to undo past the last point this file was saved.", nullptr},
    {LS_CONFIRM_DO_THIS, "Do you want to do this?", nullptr},
    {LS_REVERT_TITLE, "Revert to saved file", nullptr},
    {LS_REVERT_QUESTION,
     "This will revert the form back to its last saved state. Are you sure you want to do this?",
     nullptr},
    {LS_THEME_MISSING,
     "The following theme is missing:\n\n"
     "%@",
     nullptr},
    {LS_THEME_MISSING_CHOICE, "You can choose another theme or cancel and build a new form.",
     nullptr},
    {LS_CHOOSE_FOLDER, "Choose folder path", nullptr},
    {LS_LOADING_THEMES, "Loading themes...", nullptr},
    {LS_THEME_BROWSER, "Theme Browser", nullptr},
    {LS_EXPORT_CHANGES_LOST, "(Any changes made to a previous export will be lost.)", nullptr},
    {LS_OVERWRITE_FILES, "Do you want to overwrite existing files?", nullptr},
    {LS_SELECT_EXPORT_FOLDER, "Please select a folder for your exported form files.", nullptr},
    {LS_FORM_NOT_FOUND, "The form does not exist in this location", nullptr},
    {LS_FORM_NAME_EXISTS,
     "A form with this name already exists. This action will replace the existing form, but will "
     "not erase the submitted data or statistics for that form.\n\n"
     "If you'd like to erase the existing form and statistics data, please sign in to the Zentra "
     "Dashboard and delete the form with this name before publishing.",
     nullptr},
    {LS_REPLACE_QUESTION, "Do you want to replace it?", nullptr},
    {LS_CLAIM_ADDRESS_INFO,
     "Before you can publish your forms, you'll need to claim an address. You can embed your "
     "forms anywhere, but this address is where your form can be accessed directly and where "
     "processed data is stored. You can set this up in just a few seconds.",
     nullptr},
    {LS_NO_ADDRESS_YET, "Hey, you haven't picked a web address yet!", nullptr},
    {LS_CLAIM_ADDRESS, "I want to claim my web address!", nullptr},
    {LS_PUBLISHING_LOGGED_IN, "Form Publishing: Signed In", nullptr},
    {LS_NO_FORMS, "No Forms Available", nullptr},
    {LS_VERSION, "Version", nullptr},
    {LS_BUILD, "Build", nullptr},
    {LS_ALWAYS, "Always", nullptr},
    {LS_NEVER, "Never", nullptr},
    {LS_IDENTICAL_CONDITIONS,
     "Conditions for \"subscribe\" and \"unsubscribe\" notices cannot be identical. Please change "
     "one or both values.",
     nullptr},
    {LS_CREATE_SELECTED_ELEMENTS, "Create Elements for Selected Unmatched Fields", nullptr},
    {LS_CREATE_ALL_ELEMENTS, "Create Elements for All Unmatched Fields", nullptr},
    {LS_SELECT_LIST, "Please select a list to match fields.", nullptr},
    {LS_LIST_CONFIG_TITLE, "Mailing List Configuration", nullptr},
    {LS_MAILCHIMP_WARNING, "MailChimp Warning!", nullptr},
    {LS_REOPEN_APP, "You need to reopen the application to apply the changes.", nullptr},
    {LS_PREFS_USING_ZENTRA,
     "Using Zentra:\n"
     "[*] Enter your Tarnwick account information in the \"Form Publishing\" tab of the\n"
     "   Settings menu. Once this is set up, you can click Publish to upload your form to your\n"
     "   Zentra account.\n\n"
     "Using your own server:\n"
     "[*] Go to File Menu > Export > Manual Server Setup. This will export all of your form\n"
     "   files giving you full control to edit and/or upload them to your own server using an\n"
     "   FTP client (and you can use Portwell to do this!)\n\n",
     nullptr},
    {LS_PREFS_NO_NOTIFICATION,
     " [*] You've chosen to send a notification message, but didn't specify where to send it to\n"
     "   nor which template to use. Please choose a template and enter an email address that\n"
     "   will receive the emails located in the \"Notification\" section of the Settings menu.\n\n",
     nullptr},
    {LS_PREFS_NO_CONFIRM,
     " [*] You've chosen to send a confirmation email to the submitter, but didn't specify where\n"
     "   to send it or which template to use. Please select a template and an email field from\n"
     "   your form to use as the recipient in the \"Confirm Email\" section of the Settings "
     "menu.\n\n",
     nullptr},
    {LS_PREFS_MYSQL_INCOMPLETE,
     " [*] You've chose to save data to a MySQL database, but there are some field(s) missing.\n"
     "    Please supply the necessary information in the \"Saving Data\" section of the\n"
     "    Settings menu.\n\n",
     nullptr},
    {LS_PREFS_ZENTRA_SAVING,
     " [*] Your form results will appear in your Zentra Dashboard, so you don't need\n"
     "    to configure other data saving methods. Note that the following option(s) you\n"
     "    selected will not be used by Zentra:\n\n",
     nullptr},
    {LS_PREFS_TEXT_FILE, "        [*] Save to a text file\n", nullptr},
    {LS_PREFS_MYSQL, "        [*] Save to a MySQL database\n", nullptr},
    {LS_PREFS_NO_RESULTS,
     " [*] You may not be able to receive form results with your current configuration.\n"
     "    Please configure at least one of the following options in the Settings menu:\n\n"
     "         [*] Enter an email address to receive email notifications \n"
     "         [*] Save to a text file \n"
     "         [*] Save to a MySQL database\n",
     nullptr},
    {LS_HOLD_ON, "Hold on!", nullptr},
    {LS_CHECK_LOGIN,
     "Please check that you've entered the correct information and try logging in again, or go to "
     "the Tarnwick website to manage your account details.",
     nullptr},
    {LS_UNKNOWN_USER, "Oops! We don't have a record for that user name and password.", nullptr},
    {LS_GO_TO_WEBSITE, "Take me to the Tarnwick website", nullptr},
    {LS_CHECK_INTERNET, "Please check your Internet connection.", nullptr},
    {LS_CANNOT_CONNECT, "Could not connect to Zentra.", nullptr},
    {LS_WRONG_ACCOUNT, "Wrong Account Information", nullptr},
    {LS_CONNECTION_TIMEOUT, "Connection Time Out", nullptr},
    {LS_WARNING, "Warning", nullptr},
    {LS_HELP_TITLE, "Help", nullptr},
    {LS_ABOUT, "About", nullptr},
    {LS_SHOW_TOOLBAR, "Show ToolBar", nullptr},
    {LS_HIDE_TOOLBAR, "Hide ToolBar", nullptr},
    {LS_INFORMATION, "Information", nullptr},
    {LS_ALERT, "Alert", nullptr},
    {LS_IMAGE_FILES, "Image Files", nullptr},
    {LS_ERROR, "Error", nullptr},
    {LS_THEMES, "Themes", nullptr},
    {LS_PANEL_NOTIFICATION, "Notification Email", nullptr},
    {LS_PANEL_CONFIRM, "Confirm Email", nullptr},
    {LS_PANEL_SAVING_DATA, "Saving Data", nullptr},
    {LS_PANEL_CONFIRM_OPTIONS, "Confirm Options", nullptr},
    {LS_PANEL_PUBLISHING, "Form Publishing", nullptr},
    {LS_PANEL_MAILING_LISTS, "Mailing Lists", nullptr},
    {LS_PANEL_LIST_CONFIG, "Mailing List Configuration", nullptr},
    {LS_PANEL_PAYMENT, "Payment", nullptr},
    {LS_PANEL_GENERAL, "General", nullptr},
    {LS_INLINE_THANKS, "<center><h2>Thanks!</h2></center>", nullptr},
    {LS_SELECT_BROWSER, "Select Browser", nullptr},
    {LS_DEFAULT_BROWSER, "Use Default Browser", nullptr},
    {LS_ERR_OPEN_DIR, "Error: Open the current directory. Original error: ", nullptr},
    {LS_ERR_MAILCHIMP_LIST,
     "Error:\n\n"
     "{0}\n\n"
     "Trying to get MailChimp List: {1} with name: {2} .\n"
     "Please try to Refresh your lists.",
     nullptr},
    {LS_ERR_ELEMENTS_BUTTON,
     "Error:\n\n"
     "{0}\n\n"
     "Trying to set elements creation button enabled status",
     nullptr},
    {LS_ERR_LOAD_IMAGES, "Could not load images from directory, please try manually", nullptr},
    {LS_ERR_RECENT_MENU, "Problems initializing open recent menu:\n\n", nullptr},
    {LS_ERR_NO_TEMPLATE, "Could not find template", nullptr},
    {LS_SLOW_SCRIPT_INFO,
     "If you have received a system warning about a script taking a long time to run, do not stop "
     "the script.\n\n"
     "Microsoft is aware of this issue and has posted a workaround.\n\n",
     nullptr},
    {LS_ERR_EMAIL_SETTINGS, "Problems updating email settings values:\n", nullptr},
    {LS_ERR_DATA_SETTINGS, "Problems updating data settings values:\n", nullptr},
    {LS_ERR_REDIRECT_SETTINGS, "Problems updating redirect settings values:\n", nullptr},
    {LS_ERR_PAYMENT_SETTINGS, "Problems updating payment settings values:\n", nullptr},
    {LS_ERR_ZENTRA_SETTINGS, "Problems updating zentra settings values:\n", nullptr},
    {LS_ERR_NEWSLETTER_SETTINGS, "Problems updating newsletter settings values:\n", nullptr},
    {LS_ERR_GENERAL_SETTINGS, "Problems updating general settings values", nullptr},
    {LS_CONNECTING, "Connecting...", nullptr},
    {LS_REFRESHING, "Refreshing...", nullptr},
    {LS_GO, "Go", nullptr},
    {LS_REFRESH, "Refresh", nullptr},
    {LS_SAVE, "Save", nullptr},
    {LS_SAVE_AS, "Save as...", nullptr},
    {LS_SAVE_ELLIPSIS, "Save...", nullptr},
    {LS_DONT_SAVE, "Don't Save", nullptr},
    {LS_UNDO, "Undo", nullptr},
    {LS_DONT_UNDO, "Don't Undo", nullptr},
    {LS_REVERT, "Revert", nullptr},
    {LS_CHOOSE, "Choose", nullptr},
    {LS_EXPORT_FILES, "Export Files", nullptr},
    {LS_YES, "Yes", nullptr},
    {LS_NO, "No", nullptr},
    {LS_HELP, "Help", nullptr},
    {LS_CLOSE, "Close", nullptr},
    {LS_CANCEL, "Cancel", nullptr},
    {LS_OK, "OK", nullptr},
    {LS_EXPORT_SUFFIX, "_exported", nullptr},
    {LS_NO_RESPONSIVE_THEMES, "No responsive themes found.|#|", QVWeb::HelpResponsiveThemesPath},
    {LS_THEME_CORRUPTED,
     "The theme is corrupted and could not be imported. This problem may be fixed by "
     "re-downloading the theme.|#|",
     QVWeb::HelpThemesPath},
    {LS_PREFS_TOO_MANY_UPLOADS,
     " [*] Your form has more than 20 file upload fields. PHP takes at most 20 files in one\n"
     "    submission unless the server's \"max_file_uploads\" setting allows more, so a visitor\n"
     "    who chooses more files than that cannot send the form. Please remove upload fields,\n"
     "    or ask your host to raise that setting.\n\n",
     nullptr},
    {LS_PREFS_LIST_WITHOUT_KEY,
     " [*] A mailing list is ticked under Mailing Lists, but the form has no MailChimp API key\n"
     "    that can feed it, so no visitor would be added to it. Please enter the key under\n"
     "    Mailing Lists and press Go, or untick the list.\n\n",
     nullptr},
    // {0} a line a rule: the list, which rule and the rule as the Match
    // Fields sheet shows it.
    {LS_PREFS_LIST_RULE_NOT_HOLDING,
     " [*] A rule of a ticked mailing list names an element the form no longer has, or an\n"
     "    option its element no longer offers, so it holds for no visitor:\n"
     "{0}"
     "    Please choose the condition again under Mailing Lists > Match Fields.\n\n",
     nullptr},
    // The Match Fields sheet's conditions: {0} an element's name.
    {LS_ANY_ANSWER_OF, "any answer of {0}", nullptr},
    {LS_REMOVED_ELEMENT, "(removed element)", nullptr},
    // {0} a stored condition naming an element the form does not have.
    {LS_CONDITION_NOT_IN_FORM, "{0} (not in the form)", nullptr},
    {LS_MAILCHIMP_KEY_NOT_TRIED,
     "The MailChimp API key you typed was not kept: it was never checked with MailChimp. To use "
     "it, type it under Mailing Lists in the form's settings and press Go.",
     nullptr},
    {LS_MAILCHIMP_KEY_UNTRIED,
     "The MailChimp API key you typed has never been checked with MailChimp.", nullptr},
    {LS_MAILCHIMP_KEY_UNTRIED_INFO,
     "It is not kept with the project until Go under Mailing Lists checks it: the form keeps "
     "the key it had. Go back to check it, or go on without it.",
     nullptr},
    {LS_ZENTRA_USER_UNTRIED, "The Zentra user name you typed has never been signed in with.",
     nullptr},
    {LS_ZENTRA_USER_UNTRIED_INFO,
     "The form stays published under the account it had until Sign In under Form Publishing "
     "works with the new name. Go back to sign in, or go on without it.",
     nullptr},
    {LS_ZENTRA_PASSWORD_UNTRIED, "The Zentra password you typed has never been signed in with.",
     nullptr},
    {LS_ZENTRA_PASSWORD_UNTRIED_INFO,
     "It is not kept until Sign In under Form Publishing works with it: the account keeps the "
     "password it had. Go back to sign in, or go on without it.",
     nullptr},
    {LS_GO_BACK, "Go Back", nullptr},
    {LS_GO_ON_WITHOUT_IT, "Go On Without It", nullptr},
    // {0} the imported theme's display name, {1} its file name; {2} and {3}
    // the file name and display name of the installed theme it left alone.
    {LS_THEME_IMPORTED, "The theme \"{0}\" has been imported. It is in the Theme Browser.",
     nullptr},
    {LS_THEME_IMPORTED_BESIDE,
     "A different theme, \"{3}\", is installed under the file name \"{2}\". It stays as it is, "
     "so the forms that use it keep their look. The imported theme has been installed beside it "
     "as \"{0}\" (\"{1}\").",
     nullptr},
    {LS_THEME_ALREADY_INSTALLED,
     "This theme is installed already, as \"{0}\" (\"{1}\"). Nothing has been changed.", nullptr},
    // {0} a line a text: the text's place in the settings window and the
    // names it no longer holds.
    {LS_NAMES_NOT_BACK,
     "These texts of the form's settings were changed since, and the place of the names below "
     "could not be found in them, so the names were not put back there. Add them again where "
     "they belong:\n\n{0}",
     nullptr},
    // {0} the project's file name.
    {LS_PROJECT_CHANGED,
     "\"{0}\" was changed by another program or person since you opened or last saved it here.",
     nullptr},
    {LS_PROJECT_CHANGED_INFO,
     "Nothing has been saved yet. Save Over It replaces their version with yours. Save As... "
     "keeps both: yours goes into a file of its own.",
     nullptr},
    {LS_PROJECT_GONE,
     "\"{0}\" was moved, renamed or deleted by another program or person since you opened or "
     "last saved it here.",
     nullptr},
    {LS_PROJECT_GONE_INFO,
     "Nothing has been saved yet. Save puts your form back where the file was. Save As... lets "
     "you choose another place.",
     nullptr},
    {LS_SAVE_OVER_IT, "Save Over It", nullptr},
    {LS_SAVE_AS_BUTTON, "Save As...", nullptr},
};

// The plain counterpart of TextRow: its names are translated and stored as they come, with no
// bullet step and no help address.
struct ResourceRow {
    // The key in m_resources. It is a different enum from the one for texts, so the two stores
    // cannot be mixed up by passing the wrong kind of code.
    LocalizationResourceCodes code;
    // Both the English name and the key for its translation, under the same rule as the text of a
    // TextRow: a new wording needs a new catalog entry.
    const char* name;
};

// Init stores exactly these three names. A code added to the enum without a row here gets no name
// from Init.
const ResourceRow resourceRows[] = {
    {LR_DEFAULT, "Default"},
    {LR_CLEAN_WHITE, "Clean White"},
    {LR_SMOOTH_GREY, "Smooth Grey"},
};

// The preferences message is assembled from these texts; they mark their
// list items with "[*]" and show a bullet instead.
bool usesBullets(LocalizationStringsCodes code)
{
    // The first part is a range over enum values, so it depends on the order of the enum: a code
    // moved or inserted between the two ends is treated as a bullet text without being named here.
    // The three codes after it lie outside that range and are therefore listed one by one. A new
    // preferences text that uses "[*]" outside the range must be added here too, or the marker is
    // shown as typed.
    return (code >= LS_PREFS_USING_ZENTRA && code <= LS_PREFS_NO_RESULTS) ||
           code == LS_PREFS_TOO_MANY_UPLOADS || code == LS_PREFS_LIST_WITHOUT_KEY ||
           code == LS_PREFS_LIST_RULE_NOT_HOLDING;
}

// Used for both tables, so texts and names follow the same lookup. The result is returned by value
// because Init goes on to change it, and that must not touch the row or the catalog.
wxString translated(const char* text)
{
    // The conversion names UTF-8 explicitly, so the key does not depend on the encoding of the
    // user's system. When no translation is found, wxGetTranslation gives back the text it was
    // asked for, so the English text is the fallback and no separate check is needed.
    // FormSettingsAdapter looks up "Always", "Never" and "form-results.csv" directly with the same
    // keys; rewording those rows here does not change its lookups, so the two places have to be
    // changed together.
    return wxGetTranslation(wxString::FromUTF8(text));
}

} // namespace

// Neither argument affects the result: the locale is set to English and no catalog folder is
// registered here. Calling it again is allowed, and replaces the locale and overwrites the stored
// texts. The locale comes first because the loops below store the outcome of each lookup rather
// than repeating it when a text is asked for.
void LocalizationManager::Init(const wxString& /*language*/, const wxString& /*catalogFolder*/)
{
    // The old locale goes before the new one is made, and the order matters. A wxLocale changes
    // the locale of the whole process, and its destructor puts back the one that was active before
    // it. Deleted after the new one was set up, it would undo that setting.
    if (m_pLocale) {
        delete m_pLocale;
        // The pointer is cleared at once because a log call and an allocation come before it is
        // set again. If the allocation threw, a pointer left as it was would make the next Init
        // delete the same object twice.
        m_pLocale = nullptr;
    }

    wxLogMessage("Creating m_pLocale");
    // Made on the heap because it has to outlive this method: a local wxLocale would restore the
    // previous locale as soon as Init returned. The default constructor does not select a language
    // yet, which happens in the separate Init call below. The object belongs to m_pLocale until
    // the next Init deletes it.
    m_pLocale = new wxLocale;
    // This message has to stay outside the block below, where wxLogNull drops log output. The
    // locale is initialised inside that block.
    wxLogMessage("Not Initializing m_pLocale");
    {
        // A machine without the English locale installed is normal here:
        // the base library would warn about it (a dialog in a GUI process).
        // The translation lookup works either way.
        wxLogNull noLog;
        // The result is not checked, because a missing system locale is accepted and the loops
        // below run in either case. The block ends right after this call so that logging is
        // switched on again for the rest of the method; anything moved inside it would lose its
        // messages as well.
        m_pLocale->Init(wxLANGUAGE_ENGLISH, wxLOCALE_LOAD_DEFAULT);
    }

    // Plain ASCII stands in for the bullet in the rows, and so also in the catalog keys. The swap
    // happens after the lookup, so a translation has to carry "[*]" itself to get its bullets.
    const wxString marker("[*]");
    // The bullet is three bytes in UTF-8 but one character once converted; a conversion by the
    // system's encoding could turn it into several wrong ones. Replacing "[*]" with it shortens a
    // line by two characters, and the indentation in the rows can allow for that. In
    // LS_PREFS_NO_NOTIFICATION, " [*] You've" has its first word at offset 5; as " • You've" it
    // starts at offset 3, level with the next line's three spaces.
    const wxString bullet = wxString::FromUTF8("•");
    // For each row the order is fixed: translate, swap the bullets, append the address, store.
    // Swapping or appending first would change the key, and the catalog would no longer find the
    // text. With the address added last, the marker replacement cannot alter it either.
    for (const TextRow& row : textRows) {
        // Adjacent string literals in a row are joined when compiled, so the key is the complete
        // text with its line breaks, however the source splits it. This is a fresh copy on every
        // run, so nothing added below piles up when Init is called again.
        wxString text = translated(row.text);
        // Replace changes every occurrence, not just the first. LS_PREFS_NO_RESULTS, for example,
        // has four markers, one for the message and three for its options, and all four become
        // bullets. Other texts skip this step and would keep a "[*]" literally.
        if (usesBullets(row.code))
            text.Replace(marker, bullet);
        // The test keeps a null path away from helpAddress. The address is joined on without a
        // separator, so the "|#|" at the end of the text is what divides the two: "No responsive
        // themes found.|#|" becomes that text followed directly by the address. A translation must
        // therefore also end with "|#|". The address itself is not translated.
        if (row.helpPath)
            text += wxString::FromUTF8(QVWeb::helpAddress(row.helpPath).c_str());
        // An assignment, so a second Init replaces the text rather than adding to it.
        m_strings[row.code] = text;
    }

    // These names need no finishing, so the lookup result is stored directly. The loop is
    // independent of the one above and could run before it, but not before the locale is set up.
    for (const ResourceRow& row : resourceRows)
        m_resources[row.code] = translated(row.name);

    // Reached only after both stores are filled, so in the log this line marks the point from
    // which the getters return the texts.
    wxLogMessage("Exiting LocalizationManager");
}

// Returns a reference to the stored text instead of building one, so frequent calls cost no
// translation lookup. Call Init first, since nothing here fills the store on demand. A caller that
// keeps the reference across another Init may find a different text behind it, so one that needs
// the old wording should take a copy.
const wxString& LocalizationManager::getString(LocalizationStringsCodes code)
{
    // The text comes back as Init left it: bullets and help address are in place, but placeholders
    // are still open. For LS_NAME_TOO_LONG the caller gets "{0}" in the text and has to put the
    // number in itself. Texts with help still contain "|#|" and the address, so they need
    // splitting before the message alone can be shown.
    return m_strings[code];
}

// What comes back is the translated name from resourceRows, such as "Clean White" for
// LR_CLEAN_WHITE, with no folder or file extension added. As it can differ by language, it should
// not be compared with a fixed English name.
const wxString& LocalizationManager::getResourcePath(LocalizationResourceCodes code)
{
    // Follows the same rules as getString: the name is there only after Init, and the reference
    // points into the store, so it is not the caller's to keep across another Init.
    return m_resources[code];
}
