// Keyword sets and auto-completion data per editor language: reading, single
// changes, and the cascades that remove a key with its parameters and values.
#include "LanguagesKeywords.h"
#include "SettingsStoreTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace settingstest;

namespace {

constexpr int kHtml = 1;
constexpr int kCss = 2;
constexpr int kJs = 3;

struct KeywordStore : FreshStore {
    KeywordStore()
    {
        EXPECT_TRUE(helper.GetInfo(&keywords));
        LanguagesKeywords* again = nullptr;
        EXPECT_TRUE(helper.GetInfo(&again));
        EXPECT_EQ(again, keywords);
    }

    LanguageKeywords* lang(int id) { return keywords->GetEditableLanguageKeywords(id); }
    std::string count(const std::string& table, const std::string& where)
    {
        return raw("SELECT COUNT(*) FROM " + table + " WHERE " + where + ";");
    }

    LanguagesKeywords* keywords = nullptr;
};

TEST(KeywordsRead, SetsComeSortedWithoutDuplicates)
{
    KeywordStore s;
    // A duplicate word and words that sort before the seed's.
    s.raw("INSERT INTO TEditorKeywordsValues (IDKey, Value) VALUES (4, 'while'), (4, 'async'), (4, "
          "'Zeta');");
    const LanguageKeywords* js = s.keywords->GetLanguageKeywords(kJs);
    ASSERT_NE(js, nullptr);
    EXPECT_EQ(js->GetIDLang(), kJs);
    std::string words;
    ASSERT_TRUE(js->GetKeyWords(0, words));
    EXPECT_EQ(words, "Zeta async break const else for function if let return var while");
    std::vector<std::string> list = {"stale"};
    EXPECT_FALSE(js->GetKeyWordsList(1, list));
    EXPECT_TRUE(list.empty());
    words = "stale";
    EXPECT_FALSE(js->GetKeyWords(1, words));
    EXPECT_EQ(words, "");
    EXPECT_EQ(s.keywords->GetLanguageKeywords(kJs), js) << "read once, the same object";
}

TEST(KeywordsRead, AutoCompletionDataOfTheLanguage)
{
    KeywordStore s;
    const LanguageKeywords* html = s.keywords->GetLanguageKeywords(kHtml);
    ASSERT_NE(html, nullptr);
    std::string text;
    ASSERT_TRUE(html->GetAutoCompKeys(text));
    EXPECT_EQ(text, "a br form img input");
    bool closed = false;
    ASSERT_TRUE(html->IsTagSelfClosed("img", closed));
    EXPECT_TRUE(closed);
    ASSERT_TRUE(html->IsTagSelfClosed("form", closed));
    EXPECT_FALSE(closed);
    EXPECT_FALSE(html->IsTagSelfClosed("IMG", closed));
    ASSERT_TRUE(html->GetAutoCompParams("a", text));
    EXPECT_EQ(text, "href target");
    EXPECT_FALSE(html->GetAutoCompParams("br", text)) << "a key without parameters";
    ASSERT_TRUE(html->GetAutoCompValues("a", "target", text));
    EXPECT_EQ(text, "_blank _parent _self _top");
    EXPECT_FALSE(html->GetAutoCompValues("a", "href", text)) << "a parameter without values";
    EXPECT_FALSE(html->GetAutoCompValues("a", "nope", text));
    EXPECT_EQ(html->GetAutoParamId(html->GetAutoKeyId("input"), "type"), 8);
    EXPECT_EQ(html->GetAutoParamId(html->GetAutoKeyId("br"), "type"), -1);

    // Without keys, the words of set 0 answer; without set 0 either, false.
    const LanguageKeywords* css = s.keywords->GetLanguageKeywords(kCss);
    ASSERT_NE(css, nullptr);
    std::vector<std::string> keys;
    ASSERT_TRUE(css->GetAutoCompKeysList(keys));
    EXPECT_EQ(keys.size(), 8u);
    EXPECT_EQ(keys.front(), "background");
    const LanguageKeywords* plain = s.keywords->GetLanguageKeywords(5);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->GetAutoCompKeys(text));
}

TEST(KeywordsWords, AddAndRemoveWriteOneRowEach)
{
    KeywordStore s;
    LanguageKeywords* js = s.lang(kJs);
    ASSERT_NE(js, nullptr);
    EXPECT_FALSE(js->AddKeyWord(3, "yield")) << "sets are not created here";
    EXPECT_TRUE(js->RemoveKeyWord(3, "yield"));

    EXPECT_TRUE(js->AddKeyWord(0, "yield"));
    EXPECT_TRUE(js->AddKeyWord(0, "yield"));
    EXPECT_EQ(s.count("TEditorKeywordsValues", "IDKey=4 AND Value='yield'"), "1");
    std::vector<std::string> words;
    ASSERT_TRUE(js->GetKeyWordsList(0, words));
    EXPECT_EQ(words.back(), "yield") << "appended at the end";

    EXPECT_TRUE(js->AddKeyWord(0, "it's"));
    EXPECT_TRUE(js->RemoveKeyWord(0, "it's"));
    EXPECT_TRUE(js->RemoveKeyWord(0, "it's"));
    EXPECT_EQ(s.count("TEditorKeywordsValues", "IDKey=4"), "11");

    // Another object reads them sorted again.
    LanguagesKeywords fresh;
    fresh.OpenDB(s.db, s.helper.GetAppID());
    std::string text;
    ASSERT_TRUE(fresh.GetLanguageKeywords(kJs)->GetKeyWords(0, text));
    EXPECT_EQ(text, "break const else for function if let return var while yield");
}

TEST(KeywordsWords, ASetWithoutWordsStillTakesWords)
{
    KeywordStore s;
    s.raw("DELETE FROM TEditorKeywordsValues WHERE IDKey=3;"); // every CSS word
    LanguageKeywords* css = s.lang(kCss);
    ASSERT_NE(css, nullptr);
    std::string text = "stale";
    EXPECT_TRUE(css->GetKeyWords(0, text)) << "the set exists";
    EXPECT_EQ(text, "");
    EXPECT_TRUE(css->AddKeyWord(0, "gap"));
    EXPECT_EQ(s.raw("SELECT group_concat(Value) FROM TEditorKeywordsValues WHERE IDKey=3;"), "gap");
}

TEST(KeywordsAutoCompletion, AddingKeysParametersAndValues)
{
    KeywordStore s;
    LanguageKeywords* html = s.lang(kHtml);
    ASSERT_NE(html, nullptr);
    EXPECT_TRUE(html->AddAutoCompKey("br", false)) << "known key";
    bool closed = false;
    ASSERT_TRUE(html->IsTagSelfClosed("br", closed));
    EXPECT_TRUE(closed) << "keeps its flag";

    EXPECT_TRUE(html->AddAutoCompKey("video", false));
    const int video = html->GetAutoKeyId("video");
    EXPECT_GT(video, 5);
    EXPECT_EQ(s.raw("SELECT IDLang || ':' || AutoKeyValue || ':' || SelfClosed FROM "
                    "TEditorAutoKeywords WHERE IDAutoKey=" +
                    std::to_string(video) + ";"),
              "1:video:0");
    EXPECT_FALSE(html->AddAutoCompParam("audio", "src"));
    EXPECT_TRUE(html->AddAutoCompParam("video", "preload"));
    EXPECT_TRUE(html->AddAutoCompParam("video", "preload"));
    EXPECT_EQ(s.count("TEditorAutoParameters", "IDAutoKey=" + std::to_string(video)), "1");
    EXPECT_FALSE(html->AddAutoCompValue("video", "autoplay", "yes"));
    EXPECT_TRUE(html->AddAutoCompValue("video", "preload", "none"));
    EXPECT_TRUE(html->AddAutoCompValue("video", "preload", "auto"));
    EXPECT_TRUE(html->AddAutoCompValue("video", "preload", "none"));
    std::string text;
    ASSERT_TRUE(html->GetAutoCompValues("video", "preload", text));
    EXPECT_EQ(text, "none auto");
    const int preload = html->GetAutoParamId(video, "preload");
    EXPECT_EQ(
        s.raw("SELECT group_concat(Value) FROM TEditorAutoValues WHERE IDLang=1 AND IDAutoKey=" +
              std::to_string(video) + " AND IDParam=" + std::to_string(preload) + ";"),
        "none,auto");
}

TEST(KeywordsAutoCompletion, RemovingAKeyTakesItsValuesAndParametersAlong)
{
    KeywordStore s;
    LanguageKeywords* html = s.lang(kHtml);
    ASSERT_NE(html, nullptr);
    // Key 5 (input) has parameters 7 and 8, and values for 8.
    ASSERT_EQ(html->GetAutoKeyId("input"), 5);
    EXPECT_TRUE(html->RemoveAutoCompKey("input"));
    EXPECT_EQ(html->GetAutoKeyId("input"), -1);
    std::string text;
    EXPECT_FALSE(html->GetAutoCompParams("input", text));
    EXPECT_FALSE(html->GetAutoCompValues("input", "type", text));
    EXPECT_EQ(s.count("TEditorAutoKeywords", "IDAutoKey=5"), "0");
    EXPECT_EQ(s.count("TEditorAutoParameters", "IDAutoKey=5"), "0");
    EXPECT_EQ(s.count("TEditorAutoValues", "IDAutoKey=5"), "0");
    // The other keys keep everything.
    EXPECT_EQ(s.count("TEditorAutoParameters", "1"), "6");
    EXPECT_EQ(s.count("TEditorAutoValues", "1"), "6");
    EXPECT_TRUE(html->RemoveAutoCompKey("input")) << "removing what is not there";

    // Removing one parameter takes its values along.
    EXPECT_TRUE(html->RemoveAutoCompParam("a", "target"));
    EXPECT_EQ(s.count("TEditorAutoParameters", "IDAutoParam=2"), "0");
    EXPECT_EQ(s.count("TEditorAutoValues", "IDParam=2"), "0");
    ASSERT_TRUE(html->GetAutoCompParams("a", text));
    EXPECT_EQ(text, "href");

    // Removing a key's parameters leaves the key.
    EXPECT_TRUE(html->RemoveAutoCompParamsOfKey("form"));
    EXPECT_EQ(html->GetAutoKeyId("form"), 3);
    EXPECT_FALSE(html->GetAutoCompParams("form", text));
    EXPECT_EQ(s.count("TEditorAutoValues", "IDAutoKey=3"), "0");
    EXPECT_EQ(s.count("TEditorAutoKeywords", "IDAutoKey=3"), "1");
}

TEST(KeywordsAutoCompletion, RemovingValuesOfAParameterWithoutValuesLeavesAnEmptyList)
{
    KeywordStore s;
    LanguageKeywords* html = s.lang(kHtml);
    ASSERT_NE(html, nullptr);
    std::string text = "stale";
    EXPECT_FALSE(html->GetAutoCompValues("img", "alt", text));
    EXPECT_TRUE(html->RemoveAutoCompValuesOfParam("img", "alt"));
    EXPECT_TRUE(html->GetAutoCompValues("img", "alt", text));
    EXPECT_EQ(text, "");

    EXPECT_TRUE(html->RemoveAutoCompValue("a", "target", "_self"));
    EXPECT_TRUE(html->RemoveAutoCompValue("a", "target", "_self"));
    ASSERT_TRUE(html->GetAutoCompValues("a", "target", text));
    EXPECT_EQ(text, "_blank _parent _top");
    EXPECT_EQ(s.count("TEditorAutoValues", "IDParam=2"), "3");
    EXPECT_TRUE(html->RemoveAutoCompValuesOfParam("a", "target"));
    EXPECT_FALSE(html->GetAutoCompValues("a", "target", text)) << "the list is dropped";
    EXPECT_EQ(s.count("TEditorAutoValues", "IDParam=2"), "0");
}

TEST(KeywordsAutoCompletion, FailedDeleteLeavesMemoryAsItWas)
{
    KeywordStore s;
    LanguageKeywords* html = s.lang(kHtml);
    ASSERT_NE(html, nullptr);
    s.raw("CREATE TRIGGER KeepKeys BEFORE DELETE ON TEditorAutoKeywords BEGIN SELECT RAISE(ABORT, "
          "'kept'); END;");
    // Values and parameters go; the key itself stays, in memory and in the table.
    EXPECT_FALSE(html->RemoveAutoCompKey("a"));
    EXPECT_EQ(html->GetAutoKeyId("a"), 1);
    EXPECT_EQ(s.count("TEditorAutoKeywords", "IDAutoKey=1"), "1");
    EXPECT_EQ(s.count("TEditorAutoParameters", "IDAutoKey=1"), "0");
    std::string text;
    EXPECT_FALSE(html->GetAutoCompParams("a", text));
}

TEST(KeywordsLanguages, HasKeywordsBeforeAndAfterReading)
{
    KeywordStore s;
    // CSS: no word in set 0, one in a new set 1.
    s.raw("DELETE FROM TEditorKeywordsValues WHERE IDKey=3;"
          "INSERT INTO TEditorKeywords (IDKey, IDLang, KeyIndex) VALUES (20, 2, 1);"
          "INSERT INTO TEditorKeywordsValues (IDKey, Value) VALUES (20, 'hover');");
    EXPECT_TRUE(s.keywords->HasKeywords(kCss)) << "any set counts before reading";
    EXPECT_FALSE(s.keywords->HasKeywords(5));
    ASSERT_NE(s.keywords->GetLanguageKeywords(kCss), nullptr);
    EXPECT_FALSE(s.keywords->HasKeywords(kCss)) << "after reading only set 0 counts";
    ASSERT_NE(s.keywords->GetLanguageKeywords(kHtml), nullptr);
    EXPECT_TRUE(s.keywords->HasKeywords(kHtml));
}

TEST(KeywordsLanguages, AFailedReadStaysUnavailable)
{
    KeywordStore s;
    s.raw("ALTER TABLE TEditorAutoValues RENAME TO TEditorAutoValuesAway;");
    EXPECT_EQ(s.keywords->GetLanguageKeywords(kHtml), nullptr);
    s.raw("ALTER TABLE TEditorAutoValuesAway RENAME TO TEditorAutoValues;");
    EXPECT_EQ(s.keywords->GetLanguageKeywords(kHtml), nullptr) << "not read again";
    EXPECT_EQ(s.keywords->GetEditableLanguageKeywords(kHtml), nullptr);
    EXPECT_FALSE(s.keywords->HasKeywords(kHtml));
    EXPECT_NE(s.keywords->GetLanguageKeywords(kJs), nullptr);

    s.keywords->ClearLanguageKeywordsMap();
    EXPECT_NE(s.keywords->GetLanguageKeywords(kHtml), nullptr);
    EXPECT_EQ(s.keywords->GetLanguageKeywords(-1), nullptr);
}

} // namespace
