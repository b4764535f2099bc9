// The editor languages: look-ups by name and file name, the display order,
// the extensions, and the style slots of each language.
#include "LanguagesInfo.h"
#include "SettingsStoreTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace settingstest;

namespace {

struct LanguageStore : FreshStore {
    LanguageStore()
    {
        EXPECT_TRUE(helper.GetInfo(&languages));
        EXPECT_TRUE(helper.GetInfo(&styles));
        LanguagesInfo* again = nullptr;
        EXPECT_TRUE(helper.GetInfo(&again));
        EXPECT_EQ(again, languages);
    }

    // Replaces the seed's languages: (id, patterns, display position, name).
    void languagesAre(const std::vector<std::tuple<int, std::string, int, std::string>>& rows)
    {
        std::string sql = "DELETE FROM TEditorLangs;";
        for (const auto& [id, patterns, pos, name] : rows)
            sql += "INSERT INTO TEditorLangs (IDLang, LangName, FilePattern, DisplayPos) VALUES (" +
                   std::to_string(id) + ", '" + name + "', '" + patterns + "', " +
                   std::to_string(pos) + ");";
        raw(sql);
    }

    LanguagesInfo* languages = nullptr;
    LanguagesStyles* styles = nullptr;
};

std::string joined(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& i : items)
        out += i + "|";
    return out;
}

TEST(LanguagesInfoRead, SeedLanguagesAndExactNames)
{
    LanguageStore s;
    const auto map = s.languages->GetLanguagesInfoMap();
    ASSERT_EQ(map.size(), 5u);
    LanguageInfo php;
    ASSERT_TRUE(s.languages->GetLanguageInfo(4, php));
    EXPECT_EQ(php.LangName, "PHP");
    EXPECT_EQ(php.Lexer, 69);
    EXPECT_EQ(php.FilePattern, "*.php;*.phtml");
    EXPECT_EQ(php.Folds, 1);
    EXPECT_EQ(php.StyleBits, 7);
    EXPECT_EQ(php.DisplayPos, 3);
    EXPECT_EQ(php.ShortName, "php");
    LanguageInfo untouched;
    untouched.LangName = "keep";
    EXPECT_FALSE(s.languages->GetLanguageInfo(9, untouched));
    EXPECT_EQ(untouched.LangName, "keep");

    EXPECT_EQ(s.languages->GetLangId("JavaScript"), 3);
    EXPECT_EQ(s.languages->GetLangId("javascript"), -1);
    EXPECT_EQ(s.languages->GetLangId("JavaScript "), -1);
}

// The matching of file names against the patterns, over one list of languages.
TEST(LanguagesInfoExtensions, FileNamesMatchPatternsInIdOrderWithTheLastWildcardAsFallback)
{
    LanguageStore s;
    s.languagesAre({{1, "*.*", -1, "Any"},
                    {2, "*.html;*.htm", -1, "HTML"},
                    {3, "Makefile;;README", -1, "Build"},
                    {4, "index.*", -1, "Index"},
                    {5, "*.", -1, "Bare"},
                    {6, "X.Y", -1, "Exact"},
                    {7, "x.y;.*", -1, "Fallback"},
                    {8, "*.HTM;*.Css", -1, "Late"}});
    struct Case {
        const char* file;
        int lang;
    };
    const Case cases[] = {
        {"index.HTM", 2}, // "*.htm", any case; the lower id wins over 4 and 8
        {"page.html", 2},
        {"index.css", 4}, // "index.*"
        {"INDEX.PHP", 4},
        {"main.css", 8}, // "*.Css" in any case
        {"main.php", 7}, // no pattern: the last wildcard language
        {"notes.txt", 7},
        {"makefile", 3}, // a pattern equal to the whole name
        {"Makefile.am", 7},
        {"index", 4},   // no "." : the name followed by ".*"
        {"LICENSE", 5}, // no "." : the pattern "*."
        {"index.php", 4},
        {"site/index.php", 7}, // compared whole: folders do not match "index.*"
        {"site/page.html", 2}, // but the extension still does
        {"", 3},               // the empty pattern between ";;"
        {"archive.tar.gz", 7},
        {"x.y", 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.languages->GetLangIdByExtension(c.file), c.lang) << c.file;
}

TEST(LanguagesInfoExtensions, WithoutWildcardLanguagesAnUnknownFileHasNone)
{
    struct Scenario {
        std::vector<std::tuple<int, std::string, int, std::string>> langs;
        int index; // language of index.HTM
        int notes; // language of notes.txt
    };
    const Scenario scenarios[] = {
        {{{1, "*.*", -1, "A"}, {2, "*.html;*.htm", -1, "H"}, {3, ".*", -1, "B"}}, 2, 3},
        {{{1, "*.html;*.htm", -1, "H"}, {2, "*.css", -1, "C"}}, 1, -1},
        {{{3, "*.*", -1, "A"}, {5, "*.txt", -1, "T"}}, 3, 5},
    };
    for (const Scenario& sc : scenarios) {
        LanguageStore s;
        s.languagesAre(sc.langs);
        EXPECT_EQ(s.languages->GetLangIdByExtension("index.HTM"), sc.index);
        EXPECT_EQ(s.languages->GetLangIdByExtension("notes.txt"), sc.notes);
    }
}

TEST(LanguagesInfoLists, NamesInDisplayOrderAndExtensionsWithoutWildcards)
{
    LanguageStore s;
    s.languagesAre({{1, "*.html;*.htm;*.*", -1, "One"},
                    {2, "index.*;*.PHP", 2, "Two"},
                    {3, "Makefile;;*.tar.gz", 0, "Three"},
                    {4, "*.htm", -1, "Four"},
                    {5, ".*", 2, "Five"}});
    std::vector<std::string> names = {"stale"};
    EXPECT_TRUE(s.languages->GetLanguagesNames(names));
    // Unplaced first in id order, then by position; 5 takes position 2 from 2.
    EXPECT_EQ(joined(names), "One|Four|Three|Five|");

    std::vector<std::string> extensions = {"stale"};
    EXPECT_TRUE(s.languages->GetLanguageExtensions(extensions));
    EXPECT_EQ(joined(extensions), "html|htm|PHP|Makefile||gz|htm|");
}

TEST(LanguagesInfoWrite, UpdatesExistingLanguagesOnly)
{
    LanguageStore s;
    auto map = s.languages->GetLanguagesInfoMap();
    map[2].FilePattern = "*.css;*.scss";
    map[2].LangName = "CSS 'three'";
    LanguageInfo extra;
    extra.IDLang = 40;
    extra.LangName = "Nowhere";
    map[40] = extra;
    s.languages->SetLanguagesInfoMap(map);
    EXPECT_EQ(s.raw("SELECT LangName || ':' || FilePattern || ':' || Lexer FROM TEditorLangs WHERE "
                    "IDLang=2;"),
              "CSS 'three':*.css;*.scss:38");
    EXPECT_EQ(s.raw("SELECT COUNT(*) FROM TEditorLangs;"), "5");
    EXPECT_EQ(s.languages->GetLangIdByExtension("site.SCSS"), 2);
}

TEST(LanguagesStylesRead, SlotsOfOneLanguageWithDefaultsElsewhere)
{
    LanguageStore s;
    // Rows outside the 128 slots have nowhere to go.
    s.raw("INSERT INTO TEditorStyles (IDLang, StyleIndex, IDType, Words, Description) VALUES "
          "(3, 127, 4, 5, 'Last'), (3, 128, 9, 9, 'Beyond'), (3, -1, 9, 9, 'Before'), (3, 100000, "
          "9, 9, 'Far');");
    size_t count = 7;
    const SStyleInfo* slots = s.styles->GetLanguageStyles(3, count);
    ASSERT_NE(slots, nullptr);
    ASSERT_EQ(count, 128u);
    EXPECT_EQ(slots[5].IDType, 11);
    EXPECT_EQ(slots[5].Words, 0);
    EXPECT_EQ(slots[5].Description, "Keyword");
    EXPECT_EQ(slots[127].Description, "Last");
    EXPECT_EQ(slots[3].IDType, -1);
    EXPECT_EQ(slots[3].Words, -1);
    EXPECT_EQ(slots[3].Description, "");
    for (size_t i = 0; i < count; ++i)
        EXPECT_NE(slots[i].Description, "Beyond") << i;
    LanguageStyles copy;
    ASSERT_TRUE(s.styles->GetLanguageStyles(3, copy));
    EXPECT_EQ(copy.IDLang, 3) << "nothing written past the slots";
    EXPECT_EQ(copy.DB, s.db);

    // A language without rows has 128 default slots.
    LanguageStyles plain;
    ASSERT_TRUE(s.styles->GetLanguageStyles(42, plain));
    EXPECT_TRUE(plain.Loaded);
    EXPECT_EQ(plain.IDLang, 42);
    for (const SStyleInfo& slot : plain.Styles)
        EXPECT_EQ(slot.IDType, -1);
}

TEST(LanguagesStylesRead, AFailedReadIsKeptForTheObjectsLife)
{
    LanguageStore s;
    size_t count = 5;
    EXPECT_EQ(s.styles->GetLanguageStyles(-1, count), nullptr);
    EXPECT_EQ(count, 0u);
    LanguageStyles untouched;
    untouched.IDLang = 77;
    EXPECT_FALSE(s.styles->GetLanguageStyles(-1, untouched));
    EXPECT_EQ(untouched.IDLang, 77);

    s.raw("ALTER TABLE TEditorStyles RENAME TO TEditorStylesAway;");
    EXPECT_EQ(s.styles->GetLanguageStyles(1, count), nullptr);
    s.raw("ALTER TABLE TEditorStylesAway RENAME TO TEditorStyles;");
    EXPECT_EQ(s.styles->GetLanguageStyles(1, count), nullptr) << "not read again";
    EXPECT_NE(s.styles->GetLanguageStyles(2, count), nullptr);
    EXPECT_TRUE(s.styles->ReadLanguageStyleFromDB(1));
    EXPECT_NE(s.styles->GetLanguageStyles(1, count), nullptr);
}

} // namespace
