/*
 * Checks how a JSON theme descriptor becomes a ThemeSettings record and how the adapter files such
 * records under a name. Small helpers wrap JSON members into a descriptor and parse it with a new
 * adapter, so the parsing cases share no state. The parameterised suites run one body over many
 * descriptors: which display name wins, how plug-in lists are joined, and which inputs are refused
 * without touching the record. The tests at the end keep one adapter over several calls, because
 * replacing, looking up and searching by type depend on what was added before.
 */
#include "ThemeSettingsAdapter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// A descriptor with the manifest around the given members.
wxString manifest(const std::string& members)
{
    // The outer braces are supplied here, so members must be a bare member list: "preview": null
    // gives {"tarnwick_theme_manifest": {"preview": null}}.
    return wxString::FromUTF8("{\"tarnwick_theme_manifest\": {" + members + "}}");
}

wxString withDescription(const std::string& members)
{
    return manifest("\"description\": {" + members + "}");
}

// A new adapter and a new record for each call, so lists appended by an earlier parse cannot show
// up in the result. The check is an EXPECT because an ASSERT returns without a value, which does
// not compile in a function that returns one; after a refusal the caller's own checks still run on
// the record.
ThemeSettings parsed(const wxString& descriptor, const wxString& language = "en")
{
    ThemeSettingsAdapter adapter;
    adapter.setLanguage(language);
    ThemeSettings settings;
    EXPECT_TRUE(adapter.initThemeSettingsStructure(descriptor, &settings)) << descriptor;
    return settings;
}

const char* const kFullDescriptor = R"({
  // comments are allowed
  "tarnwick_theme_manifest": {
    "description": {
      "display_name": "Ocean",
      "display_name_en": "Ocean Blue",
      "display_name_fr": "Bleu oc\u00e9an",
      "theme_css": "ocean.css",
      "version": "1.2",
      "pub_date": "2014-05-01",
      "creator": "Tarnwick",
      "type": "responsive"
    },
    "target_application": {
      "id": "com.tarnwick.quorvel",
      "name": "Quorvel",
      "minVersion": "2.0",
      "maxVersion": "2.*"
    },
    "preview": {"main": "main.png"},
    "plugins": {
      "zoom": {"js": ["zoom.js"], "css": ["zoom.css"]},
      "accordion": {"js": ["acc.js", "acc-init.js"]}
    }
  }
})";

} // namespace

TEST(ThemeSettings, ReadsEveryField)
{
    const ThemeSettings s = parsed(kFullDescriptor);
    // The helper sets the language to en unless told otherwise, so display_name_en wins over the
    // general "Ocean".
    EXPECT_EQ(s.description.displayName, "Ocean Blue");
    EXPECT_EQ(s.description.themeCss, "ocean.css");
    EXPECT_EQ(s.description.version, "1.2");
    EXPECT_EQ(s.description.pubDate, "2014-05-01");
    EXPECT_EQ(s.description.creator, "Tarnwick");
    EXPECT_EQ(s.description.type, "responsive");
    EXPECT_EQ(s.application.id, "com.tarnwick.quorvel");
    EXPECT_EQ(s.application.name, "Quorvel");
    EXPECT_EQ(s.application.minVersion, "2.0");
    EXPECT_EQ(s.application.maxVersion, "2.*");
    EXPECT_EQ(s.mainPreview, "main.png");
    // Plug-ins in name order, not document order.
    EXPECT_EQ(s.pluginsJs, R"(["acc.js","acc-init.js"]["zoom.js"])");
    // accordion has no css list and adds nothing here, not even an empty pair of brackets.
    EXPECT_EQ(s.pluginsCss, R"(["zoom.css"])");

    EXPECT_EQ(parsed(kFullDescriptor, "fr").description.displayName,
              wxString::FromUTF8("Bleu oc\xC3\xA9"
                                 "an"));
    // There is no display_name_de, so the general name is used.
    EXPECT_EQ(parsed(kFullDescriptor, "de").description.displayName, "Ocean");
}

TEST(ThemeSettings, EmptyDescriptorGivesDefaults)
{
    // Each of these lacks a manifest in its own way: an empty object, a null document, an object
    // with some other key, and a null under the right key. Null counts as absent, whereas an array
    // or a text in the same places is refused by the cases further down.
    for (const char* descriptor :
         {"{}", "null", R"({"other": 1})", R"({"tarnwick_theme_manifest": null})"}) {
        const ThemeSettings s = parsed(descriptor);
        // The default type is filled in even when there is no description at all. That sets a
        // parsed record apart from one that was only constructed, whose type is empty.
        EXPECT_EQ(s.description.type, "standard") << descriptor;
        EXPECT_TRUE(s.description.displayName.empty()) << descriptor;
        EXPECT_TRUE(s.description.themeCss.empty()) << descriptor;
        EXPECT_TRUE(s.application.id.empty()) << descriptor;
        EXPECT_TRUE(s.mainPreview.empty()) << descriptor;
        EXPECT_TRUE(s.pluginsJs.empty()) << descriptor;
        EXPECT_TRUE(s.pluginsCss.empty()) << descriptor;
    }
}

// The members go into the description object as they stand; the expected name is the one read with
// the language en.
struct DisplayNameCase {
    const char* members;
    const char* expected;
};

// GoogleTest prints a failing parameter through this operator. Without it the report would show
// the raw bytes of two pointers.
std::ostream& operator<<(std::ostream& out, const DisplayNameCase& c)
{
    return out << c.members;
}

class ThemeDisplayName : public ::testing::TestWithParam<DisplayNameCase> {};

// An empty or null localised name counts as missing and gives way to the general one. The letter
// case of the key matters: display_name_EN is not taken for the language en, so that case yields
// "Blue" and not "Navy".
TEST_P(ThemeDisplayName, LocalisedNameElseGeneralName)
{
    EXPECT_EQ(parsed(withDescription(GetParam().members)).description.displayName,
              GetParam().expected)
        << GetParam().members;
}

INSTANTIATE_TEST_SUITE_P(
    Language, ThemeDisplayName,
    ::testing::Values(
        DisplayNameCase{R"("display_name_en": "", "display_name": "Blue")", "Blue"},
        DisplayNameCase{R"("display_name": "Blue")", "Blue"},
        DisplayNameCase{R"("display_name_en": null, "display_name": "Blue")", "Blue"},
        DisplayNameCase{R"("display_name_en": "Navy", "display_name": "Blue")", "Navy"},
        DisplayNameCase{R"("display_name_EN": "Navy", "display_name": "Blue")", "Blue"},
        DisplayNameCase{R"("display_name_en": "")", ""}));

// Numbers and booleans are turned into text, so 2 becomes "2" and true becomes "true", and null
// becomes an empty text. Objects and arrays have no such form: in these fields they make the whole
// descriptor fail.
TEST(ThemeSettings, ValuesAreReadAsText)
{
    const ThemeSettings s =
        parsed(withDescription(R"("version": 2, "pub_date": 1.5, "creator": true, "type": "",
                            "theme_css": null)"));
    EXPECT_EQ(s.description.version, "2");
    EXPECT_EQ(s.description.pubDate, "1.5");
    EXPECT_EQ(s.description.creator, "true");
    EXPECT_EQ(s.description.type, ""); // only a missing or null type is "standard"
    EXPECT_EQ(s.description.themeCss, "");
}

// The first field is the whole value of the plugins member, not a member list, so a case can also
// pass null or an array. The other two are the joined texts expected for each list.
struct PluginCase {
    const char* plugins;
    const char* js;
    const char* css;
};

std::ostream& operator<<(std::ostream& out, const PluginCase& c)
{
    return out << c.plugins;
}

class ThemePlugins : public ::testing::TestWithParam<PluginCase> {};

// A plug-in adds one bracketed text for each list it has as an array, and the texts of successive
// plug-ins follow each other without a separator. With two plug-ins the field is therefore not a
// single JSON array.
TEST_P(ThemePlugins, JoinsTheListsPerPlugin)
{
    const ThemeSettings s = parsed(manifest(std::string("\"plugins\": ") + GetParam().plugins));
    EXPECT_EQ(s.pluginsJs, GetParam().js) << GetParam().plugins;
    EXPECT_EQ(s.pluginsCss, GetParam().css) << GetParam().plugins;
}

// The comma after a text depends on its place in the source array, not on what is written next. In
// ["x.js", 5] the text is not the last element, so a comma follows, then 5 is left out and the
// bracket closes: ["x.js",]. An empty array still gives [], while a missing list gives nothing.
// "B" comes before "b" because its byte is smaller, and the escaped quotes around hi arrive as
// plain quotes.
INSTANTIATE_TEST_SUITE_P(
    Lists, ThemePlugins,
    ::testing::Values(PluginCase{R"({"a": {"js": ["q1"]}, "b": {"js": ["q2", "q3"]}})",
                                 R"(["q1"]["q2","q3"])", ""},
                      // Non-texts are left out but still count as the last element.
                      PluginCase{R"({"a": {"js": ["x.js", 5]}})", R"(["x.js",])", ""},
                      PluginCase{R"({"a": {"js": [5, "x.js", {}]}})", R"(["x.js",])", ""},
                      PluginCase{R"({"a": {"js": []}})", "[]", ""},
                      // Only arrays count.
                      PluginCase{R"({"a": {"js": "x.js", "css": ["x.css"]}})", "", R"(["x.css"])"},
                      PluginCase{R"({"a": {}, "b": null})", "", ""},
                      // Names go in as they are, in byte order of the plug-in names.
                      PluginCase{R"({"b": {"css": ["say \"hi\".css"]}, "B": {"css": ["up.css"]}})",
                                 "", R"(["up.css"]["say "hi".css"])"},
                      PluginCase{"[]", "", ""}, PluginCase{"{}", "", ""},
                      PluginCase{"null", "", ""}));

// Parsing adds to the plug-in texts already in the record, so the same descriptor read twice gives
// its list twice. A caller who wants the lists of one descriptor has to pass a new record.
TEST(ThemeSettings, PluginListsAreAppendedToTheRecordGiven)
{
    ThemeSettingsAdapter adapter;
    ThemeSettings settings;
    const wxString descriptor = manifest(R"("plugins": {"a": {"js": ["a.js"]}})");
    ASSERT_TRUE(adapter.initThemeSettingsStructure(descriptor, &settings));
    ASSERT_TRUE(adapter.initThemeSettingsStructure(descriptor, &settings));
    EXPECT_EQ(settings.pluginsJs, R"(["a.js"]["a.js"])");
}

// Descriptors come from shared theme packages: whatever their shape, the
// adapter answers without ending the process.
class ThemeRefused : public ::testing::TestWithParam<std::string> {};

// Each bad descriptor goes through both ways in: parsing into a record the caller owns, and adding
// under a name.
TEST_P(ThemeRefused, LeavesTheRecordAndTheListAlone)
{
    const wxString descriptor = wxString::FromUTF8(GetParam());
    ThemeSettingsAdapter adapter;
    adapter.setLanguage("en");

    ThemeSettings settings;
    // Values set beforehand make a partial write visible. Some descriptors are wrong only deep
    // inside, and even then neither field may have changed.
    settings.description.displayName = "kept";
    settings.pluginsJs = "[\"kept.js\"]";
    EXPECT_FALSE(adapter.initThemeSettingsStructure(descriptor, &settings)) << GetParam();
    EXPECT_EQ(settings.description.displayName, "kept");
    EXPECT_EQ(settings.pluginsJs, "[\"kept.js\"]");

    // This call reports no success flag. An empty type in the result is no sure sign of refusal,
    // since a descriptor may give "" as its type, so the test asks hasValueForKey; getValueForKey
    // would add the very entry whose absence is checked.
    const ThemeSettings returned = adapter.addThemeSettings(descriptor, "Bad.qvt");
    EXPECT_FALSE(adapter.hasValueForKey("Bad.qvt"));
    EXPECT_TRUE(returned.description.type.empty());
    EXPECT_TRUE(returned.description.displayName.empty());
}

// The last two inputs nest 100000 arrays, once left open and once closed again. The closed one is
// well-formed JSON, so a parser that recursed for each level without a limit could run out of
// stack before it found out that the root is an array.
INSTANTIATE_TEST_SUITE_P(Unparsable, ThemeRefused,
                         ::testing::Values("", "{", "not json", R"({"a": })",
                                           std::string(100000, '['),
                                           std::string(100000, '[') + std::string(100000, ']')));

// These are all valid JSON with a value of the wrong kind at some level: the root, the manifest, a
// section, one plug-in or a single field. A plug-in that is itself a text or an array is refused,
// while a js member that is a text is merely ignored, as the plug-in cases show.
INSTANTIATE_TEST_SUITE_P(
    WrongKinds, ThemeRefused,
    ::testing::Values(R"([1, 2])", R"("text")", R"(42)", R"({"tarnwick_theme_manifest": []})",
                      R"({"tarnwick_theme_manifest": "x"})",
                      R"({"tarnwick_theme_manifest": {"description": "x"}})",
                      R"({"tarnwick_theme_manifest": {"description": [1]}})",
                      R"({"tarnwick_theme_manifest": {"target_application": []}})",
                      R"({"tarnwick_theme_manifest": {"preview": 3}})",
                      R"({"tarnwick_theme_manifest": {"plugins": "x"}})",
                      R"({"tarnwick_theme_manifest": {"plugins": [1]}})",
                      R"({"tarnwick_theme_manifest": {"plugins": {"a": "x.js"}}})",
                      R"({"tarnwick_theme_manifest": {"plugins": {"a": ["x.js"]}}})",
                      R"({"tarnwick_theme_manifest": {"description": {"theme_css": {}}}})",
                      R"({"tarnwick_theme_manifest": {"description": {"version": [1]}}})",
                      R"({"tarnwick_theme_manifest": {"description": {"display_name_en": {}}}})",
                      R"({"tarnwick_theme_manifest": {"preview": {"main": ["a.png"]}}})",
                      R"({"tarnwick_theme_manifest": {"target_application": {"id": {}}}})"));

// The display name names a folder of the user's images and the preview image
// a member the archive tool extracts: neither may lead elsewhere.
INSTANTIATE_TEST_SUITE_P(
    HostileNames, ThemeRefused,
    ::testing::Values(
        R"({"tarnwick_theme_manifest": {"description": {"display_name": "../../.config"}}})",
        R"({"tarnwick_theme_manifest": {"description": {"display_name": "a/b"}}})",
        R"({"tarnwick_theme_manifest": {"description": {"display_name": "/etc"}}})",
        R"({"tarnwick_theme_manifest": {"description": {"display_name": "a\\b"}}})",
        R"({"tarnwick_theme_manifest": {"description": {"display_name": ".."}}})",
        R"({"tarnwick_theme_manifest": {"description": {"display_name": "-rf"}}})",
        R"({"tarnwick_theme_manifest": {"description": {"display_name_en": "x/..",
                                                        "display_name": "Fine"}}})",
        R"({"tarnwick_theme_manifest": {"preview": {"main": "../../evil.png"}}})",
        R"({"tarnwick_theme_manifest": {"preview": {"main": "images/main.png"}}})",
        R"({"tarnwick_theme_manifest": {"preview": {"main": "-x"}}})",
        R"({"tarnwick_theme_manifest": {"preview": {"main": ".."}}})"));

// The other side of the name rule. ".." is refused as a whole name, but "a..b" and "..." only
// contain dots; a dash is refused in front, yet accepted inside "x-y". Each name is tried both as
// display name and as preview image, since both follow the same rule.
TEST(ThemeSettings, OrdinaryNamesWithDotsAndDashesAreAccepted)
{
    for (const char* name : {"Blue.Theme", "a..b", "x-y", "...", "Ocean - Blue", "."}) {
        const std::string members = std::string("\"display_name\": \"") + name + "\"";
        EXPECT_EQ(parsed(withDescription(members)).description.displayName, name);
        EXPECT_EQ(
            parsed(manifest(std::string("\"preview\": {\"main\": \"") + name + "\"}")).mainPreview,
            name);
    }
}

TEST(ThemeSettings, UnencodableTextIsRefused)
{
    ThemeSettingsAdapter adapter;
    ThemeSettings settings;
    wxString descriptor = "{\"a\": \"";
    // A lone surrogate has no UTF-8 form, so this text cannot be handed on as UTF-8 although its
    // JSON structure is fine. It is appended as a character because a literal cannot spell it.
    descriptor += wxUniChar(0xD800);
    descriptor += "\"}";
    EXPECT_FALSE(adapter.initThemeSettingsStructure(descriptor, &settings));
    // The descriptor is acceptable here; the missing record alone makes the call fail.
    EXPECT_FALSE(adapter.initThemeSettingsStructure("{}", nullptr));
}

TEST(ThemeSettingsAdapter, KeepsThemesByName)
{
    ThemeSettingsAdapter adapter;
    adapter.setLanguage("en");
    const ThemeSettings first =
        adapter.addThemeSettings(withDescription(R"("display_name": "One")"), "Ocean.qvt");
    EXPECT_EQ(first.description.displayName, "One");
    ASSERT_TRUE(adapter.hasValueForKey("Ocean.qvt"));

    // A second descriptor under the same name replaces the first; a refused
    // one does not.
    adapter.addThemeSettings(withDescription(R"("display_name": "Two")"), "Ocean.qvt");
    adapter.addThemeSettings("not json", "Ocean.qvt");
    EXPECT_EQ(adapter.getValueForKey("Ocean.qvt").description.displayName, "Two");

    // Added in the order blank, Zebra, so that the listing below can only come from sorting.
    // Upper-case letters sort before lower-case ones, which puts "Zebra.qvt" ahead of "blank.qvt".
    adapter.addThemeSettings("{}", "blank.qvt");
    adapter.addThemeSettings("{}", "Zebra.qvt");
    std::vector<wxString> names;
    for (const auto& entry : adapter.getThemeSettings())
        names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<wxString>{"Ocean.qvt", "Zebra.qvt", "blank.qvt"}));
    EXPECT_FALSE(adapter.hasValueForKey("ocean.qvt"));
}

// A lookup inserts, in the way operator[] of a std::map does: the same question is answered false
// before it and true after it. Code that must not grow the list has to ask hasValueForKey first.
TEST(ThemeSettingsAdapter, LookingUpAnUnknownNameAddsAnEmptyEntry)
{
    ThemeSettingsAdapter adapter;
    EXPECT_FALSE(adapter.hasValueForKey("Missing.qvt"));
    const ThemeSettings s = adapter.getValueForKey("Missing.qvt");
    EXPECT_TRUE(s.description.type.empty());
    EXPECT_TRUE(adapter.hasValueForKey("Missing.qvt"));
    EXPECT_EQ(adapter.getThemeSettings().size(), 1u);
}

// The search compares the whole type with its letter case, so "Responsive" does not find
// "responsive". The answers change as entries are added, which makes the order of the steps part
// of the test.
TEST(ThemeSettingsAdapter, ThemesFoundForType)
{
    ThemeSettingsAdapter adapter;
    EXPECT_FALSE(adapter.themesFoundForType("standard"));
    EXPECT_FALSE(adapter.themesFoundForType(""));

    adapter.addThemeSettings(withDescription(R"("type": "responsive")"), "A.qvt");
    EXPECT_TRUE(adapter.themesFoundForType("responsive"));
    EXPECT_FALSE(adapter.themesFoundForType("Responsive"));
    EXPECT_FALSE(adapter.themesFoundForType("standard"));

    adapter.addThemeSettings("{}", "B.qvt"); // type by default
    EXPECT_TRUE(adapter.themesFoundForType("standard"));

    // An entry added by a lookup has an empty type.
    EXPECT_FALSE(adapter.themesFoundForType(""));
    // The result is dropped on purpose: the call is made for the entry it leaves behind.
    adapter.getValueForKey("C.qvt");
    EXPECT_TRUE(adapter.themesFoundForType(""));
}
