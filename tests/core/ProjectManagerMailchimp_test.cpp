// Mailing-list field matching of ProjectManager against a stand-in account
// reader and the recording editor page: reading an account and merging it
// with the project's matches, the candidates of each merge field, the checks
// of a set of matches and the creation of form fields.

#include "ProjectManagerTestSupport.h"

#include <json/json.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using pmtest::ProjectManagerTest;
using Names = std::vector<std::string>;
using Args = std::vector<wxString>;

// One character, U+2022, given as its three UTF-8 bytes. The line count of the check report relies
// on kBullet[0] being the whole sign.
const wxString kBullet = wxString::FromUTF8("\xE2\x80\xA2");

// An account reader that answers with a prepared account.
class FakeReader : public IMailingListReader {
public:
    bool GetSettings(const wxString& apiKey, MailChimpSettings& out) override
    {
        // Recorded before the ok test, so a refused reading still shows which key was passed in.
        keys.push_back(apiKey);
        if (!ok)
            return false;
        // Copying the account would overwrite the key the caller put into out, so it is saved and
        // put back. The prepared accounts can therefore leave their key empty.
        const wxString key = out.apiKey;
        out = account;
        out.apiKey = key;
        return true;
    }

    bool ok = true;
    MailChimpSettings account;
    std::vector<wxString> keys;
};

// The editor page with one answer per mailing-list field type.
class TypedGui : public RecordingGui {
public:
    wxString getFieldsType(const wxString& fieldType) override
    {
        // Called only to record the request; its answer is dropped in favour of the one in byType.
        RecordingGui::getFieldsType(fieldType);
        const auto it = byType.find(fieldType);
        // A type with no entry gives an empty text, meaning no candidates, instead of failing.
        return it == byType.end() ? wxString() : it->second;
    }
    std::map<wxString, wxString> byType;
};

// The defaults describe an optional text field without a match. The name is derived from the tag,
// "EMAIL" giving "EMAIL name", so a mix-up of the two shows in a check.
MailChimpFields field(const wxString& tag, const wxString& qvName = "",
                      const wxString& type = "text", bool req = false,
                      std::vector<wxString> choices = {})
{
    MailChimpFields f;
    f.tag = tag;
    f.name = tag + " name";
    f.field_type = type;
    f.req = req;
    f.choices = std::move(choices);
    f.qv_name = qvName;
    return f;
}

// Whatever is not set here, such as the subscribe conditions, keeps the default of MailChimpList;
// tests that need other values set them afterwards.
MailChimpList list(const wxString& id, const wxString& name, std::vector<MailChimpFields> fields)
{
    MailChimpList l;
    l.listid = id;
    l.name = name;
    l.merge_tags = std::move(fields);
    return l;
}

Json::Value parse(const wxString& text)
{
    Json::CharReaderBuilder builder;
    Json::Value value;
    std::string errors;
    std::istringstream in(text.utf8_string());
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << errors;
    return value;
}

class MailchimpTest : public ProjectManagerTest {
protected:
    void SetUp() override
    {
        // The base sets up the fixture first, because the next line already uses pm.
        ProjectManagerTest::SetUp();
        pm->setMailingListReader(&reader);
    }

    // The reader is a member of this class and is destroyed before the members of the base
    // fixture. Detaching it keeps the manager from holding a pointer to a dead object.
    void TearDown() override { pm->setMailingListReader(nullptr); }

    void stored(const MailChimpSettings& settings)
    {
        pm->formSettingsAdapter()->setMailChimpSettings(&settings);
    }
    // Asks the adapter anew on each use, so a check after a call sees the settings that call left
    // behind.
    const MailChimpSettings& current() const
    {
        return *pm->formSettingsAdapter()->getMailChimpSettings();
    }

    FakeReader reader;
};

// ---------------------------------------------------------------------------
// Reading the account

TEST_F(MailchimpTest, AnAccountThatCannotBeReadLeavesTheSettingsAlone)
{
    MailChimpSettings before;
    before.apiKey = "old-key-us1";
    before.lists = {list("a1", "Customers", {field("EMAIL", "email")})};
    stored(before);
    reader.ok = false;

    MailChimpSettings out;
    // The blanks and the tab around the key must be gone by the time the reader gets it, as the
    // recorded key below shows.
    EXPECT_FALSE(pm->MailChimpGetInfo("  new-key-us2\t", out));

    EXPECT_EQ(reader.keys, std::vector<wxString>{"new-key-us2"});
    EXPECT_EQ(gui.callNames(), Names{"displayNewsLetterMessage"});
    // The recorder keeps arguments as text, hence "false" in quotes for the last one.
    EXPECT_EQ(gui.lastCall("displayNewsLetterMessage").args,
              (Args{"Could not retrieve MailChimp account information.",
                    "Please check that you have an active Internet connection and that your API "
                    "key is valid.",
                    "false"}));
    // Key, list and match must all survive, so a mistyped key or a lost connection costs the user
    // nothing.
    EXPECT_EQ(current().apiKey, "old-key-us1");
    ASSERT_EQ(current().lists.size(), 1u);
    EXPECT_EQ(current().lists[0].merge_tags[0].qv_name, "email");
    // The key is a credential and must not end up in the log, not even when reading fails.
    EXPECT_FALSE(log.contains("new-key-us2"));
}

TEST_F(MailchimpTest, TheProjectsChoicesCarryOverByListIdAndTagAndLossesAreReported)
{
    // EMAIL and FNAME exist in the new account too and keep their matches. GONE was matched and is
    // lost, so it is reported; UNUSED is lost as well but had no match and is passed over.
    MailChimpList customers = list("a1", "Customers",
                                   {field("EMAIL", "email"), field("FNAME", "first"),
                                    field("GONE", "old_field"), field("UNUSED", "")});
    customers.is_present = true;
    customers.subscribe = "newsletter=Yes";
    customers.unsubscribe = "Never";
    customers.double_optin = false;
    MailChimpSettings before;
    before.apiKey = "old-key-us1";
    // Both lists are missing from the new account. Only "Dropped" has a matched field, ZIP, so
    // only its loss is reported.
    before.lists = {customers, list("b2", "Dropped", {field("EMAIL", ""), field("ZIP", "zip")}),
                    list("c3", "Dropped unmatched", {field("EMAIL", "")})};
    stored(before);

    // The id is the same but the name is new, which shows that lists are paired by id.
    MailChimpList renamed =
        list("a1", "Customers 2024", {field("EMAIL"), field("FNAME"), field("LNAME")});
    // A value that must lose: the project's "newsletter=Yes" replaces it in the merged list.
    renamed.subscribe = "Always";
    reader.account.lists = {renamed, list("d4", "New list", {field("EMAIL")})};

    MailChimpSettings out;
    ASSERT_TRUE(pm->MailChimpGetInfo(" new-key-us2 ", out));

    EXPECT_EQ(reader.keys, std::vector<wxString>{"new-key-us2"});
    // The report names the list as the project knew it, "Customers", not "Customers 2024". The
    // "[*]" markers are sent as they stand, and the line about the key comes first, without a
    // marker.
    EXPECT_EQ(gui.lastCall("displayNewsLetterMessage").args,
              (Args{"Changes have been made to the MailChimp configuration which might result in "
                    "problems with your mailing list.",
                    "Please be aware of these changes:\n"
                    "The project's API key has been changed.\n"
                    "[*] The list entitled \"Customers\" no longer contains a field called "
                    "\"GONE\".\n"
                    "[*] The list entitled \"Dropped\" no longer exists.",
                    "false"}));

    EXPECT_EQ(out.apiKey, "new-key-us2");
    ASSERT_EQ(out.lists.size(), 2u);
    const MailChimpList& merged = out.lists[0];
    // The name comes from the account, while presence, the two conditions and the opt-in choice
    // come from the project.
    EXPECT_EQ(merged.name, "Customers 2024");
    EXPECT_TRUE(merged.is_present);
    EXPECT_EQ(merged.subscribe, "newsletter=Yes");
    EXPECT_EQ(merged.unsubscribe, "Never");
    EXPECT_FALSE(merged.double_optin);
    ASSERT_EQ(merged.merge_tags.size(), 3u);
    EXPECT_EQ(merged.merge_tags[0].qv_name, "email");
    EXPECT_EQ(merged.merge_tags[1].qv_name, "first");
    // LNAME is new in the account, so there is no earlier match to carry over.
    EXPECT_EQ(merged.merge_tags[2].qv_name, "");
    EXPECT_EQ(out.lists[1].listid, "d4");
    EXPECT_FALSE(out.lists[1].is_present);

    // The form's settings hold the same.
    EXPECT_EQ(current().apiKey, "new-key-us2");
    ASSERT_EQ(current().lists.size(), 2u);
    EXPECT_EQ(current().lists[0].merge_tags[1].qv_name, "first");
}

TEST_F(MailchimpTest, NothingIsReportedWhenNothingTheFormUsedChanged)
{
    // A first reading (no key before) and lists that lost only unmatched
    // fields.
    MailChimpSettings before;
    // No key is set, so the change from empty to "key-us1" must not count as a changed key.
    before.lists = {list("a1", "Customers", {field("EMAIL", "email"), field("OLD", "")}),
                    list("b2", "Gone, never used", {field("EMAIL", "")})};
    stored(before);
    reader.account.lists = {list("a1", "Customers", {field("EMAIL")})};

    MailChimpSettings out;
    ASSERT_TRUE(pm->MailChimpGetInfo("key-us1", out));
    EXPECT_EQ(gui.count("displayNewsLetterMessage"), 0u);
    EXPECT_EQ(out.lists.size(), 1u);
    // Staying silent does not mean skipping the update: the new key is still stored.
    EXPECT_EQ(current().apiKey, "key-us1");
}

TEST_F(MailchimpTest, TheMergeReportStopsAtElevenLines)
{
    struct Case {
        const char* label;
        wxString oldKey;
    };
    // All fifteen matched fields are lost, more than the report may show. With the same key the
    // eleven lines are F0 to F10; with a changed key its line takes one place and the fields end
    // at F9.
    for (const Case& c : {Case{"same key", "key-us1"}, Case{"key changed", "older-key-us1"}}) {
        SCOPED_TRACE(c.label);
        std::vector<MailChimpFields> fields;
        for (int i = 0; i < 15; ++i)
            fields.push_back(field(wxString::Format("F%d", i), wxString::Format("el%d", i)));
        MailChimpSettings before;
        before.apiKey = c.oldKey;
        before.lists = {list("a1", "Big", fields)};
        stored(before);
        reader.account.lists = {list("a1", "Big", {})};
        // The page is shared by both rounds, so the first round's message has to go before the
        // second is checked.
        gui.clear();

        MailChimpSettings out;
        ASSERT_TRUE(pm->MailChimpGetInfo("key-us1", out));

        wxString body = gui.lastCall("displayNewsLetterMessage").args.at(1);
        const bool keyLine = body.Contains("API key");
        EXPECT_EQ(keyLine, c.oldKey != "key-us1");
        // Replace returns the number of markers it removed, which serves as the count of field
        // lines. The line about the key has no marker and is added by hand.
        EXPECT_EQ(body.Replace("[*]", "") + (keyLine ? 1 : 0), 11u);
        // Fetched again because Replace has altered the copy.
        body = gui.lastCall("displayNewsLetterMessage").args.at(1);
        // The quotes belong to the search text; without them "F1" would also be found in "F10".
        EXPECT_NE(body.Find("\"F9\""), wxNOT_FOUND);
        EXPECT_EQ(body.Contains("\"F10\""), !keyLine);
        EXPECT_FALSE(body.Contains("\"F11\""));
    }
}

// ---------------------------------------------------------------------------
// Candidates of the merge fields

TEST(MailchimpMatchTest, CandidatesAreAskedOncePerFieldType)
{
    // The fixture is not used because this test needs its own page type. The objects are declared
    // before pm, which holds pointers to some of them, so they are destroyed after it.
    qvtest::TempDir tmp;
    pmtest::LogCapture log;
    FakeFileSystem fs(wxString::FromUTF8(tmp.path()));
    fs.setPath(PathSharedSettings, wxString::FromUTF8(tmp.file("SharedSettings.tws")));
    fs.setPath(PathResSharedSettings, pmtest::kSeed);
    TypedGui gui;
    // Set before the manager is built, so a request for the version during construction or
    // newProject already finds an answer.
    gui.setAnswer("getBuildVersion", "4500");
    ProjectManager pm(&fs, &gui, "en");
    pm.newProject();

    MailChimpSettings settings;
    settings.lists = {
        list("a1", "Customers",
             {field("FNAME", "first"), field("EMAIL", "", "email"), field("LNAME", "", "text")})};
    pm.formSettingsAdapter()->setMailChimpSettings(&settings);
    // Candidates are separated by bars and empty parts are dropped: "first|last||nick|" gives
    // first, last and nick.
    gui.byType = {{"text", "first|last||nick|"}, {"email", "|mail"}};
    gui.setAnswer("getSubscribeElements", "news||agree");
    // Drops the calls recorded so far but keeps the prepared answers, which the checks below still
    // use.
    gui.clear();

    MailChimpList out;
    out.name = "untouched";
    // List ids are compared with case, so "A1" is unknown. The output must stay as it was and the
    // page must not be asked at all.
    EXPECT_FALSE(pm.MailChimpMatchFields("A1", out));
    EXPECT_EQ(out.name, "untouched");
    EXPECT_EQ(gui.calls().size(), 0u);

    ASSERT_TRUE(pm.MailChimpMatchFields("a1", out));
    // Three fields but two types: LNAME reuses the answer fetched for FNAME. Types are asked in
    // the order they first appear, and the subscribe elements follow once for the list.
    EXPECT_EQ(gui.callNames(), (Names{"getFieldsType", "getFieldsType", "getSubscribeElements"}));
    EXPECT_EQ(gui.calls().at(0).args, Args{"text"});
    EXPECT_EQ(gui.calls().at(1).args, Args{"email"});
    ASSERT_EQ(out.merge_tags.size(), 3u);
    EXPECT_EQ(out.merge_tags[0].matchingElements, (std::vector<wxString>{"first", "last", "nick"}));
    EXPECT_EQ(out.merge_tags[1].matchingElements, std::vector<wxString>{"mail"});
    EXPECT_EQ(out.merge_tags[2].matchingElements, (std::vector<wxString>{"first", "last", "nick"}));
    EXPECT_EQ(out.merge_tags[0].qv_name, "first");
    EXPECT_EQ(out.subscribeElements, (std::vector<wxString>{"news", "agree"}));
}

// ---------------------------------------------------------------------------
// Checking a set of matches

TEST_F(MailchimpTest, MatchesAreCheckedAgainstTheListAndTheFormsValidation)
{
    // Matches are given by position, one for each of these four fields. The first two are required
    // and the last two carry choices.
    MailChimpSettings settings;
    settings.lists = {list("a1", "Customers",
                           {field("EMAIL", "", "email", true), field("FNAME", "", "text", true),
                            field("COLOR", "", "dropdown", false, {"Red", "Green"}),
                            field("SIZE", "", "radio", false, {"S", "M"})}),
                      list("e0", "Empty", {})};
    stored(settings);
    // Element names are in lower case here while the matches say "Email" or "Color", so the lookup
    // must ignore case. "hint" has a text where a boolean belongs and must not count as required.
    const wxString pageValidation = R"({
        // the page may write comments
        "email": {"required": true, "values": []},
        "name": {"required": false, "values": []},
        "color": {"required": false, "values": ["Red", "", "Blue", "Pink"]},
        "size": {"required": true, "values": ["S", "M"]},
        "hint": {"required": "yes", "values": "S"}
    })";

    const wxString notMatched = kBullet + " Please match a field to the required MailChimp "
                                          "\"FNAME\" field.";
    // The report repeats the match as the caller wrote it, "Name", not the page's "name".
    const wxString notRequired = kBullet + " Your \"Name\" field must be set to \"required\" to "
                                           "match the MailChimp \"FNAME\" field.";
    const wxString colorDiffers =
        kBullet + " The option values in form element \"Color\" must be identical to those in "
                  "the matched MailChimp \"COLOR\". Ensure all options are spelled and "
                  "capitalized the same in both locations.";
    struct Case {
        const char* label;
        wxString list;
        std::vector<wxString> matches;
        wxString validation;
        bool ok;
        // Empty does not imply success: an unknown list, a wrong count or unreadable validation
        // returns false without telling the user anything.
        wxString report; // empty: no message
    };
    // In the first case "size" serves two fields: it is required, which satisfies FNAME, and its
    // values S and M equal the choices of SIZE. COLOR is optional and may stay unmatched. An
    // unknown element gets the same line as one that is not required.
    const std::vector<Case> cases = {
        {"acceptable", "a1", {"Email", "size", "", "size"}, pageValidation, true, ""},
        {"unknown list", "zz", {"Email", "size", "", ""}, pageValidation, false, ""},
        {"count differs", "a1", {"Email", "size", ""}, pageValidation, false, ""},
        {"validation unreadable", "a1", {"Email", "size", "", ""}, "{\"email\":", false, ""},
        {"validation no object", "a1", {"Email", "size", "", ""}, "[1,2]", false, ""},
        {"list without fields", "e0", {}, pageValidation, true, ""},
        {"required field not matched",
         "a1",
         {"email", "", "", ""},
         pageValidation,
         false,
         notMatched},
        {"matched element not required",
         "a1",
         {"email", "Name", "", ""},
         pageValidation,
         false,
         notRequired},
        {"matched element unknown",
         "a1",
         {"email", "Other", "", ""},
         pageValidation,
         false,
         kBullet + " Your \"Other\" field must be set to \"required\" to match the MailChimp "
                   "\"FNAME\" field."},
        {"required only when true",
         "a1",
         {"email", "hint", "", ""},
         pageValidation,
         false,
         kBullet + " Your \"hint\" field must be set to \"required\" to match the MailChimp "
                   "\"FNAME\" field."},
        {"options differ: one line for the field",
         "a1",
         {"email", "size", "Color", ""},
         pageValidation,
         false,
         colorDiffers},
        {"several problems in field order",
         "a1",
         {"", "Name", "Color", "size"},
         pageValidation,
         false,
         kBullet + " Please match a field to the required MailChimp \"EMAIL\" field.\n\n" +
             notRequired + "\n\n" + colorDiffers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The answer is replaced and the record cleared in each round, so count and lastCall see
        // only the case at hand.
        gui.setAnswer("getValidationForServer", c.validation);
        gui.clear();

        EXPECT_EQ(pm->MailChimpCheckMatchFields(c.list, c.matches), c.ok);

        if (c.report.empty()) {
            EXPECT_EQ(gui.count("displayNewsLetterMessage"), 0u);
        } else {
            EXPECT_EQ(
                gui.lastCall("displayNewsLetterMessage").args,
                (Args{"Your form's fields may be incompatible with MailChimp!", c.report, "true"}));
        }
    }
}

TEST_F(MailchimpTest, TheCheckReportStopsAtTenLines)
{
    std::vector<MailChimpFields> fields;
    for (int i = 0; i < 14; ++i)
        fields.push_back(field(wxString::Format("F%d", i), "", "text", true));
    MailChimpSettings settings;
    settings.lists = {list("a1", "Many", fields)};
    stored(settings);
    // It has to be a valid object, even an empty one; unreadable validation would end the check
    // without a report.
    gui.setAnswer("getValidationForServer", "{}");

    // Fourteen empty matches, as many as the list has fields, since a different count would be
    // refused without a report.
    EXPECT_FALSE(pm->MailChimpCheckMatchFields("a1", std::vector<wxString>(14)));

    const wxString report = gui.lastCall("displayNewsLetterMessage").args.at(1);
    // Each line opens with the bullet, so counting it counts the lines. Of F0 to F13, all required
    // and unmatched, the first ten appear.
    EXPECT_EQ(report.Freq(kBullet[0]), 10u);
    EXPECT_TRUE(report.Contains("\"F9\""));
    EXPECT_FALSE(report.Contains("\"F10\""));
    EXPECT_FALSE(report.Contains("[*]"));
    // The blank line stands between entries only, never after the last.
    EXPECT_FALSE(report.EndsWith("\n"));
}

// ---------------------------------------------------------------------------
// Creating form fields

TEST_F(MailchimpTest, FormFieldsAreRequestedForTheChosenTagsAndAnsweredForEveryField)
{
    MailChimpSettings settings;
    settings.lists = {
        list("a1", "Customers",
             {field("EMAIL", "", "email", true),
              field("COLOR", "", "dropdown", false, {"Red", wxString::FromUTF8("Gr\xC3\xBCn")}),
              field("PHONE", "", "phone")})};
    stored(settings);
    // The answer is untidy on purpose: for the repeated COLOR the first entry wins, the bare text
    // is skipped, and PHONE without a field_match counts as unmatched.
    gui.setAnswer("createMailchimpFields",
                  R"([{"tag":"COLOR","field_match":"color"},{"tag":"COLOR","field_match":"x"},)"
                  R"( "junk", {"tag":"PHONE"}])");

    // The result has one entry per field of the list, not per requested tag, so EMAIL keeps its
    // place as an empty text. NOPE belongs to no field and is neither requested nor answered.
    EXPECT_EQ(pm->MailChimpGenerateFormFields("a1", {"COLOR", "PHONE", "NOPE"}),
              (std::vector<wxString>{"", "color", ""}));

    const Json::Value request = parse(gui.lastCall("createMailchimpFields").args.at(0));
    ASSERT_TRUE(request.isArray());
    ASSERT_EQ(request.size(), 2u);
    const Json::Value& color = request[0];
    // JsonCpp gives member names in sorted order, so this pins the exact set of keys and not the
    // order of writing.
    EXPECT_EQ(color.getMemberNames(),
              (std::vector<std::string>{"choices", "field_type", "name", "required", "tag"}));
    EXPECT_EQ(color["tag"].asString(), "COLOR");
    EXPECT_EQ(color["field_type"].asString(), "dropdown");
    EXPECT_EQ(color["name"].asString(), "COLOR name");
    EXPECT_TRUE(color["required"].isBool());
    EXPECT_FALSE(color["required"].asBool());
    ASSERT_EQ(color["choices"].size(), 2u);
    EXPECT_EQ(color["choices"][1].asString(), "Gr\xC3\xBCn");
    EXPECT_EQ(request[1]["tag"].asString(), "PHONE");
    // A field without choices must still send an empty array; a missing member would read as null
    // and differ.
    EXPECT_EQ(request[1]["choices"], Json::Value(Json::arrayValue));

    // Without tags every field is asked for.
    gui.setAnswer("createMailchimpFields",
                  R"([{"tag":"EMAIL","field_match":"email"},{"tag":"PHONE","field_match":"tel"}])");
    // COLOR is asked for this time but missing from the answer, so its place stays empty.
    EXPECT_EQ(pm->MailChimpGenerateFormFields("a1", {}),
              (std::vector<wxString>{"email", "", "tel"}));
    const Json::Value all = parse(gui.lastCall("createMailchimpFields").args.at(0));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(all[0]["required"].asBool());

    // An answer that is no JSON, and a list that does not exist.
    gui.setAnswer("createMailchimpFields", "[{\"tag\":");
    // An unreadable answer gives an empty vector, not one blank per field, so callers must check
    // the size before indexing.
    EXPECT_TRUE(pm->MailChimpGenerateFormFields("a1", {}).empty());
    // Clears the earlier requests, so the count below covers the unknown list alone: it must be
    // refused before the page is asked.
    gui.clear();
    EXPECT_TRUE(pm->MailChimpGenerateFormFields("zz", {}).empty());
    EXPECT_EQ(gui.count("createMailchimpFields"), 0u);
}

} // namespace
