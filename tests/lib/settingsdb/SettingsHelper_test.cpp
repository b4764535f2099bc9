/*
 * Checks how SettingsHelper brings a settings database into use: it copies the seed when there is
 * none, merges a newer seed structure into an older database, registers the application and runs
 * its data upgrade when needed. Most tests build a seed and a user database from SQL scripts, call
 * Init, and then inspect the file by separate SQL together with the counters that TestHelper keeps
 * of upgrades, patches and opened databases. The rest call single steps directly, such as the
 * version comparison, adding a column, or GetInfo before and after Done. A failed Init must leave
 * the helper closed and the stored version unraised, so that the next start tries again.
 */
#include "ExtraSettings.h"
#include "RecentProjects.h"
#include "ServersInfo.h"
#include "SettingsHelper.h"
#include "SettingsStoreTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace settingstest;

namespace {

// These are SQL scripts from which buildDb makes a database. kProductSeed, in contrast, is a
// finished database file that can go straight to Init.
const std::string kModelsSeedSql = QUORVEL_TEST_DATA "/SeedWithModels.sql";
const std::string kNotNullSeedSql = QUORVEL_TEST_DATA "/SeedNotNullNoDefault.sql";
const std::string kProductSeedSql = QUORVEL_SOURCE_DIR "/resources/seed/SharedSettings.sql";

const char* const kAlterError = "Failed to alter a table in the settings database using a "
                                "structure read from the seed database.";

// Reads the stored structure version straight from the file, independent of the helper under test.
std::string version(const std::string& db)
{
    return sqlite(db,
                  "SELECT GlobalValue FROM TGlobalSettings WHERE GlobalName='DataBaseVersion';");
}

// An older user database: the product seed with its structure version set
// (or its row removed) and this application registered at a version.
void makeOlderDb(const std::string& db, const std::string& dbVersion,
                 const std::string& appVersion = kAppVersion, const std::string& extra = "")
{
    // An empty dbVersion removes the row instead of storing an empty value. A test that wants the
    // row present but empty has to do so through extra.
    std::string sql = dbVersion.empty()
                          ? "DELETE FROM TGlobalSettings WHERE GlobalName='DataBaseVersion';"
                          : "UPDATE TGlobalSettings SET GlobalValue='" + dbVersion +
                                "' WHERE GlobalName='DataBaseVersion';";
    // The application always gets id 3, which SQL passed as extra can refer to. That SQL runs last
    // and may therefore change what is set up here.
    sql += "INSERT INTO TApplications (IDApp, AppName, AppVersion) VALUES (3, 'Quorvel Skiv', '" +
           appVersion + "');";
    buildDb(db, kProductSeedSql, sql + extra);
}

TEST(SettingsHelperInit, FreshProfileUnderMissingNestedFolderGetsTheSeed)
{
    qvtest::TempDir dir;
    const std::string folder = dir.file("config/Tarnwick Software/Shared");
    const std::string db = folder + "/SharedSettings.tws";
    const std::string seedBefore = qvtest::readFile(kProductSeed);
    // Guards the comparison at the end, since two failed reads would both be empty and look equal.
    ASSERT_FALSE(seedBefore.empty());

    TestHelper helper;
    ASSERT_TRUE(helper.Init(kAppName, kAppVersion, db, kProductSeed)) << helper.GetLastError();
    EXPECT_EQ(helper.GetLastError(), "");
    EXPECT_TRUE(helper.Clear());

    EXPECT_EQ(version(db), "1.0.10");
    EXPECT_EQ(sqlite(db, "SELECT COUNT(*) FROM TApplications WHERE AppName='Quorvel Skiv';"), "1");
    EXPECT_EQ(
        sqlite(
            db,
            "SELECT IDApp || '|' || AppVersion FROM TApplications WHERE AppName='Quorvel Skiv';"),
        std::to_string(helper.GetAppID()) + "|2.10");
    EXPECT_GT(helper.GetAppID(), 0);
    // Only the owner may read the file or enter the folders, including "config", which had to be
    // created on the way.
    EXPECT_EQ(fileMode(db), 0600u);
    EXPECT_EQ(fileMode(dir.file("config")), 0700u);
    EXPECT_EQ(fileMode(folder), 0700u);
    // The seed itself is only ever read.
    EXPECT_EQ(qvtest::readFile(kProductSeed), seedBefore);

    // A new registration runs the application's data upgrade once, with no
    // earlier version, and the helper's hook at the end.
    EXPECT_EQ(helper.upgrades, 1);
    EXPECT_EQ(helper.upgradeAppVersion, "");
    EXPECT_EQ(helper.upgradeDBVersion, "1.0.10");
    EXPECT_EQ(helper.upgradeAppId, helper.GetAppID());
    EXPECT_EQ(helper.patches, 1);

    // Initialising again changes nothing.
    EXPECT_TRUE(helper.Init(kAppName, kAppVersion, db, kProductSeed));
    EXPECT_EQ(helper.upgrades, 1);
    EXPECT_EQ(helper.patches, 1);
}

TEST(SettingsHelperInit, EmptyDatabaseFileIsReplacedBySeed)
{
    qvtest::TempDir dir;
    const std::string db = dir.file("SharedSettings.tws");
    // SQLite accepts a file of zero bytes as a valid empty database, so checking only that the
    // file exists or opens would keep a store without tables.
    ASSERT_TRUE(qvtest::writeFile(db, ""));
    TestHelper helper;
    ASSERT_TRUE(helper.Init(kAppName, kAppVersion, db, kProductSeed)) << helper.GetLastError();
    EXPECT_EQ(version(db), "1.0.10");
    EXPECT_EQ(fileMode(db), 0600u);
}

TEST(SettingsHelperInit, ExpandsTildeInBothPaths)
{
    qvtest::TempDir dir;
    const char* oldHome = std::getenv("HOME");
    // The text is copied because the pointer from getenv may no longer be valid after setenv
    // changes the variable.
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", dir.path().c_str(), 1);
    ASSERT_TRUE(qvtest::writeFile(dir.file("seed.tws"), qvtest::readFile(kProductSeed)));
    TestHelper helper;
    // The result is kept and asserted only after HOME is restored. A fatal assertion here would
    // leave the test early and hand the temporary folder to later tests as their home.
    const bool ok = helper.Init(kAppName, kAppVersion, "~/data/SharedSettings.tws", "~/seed.tws");
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
    ASSERT_TRUE(ok) << helper.GetLastError();
    EXPECT_EQ(version(dir.file("data/SharedSettings.tws")), "1.0.10");
}

TEST(SettingsHelperInit, FailuresNameTheStepAndLeaveNothingOpen)
{
    qvtest::TempDir dir;
    // The first file stands where the second case needs a folder. The other is 4096 bytes without
    // the header that SQLite looks for.
    ASSERT_TRUE(qvtest::writeFile(dir.file("plainfile"), "x"));
    ASSERT_TRUE(qvtest::writeFile(dir.file("garbage.tws"), std::string(4096, 'g')));
    struct Case {
        const char* what;
        std::string db;
        std::string seed;
        std::string error;
    };
    const Case cases[] = {
        {"seed missing", dir.file("a/SharedSettings.tws"), dir.file("nothing.tws"),
         "Failed to copy the seed database to the target directory."},
        {"folder cannot be made", dir.file("plainfile/sub/SharedSettings.tws"), kProductSeed,
         "Failed to create the directory for the settings database."},
        // The store reports an unreadable database on the standard error
        // stream itself; the helper adds no text of its own.
        {"not a database", dir.file("garbage.tws"), kProductSeed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestHelper helper;
        EXPECT_FALSE(helper.Init(kAppName, kAppVersion, c.db, c.seed));
        EXPECT_EQ(helper.GetLastError(), c.error);
        // After a failure the helper must look as if it had never been initialised: no database,
        // id -1 and no objects handed out.
        EXPECT_FALSE(helper.Clear());
        EXPECT_EQ(helper.GetDataBase(), nullptr);
        EXPECT_EQ(helper.GetAppID(), -1);
        ServersInfo* servers = nullptr;
        EXPECT_FALSE(helper.GetInfo(&servers));
        EXPECT_EQ(servers, nullptr);
    }
    // A failed seed copy leaves no file behind.
    EXPECT_FALSE(FSLinux().FileExists(dir.file("a/SharedSettings.tws")));
}

TEST(SettingsHelperInit, StoredStructureVersionDecidesTheMerge)
{
    struct Case {
        const char* stored; // nullptr: no DataBaseVersion row
        bool merged;
    };
    // The seed is at 1.0.10. "1.0" counts as equal because only the parts both versions have are
    // compared, "1.0.9" is older since 9 is less than 10, and an empty or missing version counts
    // as older.
    const Case cases[] = {{"1.0.10", false}, {"1.0.11", false}, {"1.0", false},
                          {"1.0.9", true},   {"", true},        {nullptr, true}};
    qvtest::TempDir seeds;
    const std::string seed = seeds.file("SeedWithModels.tws");
    buildDb(seed, kModelsSeedSql);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::string("stored '") + c.stored + "'" : std::string("no row"));
        qvtest::TempDir dir;
        const std::string db = dir.file("SharedSettings.tws");
        // An empty version passed to makeOlderDb would delete the row, so a stored empty value is
        // made by a separate update.
        if (c.stored && !*c.stored)
            makeOlderDb(db, "1.0.10", kAppVersion,
                        "UPDATE TGlobalSettings SET GlobalValue='' WHERE IDGlobal=1;");
        else
            makeOlderDb(db, c.stored ? c.stored : "");
        TestHelper helper;
        ASSERT_TRUE(helper.Init(kAppName, kAppVersion, db, seed)) << helper.GetLastError();
        EXPECT_EQ(helper.GetPreviousDBVersion(), c.stored ? c.stored : "");
        // The theme table comes from this seed and is not in the older database, so its presence
        // shows whether the merge ran.
        EXPECT_EQ(sqlite(db, "SELECT COUNT(*) FROM sqlite_master WHERE name='TEditorThemes';"),
                  c.merged ? "1" : "0");
        // Without a merge the stored text is left alone, even when it is newer than the seed, as
        // with "1.0.11".
        EXPECT_EQ(version(db), c.merged ? "1.0.10" : (c.stored ? c.stored : ""));
        EXPECT_EQ(
            sqlite(db, "SELECT COUNT(*) FROM TGlobalSettings WHERE GlobalName='DataBaseVersion';"),
            c.merged || c.stored ? "1" : "0");
        // The application is already at 2.10: only a merge runs its upgrade.
        EXPECT_EQ(helper.upgrades, c.merged ? 1 : 0);
        // Merging opens the seed through the same factory.
        EXPECT_EQ(helper.databasesMade, c.merged ? 2 : 1);
    }
}

TEST(SettingsHelperMerge, ModelTablesOverwriteAndRemoveAddedColumnsFillOnlyExistingRows)
{
    qvtest::TempDir dir;
    const std::string seed = dir.file("SeedWithModels.tws");
    const std::string db = dir.file("SharedSettings.tws");
    buildDb(seed, kModelsSeedSql);
    // Snippet 7 stands for a row the user added, with no counterpart in the seed.
    makeOlderDb(db, "1.0.9", kAppVersion,
                "INSERT INTO TSnippets (IDSnippet, IDLang, Label, Description, Value) "
                "VALUES (7, 2, 'Mine', 'A snippet of my own', 'x');");
    const std::string seedBefore = qvtest::readFile(seed);

    TestHelper helper;
    ASSERT_TRUE(helper.Init(kAppName, kAppVersion, db, seed)) << helper.GetLastError();
    EXPECT_EQ(version(db), "1.0.10");

    EXPECT_EQ(sqlite(db, "SELECT IDLang || ':' || FilePattern FROM TEditorLangs ORDER BY IDLang;"),
              "1:*.html;*.htm;*.xhtml;*.shtml\n"
              "2:*.css;*.scss\n" // overwritten
              "3:*.js;*.json\n"  // changed in the seed without permission: kept
              "4:*.php;*.phtml\n"
              "6:*.md;*.markdown"); // 5 removed, 6 inserted
    // Rows 1 to 6 take their CursorPos from the seed's rows of the same id. Row 7 has none there,
    // so it shows -1 and keeps its own description.
    EXPECT_EQ(sqlite(db, "SELECT IDSnippet || ':' || CursorPos || ':' || Description FROM "
                         "TSnippets ORDER BY IDSnippet;"),
              "1:70:Skeleton of an HTML5 document\n"
              "2:9:Link that opens in a new window\n"
              "3:28:Rules for narrow screens\n"
              "4:18:Function declaration\n"
              "5:6:Opening and closing PHP tags\n"
              "6:3:Block comment\n"
              "7:-1:A snippet of my own");
    EXPECT_EQ(sqlite(db, "SELECT IDTheme || ':' || ThemeName || ':' || IsDark FROM TEditorThemes "
                         "ORDER BY IDTheme;"),
              "1:Light:0\n2:Dark:1");
    // The model tables only steer the merge and must not end up in the user's database.
    EXPECT_EQ(sqlite(db, "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%Model';"), "0");
    // Tables the seed lacks are left alone.
    EXPECT_EQ(sqlite(db, "SELECT COUNT(*) FROM TEditorTypes;"),
              sqlite(kProductSeed, "SELECT COUNT(*) FROM TEditorTypes;"));
    EXPECT_EQ(qvtest::readFile(seed), seedBefore);
}

TEST(SettingsHelperMerge, AddedTextDefaultReadsBackWithoutQuotes)
{
    qvtest::TempDir dir;
    const std::string seed = dir.file("seed.tws");
    const std::string db = dir.file("SharedSettings.tws");
    // The text default contains a quote, written doubled in SQL. SQLite reports a column's default
    // as SQL source with its quotes, so using it unchanged as a value would store the quotes too.
    buildDb(seed, kProductSeedSql,
            "ALTER TABLE TRecentProjects ADD COLUMN Label TEXT DEFAULT 'it''s new';"
            "ALTER TABLE TRecentProjects ADD COLUMN Pinned INTEGER NOT NULL DEFAULT 0;");
    makeOlderDb(db, "1.0.9", kAppVersion,
                "INSERT INTO TRecentProjects (IDProject, IDApp, ProjectName, ProjectPath) VALUES "
                "(1, 3, 'a', '/a');");
    TestHelper helper;
    ASSERT_TRUE(helper.Init(kAppName, kAppVersion, db, seed)) << helper.GetLastError();
    // The type is checked as well, because a default of 0 filled in as text would look the same
    // when printed.
    EXPECT_EQ(
        sqlite(db, "SELECT Label || '|' || Pinned || '|' || typeof(Pinned) FROM TRecentProjects;"),
        "it's new|0|integer");
    // A row written later without the column gets the same default.
    EXPECT_EQ(
        sqlite(db,
               "INSERT INTO TRecentProjects (IDApp) VALUES (3); SELECT Label FROM TRecentProjects "
               "WHERE IDProject=2;"),
        "it's new");
}

// SQLite cannot add a NOT NULL column without a default to an existing table, as the rows already
// there would have no valid value.
TEST(SettingsHelperMerge, NotNullColumnWithoutDefaultIsRefused)
{
    qvtest::TempDir dir;
    const std::string seed = dir.file("SeedNotNullNoDefault.tws");
    const std::string db = dir.file("SharedSettings.tws");
    buildDb(seed, kNotNullSeedSql);
    makeOlderDb(db, "1.0.9");
    const std::string columnsBefore =
        sqlite(db, "SELECT name FROM pragma_table_info('TExtraSettings');");

    TestHelper helper;
    EXPECT_FALSE(helper.Init(kAppName, kAppVersion, db, seed));
    EXPECT_EQ(helper.GetLastError(), kAlterError);
    // Unchanged columns together with the old version mean that the next start finds the same
    // state and tries the merge again.
    EXPECT_EQ(sqlite(db, "SELECT name FROM pragma_table_info('TExtraSettings');"), columnsBefore);
    EXPECT_EQ(version(db), "1.0.9");
    EXPECT_EQ(helper.upgrades, 0);
    // A database that could not be brought up to date is not handed out, so nothing can work on
    // the old structure.
    ExtraSettings* extra = nullptr;
    EXPECT_FALSE(helper.GetInfo(&extra));
}

TEST(SettingsHelperMerge, FailureOnLaterTableKeepsVersionAndRollsBackThatTable)
{
    qvtest::TempDir dir;
    const std::string badSeed = dir.file("bad.tws");
    const std::string db = dir.file("SharedSettings.tws");
    // TRecentProjects sorts after TGlobalSettings; its first new column could
    // be added, its second cannot.
    buildDb(badSeed, kProductSeedSql,
            "DROP TABLE TRecentProjects;"
            "CREATE TABLE TRecentProjects (IDProject INTEGER PRIMARY KEY, IDApp INTEGER, "
            "ProjectName TEXT, "
            "ProjectPath TEXT, Pinned INTEGER DEFAULT 0, Broken INTEGER NOT NULL);");
    // No DataBaseVersion row at all, and the row id the seed's version row
    // has is free (the store's own number sits elsewhere).
    makeOlderDb(db, "", kAppVersion,
                "INSERT INTO TGlobalSettings (IDGlobal, GlobalName, GlobalValue, GlobalEncrypt, "
                "GlobalFormat) "
                "VALUES (5, 'MagicNumber', '12345', 0, 0);");

    TestHelper helper;
    EXPECT_FALSE(helper.Init(kAppName, kAppVersion, db, badSeed));
    EXPECT_EQ(helper.GetLastError(), kAlterError);
    // The table holding the version was merged before the failure, yet the version row must not
    // have come along with it. Were it there, the next start would take the structure as current
    // and skip the merge.
    EXPECT_EQ(
        sqlite(db, "SELECT COUNT(*) FROM TGlobalSettings WHERE GlobalName='DataBaseVersion';"),
        "0");
    // "Pinned" could be added on its own, but it belongs to the same table as the refused "Broken"
    // and has to be undone with it.
    EXPECT_EQ(
        sqlite(db,
               "SELECT COUNT(*) FROM pragma_table_info('TRecentProjects') WHERE name='Pinned';"),
        "0");

    // The next start merges again.
    TestHelper again;
    // With a usable seed the same file now merges fully, which would fail if the first attempt had
    // left traces in the way.
    ASSERT_TRUE(again.Init(kAppName, kAppVersion, db, kProductSeed)) << again.GetLastError();
    EXPECT_EQ(version(db), "1.0.10");
    EXPECT_EQ(
        sqlite(db, "SELECT COUNT(*) FROM TGlobalSettings WHERE GlobalName='DataBaseVersion';"),
        "1");
}

TEST(SettingsHelperMerge, InsertClashingWithUniqueIndexIsSkipped)
{
    qvtest::TempDir dir;
    const std::string seed = dir.file("SeedWithModels.tws");
    const std::string db = dir.file("SharedSettings.tws");
    buildDb(seed, kModelsSeedSql);
    // The user's own "Markdown" row has id 9, and the unique index forbids a second row of that
    // name, so the seed's row cannot be inserted.
    makeOlderDb(db, "1.0.9", kAppVersion,
                "CREATE UNIQUE INDEX LangNames ON TEditorLangs(LangName);"
                "INSERT INTO TEditorLangs (IDLang, LangName) VALUES (9, 'Markdown');");
    TestHelper helper;
    ASSERT_TRUE(helper.Init(kAppName, kAppVersion, db, seed)) << helper.GetLastError();
    EXPECT_EQ(
        sqlite(db, "SELECT group_concat(IDLang) FROM TEditorLangs WHERE LangName='Markdown';"),
        "9");
    // One skipped row does not count as a failed merge, so the version is still raised.
    EXPECT_EQ(version(db), "1.0.10");
}

TEST(SettingsHelperMerge, UpgradeDBLeavesTheLastErrorAlone)
{
    qvtest::TempDir dir;
    const std::string seed = dir.file("SeedNotNullNoDefault.tws");
    buildDb(seed, kNotNullSeedSql);
    FreshStore store;
    // UpgradeDB comes first, while the last error is still empty. The same seed passed to
    // UpdateTableStructure then fails with a text, which shows that the two differ only in
    // reporting.
    EXPECT_FALSE(store.helper.UpgradeDB(seed));
    EXPECT_EQ(store.helper.GetLastError(), "");
    EXPECT_FALSE(store.helper.UpdateTableStructure(seed));
    EXPECT_EQ(store.helper.GetLastError(), kAlterError);
    EXPECT_FALSE(store.helper.UpdateTableStructure(dir.file("missing.tws")));
    EXPECT_EQ(store.helper.GetLastError(), "Failed to open the seed database for reading.");
}

TEST(SettingsHelperMerge, AddFieldToTableRefusesNotNullWithoutDefault)
{
    FreshStore store;
    SFieldInfo field;
    field.name = "Scope";
    field.type = "INTEGER";
    field.notnull = true;
    EXPECT_FALSE(store.helper.AddFieldToTable(store.db, "TExtraSettings", field));
    // The same field passes once NOT NULL is off, so the refusal above came from that flag
    // combined with the missing default.
    field.notnull = false;
    EXPECT_TRUE(store.helper.AddFieldToTable(store.db, "TExtraSettings", field));
    std::vector<SFieldInfo> fields;
    ASSERT_TRUE(store.helper.GetFieldsList(store.db, "TExtraSettings", fields));
    ASSERT_FALSE(fields.empty());
    // The fields come back in table order, so the key column is first and the one just added is
    // last.
    EXPECT_EQ(fields.front().name, "IDExtraSettings");
    EXPECT_TRUE(fields.front().pk);
    EXPECT_EQ(fields.back().name, "Scope");
    // A column without a default is reported with an empty text, not with the word NULL.
    EXPECT_EQ(fields.back().dflt_value, "");
    // Table names are found whatever their letter case, as in SQLite itself.
    EXPECT_TRUE(store.helper.TableExists(store.db, "textrasettings"));
    EXPECT_FALSE(store.helper.TableExists(store.db, "TNothing"));
}

// A new database starts as a copy of the seed and so receives its model tables too. Init has to
// drop them from the copy, while the seed keeps its one.
TEST(SettingsHelperMerge, FreshCopyOfSeedWithModelTablesDropsThem)
{
    qvtest::TempDir dir;
    const std::string seed = dir.file("SeedWithModels.tws");
    buildDb(seed, kModelsSeedSql);
    TestHelper helper;
    ASSERT_TRUE(helper.Init(kAppName, kAppVersion, dir.file("new/SharedSettings.tws"), seed));
    EXPECT_EQ(sqlite(dir.file("new/SharedSettings.tws"),
                     "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%Model';"),
              "0");
    EXPECT_EQ(sqlite(seed, "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%Model';"), "1");
}

TEST(SettingsHelperVersions, CompareDatabaseVersions)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Parts are compared as numbers, so 1.0.10 is above 1.0.9 and 1.2 is below 1.10. Surplus parts
    // are ignored, which makes 1.0.10 equal to 1.0 and to 1.0.10.3. An empty or non-numeric text
    // acts like a single part of 0: 1.0.10 is above it because 1 is more than 0, but 0.9 ties with
    // it.
    const Case cases[] = {
        {"1.0.10", "1.0.9", 1},  {"1.0.10", "", 1},     {"1.0.10", "1.0.10.3", 0},
        {"1.0.10", "1.0", 0},    {"1.0.10", "2", -1},   {"1.0.10", "1.0.10", 0},
        {"1.0.9", "1.0.10", -1}, {"1.2", "1.10", -1},   {"", "", 0},
        {"abc", "xyz", 0},       {"1.0.10", "1.1", -1}, {"0.9", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsHelper::CompareDatabaseVersions(c.a, c.b), c.expected)
            << c.a << " vs " << c.b;
}

TEST(SettingsHelperVersions, StoredApplicationVersionDecidesTheDataUpgrade)
{
    struct Case {
        const char* stored; // nullptr: the application has no row yet
        bool upgrade;
    };
    // Versions compare as byte strings.
    const Case cases[] = {{"2.9", false}, {"2.1", true}, {"2.10", false}, {"2.11", false},
                          {"10.0", true}, {"", true},    {nullptr, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::string("stored '") + c.stored + "'" : std::string("no row"));
        qvtest::TempDir dir;
        const std::string db = dir.file("SharedSettings.tws");
        // The product seed holds no row for this application, so building from it alone gives the
        // unregistered case.
        if (c.stored)
            makeOlderDb(db, "1.0.10", c.stored);
        else
            buildDb(db, kProductSeedSql);
        TestHelper helper;
        ASSERT_TRUE(helper.Init(kAppName, kAppVersion, db, kProductSeed)) << helper.GetLastError();
        EXPECT_EQ(helper.upgrades, c.upgrade ? 1 : 0);
        EXPECT_EQ(helper.GetPreviousAppVersion(), c.stored ? c.stored : "");
        if (c.upgrade) {
            EXPECT_EQ(helper.upgradeAppVersion, c.stored ? c.stored : "");
        }
        // A stored version that sorts after 2.10 is kept, not lowered. The case without a row
        // always upgrades, so its null pointer is never used as the expected text.
        EXPECT_EQ(sqlite(db, "SELECT AppVersion FROM TApplications WHERE AppName='Quorvel Skiv';"),
                  c.upgrade ? "2.10" : c.stored);
        // The patch hook runs on each of these first starts, whether or not the data upgrade did.
        EXPECT_EQ(helper.patches, 1);
    }
}

TEST(SettingsHelperApplications, DuplicateRowsKeepTheFirst)
{
    qvtest::TempDir dir;
    const std::string db = dir.file("SharedSettings.tws");
    // Ids 3 and 7 carry the same application name. Row 5 between them belongs to another
    // application and must survive the removal of the duplicate.
    buildDb(db, kProductSeedSql,
            "INSERT INTO TApplications (IDApp, AppName, UsesCommonServers, AppVersion) VALUES (3, "
            "'Quorvel Skiv', 0, '2.10');"
            "INSERT INTO TApplications (IDApp, AppName, AppVersion) VALUES (5, 'Other', '1.0');"
            "INSERT INTO TApplications (IDApp, AppName, AppVersion) VALUES (7, 'Quorvel Skiv', "
            "'2.10');");
    TestHelper helper;
    ASSERT_TRUE(helper.Init(kAppName, kAppVersion, db, kProductSeed));
    EXPECT_EQ(helper.GetAppID(), 3);
    EXPECT_EQ(
        sqlite(db,
               "SELECT group_concat(IDApp) FROM (SELECT IDApp FROM TApplications ORDER BY IDApp);"),
        "3,5");
    // The application's own flags are not touched by the registration.
    EXPECT_EQ(sqlite(db, "SELECT UsesCommonServers FROM TApplications WHERE IDApp=3;"), "0");
}

TEST(SettingsHelperApplications, UpdateAppInfoWritesOnlyFlagsOtherThanOne)
{
    FreshStore store;
    ApplicationInfo info;
    // A second object on the same open database, which finds the row the helper registered instead
    // of adding one.
    ASSERT_TRUE(info.Init(kAppName, store.db));
    info.ReadAppInfo();
    EXPECT_EQ(info.IDApp, store.helper.GetAppID());
    // 68 is neither 0 nor 1, so it would be noticed if the call below wrote its 1 into this
    // column.
    store.raw("UPDATE TApplications SET UsesCommonProxies=68 WHERE AppName='Quorvel Skiv';");
    // A flag of 1 leaves its column alone and any other value here is stored: servers becomes 0
    // and templates 2, while the editor flag stays 1 and proxies stays 68. The joined result is
    // "3.0|10|68|2".
    EXPECT_TRUE(info.UpdateAppInfo("3.0", 1, 0, 1, 2));
    EXPECT_EQ(
        store.raw("SELECT AppVersion || '|' || UsesCommonEditor || UsesCommonServers || '|' || "
                  "UsesCommonProxies "
                  "|| '|' || UsesCommonTemplates FROM TApplications WHERE AppName='Quorvel Skiv';"),
        "3.0|10|68|2");
    EXPECT_EQ(info.AppVersion, "3.0");

    // An application of its own database registers itself.
    ApplicationInfo other;
    // Here Init gets a path instead of an open database. No row exists for "Other", so
    // UpdateAppInfo has to create one with a new id.
    ASSERT_TRUE(other.Init("Other", store.dbPath));
    EXPECT_TRUE(other.UpdateAppInfo("1.5", 1, 1, 1, 1));
    EXPECT_GT(other.IDApp, store.helper.GetAppID());
    EXPECT_EQ(store.raw("SELECT AppVersion FROM TApplications WHERE IDApp=" +
                        std::to_string(other.IDApp) + ";"),
              "1.5");
}

TEST(SettingsHelperGetInfo, SameObjectOnlyWhileInitialised)
{
    TestHelper helper;
    // The sentinel is only compared and never followed. Being non-null, it tells an untouched
    // argument from one that was set to null.
    ServersInfo* sentinel = reinterpret_cast<ServersInfo*>(&helper);
    ServersInfo* servers = sentinel;
    EXPECT_FALSE(helper.GetInfo(&servers));
    EXPECT_EQ(servers, sentinel);

    qvtest::TempDir dir;
    ASSERT_TRUE(helper.Init(kAppName, kAppVersion, dir.file("SharedSettings.tws"), kProductSeed));
    ServersInfo* again = nullptr;
    ASSERT_TRUE(helper.GetInfo(&servers));
    ASSERT_TRUE(helper.GetInfo(&again));
    EXPECT_EQ(servers, again);
    // The object handed out works on the helper's own connection and application id, not on a
    // second connection to the file.
    EXPECT_EQ(servers->GetDB(), helper.GetDataBase());
    EXPECT_EQ(servers->GetAppID(), helper.GetAppID());

    ExtraSettings* extra1 = nullptr;
    ExtraSettings* extra2 = nullptr;
    RecentProjects* recent1 = nullptr;
    RecentProjects* recent2 = nullptr;
    EXPECT_TRUE(helper.GetInfo(&extra1) && helper.GetInfo(&extra2));
    EXPECT_TRUE(helper.GetInfo(&recent1) && helper.GetInfo(&recent2));
    EXPECT_EQ(extra1, extra2);
    EXPECT_EQ(recent1, recent2);
    EXPECT_EQ(recent1->GetAppID(), helper.GetAppID());

    // The objects handed out earlier are not used after Done. The pointer is set back to the
    // sentinel so that the refused call can be checked in the same way as before Init.
    helper.Done();
    servers = sentinel;
    EXPECT_FALSE(helper.GetInfo(&servers));
    EXPECT_EQ(servers, sentinel);
    EXPECT_EQ(helper.GetAppID(), -1);
    // Clear reports false when nothing is open, which is why the failure tests above use it as a
    // sign of a closed helper.
    EXPECT_FALSE(helper.Clear());
}

TEST(SettingsHelperGlobals, KeyReachesTheDatabase)
{
    const std::string key(99, 'k');
    for (bool withKey : {false, true}) {
        SCOPED_TRACE(withKey ? "with key" : "without key");
        qvtest::TempDir dir;
        TestHelper helper;
        // The key is set before Init because the database is opened there. Without it the store
        // has to refuse an encrypted value instead of writing it in plain form.
        if (withKey)
            helper.SetGlobalsKey(key);
        ASSERT_TRUE(
            helper.Init(kAppName, kAppVersion, dir.file("SharedSettings.tws"), kProductSeed));
        // An encrypted global needs the key.
        EXPECT_EQ(helper.GetDataBase()->SetGlobalSetting("Token", "plain value", true, EDT_TEXT),
                  withKey);
    }
}

TEST(SettingsHelperText, StdMakeLower)
{
    // Digits, spaces and underscores have no lower case and stay as they are.
    EXPECT_EQ(SettingsHelper::StdMakeLower("CurlSwitches ID_9"), "curlswitches id_9");
    // Bytes beyond ASCII pass unchanged.
    EXPECT_EQ(SettingsHelper::StdMakeLower("\xC3\x84X"), "\xC3\x84x");
}

} // namespace
