// The secrets of a form moved to another installation, or read while the
// settings store is closed: what cannot be read is kept in the file as it
// stood, with its gateway's and lists' flags, and the person hears of it.

#include "Encrypter2.h"
#include "FormSettingsAdapter.h"
#include "QVUtils.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Generates forms with random secrets, saves them under one key, reads the text back under another
// key or none, and compares the documents and the groups read from them. SecretFormMaker draws a
// form and puts it into an adapter, and the helpers look a secret up in the document or in the
// groups. The kSlots table ties these together, so one index stands for the same secret in the
// form, the document, the groups and the notes. Two shorter tests with fixed values cover a secret
// entered anew and the notes about older and newer builds.
Json::Value parsedSecretsDoc(const wxString& text)
{
    Json::Value root;
    std::string errors;
    std::istringstream in(WxStrToStr(text));
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &root, &errors)) << errors;
    return root;
}

// The flag starts out false, so the check proves that getSettings sets it. With an empty key the
// save must succeed too, as long as the adapter merely keeps cipher text it could not read.
wxString savedUnder(FormSettingsAdapter& adapter, const wxString& key)
{
    bool ok = false;
    const wxString text = adapter.getSettings("Order", key, "6012", false, &ok);
    EXPECT_TRUE(ok);
    return text;
}

// Each secret: where the project copy keeps it and where the groups hold it.
struct SecretSlot {
    FormSecret secret;
    const char* gateway; // member of payment_settings; null for the MailChimp key
    const char* key;
    // Returns a reference so that one accessor serves both for writing in apply() and for reading
    // in readValue(). It gets both groups and picks the one its secret lives in.
    wxString& (*value)(MailChimpSettings&, PaymentSettings&);
};

// The order carries meaning: slot 0 must stay the MailChimp key, because form() and the list
// checks address it by that number, and the slots must follow the order in which the adapter
// reports unreadable secrets, since the test compares whole vectors.
const SecretSlot kSlots[] = {
    {FormSecret::MailChimpKey, nullptr, "apiKey",
     [](MailChimpSettings& m, PaymentSettings&) -> wxString& { return m.apiKey; }},
    {FormSecret::PayPalBusiness, "paypalwps", "business",
     [](MailChimpSettings&, PaymentSettings& p) -> wxString& { return p.paypalwps.business; }},
    {FormSecret::PayPalToken, "paypalwps", "pdt_token",
     [](MailChimpSettings&, PaymentSettings& p) -> wxString& { return p.paypalwps.pdt_token; }},
    {FormSecret::AuthorizeNetLogin, "authorizenetsim", "api_login",
     [](MailChimpSettings&, PaymentSettings& p) -> wxString& {
         return p.authorizenetsim.api_login;
     }},
    {FormSecret::AuthorizeNetKey, "authorizenetsim", "api_key",
     [](MailChimpSettings&, PaymentSettings& p) -> wxString& { return p.authorizenetsim.api_key; }},
    {FormSecret::TwoCheckoutVendor, "2co", "vendor_number",
     [](MailChimpSettings&, PaymentSettings& p) -> wxString& {
         return p.twocheckout.vendor_number;
     }},
    {FormSecret::TwoCheckoutSecret, "2co", "secret",
     [](MailChimpSettings&, PaymentSettings& p) -> wxString& { return p.twocheckout.secret; }},
};

// A missing member gives a null value here, which asString turns into an empty text, so an absent
// secret and an empty one compare as equal. The reference points into doc, which has to outlive
// it.
const Json::Value& storedSecret(const Json::Value& doc, const SecretSlot& slot)
{
    return slot.gateway ? doc["payment_settings"][slot.gateway][slot.key]
                        : doc["mailchimp"][slot.key];
}

wxString readValue(FormSettingsAdapter& adapter, const SecretSlot& slot)
{
    MailChimpSettings m = *adapter.getMailChimpSettings();
    PaymentSettings p = *adapter.getPaymentSettings();
    return slot.value(m, p);
}

// One generated form: which secrets it has, their values, its flags.
struct SecretForm {
    std::vector<wxString> values; // per slot; empty when the form has none
    // In the order PayPal, Authorize.Net, 2Checkout, which apply() relies on.
    bool gateways[3] = {};
    std::vector<bool> lists;
};

class SecretFormMaker {
public:
    // A fixed seed repeats the same run of draws with the same standard library, so a round number
    // in a failure message leads back to the same form.
    explicit SecretFormMaker(unsigned seed) : m_random(seed) {}

    wxString key()
    {
        static const char hex[] = "0123456789abcdef";
        std::string k;
        for (int i = 0; i < 32; ++i)
            k += hex[pick(16)];
        return k;
    }

    // Flags are drawn independently of the values, so gateways switched on without values and
    // lists switched on without a MailChimp key can come up too. The draws share one generator:
    // adding or moving one changes the forms after it.
    SecretForm form()
    {
        SecretForm f;
        for (std::size_t slot = 0; slot < std::size(kSlots); ++slot)
            f.values.push_back(pick(2) ? value(slot == 0) : wxString());
        for (bool& on : f.gateways)
            on = pick(2) != 0;
        for (int i = pick(4); i > 0; --i)
            f.lists.push_back(pick(2) != 0);
        return f;
    }

    void apply(const SecretForm& f, FormSettingsAdapter& adapter)
    {
        MailChimpSettings m;
        PaymentSettings p = *adapter.getPaymentSettings();
        p.is_present = true;
        p.paymenttype = "redirect";
        for (std::size_t slot = 0; slot < std::size(kSlots); ++slot)
            kSlots[slot].value(m, p) = f.values[slot];
        p.paypalwps.enabled = f.gateways[0];
        p.authorizenetsim.enabled = f.gateways[1];
        p.twocheckout.enabled = f.gateways[2];
        for (std::size_t i = 0; i < f.lists.size(); ++i) {
            MailChimpList list;
            list.listid = "list" + std::to_string(i);
            list.name = "List " + std::to_string(i);
            list.is_present = f.lists[i];
            m.lists.push_back(list);
        }
        adapter.setMailChimpSettings(&m);
        adapter.setPaymentSettings(&p);
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    // Printable text with letters beyond ASCII, no blank at either end (the
    // writer trims); a MailChimp key names its data centre after a "-" more
    // often than not.
    wxString value(bool mailChimp)
    {
        // Each entry is a whole character, two of them several bytes long, so no mix of parts
        // yields broken UTF-8.
        static const char* const parts[] = {
            "a", "Z", "7", "-", "_", "@", ".", " ", "\xC3\xA9", "\xE2\x82\xAC", "x", "k"};
        // The fixed first letter and the ending keep the value from being empty and keep a blank
        // from landing at either end: with no parts drawn the result is "vz" or, for a MailChimp
        // key, possibly "v-us7".
        std::string text = "v";
        for (int i = pick(40); i > 0; --i)
            text += parts[pick(static_cast<int>(std::size(parts)))];
        text += mailChimp && pick(3) ? "-us7" : "z";
        return wxString::FromUTF8(text);
    }

    std::mt19937 m_random;
};

// Each round compares three readings: own under the key that wrote the file, other under a foreign
// or empty key, and back under the first key again after other has saved.
TEST(FormSettingsSecrets, OpenedUnderAnotherKeyOrNoneThenSavedKeepsEveryStoredSecretByteForByte)
{
    SecretFormMaker maker(79);
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const wxString keyA = maker.key();
        const SecretForm form = maker.form();
        FormSettingsAdapter writer;
        maker.apply(form, writer);
        const wxString atA = savedUnder(writer, keyA);
        const Json::Value docA = parsedSecretsDoc(atA);
        // What installation A reads of its own file: the flags as stored.
        FormSettingsAdapter own;
        own.initSettings(atA, keyA, "6012");
        // The readings below are measured against own, so the round has no meaning unless own
        // reads without notes.
        ASSERT_TRUE(own.readNotes().empty());
        // The flags as the installation that made them keeps them (a
        // gateway without values, or a list without a key, is off there).
        const Json::Value docOwn = parsedSecretsDoc(savedUnder(own, keyA));

        // Another installation, and this one with its store closed.
        for (const wxString& keyB : {maker.key(), wxString()}) {
            SCOPED_TRACE(keyB.empty() ? "no key" : "another key");
            FormSettingsAdapter other;
            other.initSettings(atA, keyB, "6012");
            const SettingsReadNotes& notes = other.readNotes();
            std::vector<FormSecret> expected;
            for (std::size_t slot = 0; slot < std::size(kSlots); ++slot) {
                if (!form.values[slot].empty())
                    expected.push_back(kSlots[slot].secret);
                EXPECT_TRUE(readValue(other, kSlots[slot]).empty());
            }
            EXPECT_EQ(notes.unreadable, expected);
            // Depends on the key alone: a form that happens to have no secret is noted the same
            // way.
            EXPECT_EQ(notes.noKey, keyB.empty());
            const PaymentSettings& p = *other.getPaymentSettings();
            EXPECT_EQ(p.paypalwps.enabled, own.getPaymentSettings()->paypalwps.enabled);
            EXPECT_EQ(p.authorizenetsim.enabled, own.getPaymentSettings()->authorizenetsim.enabled);
            EXPECT_EQ(p.twocheckout.enabled, own.getPaymentSettings()->twocheckout.enabled);
            // A key that cannot be read still counts as a key: a list that was on stays on when
            // values[0] has text and is off when values[0] is empty.
            for (std::size_t i = 0; i < form.lists.size(); ++i)
                EXPECT_EQ(other.getMailChimpSettings()->lists.at(i).is_present,
                          form.lists[i] && !form.values[0].empty());

            // Something else changes, and the project is saved there.
            GeneralSettings general = *other.getGeneralSettings();
            // The changed group holds no secret, so the save has to take the kept cipher text
            // rather than the empty fields of the payment and MailChimp groups.
            general.formname = "Changed on B";
            other.setGeneralSettings(&general);
            const Json::Value docB = parsedSecretsDoc(savedUnder(other, keyB));
            for (const SecretSlot& slot : kSlots)
                EXPECT_EQ(storedSecret(docB, slot).asString(), storedSecret(docA, slot).asString())
                    << slot.key;
            for (const char* gateway : {"paypalwps", "authorizenetsim", "2co"})
                EXPECT_EQ(docB["payment_settings"][gateway]["enabled"],
                          docOwn["payment_settings"][gateway]["enabled"]);
            // Lists keep their flags as the file holds them behind a key that
            // cannot be read; with no key at all they are off here as there.
            EXPECT_EQ(docB["mailchimp"]["lists"], form.values[0].empty()
                                                      ? docOwn["mailchimp"]["lists"]
                                                      : docA["mailchimp"]["lists"]);

            // Back where it was made, it reads as it did.
            FormSettingsAdapter back;
            // This is the second save of other, so the kept cipher text has to survive the first
            // one.
            back.initSettings(savedUnder(other, keyB), keyA, "6012");
            EXPECT_TRUE(back.readNotes().unreadable.empty());
            for (std::size_t slot = 0; slot < std::size(kSlots); ++slot)
                EXPECT_EQ(readValue(back, kSlots[slot]), form.values[slot]);
            EXPECT_EQ(back.getGeneralSettings()->formname, "Changed on B");
            EXPECT_TRUE(back.readNotes().empty());
            for (const SecretSlot& slot : kSlots)
                EXPECT_EQ(readValue(back, slot), readValue(own, slot));
            EXPECT_EQ(back.getPaymentSettings()->paypalwps.enabled,
                      own.getPaymentSettings()->paypalwps.enabled);
            EXPECT_EQ(back.getPaymentSettings()->authorizenetsim.enabled,
                      own.getPaymentSettings()->authorizenetsim.enabled);
            EXPECT_EQ(back.getPaymentSettings()->twocheckout.enabled,
                      own.getPaymentSettings()->twocheckout.enabled);
            for (std::size_t i = 0; i < form.lists.size(); ++i)
                EXPECT_EQ(back.getMailChimpSettings()->lists.at(i).is_present,
                          own.getMailChimpSettings()->lists.at(i).is_present);
        }
    }
}

// The saved file ends up mixed, with the token encrypted under keyB and the business still under
// keyA, so each key reads one of them and notes the other.
TEST(FormSettingsSecrets, ANewValueEnteredReplacesTheKeptOneAndTheOthersStay)
{
    const wxString keyA = "11111111111111111111111111111111";
    const wxString keyB = "22222222222222222222222222222222";
    FormSettingsAdapter writer;
    PaymentSettings p = *writer.getPaymentSettings();
    p.is_present = true;
    p.paymenttype = "redirect";
    p.paypalwps.enabled = true;
    p.paypalwps.business = "shop@example.com";
    p.paypalwps.pdt_token = "TOKEN-1";
    writer.setPaymentSettings(&p);
    const wxString atA = savedUnder(writer, keyA);

    FormSettingsAdapter other;
    other.initSettings(atA, keyB, "6012");
    ASSERT_TRUE(other.keepsUnreadable(FormSecret::PayPalToken));
    // In this copy the business is empty because it could not be read. Handing it back empty must
    // not count as clearing it; the token, which now has text, is what replaces a kept value.
    PaymentSettings entered = *other.getPaymentSettings();
    entered.paypalwps.pdt_token = "TOKEN-B";
    other.setPaymentSettings(&entered);
    const wxString atB = savedUnder(other, keyB);
    EXPECT_FALSE(other.keepsUnreadable(FormSecret::PayPalToken));
    EXPECT_TRUE(other.keepsUnreadable(FormSecret::PayPalBusiness));

    FormSettingsAdapter onB;
    onB.initSettings(atB, keyB, "6012");
    EXPECT_EQ(onB.getPaymentSettings()->paypalwps.pdt_token, "TOKEN-B");
    EXPECT_EQ(onB.readNotes().unreadable, std::vector<FormSecret>{FormSecret::PayPalBusiness});
    FormSettingsAdapter onA;
    onA.initSettings(atB, keyA, "6012");
    EXPECT_EQ(onA.getPaymentSettings()->paypalwps.business, "shop@example.com");
    EXPECT_EQ(onA.readNotes().unreadable, std::vector<FormSecret>{FormSecret::PayPalToken});
}

// initSettings gets 6012 as the running build, so 5400 is older, 6012 is equal and 7003 is newer.
TEST(FormSettingsSecrets, AKeyAnOlderBuildClearedAndANewerBuildAreNoted)
{
    const wxString key = "33333333333333333333333333333333";
    // Must use the same key as initSettings below, or the secret would count as unreadable. It is
    // pasted between JSON quotes without escaping, so it may hold no quote or backslash.
    const std::string cipher = CEncrypter2(WxStrToStr(key)).Encrypt("abc-us1");
    struct Case {
        const char* label;
        std::string doc;
        bool cleared;
        // Names of lists that were on in the document: News qualifies, while Off was not ticked to
        // begin with.
        std::vector<wxString> listsOff;
        int newer;
    };
    const Case cases[] = {
        {"older build with a key and a ticked list",
         R"({"build_version":5400,"mailchimp":{"apiKey":")" + cipher +
             R"(","lists":[{"listid":"a","name":"News","is_present":true},
                           {"listid":"b","name":"Off","is_present":false}]}})",
         true,
         {"News"},
         0},
        {"older build without a key",
         R"({"build_version":5400,"mailchimp":{"apiKey":""}})",
         false,
         {},
         0},
        {"this build",
         R"({"build_version":6012,"mailchimp":{"apiKey":")" + cipher + R"("}})",
         false,
         {},
         0},
        {"a newer build", R"({"build_version":7003})", false, {}, 7003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FormSettingsAdapter adapter;
        adapter.initSettings(wxString::FromUTF8(c.doc), key, "6012");
        EXPECT_EQ(adapter.readNotes().mailChimpKeyCleared, c.cleared);
        EXPECT_EQ(adapter.readNotes().listsTurnedOff, c.listsOff);
        EXPECT_EQ(adapter.readNotes().newerBuild, c.newer);
        // A cleared key gets a note of its own and is not listed as unreadable too.
        EXPECT_TRUE(adapter.readNotes().unreadable.empty());
    }
}

} // namespace
