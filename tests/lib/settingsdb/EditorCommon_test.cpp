// The editor configuration records: one application's switches, the display
// types and the extra display settings of the editor languages.
#include "ConfirmationsInfo.h"
#include "EditorCommon.h"
#include "Favorites.h"
#include "LanguagesInfo.h"
#include "LanguagesKeywords.h"
#include "ProxiesInfo.h"
#include "RecentFiles.h"
#include "SettingsStoreTestSupport.h"
#include "SnippetsInfo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

using namespace settingstest;

namespace {

// Store with this application's three editor records at hand. The constructor's GetInfo calls
// leave the tables unread: rows a test inserts afterwards are still seen, because the first getter
// does the loading. A test that depends on loaded values must therefore call a getter first.
struct EditorStore : FreshStore {
    EditorStore()
    {
        EXPECT_TRUE(helper.GetInfo(&common));
        EditorCommon* again = nullptr;
        EXPECT_TRUE(helper.GetInfo(&again));
        EXPECT_EQ(common, again);
        EXPECT_TRUE(helper.GetInfo(&types));
        EXPECT_TRUE(helper.GetInfo(&extra));
        // Kept as text because the tests splice it into their SQL.
        app = std::to_string(helper.GetAppID());
        // Another application with switches of its own, and a second
        // configuration of this application: neither is this object's.
        raw("INSERT INTO TApplications (IDApp, AppName) VALUES (70, 'Other editor');"
            "INSERT INTO TEditorConfig (IDEditorCommon, IDApp, ECName, ECValue, ECFormat) VALUES "
            "(1, 70, 'syntaxEnable', '0', 0), (1, 70, 'dndEnable', '1', 0), (2, " +
            app + ", 'foldEnable', '0', 0);");
    }

    // Counts UPDATE statements that reach TEditorConfig rows.
    void countUpdates()
    {
        // SQLite runs the trigger once per updated row, even if the new value equals the old one.
        // Inserts, and updates that match no row, leave no trace in UpdateCount.
        raw("CREATE TABLE UpdateCount (n INTEGER);"
            "CREATE TRIGGER CountUpdates AFTER UPDATE ON TEditorConfig BEGIN INSERT INTO "
            "UpdateCount VALUES (1); END;");
    }
    // Needs countUpdates() first, as the table does not exist before it. A test's own raw UPDATE
    // on TEditorConfig is counted too.
    int updates() { return std::stoi(raw("SELECT COUNT(*) FROM UpdateCount;")); }

    // This application's rows of configuration 1 as "name=value/format", joined by semicolons, for
    // instance "foldEnable=0/0". The inner query sorts by name so that the text does not depend on
    // insertion order; without rows the result is empty.
    std::string ownRows()
    {
        return raw("SELECT group_concat(x, ';') FROM (SELECT ECName || '=' || ECValue || '/' || "
                   "ECFormat AS x "
                   "FROM TEditorConfig WHERE IDApp=" +
                   app + " AND IDEditorCommon=1 ORDER BY ECName);");
    }

    // Filled by the helper in the constructor and not deleted here.
    EditorCommon* common = nullptr;
    EditorTypesInfo* types = nullptr;
    EditorExtraSettings* extra = nullptr;
    std::string app;
};

// Each record class of the other applications is handed out once, bound to
// the helper's database and application, under its own settings type.
template <class T>
void expectHandedOut(FreshStore& s, int type, std::set<SettsBase*>& seen)
{
    // The same lines run for each class, so a failure is told apart only by this number.
    SCOPED_TRACE(type);
    EXPECT_EQ(T::GetSettingsType(), type);
    T* first = nullptr;
    T* second = nullptr;
    // ASSERT leaves only this function, and the caller goes on with the next class. It has to stop
    // here because first is dereferenced below.
    ASSERT_TRUE(s.helper.GetInfo(&first));
    ASSERT_TRUE(s.helper.GetInfo(&second));
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetDB(), s.db);
    EXPECT_EQ(first->GetAppID(), s.helper.GetAppID());
    // The set belongs to the caller and spans all calls. Pointers are compared as SettsBase*, so a
    // helper that returned one object for two different classes would fail here.
    EXPECT_TRUE(seen.insert(first).second) << "one object per class";
}

TEST(RecordClassesGetInfo, EachClassIsHandedOutOnceBoundToTheStore)
{
    FreshStore s;
    std::set<SettsBase*> seen;
    // The numbers are written out rather than taken from the classes, so renumbering a settings
    // type fails here.
    expectHandedOut<EditorCommon>(s, 0, seen);
    expectHandedOut<EditorTypesInfo>(s, 1, seen);
    expectHandedOut<LanguagesInfo>(s, 3, seen);
    expectHandedOut<LanguagesKeywords>(s, 4, seen);
    expectHandedOut<LanguagesStyles>(s, 5, seen);
    expectHandedOut<ProxiesInfo>(s, 6, seen);
    expectHandedOut<SnippetsInfo>(s, 8, seen);
    expectHandedOut<HelpersInfo>(s, 9, seen);
    expectHandedOut<ConfirmationsInfo>(s, 10, seen);
    expectHandedOut<HybridFavorites>(s, 11, seen);
    expectHandedOut<LocalFavorites>(s, 12, seen);
    expectHandedOut<RemoteFavorites>(s, 13, seen);
    expectHandedOut<RecentFiles>(s, 14, seen);
    expectHandedOut<TemplatesInfo>(s, 16, seen);
    expectHandedOut<WindowsInfo>(s, 17, seen);
    expectHandedOut<EditorExtraSettings>(s, 18, seen);

    // After Done nothing is handed out.
    s.helper.Done();
    // Starts as null, so the last check shows that a refused GetInfo stores no pointer.
    ProxiesInfo* none = nullptr;
    EXPECT_FALSE(s.helper.GetInfo(&none));
    EXPECT_EQ(none, nullptr);
}

// One switch seen from all sides: the ECName it is stored under, its default without a row, its
// accessors, and its field in the struct that carries all switches.
struct SwitchCase {
    const char* key;
    bool def;
    bool (EditorCommon::*get)();
    void (EditorCommon::*set)(bool);
    bool SEditorCommonInfo::*member;
};

// The loops below run over this table, while the expected row and update counts of 18 are written
// as numbers; a new switch needs both changed. The accessor names do not always follow the key:
// longLineOnEnable goes with GetLongLineNumberOnEnable, and wrapSelectionWithQuotes with
// GetWrapInQuotes.
const SwitchCase kSwitches[] = {
    {"syntaxEnable", true, &EditorCommon::GetSyntaxEnable, &EditorCommon::SetSyntaxEnable,
     &SEditorCommonInfo::syntaxEnable},
    {"foldEnable", true, &EditorCommon::GetFoldEnable, &EditorCommon::SetFoldEnable,
     &SEditorCommonInfo::foldEnable},
    {"indentEnable", true, &EditorCommon::GetIndentEnable, &EditorCommon::SetIndentEnable,
     &SEditorCommonInfo::indentEnable},
    {"overTypeInitial", false, &EditorCommon::GetOverTypeInitial, &EditorCommon::SetOverTypeInitial,
     &SEditorCommonInfo::overTypeInitial},
    {"readOnlyInitial", false, &EditorCommon::GetReadOnlyInitial, &EditorCommon::SetReadOnlyInitial,
     &SEditorCommonInfo::readOnlyInitial},
    {"wrapModeInitial", false, &EditorCommon::GetWrapModeInitial, &EditorCommon::SetWrapModeInitial,
     &SEditorCommonInfo::wrapModeInitial},
    {"displayEOLEnable", false, &EditorCommon::GetDisplayEOLEnable,
     &EditorCommon::SetDisplayEOLEnable, &SEditorCommonInfo::displayEOLEnable},
    {"indentGuideEnable", false, &EditorCommon::GetIndentGuideEnable,
     &EditorCommon::SetIndentGuideEnable, &SEditorCommonInfo::indentGuideEnable},
    {"lineNumberEnable", true, &EditorCommon::GetLineNumberEnable,
     &EditorCommon::SetLineNumberEnable, &SEditorCommonInfo::lineNumberEnable},
    {"longLineOnEnable", false, &EditorCommon::GetLongLineNumberOnEnable,
     &EditorCommon::SetLongLineNumberOnEnable, &SEditorCommonInfo::longLineOnEnable},
    {"whiteSpaceEnable", false, &EditorCommon::GetWhiteSpaceEnable,
     &EditorCommon::SetWhiteSpaceEnable, &SEditorCommonInfo::whiteSpaceEnable},
    {"dndEnable", false, &EditorCommon::GetDndEnable, &EditorCommon::SetDndEnable,
     &SEditorCommonInfo::dndEnable},
    {"autoCompQuotes", true, &EditorCommon::GetAutoCompQuotes, &EditorCommon::SetAutoCompQuotes,
     &SEditorCommonInfo::autoCompQuotes},
    {"autoCompCloseTags", true, &EditorCommon::GetAutoCompCloseTags,
     &EditorCommon::SetAutoCompCloseTags, &SEditorCommonInfo::autoCompCloseTags},
    {"autoCompEnable", true, &EditorCommon::GetAutoCompEnable, &EditorCommon::SetAutoCompEnable,
     &SEditorCommonInfo::autoCompEnable},
    {"multipleAutoCompEnable", true, &EditorCommon::GetMultipleAutoCompEnable,
     &EditorCommon::SetMultipleAutoCompEnable, &SEditorCommonInfo::multipleAutoCompEnable},
    {"wrapSelectionWithQuotes", true, &EditorCommon::GetWrapInQuotes,
     &EditorCommon::SetWrapInQuotes, &SEditorCommonInfo::wrapSelectionWithQuotes},
    {"editOpeningAndClosingTag", true, &EditorCommon::GetEditOpenAndEnd,
     &EditorCommon::SetEditOpenAndEnd, &SEditorCommonInfo::editOpeningAndClosingTag},
};

// Covers the way from defaults without rows, through one setter, to all setters, and then reads
// the result back through a second object.
TEST(EditorCommonSwitches, FreshApplicationGetsDefaultsAndEachSetterStoresItsOwnKey)
{
    EditorStore s;
    EXPECT_EQ(s.common->GetIDEditorCommon(), 1);
    const SEditorCommonInfo all = s.common->GetAllCommon();
    for (const SwitchCase& c : kSwitches) {
        // The parentheses around the member pointer expression are required, since the call
        // operator binds more tightly than ->*.
        EXPECT_EQ((s.common->*c.get)(), c.def) << c.key;
        EXPECT_EQ(all.*c.member, c.def) << c.key;
    }
    // Reading defaults must not store them.
    EXPECT_EQ(s.ownRows(), "");

    // The first change inserts one row, for that key only.
    s.common->SetFoldEnable(false);
    EXPECT_EQ(s.ownRows(), "foldEnable=0/0");

    // Every key reaches its own row, read back by a new object.
    for (const SwitchCase& c : kSwitches)
        (s.common->*c.set)(!c.def);
    // A separate object has nothing in memory, so its values can only come from the database.
    // Asking the writer again would not show that anything was stored.
    EditorCommon reader;
    reader.OpenDB(s.db, s.helper.GetAppID());
    for (const SwitchCase& c : kSwitches)
        EXPECT_EQ((reader.*c.get)(), !c.def) << c.key;
    // One row per switch. foldEnable was stored twice, by the single call and by the loop, and
    // still has one row.
    EXPECT_EQ(
        s.raw("SELECT COUNT(*) FROM TEditorConfig WHERE IDApp=" + s.app + " AND IDEditorCommon=1;"),
        "18");
    // The other application's rows and the second configuration stayed as they were.
    EXPECT_EQ(
        s.raw(
            "SELECT group_concat(ECValue) FROM TEditorConfig WHERE IDApp=70 OR IDEditorCommon=2;"),
        "0,1,0");
}

// The stored text is compared as a whole: it is not parsed as a number, trimmed or matched against
// words.
TEST(EditorCommonSwitches, OnlyTheOneCharacterTextOneIsOn)
{
    struct Case {
        const char* stored;
        bool on;
    };
    // lineNumberEnable is on by default, so each false result proves that the stored text was used
    // and not the default.
    const Case cases[] = {{"1", true},   {"0", false},  {"true", false},
                          {"01", false}, {"1 ", false}, {"", false}};
    for (const Case& c : cases) {
        // A new store for each case, because the record keeps what it has read and the key would
        // already have a row.
        EditorStore s;
        s.raw("INSERT INTO TEditorConfig (IDEditorCommon, IDApp, ECName, ECValue, ECFormat) VALUES "
              "(1, " +
              s.app + ", 'lineNumberEnable', '" + c.stored + "', 0);");
        EXPECT_EQ(s.common->GetLineNumberEnable(), c.on) << "'" << c.stored << "'";
        // Another application's value and a missing key change nothing here.
        EXPECT_TRUE(s.common->GetSyntaxEnable());
        // Application 70 stores the opposite of both defaults, syntaxEnable 0 and dndEnable 1, so
        // a read that ignored IDApp would fail one of these two checks.
        EXPECT_FALSE(s.common->GetDndEnable());
    }
}

// A setter compares with the value in memory, not with the row. Once it finds a difference, it
// writes all entries it holds.
TEST(EditorCommonSwitches, SameValueWritesNothingAnotherValueRewritesTheWholeMap)
{
    EditorStore s;
    s.raw("INSERT INTO TEditorConfig (IDEditorCommon, IDApp, ECName, ECValue, ECFormat) VALUES "
          "(1, " +
          s.app + ", 'syntaxEnable', '1', 0), (1, " + s.app + ", 'foldEnable', '1', 2);");
    // Loads both rows into memory before the outside change below. Without this call the object
    // would first read foldEnable as 'x', and the last check would fail.
    EXPECT_TRUE(s.common->GetSyntaxEnable());
    s.countUpdates();
    // Another application changes a row the object has read.
    s.raw("UPDATE TEditorConfig SET ECValue='x' WHERE ECName='foldEnable' AND IDApp=" + s.app +
          ";");
    // The raw UPDATE above already fired the trigger, so the checks compare against this count and
    // not against zero.
    const int before = s.updates();

    s.common->SetSyntaxEnable(true);
    EXPECT_EQ(s.updates(), before) << "an unchanged value writes nothing";
    EXPECT_EQ(s.ownRows(), "foldEnable=x/2;syntaxEnable=1/0");

    s.common->SetSyntaxEnable(false);
    // Every entry is written: the stored ones updated, their formats kept.
    EXPECT_EQ(s.updates(), before + 2);
    // foldEnable returns from x to 1, the value read at the start, because the whole map is
    // written from memory. Its format 2 was read along with it and survives.
    EXPECT_EQ(s.ownRows(), "foldEnable=1/2;syntaxEnable=0/0");
}

// SetAllCommon compares the whole struct first and writes at most once, however many switches
// differ.
TEST(EditorCommonSwitches, SetAllCommonWritesOnceOrNotAtAll)
{
    EditorStore s;
    SEditorCommonInfo info = s.common->GetAllCommon();
    info.dndEnable = true;
    s.common->SetAllCommon(info); // 18 new keys, inserted in one write
    EXPECT_EQ(
        s.raw("SELECT COUNT(*) FROM TEditorConfig WHERE IDApp=" + s.app + " AND IDEditorCommon=1;"),
        "18");
    // Counting starts after the inserts, so the updates seen below come only from the later calls.
    s.countUpdates();

    s.common->SetAllCommon(info);
    EXPECT_EQ(s.updates(), 0);

    info.wrapModeInitial = true;
    info.indentEnable = false;
    s.common->SetAllCommon(info);
    // Two switches differ. Going through the single setters would write the map twice and give 2 *
    // 18 = 36 updates.
    EXPECT_EQ(s.updates(), 18) << "one write of the whole map, not one per switch";
    // Sorted by name the rows are dndEnable 1, indentEnable 0 and wrapModeInitial 1.
    EXPECT_EQ(
        s.raw("SELECT group_concat(ECValue) FROM (SELECT ECValue FROM TEditorConfig WHERE IDApp=" +
              s.app +
              " AND ECName IN ('dndEnable','wrapModeInitial','indentEnable') ORDER BY ECName);"),
        "1,0,1");
}

// An entry counts as stored only after its insert succeeded. Otherwise the next write would send
// an UPDATE that matches no row, and the value would never reach the table.
TEST(EditorCommonSwitches, FailedInsertIsInsertedAgainNextTime)
{
    EditorStore s;
    s.raw("CREATE TRIGGER RefuseDnd BEFORE INSERT ON TEditorConfig WHEN NEW.ECName='dndEnable' "
          "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    s.common->SetDndEnable(true);
    EXPECT_TRUE(s.common->GetDndEnable()) << "memory keeps the value";
    EXPECT_EQ(s.ownRows(), "");
    s.raw("DROP TRIGGER RefuseDnd;");

    // Must differ from the value in memory: setting true again would count as unchanged and write
    // nothing.
    s.common->SetDndEnable(false);
    EXPECT_EQ(s.ownRows(), "dndEnable=0/0") << "the entry did not count as stored";
}

// Copying takes the values but not the connection. Setters on the copy still work in memory, while
// writing reports failure.
TEST(EditorCommonSwitches, CopyIsADetachedSnapshot)
{
    EditorStore s;
    s.common->SetWhiteSpaceEnable(true);
    EditorCommon copy(*s.common);
    EXPECT_EQ(copy.GetDB(), nullptr);
    // -1 stands for no application, as the copy is bound to none.
    EXPECT_EQ(copy.GetAppID(), -1);
    EXPECT_TRUE(copy.GetWhiteSpaceEnable());

    copy.SetWhiteSpaceEnable(false);
    copy.SetDndEnable(true);
    EXPECT_FALSE(copy.WriteToDB());
    EXPECT_FALSE(copy.GetWhiteSpaceEnable());
    EXPECT_TRUE(copy.GetDndEnable());
    // Checks both directions of the separation: the stored row and the source object keep what
    // they had before the copy was changed.
    EXPECT_EQ(s.ownRows(), "whiteSpaceEnable=1/0");
    EXPECT_TRUE(s.common->GetWhiteSpaceEnable());
    EXPECT_FALSE(s.common->GetDndEnable());
}

// Joins all nine compared fields with colons, so that one comparison covers the record and a
// failure prints it whole.
std::string typeRow(const EditorTypeInfo& t)
{
    return std::to_string(t.TypeIndex) + ":" + t.TypeName + ":" + std::to_string(t.Foreground) +
           ":" + std::to_string(t.Background) + ":" + t.Fontname + ":" +
           std::to_string(t.Fontsize) + ":" + std::to_string(t.FontStyle) + ":" +
           std::to_string(t.LetterCase) + ":" + std::to_string(t.IDLang);
}

// Unlike the switches, display types are not filtered by application. They share one map keyed by
// TypeIndex, so two rows with the same index end up as one entry.
TEST(EditorTypes, ReadsEveryApplicationsRowsALaterIndexReplacesAnEarlierOne)
{
    EditorStore s;
    // Inserted before the first lookup, which loads the table. The row for index 40 belongs to
    // another application, and the one for index 5 repeats an index that is already there.
    s.raw("INSERT INTO TEditorTypes (IDApp, TypeIndex, TypeName, Foreground, Background, Fontname, "
          "Fontsize, "
          "FontStyle, LetterCase, IDLang) VALUES (70, 40, 'Theirs', 1, 2, 'Mono', 12, 3, 4, 2),"
          "(-1, 5, 'Comment again', 7, 8, 'Serif', 9, 1, 2, 1);");
    EditorTypeInfo t;
    ASSERT_TRUE(s.types->GetEditorTypeInfo(40, t));
    EXPECT_EQ(typeRow(t), "40:Theirs:1:2:Mono:12:3:4:2");
    ASSERT_TRUE(s.types->GetEditorTypeInfo(5, t));
    EXPECT_EQ(typeRow(t), "5:Comment again:7:8:Serif:9:1:2:1");
    // Counts indexes, not rows: 40 adds an entry, the second row for 5 does not.
    EXPECT_EQ(s.types->GetEditorTypesInfoMap().size(), 20u);

    // A failed lookup must leave the caller's record as it was.
    EditorTypeInfo untouched;
    untouched.TypeName = "keep";
    EXPECT_FALSE(s.types->GetEditorTypeInfo(99, untouched));
    EXPECT_EQ(untouched.TypeName, "keep");

    // Starts with three empty entries to show that the lookup replaces the contents instead of
    // appending.
    std::vector<EditorTypeInfo> byLang(3);
    ASSERT_TRUE(s.types->GetEditorTypeInfoByLang(2, byLang));
    std::string indexes;
    for (const EditorTypeInfo& e : byLang)
        indexes += std::to_string(e.TypeIndex) + ",";
    // Ascending by index, with 40 from the other application included.
    EXPECT_EQ(indexes, "6,7,8,9,40,");
    EXPECT_FALSE(s.types->GetEditorTypeInfoByLang(77, byLang));
    // A failed search by language empties the list, whereas the failed single lookup above left
    // its argument alone.
    EXPECT_TRUE(byLang.empty());
}

// The setters change memory for each entry but send only UPDATE statements, so an index without a
// row lives in memory until the next reload.
TEST(EditorTypes, WritesOnlyUpdateExistingRows)
{
    EditorStore s;
    EditorTypeInfo tag;
    ASSERT_TRUE(s.types->GetEditorTypeInfo(2, tag));
    tag.Foreground = 0x123456;
    // The quotes would break the statement if the name were put into the SQL unescaped.
    tag.Fontname = "Its 'quoted' font";
    EditorTypeInfo unknown;
    unknown.TypeIndex = 99;
    unknown.TypeName = "Nowhere";
    std::vector<EditorTypeInfo> list = {tag, unknown};
    s.types->SetEditorTypeInfoList(list);

    // 0x123456 is 1193046 in decimal. The row also keeps its IDApp of -1 and is not moved to this
    // application.
    EXPECT_EQ(s.raw("SELECT IDApp || ':' || Foreground || ':' || Fontname FROM TEditorTypes WHERE "
                    "TypeIndex=2;"),
              "-1:1193046:Its 'quoted' font");
    EXPECT_EQ(s.raw("SELECT COUNT(*) FROM TEditorTypes WHERE TypeIndex=99;"), "0");
    EditorTypeInfo t;
    EXPECT_TRUE(s.types->GetEditorTypeInfo(99, t)) << "in memory until read again";
    ASSERT_TRUE(s.types->ReloadDB());
    EXPECT_FALSE(s.types->GetEditorTypeInfo(99, t));

    // The whole map in one go.
    std::map<int, EditorTypeInfo> map = s.types->GetEditorTypesInfoMap();
    // Bound by reference, so the loop changes the map itself and not copies of its entries.
    for (auto& [index, type] : map)
        type.Fontsize = 14;
    s.types->SetEditorTypesInfoMap(map);
    EXPECT_EQ(s.raw("SELECT COUNT(*) FROM TEditorTypes WHERE Fontsize<>14;"), "0");
}

// Entries are found by language first and then by name; both parts must match for a lookup and for
// an update.
TEST(EditorExtraSettingsRecords, LookUpByLanguageAndNameUpdateOnlyExistingRows)
{
    EditorStore s;
    EdExtraSett sett;
    ASSERT_TRUE(s.extra->GetEdExtraSett(3, "Selection", sett));
    EXPECT_EQ(sett.DisplayName, "Selection");
    EXPECT_EQ(sett.Background, 16766637);
    EdExtraSett kept;
    kept.DisplayName = "kept";
    // Two kinds of miss: a known language without that name, then an unknown language. Neither may
    // touch the output record.
    EXPECT_FALSE(s.extra->GetEdExtraSett(3, "Caret", kept));
    EXPECT_FALSE(s.extra->GetEdExtraSett(42, "Selection", kept));
    EXPECT_EQ(kept.DisplayName, "kept");

    // A copy, so the edits below reach the record only through SetEdExtraMap. The outer size of 5
    // counts languages, not settings.
    auto map = s.extra->GetEdExtraMap();
    ASSERT_EQ(map.size(), 5u);
    map[3]["Selection"].Background = 255;
    map[3]["Selection"].DisplayName = "Marked text";
    EdExtraSett added;
    added.IDLang = 3;
    added.SettName = "Caret";
    map[3]["Caret"] = added;
    s.extra->SetEdExtraMap(map);

    EXPECT_EQ(s.raw("SELECT DisplayName || ':' || Background FROM TEditorExtraSetts WHERE IDLang=3 "
                    "AND SettName='Selection';"),
              "Marked text:255");
    // Language 1 has a setting of the same name. Its unchanged colour shows that the update was
    // limited by language as well.
    EXPECT_EQ(
        s.raw("SELECT Background FROM TEditorExtraSetts WHERE IDLang=1 AND SettName='Selection';"),
        "16766637");
    EXPECT_EQ(s.raw("SELECT COUNT(*) FROM TEditorExtraSetts WHERE SettName='Caret';"), "0");
    ASSERT_TRUE(s.extra->ReloadDB());
    // The added setting was held in memory only, and the reload drops it.
    EXPECT_FALSE(s.extra->GetEdExtraSett(3, "Caret", kept));
}

} // namespace
