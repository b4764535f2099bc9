#pragma once
// The settings of the open form: the seven settings groups, read from and
// written to the form's settings.json, with change detection against the
// values last read or saved, the checks run before exports and publishing,
// and the default message texts.

#include "FormSettings.h"
#include "IFormSettingsFollower.h"
#include "NamedTextMerge.h"
#include "ProjectTypes.h"

#include <json/json.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

// A settings document that cannot be read: not JSON, or values of the wrong
// kind. Opening a project treats it as a damaged project file.
class DamagedSettingsError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Error and warning bits of checkErrorAndWarning.
enum : std::uint32_t {
    FSCHECK_NO_HOSTING_ACCOUNT = 0x1,        // error
    FSCHECK_NOTIFICATION_INCOMPLETE = 0x2,   // error
    FSCHECK_AUTORESPONSE_INCOMPLETE = 0x4,   // error
    FSCHECK_DATABASE_INCOMPLETE = 0x8,       // error
    FSCHECK_HOSTING_IGNORES_DATABASE = 0x10, // warning
    FSCHECK_HOSTING_IGNORES_FILE = 0x20,     // warning
    FSCHECK_NO_RESULTS = 0x40,               // warning
    FSCHECK_TOO_MANY_UPLOADS = 0x80,         // warning
    // The payment problems of paymentProblems, shifted by 8 bits: a form
    // that asks for what it cannot take. Warnings: the person is asked.
    FSCHECK_PAYPAL_INCOMPLETE = 0x100,
    FSCHECK_AUTHORIZENET_INCOMPLETE = 0x200,
    FSCHECK_TWOCHECKOUT_INCOMPLETE = 0x400,
    FSCHECK_INVOICE_WITHOUT_EMAIL = 0x800,
    FSCHECK_NO_GATEWAY = 0x1000,
    FSCHECK_LIST_WITHOUT_KEY = 0x2000, // a ticked mailing list, no usable key
    // A ticked mailing list's rule names an element the form does not have,
    // or an option its element does not offer: it can never hold. Warning.
    FSCHECK_LIST_RULE_NOT_HOLDING = 0x4000,
};

// Problems of the payment settings, as the settings window finds them
// before it closes and the exports before they go on.
enum : int {
    PAYCHECK_PAYPAL_INCOMPLETE = 0x1,
    PAYCHECK_AUTHORIZENET_INCOMPLETE = 0x2,
    PAYCHECK_TWOCHECKOUT_INCOMPLETE = 0x4,
    PAYCHECK_INVOICE_WITHOUT_EMAIL = 0x8,
    PAYCHECK_NO_GATEWAY = 0x10,
};
constexpr int kPaymentCheckShift = 8;

// Files PHP takes in one request unless the server's max_file_uploads says
// otherwise; the form application runs under PHP wherever it is exported.
constexpr int kPhpMaxFileUploads = 20;

// The values a project keeps encrypted under the installation key.
enum class FormSecret {
    MailChimpKey,
    PayPalBusiness,
    PayPalToken,
    AuthorizeNetLogin,
    AuthorizeNetKey,
    TwoCheckoutVendor,
    TwoCheckoutSecret,
};

// What a read could not carry over as the document held it, for the person
// to be told when the project opens.
struct SettingsReadNotes {
    // Secrets this installation cannot decrypt: made under another
    // installation's key, or read with no key at all. Each reads as empty
    // and its cipher text is written back as it stood until a new value is
    // entered; its gateway and lists keep their flags as stored.
    std::vector<FormSecret> unreadable;
    // The read had no installation key (the settings store did not open).
    bool noKey = false;
    // An older build's MailChimp key that this build cannot use was
    // cleared, and these lists, ticked in the file, were turned off with it.
    bool mailChimpKeyCleared = false;
    std::vector<wxString> listsTurnedOff;
    // The build that wrote the document when it is newer than this one,
    // else 0.
    int newerBuild = 0;

    bool empty() const { return unreadable.empty() && !mailChimpKeyCleared && newerBuild == 0; }
};

// A copy of the seven groups as they are at one moment: what an undo step
// keeps of the settings it changed.
struct FormSettingsGroups {
    EmailSettings email;
    DataSettings data;
    RedirectSettings redirect;
    ZentraSettings zentra;
    MailChimpSettings mailchimp;
    PaymentSettings payment;
    GeneralSettings general;
};

// What the editor page tells of one element of the form: its type and the
// texts of its options (none for an element without options).
struct FormElementFacts {
    wxString type;
    std::vector<wxString> options;
};
// The form's elements keyed by name in lower case: names are unique
// regardless of case, and the form application looks them up that way.
using FormElementsFacts = std::map<wxString, FormElementFacts>;

// A ticked mailing list's rule that can no longer hold.
struct ListRuleNotHolding {
    wxString list; // the list's name, its id when it has none
    bool unsubscribe = false;
    wxString rule; // as stored
};

// Texts a step would have named fields in again, but whose places in them
// were gone: the name the settings window shows the text under, and the
// tokens it holds fewer times than it should.
struct NamesNotBack {
    wxString text;
    std::vector<TokenNotBack> tokens;
};

// `current` with what changed from `from` to `to` in every text that names
// form elements (the texts updateNameInSettings follows: emails, confirmation
// page, inline message, payment confirmation) put where it stands in that
// text now: whatever else changed there since, by the person or by another
// step, stays (mergeNamedText). A name whose place can no longer be found is
// left out and listed in `notBack`. Mailing-list rules and field matches
// name one field as the whole value: one that still reads as in `from` is
// set to what it reads in `to`; lists and merge tags are paired by list id
// and tag.
FormSettingsGroups followNamedTexts(const FormSettingsGroups& current,
                                    const FormSettingsGroups& from, const FormSettingsGroups& to,
                                    std::vector<NamesNotBack>* notBack = nullptr);

// Of `notBack`, what the texts of `current` still hold fewer times than they
// should: a step's other follows (the page renames what it gave back) may
// have named them since.
std::vector<NamesNotBack> namesStillNotBack(const FormSettingsGroups& current,
                                            const std::vector<NamesNotBack>& notBack);

// Whether any of those texts reads otherwise in `a` than in `b`.
bool namedTextsDiffer(const FormSettingsGroups& a, const FormSettingsGroups& b);

// Owned by the project core for the whole run. Everything runs on the main
// thread except getUID, which the hosting adapter calls from the transfer
// worker thread while a publish runs; the uid is therefore guarded.
class FormSettingsAdapter {
public:
    FormSettingsAdapter();
    ~FormSettingsAdapter();
    FormSettingsAdapter(const FormSettingsAdapter&) = delete;
    FormSettingsAdapter& operator=(const FormSettingsAdapter&) = delete;

    // --- reading (FormSettingsRead.cpp) -----------------------------------

    // Parses a settings document, upgrades what older builds wrote and
    // replaces every group and its saved baseline with what it holds.
    // `encryptKey` decrypts the project copy's secrets: one it cannot
    // decrypt reads as empty and keeps its cipher text (readNotes). `build`
    // (the running build) only tells a document of a newer one. Throws
    // DamagedSettingsError for an unreadable document; the adapter then
    // keeps everything it held before the call.
    void initSettings(const wxString& json, const wxString& encryptKey, const wxString& build);

    // What the last successful initSettings could not carry over (`build`
    // tells a document of a newer build).
    const SettingsReadNotes& readNotes() const { return m_readNotes; }
    // Whether this secret's stored cipher text is still kept because it
    // could not be read and no new value was entered since.
    bool keepsUnreadable(FormSecret secret) const { return m_keptCiphers.count(secret) != 0; }

    // --- writing (FormSettingsWrite.cpp) ----------------------------------

    // The document text of the current groups: the project copy
    // (`forServer` false, secrets encrypted under `encryptKey`) or the copy
    // for the server-side form application (`forServer` true).
    //
    // A secret the last read could not decrypt is written back as its
    // stored cipher text while it is empty here: entering a new value
    // replaces it.
    //
    // A project copy needs the key: with an empty key and any secret (the
    // MailChimp API key or a gateway value) set, nothing is written, the
    // result is the empty text and `*ok` (when given) is set to false; a
    // secret is never silently saved as an empty text. Otherwise `*ok` is
    // set to true.
    wxString getSettings(const wxString& projectName, const wxString& encryptKey,
                         const wxString& build, const bool& forServer, bool* ok = nullptr);

    // The text produced by the last successful getSettings.
    wxString getLastSettingsText() const { return m_lastSettings; }

    // --- groups ---------------------------------------------------------
    // Getters hand out the current copy itself, valid until the next
    // initSettings; change a group by copying it and handing the copy back.
    // Setters copy the record and ignore null.

    const EmailSettings* getEmailSettings() const { return m_email.get(); }
    void setEmailSettings(const EmailSettings* settings);
    const DataSettings* getDataSettings() const { return m_data.get(); }
    void setDataSettings(const DataSettings* settings);
    const RedirectSettings* getRedirectSettings() const { return m_redirect.get(); }
    void setRedirectSettings(const RedirectSettings* settings);
    const ZentraSettings* getZentraSettings() const { return m_zentra.get(); }
    void setZentraSettings(const ZentraSettings* settings);
    const MailChimpSettings* getMailChimpSettings() const { return m_mailchimp.get(); }
    void setMailChimpSettings(const MailChimpSettings* settings);
    const PaymentSettings* getPaymentSettings() const { return m_payment.get(); }
    void setPaymentSettings(const PaymentSettings* settings);
    const GeneralSettings* getGeneralSettings() const { return m_general.get(); }
    void setGeneralSettings(const GeneralSettings* settings);

    // A copy of the current groups.
    FormSettingsGroups groups() const;
    // Replaces every current group with the given ones; the saved baseline
    // stays, so what differs from the saved project still counts as changed.
    // The follower is not told: a change from outside it goes through
    // changeFromOutside below.
    void replaceGroups(const FormSettingsGroups& groups);

    // The first current list with this id (case-sensitive), or null.
    const MailChimpList* getMailChimpList(const wxString& listid) const;

    // Stores the matched element of every merge tag of a list (matches run
    // parallel to the merge tags), its two rules and its opt-in flag. False,
    // with nothing changed, for an unknown list or a count mismatch.
    bool setMailChimpFields(const wxString& listid, const wxString& subscribe,
                            const wxString& unsubscribe, const std::vector<wxString>& matches,
                            bool double_optin);

    // The current groups become the saved baseline.
    void saveProject();
    // Whether any group differs from its baseline in what the user edits.
    bool isThereChanges() const;

    // The form's unique id; safe to call from any thread.
    wxString getUID() const;

    // --- checks and default texts (FormSettingsChecks.cpp) ----------------

    bool canEnablePayments() const;
    bool canStoreInDataBase() const;
    bool canAttachToMail() const;
    bool canSaveToFile() const;
    bool hasIdSlugSelected() const;
    bool hasNotificationIncomplete() const;
    bool hasAutoResponseIncomplete() const;
    bool hasMySQLIncomplete() const;
    // Fills `flags` (FSCHECK_*) for the action; true when any bit is set.
    // `uploadFields` is the number of file upload fields of the form; with
    // `form` (the form's elements) the mailing-list rules are checked
    // against it.
    bool checkErrorAndWarning(std::uint32_t& flags, const AfterSave& action, int uploadFields = 0,
                              const FormElementsFacts* form = nullptr) const;
    // The rules of the ticked mailing lists that name an element `form`
    // does not have (an empty name included), or an option their element
    // does not offer, in list order, subscribe before unsubscribe.
    std::vector<ListRuleNotHolding> listRulesNotHolding(const FormElementsFacts& form) const;

    // PAYCHECK_* of these payment settings: payments on through a gateway
    // with no gateway on, or one on without both of its values; an e-mail
    // invoice while no e-mail goes out (`emailActive` false).
    static int paymentProblems(const PaymentSettings& payment, bool emailActive);
    // Whether an e-mail goes out to anyone: a notification address or a
    // confirmation recipient is set.
    bool hasEmailRecipient() const;
    // Whether the MailChimp key can feed a list: it names its data centre
    // after a "-".
    static bool isUsableMailChimpKey(const wxString& apiKey);

    bool useColorbox() const;
    // The lightbox theme, or the empty text when the lightbox is off.
    wxString getColorBoxName() const;
    // The opening delay when the lightbox is on and opens by itself, else -1.
    std::int32_t getColorboxAutotime() const;

    wxString getDefaultCustomizeValue(EDefaultMessages message) const;

    // Follows the renaming (or, with an empty new token, the removal) of a
    // form element in the texts, price and invoice tokens, mailing-list rules
    // and field matches. Tokens are the element name with one bracket on
    // each side.
    void updateNameInSettings(const wxString& oldToken, const wxString& newToken);
    // The same in one message text (a subject, a body, a page): the
    // element's token and its price and invoice tokens. `oldToken` holds a
    // name.
    static void renameInMessage(wxString& text, const wxString& oldToken, const wxString& newToken);
    // Follows the renaming (or, with an empty new text, the removal) of an
    // option of the element `element` in the mailing-list rules that test
    // it ("<element>=<option>"). A rule of a removed option can hold no
    // more: it becomes "Never".
    void updateOptionInSettings(const wxString& element, const wxString& oldOption,
                                const wxString& newOption);
    // Whether a mailing-list rule tests that option of the element.
    bool rulesTestOption(const wxString& element, const wxString& option) const;

    // --- changes made outside the settings window ----------------------------

    // Who shows these settings (the settings window); null for none. Not
    // owned: it is set back to null before it goes.
    void setFollower(IFormSettingsFollower* follower) { m_follower = follower; }
    // Every change of the groups that the follower does not make itself runs
    // through here (a rename or removal above, the settings replaced whole):
    // the follower hands back what it shows before `change` runs and shows
    // the result after.
    void changeFromOutside(const FormSettingsChange& what, const std::function<void()>& change);

private:
    // Everything a read produces, built aside so that a failed read leaves
    // the adapter as it was.
    struct ReadResult;

    void renameTokens(const wxString& oldToken, const wxString& newToken);

    static void legacyOldProjects(Json::Value& root, SettingsReadNotes& notes);
    static void initEmailSettings(const Json::Value& root, ReadResult& out);
    static void initDataSettings(const Json::Value& root, ReadResult& out);
    static void initRedirectSettings(const Json::Value& root, ReadResult& out);
    static void initZentraSettings(const Json::Value& root, ReadResult& out);
    static void initMailChimpSettings(const Json::Value& root, const wxString& encryptKey,
                                      ReadResult& out);
    static void initPaymentSettings(const Json::Value& root, const wxString& encryptKey,
                                    ReadResult& out);
    static void initGeneralSettings(const Json::Value& root, ReadResult& out);

    Json::Value m_document;
    wxString m_lastSettings;
    SettingsReadNotes m_readNotes;
    // The cipher texts of unreadable secrets, as the document held them.
    std::map<FormSecret, std::string> m_keptCiphers;

    std::unique_ptr<EmailSettings> m_email;
    EmailSettings m_savedEmail;
    std::unique_ptr<DataSettings> m_data;
    DataSettings m_savedData;
    std::unique_ptr<RedirectSettings> m_redirect;
    RedirectSettings m_savedRedirect;
    std::unique_ptr<ZentraSettings> m_zentra;
    ZentraSettings m_savedZentra;
    std::unique_ptr<MailChimpSettings> m_mailchimp;
    MailChimpSettings m_savedMailchimp;
    std::unique_ptr<PaymentSettings> m_payment;
    PaymentSettings m_savedPayment;
    std::unique_ptr<GeneralSettings> m_general;
    GeneralSettings m_savedGeneral;

    IFormSettingsFollower* m_follower = nullptr;
    bool m_changingFromOutside = false;

    mutable std::mutex m_uidMutex;
    wxString m_uid; // guarded by m_uidMutex
};
