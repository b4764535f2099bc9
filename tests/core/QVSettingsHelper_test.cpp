// The application's data upgrade of the shared settings database, on real
// SQLite files: the version steering, the hosting-account move, the editor
// table conversion and the CurlSwitches column, directly and through Init on
// databases as older builds left them.

#include "QVSettingsHelper.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kSeed = QUORVEL_BUILD_RESOURCES "/SharedSettings.tws";
const std::string kSeedSql = QUORVEL_SOURCE_DIR "/resources/seed/SharedSettings.sql";
const std::string kAppName = "Quorvel Skiv";

using qvtest::sqlite;

// A database as an older build left it: the seed script plus changes.
void buildDb(const std::string& db, const std::string& extra)
{
    const std::string script = qvtest::readFile(kSeedSql);
    ASSERT_FALSE(script.empty()) << kSeedSql;
    std::string out;
    ASSERT_EQ(
        qvtest::runProgram("sqlite3", {"-batch", "-bail", db}, script + "\n" + extra + "\n", out),
        0);
}

bool hasColumn(const std::string& db, const std::string& table, const std::string& column)
{
    return sqlite(db, "SELECT COUNT(*) FROM pragma_table_info('" + table + "') WHERE name='" +
                          column + "';") == "1";
}

bool hasTable(const std::string& db, const std::string& table)
{
    return sqlite(db, "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='" + table +
                          "';") == "1";
}

// Lets a test set the versions the upgrade is steered by, and counts the
// CurlSwitches step.
class SteeredHelper : public QVSettingsHelper {
public:
    void setPrevious(const std::string& dbVersion, const std::string& appVersion)
    {
        m_prevDBVersion = dbVersion;
        m_prevAppVersion = appVersion;
    }
    bool UpdateServerSettings() override
    {
        ++serverSettingsCalls;
        return QVSettingsHelper::UpdateServerSettings();
    }
    int serverSettingsCalls = 0;
};

// An open store on a fresh profile, with what each upgrade step works on:
// hosting accounts left by an old build under another owner, the old editor
// table, and this application's sharing flags cleared.
struct UpgradeFixture {
    UpgradeFixture()
    {
        EXPECT_TRUE(helper.Init(kAppName, "2.10", db, kSeed)) << helper.GetLastError();
        app = std::to_string(helper.GetAppID());
        helper.serverSettingsCalls = 0;
        sqlite(db,
               "UPDATE TApplications SET UsesCommonServers=0, UsesCommonProxies=0, "
               "UsesCommonTemplates=0,"
               " UsesCommonEditor=0 WHERE IDApp=" +
                   app +
                   ";"
                   "INSERT INTO TServers (IDServer, IDApp, ServerName, Protocol) VALUES"
                   " (1, 99, 'anna (Quorvel)', 7), (2, 99, 'site (Quorvel)', 0), (3, 99, 'bob', 7);"
                   "CREATE TABLE TEditorCommon (IDEditorCommon INTEGER, IDApp INTEGER, "
                   "ShowLineNumbers INTEGER,"
                   " WordWrap INTEGER, FontName TEXT);"
                   "INSERT INTO TEditorCommon VALUES (4, " +
                   app + ", 1, 0, NULL), (1, -1, 0, 1, 'Mono');");
    }

    std::string owners() const
    {
        return sqlite(
            db, "SELECT group_concat(IDApp) FROM (SELECT IDApp FROM TServers ORDER BY IDServer);");
    }
    std::string flags() const
    {
        return sqlite(db, "SELECT UsesCommonServers || UsesCommonProxies || UsesCommonTemplates || "
                          "UsesCommonEditor"
                          " FROM TApplications WHERE IDApp=" +
                              app + ";");
    }
    std::string editorRows() const
    {
        return sqlite(
            db, "SELECT group_concat(r, ';') FROM (SELECT IDEditorCommon || ',' || IDApp || ',' || "
                "ECName"
                " || ',' || ifnull(ECValue, 'NULL') || ',' || ECFormat AS r FROM TEditorConfig"
                " ORDER BY IDEditorConfig);");
    }

    qvtest::TempDir dir;
    std::string db = dir.file("SharedSettings.tws");
    SteeredHelper helper;
    std::string app;
};

TEST(QVSettingsHelperVersions, PartsAreReadLikeAtoiAndMissingOnesCountAsMinusOne)
{
    struct Case {
        const char* version;
        std::vector<int> parts;
    };
    const Case cases[] = {
        {"", {-1, -1, -1}},  {"1.0.7", {1, 0, 7}}, {"1.0", {1, 0, -1}},  {"2.10.3.9", {2, 10, 3}},
        {"1..3", {1, 0, 3}}, {"abc", {0, -1, -1}}, {"7x.2", {7, 2, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVSettingsHelper::VersionParts(c.version, 3), c.parts) << c.version;
    EXPECT_EQ(QVSettingsHelper::VersionParts("2.1", 2), (std::vector<int>{2, 1}));
}

TEST(QVSettingsHelperUpgrade, StepsFollowTheDatabaseAndApplicationVersions)
{
    struct Case {
        const char* dbVersion;
        const char* appVersion;
        bool accountsMoved;
        bool editorConverted;
        bool flagsSet;
        bool curlStep;
    };
    const Case cases[] = {
        {"1.0.7", "2.10", true, true, false, false},
        {"1.0.8", "2.10", false, true, false, false},
        {"1.0.9", "2.10", false, false, false, false},
        {"1.0.10", "2.10", false, false, false, false},
        {"", "", true, true, true, true}, // a new registration in an unversioned database
        {"1.0.10", "1.1", false, false, true, true},
        {"1.0.10", "1.5", false, false, false, false}, // minor 5 is above 1 for both steps
        {"1.0.10", "2.1", false, false, false, true},
        {"1.0.10", "2.0", false, false, false, true},
        {"2.0.1", "3.0", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("database ") + c.dbVersion + ", application " + c.appVersion);
        UpgradeFixture f;
        f.helper.setPrevious(c.dbVersion, c.appVersion);
        EXPECT_TRUE(f.helper.UpdateApplicationData());

        // Only the tagged hosting account moves; the tagged FTP server and the
        // untagged account stay with their owner.
        EXPECT_EQ(f.owners(), c.accountsMoved ? f.app + ",99,99" : "99,99,99");
        EXPECT_EQ(hasTable(f.db, "TEditorCommon"), !c.editorConverted);
        EXPECT_EQ(f.editorRows().empty(), !c.editorConverted);
        EXPECT_EQ(f.flags(), c.flagsSet ? "1111" : "0000");
        EXPECT_EQ(f.helper.serverSettingsCalls, c.curlStep ? 1 : 0);
    }
}

TEST(QVSettingsHelperUpgrade, EditorTableBecomesOneRowPerSetting)
{
    UpgradeFixture f;
    ASSERT_TRUE(f.helper.UpgradeEditorSettingsTable());
    // This application's own row only, a NULL value kept as NULL.
    EXPECT_EQ(f.editorRows(), "4," + f.app + ",ShowLineNumbers,1,0;4," + f.app +
                                  ",WordWrap,0,0;4," + f.app + ",FontName,NULL,0");
    EXPECT_FALSE(hasTable(f.db, "TEditorCommon"));
    // Nothing left to convert.
    EXPECT_TRUE(f.helper.UpgradeEditorSettingsTable());

    // Without rows of its own the application takes the default rows.
    UpgradeFixture defaults;
    sqlite(defaults.db, "DELETE FROM TEditorCommon WHERE IDApp=" + defaults.app + ";");
    ASSERT_TRUE(defaults.helper.UpgradeEditorSettingsTable());
    EXPECT_EQ(defaults.editorRows(), "1," + defaults.app + ",ShowLineNumbers,0,0;1," +
                                         defaults.app + ",WordWrap,1,0;1," + defaults.app +
                                         ",FontName,Mono,0");
}

TEST(QVSettingsHelperUpgrade, FailedEditorConversionLeavesTheOldTable)
{
    UpgradeFixture f;
    // The third insert is refused: the two before it must not stay.
    sqlite(f.db, "CREATE TRIGGER Refuse BEFORE INSERT ON TEditorConfig WHEN NEW.ECName = 'FontName'"
                 " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_FALSE(f.helper.UpgradeEditorSettingsTable());
    EXPECT_TRUE(hasTable(f.db, "TEditorCommon"));
    EXPECT_EQ(sqlite(f.db, "SELECT COUNT(*) FROM TEditorCommon;"), "2");
    EXPECT_EQ(sqlite(f.db, "SELECT COUNT(*) FROM TEditorConfig;"), "0");
    // The store is usable afterwards: no transaction was left open.
    sqlite(f.db, "DROP TRIGGER Refuse;");
    EXPECT_TRUE(f.helper.UpgradeEditorSettingsTable());
    EXPECT_EQ(sqlite(f.db, "SELECT COUNT(*) FROM TEditorConfig;"), "3");
}

TEST(QVSettingsHelperUpgrade, CurlSwitchesColumnIsAddedOnlyWhereMissing)
{
    UpgradeFixture f;
    EXPECT_FALSE(f.helper.UpdateServerSettings()); // the seed has it

    sqlite(f.db, "ALTER TABLE TServers DROP COLUMN CurlSwitches;");
    ASSERT_FALSE(hasColumn(f.db, "TServers", "CurlSwitches"));
    EXPECT_TRUE(f.helper.UpdateServerSettings());
    EXPECT_EQ(sqlite(f.db, "SELECT type || ',' || \"notnull\" || ',' || dflt_value FROM "
                           "pragma_table_info('TServers')"
                           " WHERE name='CurlSwitches';"),
              "INTEGER,1,0");
    // Rows stored before keep their data and read the switch as off.
    EXPECT_EQ(sqlite(f.db, "SELECT group_concat(ServerName || '=' || CurlSwitches) FROM TServers;"),
              "anna (Quorvel)=0,site (Quorvel)=0,bob=0");
    EXPECT_FALSE(f.helper.UpdateServerSettings());
}

// Through Init, as a start of the application on a database a 1.x build left:
// the structure merge runs the whole upgrade.
TEST(QVSettingsHelperInit, OldDatabaseIsUpgradedAtStart)
{
    qvtest::TempDir dir;
    const std::string db = dir.file("SharedSettings.tws");
    buildDb(db,
            "UPDATE TGlobalSettings SET GlobalValue='1.0.7' WHERE GlobalName='DataBaseVersion';"
            "INSERT INTO TApplications (IDApp, AppName, UsesCommonServers, UsesCommonProxies,"
            " UsesCommonTemplates, UsesCommonEditor, AppVersion) VALUES (5, 'Quorvel Skiv', 0, 0, "
            "0, 0, '1.0');"
            "INSERT INTO TServers (IDServer, IDApp, ServerName, Protocol) VALUES (1, 2, 'anna "
            "(Quorvel)', 7);"
            "CREATE TABLE TEditorCommon (IDEditorCommon INTEGER, IDApp INTEGER, WordWrap INTEGER);"
            "INSERT INTO TEditorCommon VALUES (1, 5, 1);");
    {
        QVSettingsHelper helper;
        ASSERT_TRUE(helper.Init(kAppName, "2.10", db, kSeed)) << helper.GetLastError();
        EXPECT_EQ(helper.GetAppID(), 5);
    }
    EXPECT_EQ(sqlite(db, "SELECT IDApp FROM TServers WHERE IDServer=1;"), "5");
    EXPECT_FALSE(hasTable(db, "TEditorCommon"));
    EXPECT_EQ(sqlite(db, "SELECT IDApp || ',' || ECName || ',' || ECValue FROM TEditorConfig;"),
              "5,WordWrap,1");
    EXPECT_EQ(sqlite(db, "SELECT UsesCommonServers || UsesCommonProxies || UsesCommonTemplates || "
                         "UsesCommonEditor"
                         " || ',' || AppVersion FROM TApplications WHERE IDApp=5;"),
              "1111,2.10");
    EXPECT_EQ(
        sqlite(db, "SELECT GlobalValue FROM TGlobalSettings WHERE GlobalName='DataBaseVersion';"),
        "1.0.10");
}

// With the current structure only the application version decides, compared
// byte by byte: 2.9 sorts after 2.10, so it runs no upgrade at all.
TEST(QVSettingsHelperInit, CurlSwitchesFollowsTheStoredApplicationVersion)
{
    struct Case {
        const char* appVersion;
        bool added;
    };
    const Case cases[] = {{"2.1", true}, {"2.9", false}, {"2.10", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appVersion);
        qvtest::TempDir dir;
        const std::string db = dir.file("SharedSettings.tws");
        buildDb(db, std::string("ALTER TABLE TServers DROP COLUMN CurlSwitches;"
                                "INSERT INTO TApplications (IDApp, AppName, AppVersion) VALUES (3, "
                                "'Quorvel Skiv', '") +
                        c.appVersion + "');");
        {
            QVSettingsHelper helper;
            ASSERT_TRUE(helper.Init(kAppName, "2.10", db, kSeed)) << helper.GetLastError();
        }
        EXPECT_EQ(hasColumn(db, "TServers", "CurlSwitches"), c.added);
    }
}

} // namespace
