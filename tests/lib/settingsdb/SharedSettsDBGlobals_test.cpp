// Global settings of the settings database and the keys of its encrypted
// columns: the derived password, the user's password, and changing or
// dropping it.
#include "CppSQLite3.h"
#include "Encrypter2.h"
#include "SharedSettsDB.h"
#include "SharedSettsDBTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

// Longer than 56 characters, which EncryptedGlobalRoundTrip relies on when it compares this key
// with its own first 56.
const std::string kGlobalsKey = "k9Qw3Zr7Lm2Xb8Nv4Tc6Hy1Pd5Gs0Fj3Ke7Ua9Wi2Oo4Rq6Se8Ti1Yu3Vx5Zn7Bm9C"
                                "a2Dl4Ef6Gh8Jk0Lp2Mq4Nr6Os8Pt0Qu";

using settingstest::CapturingStore;
using settingstest::raw;
using settingstest::rawExec;

// Reads through a separate connection, so the result is what the file holds and not what a store
// has cached. A name without a row comes back as "<no row>". The name is pasted between single
// quotes, so it must not contain one.
std::string globalValue(const std::string& path, const std::string& name)
{
    return raw(path, "SELECT GlobalValue FROM TGlobalSettings WHERE GlobalName='" + name + "'");
}

// The password every application sharing the file derives from the
// per-installation number: the C library's generator seeded with it.
std::string derivedFrom(int number)
{
    // Reseeds the generator of the whole process, so the result depends only on the number and on
    // the C library's rand. The loop must follow directly, since another call to rand in between
    // would shift the sequence.
    std::srand(static_cast<unsigned>(number));
    std::string password;
    // A remainder of 0 to 92 plus 33 gives the codes 33 to 125, that is '!' to '}': a remainder of
    // 0 becomes '!', 32 becomes 'A' and 92 becomes '}'. No space, '~' or control character can
    // occur.
    for (int i = 0; i < 56; ++i)
        password += static_cast<char>(std::rand() % 93 + 33);
    return password;
}

// Gives each test its own copy of the seed database in its own directory, so dropped tables,
// triggers and extra rows never reach another test. The helpers open short-lived connections of
// their own beside the store under test, which lets a test prepare the file before Init and
// inspect it afterwards.
class SeedCopy : public testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("SharedSettings.tws");
        const std::string seed = qvtest::readFile(QUORVEL_BUILD_RESOURCES "/SharedSettings.tws");
        // A fatal failure in SetUp keeps the test body from running, so a missing seed is reported
        // here and not as a string of odd mismatches later.
        ASSERT_FALSE(seed.empty()) << "the seed database was not generated";
        ASSERT_TRUE(qvtest::writeFile(path, seed));
    }

    // Puts a row straight into the file, past the store's cache and cipher. The value is stored
    // exactly as given even when encrypt is 1, so the caller has to encrypt it first. It only
    // inserts: calling it twice with one name leaves two rows, which
    // CacheIsReadOnceAndTheLaterOfTwoRowsWins needs.
    void setGlobalRaw(const std::string& name, const std::string& value, int encrypt,
                      int format = 2)
    {
        CppSQLite3DB db;
        db.open(path.c_str());
        CppSQLite3Buffer sql;
        // %Q adds the surrounding quotes and doubles those inside the value, so keys and cipher
        // texts with apostrophes survive.
        sql.format(
            "INSERT INTO TGlobalSettings (GlobalName, GlobalValue, GlobalEncrypt, GlobalFormat)"
            " VALUES (%Q, %Q, %d, %d)",
            name.c_str(), value.c_str(), encrypt, format);
        db.execDML(sql);
    }

    // Counts the statements that change TGlobalSettings, and separately those
    // that touch anything but GlobalValue.
    void countGlobalWrites()
    {
        // SQLite fires an UPDATE OF trigger when a listed column is named in the SET clause, even
        // if its value stays the same. An update that also set GlobalFormat to its old value would
        // therefore still leave 'other'. Call this before Init if the insert of the
        // per-installation number is to be counted.
        rawExec(path, "CREATE TABLE Writes (Kind TEXT);"
                      "CREATE TRIGGER WInsert AFTER INSERT ON TGlobalSettings BEGIN INSERT INTO "
                      "Writes VALUES ('insert'); END;"
                      "CREATE TRIGGER WValue AFTER UPDATE OF GlobalValue ON TGlobalSettings BEGIN "
                      "INSERT INTO Writes VALUES ('value'); END;"
                      "CREATE TRIGGER WOther AFTER UPDATE OF IDGlobal, GlobalName, GlobalEncrypt, "
                      "GlobalFormat ON TGlobalSettings"
                      " BEGIN INSERT INTO Writes VALUES ('other'); END;");
    }

    // Returns the recorded kinds in the order they fired, each followed by a semicolon: one insert
    // and then one value update read "insert;value;". The table is not cleared, so each later
    // result extends the earlier one.
    std::string writes()
    {
        CppSQLite3DB db;
        db.open(path.c_str());
        std::string out;
        for (CppSQLite3Query q = db.execQuery("SELECT Kind FROM Writes ORDER BY rowid"); !q.eof();
             q.nextRow())
            out += std::string(q.getStringField(0)) + ";";
        return out;
    }

    qvtest::TempDir dir;
    std::string path;
};

// ---------------------------------------------------------------------------
// The derived password

TEST_F(SeedCopy, FirstOpenStoresTheNumberOnceAndEveryOpenDerivesTheSameKey)
{
    // Declared outside the block so that it outlives the first store; the second one then has to
    // get the same key from the file alone.
    std::string first;
    {
        CapturingStore db;
        ASSERT_TRUE(db.Init(path)) << db.log;
        first = db.GetDbPassword();
        ASSERT_TRUE(db.InsertIntoTable("TServers", {"IDServer", "ServerPass"}, {"1", "kept"}));
    }
    EXPECT_EQ("1",
              raw(path, "SELECT COUNT(*) FROM TGlobalSettings WHERE GlobalName='MagicNumber'"));
    EXPECT_EQ(
        "0", raw(path, "SELECT GlobalEncrypt FROM TGlobalSettings WHERE GlobalName='MagicNumber'"));
    EXPECT_EQ("0",
              raw(path, "SELECT GlobalFormat FROM TGlobalSettings WHERE GlobalName='MagicNumber'"));
    // atoi gives 0 for text without a leading number, so the check below also fails if the row is
    // missing and globalValue returns "<no row>".
    const int number = std::atoi(globalValue(path, "MagicNumber").c_str());
    EXPECT_GT(number, 0);

    ASSERT_EQ(56u, first.size());
    for (char c : first) {
        EXPECT_GE(c, '!');
        EXPECT_LE(c, '}');
    }
    EXPECT_EQ(derivedFrom(number), first);

    CapturingStore again;
    ASSERT_TRUE(again.Init(path));
    EXPECT_EQ(first, again.GetDbPassword());
    // Generating the password again must reuse the stored number. A fresh one would change the key
    // and could add a second row, which the count below would show.
    std::string generated;
    again.GenerateAutoPassword(generated);
    EXPECT_EQ(first, generated);
    EXPECT_EQ("1",
              raw(path, "SELECT COUNT(*) FROM TGlobalSettings WHERE GlobalName='MagicNumber'"));
    // Reading the column back proves that the key derived on the second open fits what the first
    // store encrypted, beyond the two password strings being equal.
    ASSERT_TRUE(again.ExecQuery("TServers", "SELECT * FROM TServers"));
    EXPECT_EQ("kept", again.GetStringFieldQuery("ServerPass"));
    EXPECT_EQ("", again.log);
}

// A number that cannot be stored would give a key nobody can derive again:
// the open fails and listed columns are neither written nor stored in clear.
TEST_F(SeedCopy, UnstorableNumberLeavesNoColumnKey)
{
    // The trigger refuses only the row named MagicNumber, so the failure comes from storing the
    // number and not from a table that cannot be written at all.
    rawExec(
        path,
        "CREATE TRIGGER NoNumber BEFORE INSERT ON TGlobalSettings WHEN NEW.GlobalName='MagicNumber'"
        " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    CapturingStore db;
    // Init reports failure, yet the connection stays open: the statements below still run, and
    // only those that name an encrypted column are refused.
    EXPECT_FALSE(db.Init(path));
    EXPECT_EQ("", db.GetDbPassword());
    EXPECT_NE(std::string::npos, db.log.find("no column key"));

    EXPECT_FALSE(db.InsertIntoTable("TServers", {"IDServer", "ServerPass"}, {"1", "secret"}));
    // A row without an encrypted column is accepted without a key. It also gives the update below
    // a row to match, so that its refusal is not just a matter of finding nothing.
    EXPECT_TRUE(db.InsertIntoTable("TServers", {"IDServer", "ServerName"}, {"2", "plain"}));
    EXPECT_FALSE(db.UpdateTable("TServers", {"ServerPass"}, {"secret"}, "IDServer=2"));
    EXPECT_EQ("0", raw(path, "SELECT COUNT(*) FROM TServers WHERE ServerPass='secret'"));
    EXPECT_EQ(std::string::npos, db.log.find("secret"));
}

TEST_F(SeedCopy, StoredNumberDecidesTheKey)
{
    // With a number already in the file, Init takes it over instead of making one, so the expected
    // key is known beforehand. Comparing with the neighbouring number shows that the key really
    // varies with the seed.
    setGlobalRaw("MagicNumber", "1234567", 0, 0);
    CapturingStore db;
    ASSERT_TRUE(db.Init(path));
    EXPECT_EQ(derivedFrom(1234567), db.GetDbPassword());
    EXPECT_NE(derivedFrom(1234568), db.GetDbPassword());
}

// ---------------------------------------------------------------------------
// The column key chosen at open

TEST_F(SeedCopy, ColumnKeyFollowsUsesPasswordAndTheStoredKey)
{
    // Encrypts the prepared key rows with the same key the store is given, so the store can
    // decrypt them during Init.
    const CEncrypter2 globals(kGlobalsKey);
    const struct {
        const char* name;
        const char* usesPassword; // nullptr: no row
        int keyRow; // 0 none, 1 encrypted empty, 2 encrypted "user pw", 3 plain "plain pw"
        bool withGlobalsKey;
        const char* expectedKey; // nullptr: the derived password
        // Init puts "1" back to "0" when the user's key is missing or empty. When the key row
        // exists but cannot be decrypted for lack of the globals key, the "1" stays: the derived
        // password serves this open, and a later open with the globals key still finds the user's
        // key. "yes" reads as the number 0, so the key row is ignored and the text is left alone.
        const char* usesPasswordAfter;
    } cases[] = {
        {"no settings", nullptr, 0, true, nullptr, "<no row>"},
        {"derived", "0", 2, true, nullptr, "0"},
        {"user key", "1", 2, true, "user pw", "1"},
        {"user key, no globals key", "1", 2, false, nullptr, "1"},
        {"key row missing", "1", 0, true, nullptr, "0"},
        {"key row missing, no globals key", "1", 0, false, nullptr, "0"},
        {"key empty", "1", 1, true, nullptr, "0"},
        {"plain key row", "1", 3, false, "plain pw", "1"},
        {"not a number", "yes", 2, true, nullptr, "yes"},
    };
    // Taken before the first case changes the file. Each case writes these bytes back, and the
    // store of the previous case is already destroyed by then because it lives inside the loop
    // body.
    const std::string seed = qvtest::readFile(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(qvtest::writeFile(path, seed));
        setGlobalRaw("MagicNumber", "4242", 0, 0);
        if (c.usesPassword)
            setGlobalRaw("UsesPassword", c.usesPassword, 0, 0);
        if (c.keyRow == 1)
            setGlobalRaw("EncryptionKey", "", 1);
        if (c.keyRow == 2)
            setGlobalRaw("EncryptionKey", globals.Encrypt("user pw"), 1);
        if (c.keyRow == 3)
            setGlobalRaw("EncryptionKey", "plain pw", 0);

        CapturingStore db;
        // Must come before Init, which chooses the column key and needs the globals key to read an
        // encrypted EncryptionKey row.
        if (c.withGlobalsKey)
            db.SetGlobalsKey(kGlobalsKey);
        ASSERT_TRUE(db.Init(path)) << db.log;
        EXPECT_EQ(c.expectedKey ? std::string(c.expectedKey) : derivedFrom(4242),
                  db.GetDbPassword());
        EXPECT_EQ(c.usesPasswordAfter, globalValue(path, "UsesPassword"));
        // Falling back to the derived password is a normal outcome here and leaves nothing in the
        // log.
        EXPECT_EQ("", db.log);
    }
}

// ---------------------------------------------------------------------------
// Reading and writing global settings

TEST_F(SeedCopy, IntegerReadingTakesTheLeadingNumber)
{
    // Leading blanks are skipped, then one sign and the digits up to the first other character are
    // read, and values beyond the int range stop at its limits. "- 5" gives 0 because a blank
    // follows the sign, and "0x1A" gives 0 because reading stops at the x.
    CapturingStore db;
    ASSERT_TRUE(db.Init(path));
    const struct {
        const char* stored;
        int expected;
    } cases[] = {
        {"42", 42},
        {"  \t 42abc", 42},
        {"-17", -17},
        {"+8", 8},
        {"abc", 0},
        {"- 5", 0},
        {"0x1A", 0},
        {"3.9", 3},
        {"   ", 0},
        {"007", 7},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new name for each case, Number0, Number1 and so on, so that each value is inserted and
        // none updates the row of the case before.
        const std::string name = "Number" + IntToStr(n++);
        ASSERT_TRUE(db.SetGlobalSetting(name, c.stored, false, EDT_INTEGER));
        EXPECT_EQ(c.expected, db.GetGlobalSettingAsInt(name, 555)) << '"' << c.stored << '"';
    }
    ASSERT_TRUE(db.SetGlobalSetting("Empty", "", false, EDT_TEXT));
    // An empty value counts as not set and gives the caller's default, while blanks or letters, as
    // in the cases above, are a value that reads as 0. The unusual defaults 555 and 556 keep the
    // two outcomes apart.
    EXPECT_EQ(555, db.GetGlobalSettingAsInt("Empty", 555));
    EXPECT_EQ(556, db.GetGlobalSettingAsInt("Missing", 556));
    EXPECT_EQ("dflt", db.GetGlobalSettingAsString("Missing", "dflt"));
}

TEST_F(SeedCopy, WritingTheSameValueWritesNothingAndAnUpdateTouchesOnlyTheValue)
{
    // Has to run before Init, or the insert of the per-installation number would go unrecorded.
    countGlobalWrites();
    CapturingStore db;
    ASSERT_TRUE(db.Init(path));
    EXPECT_EQ("insert;", writes()); // the per-installation number

    // The seed already holds 1.0.10, so the call succeeds without sending a statement.
    EXPECT_TRUE(db.SetGlobalSetting("DataBaseVersion", "1.0.10", false, EDT_TEXT));
    EXPECT_EQ("insert;", writes());

    // The type passed in is used only when a row is inserted. This row exists, so its format stays
    // 2 although EDT_INTEGER is given, and no 'other' is recorded.
    EXPECT_TRUE(db.SetGlobalSetting("DataBaseVersion", "1.0.11", false, EDT_INTEGER));
    EXPECT_EQ("insert;value;", writes());
    EXPECT_EQ("1.0.11", globalValue(path, "DataBaseVersion"));
    EXPECT_EQ(
        "2",
        raw(path, "SELECT GlobalFormat FROM TGlobalSettings WHERE GlobalName='DataBaseVersion'"));
    EXPECT_EQ("1.0.11", db.GetGlobalSettingAsString("DataBaseVersion", ""));

    EXPECT_TRUE(db.SetGlobalSetting("Count", 3, false));
    EXPECT_EQ("insert;value;insert;", writes());
    EXPECT_EQ("0", raw(path, "SELECT GlobalFormat FROM TGlobalSettings WHERE GlobalName='Count'"));
    EXPECT_EQ(3, db.GetGlobalSettingAsInt("Count", -1));
    EXPECT_TRUE(db.SetGlobalSetting("Count", 3, false));
    EXPECT_EQ("insert;value;insert;", writes());
    EXPECT_EQ("", db.log);
}

TEST_F(SeedCopy, FailedWriteLeavesTheCache)
{
    CapturingStore db;
    ASSERT_TRUE(db.Init(path));
    ASSERT_TRUE(db.SetGlobalSetting("Name", "old", false, EDT_TEXT));
    // The triggers come after "Name" is stored, since they would refuse that insert too. One
    // blocks the update of a known name, the other the insert of a new one.
    ASSERT_TRUE(db.ExecDML("CREATE TRIGGER Refuse BEFORE UPDATE ON TGlobalSettings BEGIN SELECT "
                           "RAISE(ABORT, 'no'); END;"
                           "CREATE TRIGGER RefuseNew BEFORE INSERT ON TGlobalSettings BEGIN SELECT "
                           "RAISE(ABORT, 'no'); END;"));
    EXPECT_FALSE(db.SetGlobalSetting("Name", "new", false, EDT_TEXT));
    EXPECT_FALSE(db.SetGlobalSetting("Other", "x", false, EDT_TEXT));
    EXPECT_EQ(SQLITE_CONSTRAINT, db.GetLastError());
    // The cache takes a value only once the statement has succeeded. If it were changed first, the
    // store would go on reporting a value that the file never received.
    EXPECT_EQ("old", db.GetGlobalSettingAsString("Name", ""));
    EXPECT_EQ("none", db.GetGlobalSettingAsString("Other", "none"));
    EXPECT_EQ(std::string::npos, db.log.find("new")) << db.log;
}

TEST_F(SeedCopy, CacheIsReadOnceAndTheLaterOfTwoRowsWins)
{
    setGlobalRaw("Twice", "first", 0);
    setGlobalRaw("Twice", "second", 0);
    CapturingStore db;
    ASSERT_TRUE(db.Init(path));
    EXPECT_EQ("second", db.GetGlobalSettingAsString("Twice", ""));
    // Changes another application makes later are not seen.
    rawExec(
        path,
        "UPDATE TGlobalSettings SET GlobalValue='elsewhere' WHERE GlobalName='DataBaseVersion'");
    EXPECT_EQ("1.0.10", db.GetGlobalSettingAsString("DataBaseVersion", ""));
    // Asking for the table again succeeds but does not read it again: the cached 1.0.10 remains
    // although the file now says 'elsewhere'.
    EXPECT_TRUE(db.GetGlobalSettingsTable());
    EXPECT_EQ("1.0.10", db.GetGlobalSettingAsString("DataBaseVersion", ""));
}

TEST_F(SeedCopy, UnreadableTableGivesDefaults)
{
    rawExec(path, "DROP TABLE TGlobalSettings");
    CapturingStore db;
    // Without the table no number can be stored, so there is no column key.
    EXPECT_FALSE(db.Init(path));
    EXPECT_NE(std::string::npos,
              db.log.find("Exception in GetGlobalSettingsTable\nSQLITE_ERROR[1]: no such table: "
                          "TGlobalSettings\n"))
        << db.log;
    // A failed load is not remembered as a loaded, empty table; asking again still reports the
    // failure.
    EXPECT_FALSE(db.GetGlobalSettingsTable());
    EXPECT_EQ("d", db.GetGlobalSettingAsString("DataBaseVersion", "d"));
    EXPECT_EQ("", db.GetDbPassword());
}

// ---------------------------------------------------------------------------
// Encrypted global settings

TEST_F(SeedCopy, EncryptedGlobalRoundTrip)
{
    {
        CapturingStore db;
        db.SetGlobalsKey(kGlobalsKey);
        ASSERT_TRUE(db.Init(path));
        // The apostrophe checks that the value passes unharmed through encryption and the building
        // of the SQL statement.
        ASSERT_TRUE(db.SetGlobalSetting("Token", "t0ken's value", true, EDT_TEXT));
        EXPECT_EQ("t0ken's value", db.GetGlobalSettingAsString("Token", ""));
    }
    EXPECT_EQ("1", raw(path, "SELECT GlobalEncrypt FROM TGlobalSettings WHERE GlobalName='Token'"));
    // Comparing cipher texts works because the same key and text give the same result from a
    // separate CEncrypter2. The same property carries the comparisons in the password tests.
    EXPECT_EQ(CEncrypter2(kGlobalsKey).Encrypt("t0ken's value"), globalValue(path, "Token"));

    CapturingStore withKey;
    withKey.SetGlobalsKey(kGlobalsKey);
    ASSERT_TRUE(withKey.Init(path));
    EXPECT_EQ("t0ken's value", withKey.GetGlobalSettingAsString("Token", ""));
    // The key only uses its first 56 bytes.
    CapturingStore shortKey;
    shortKey.SetGlobalsKey(kGlobalsKey.substr(0, 56));
    ASSERT_TRUE(shortKey.Init(path));
    EXPECT_EQ("t0ken's value", shortKey.GetGlobalSettingAsString("Token", ""));
}

TEST_F(SeedCopy, WithoutTheGlobalsKeyEncryptedGlobalsReadAsDefaultAndCannotBeWritten)
{
    setGlobalRaw("Token", CEncrypter2(kGlobalsKey).Encrypt("secret token"), 1);
    CapturingStore db;
    ASSERT_TRUE(db.Init(path));
    EXPECT_EQ("dflt", db.GetGlobalSettingAsString("Token", "dflt"));
    EXPECT_EQ(-3, db.GetGlobalSettingAsInt("Token", -3));

    // The row count joined with the values shows an added row as well as a changed one.
    const std::string before =
        raw(path, "SELECT COUNT(*) || GROUP_CONCAT(GlobalValue) FROM TGlobalSettings");
    EXPECT_FALSE(db.SetGlobalSetting("NewToken", "secret token", true, EDT_TEXT));
    EXPECT_FALSE(db.SetGlobalSetting("Token", "secret token", true, EDT_TEXT));
    // The refusal carries the wrapper's own error code and not an SQLite one such as
    // SQLITE_CONSTRAINT.
    EXPECT_EQ(CPPSQLITE_ERROR, db.GetLastError());
    EXPECT_EQ(before,
              raw(path, "SELECT COUNT(*) || GROUP_CONCAT(GlobalValue) FROM TGlobalSettings"));
    EXPECT_EQ(std::string::npos, db.log.find("secret")) << db.log;

    // Given later, the key makes the rows readable.
    db.SetGlobalsKey(kGlobalsKey);
    // The key takes effect at once on rows that were loaded without it; no second Init is needed.
    EXPECT_EQ("secret token", db.GetGlobalSettingAsString("Token", "dflt"));
}

TEST_F(SeedCopy, PlainRowUpdatedWithTheEncryptFlagStaysMarkedPlain)
{
    {
        CapturingStore db;
        db.SetGlobalsKey(kGlobalsKey);
        ASSERT_TRUE(db.Init(path));
        ASSERT_TRUE(db.SetGlobalSetting("Mixed", "plain", false, EDT_TEXT));
        // The row exists with GlobalEncrypt 0, and an update sets only GlobalValue. The file thus
        // gets cipher text under a plain mark: this store still answers "hidden" from its cache,
        // while a newly opened one follows the mark and returns the cipher text as it stands.
        ASSERT_TRUE(db.SetGlobalSetting("Mixed", "hidden", true, EDT_TEXT));
        EXPECT_EQ("hidden", db.GetGlobalSettingAsString("Mixed", ""));
    }
    const std::string cipherText = CEncrypter2(kGlobalsKey).Encrypt("hidden");
    EXPECT_EQ(cipherText, globalValue(path, "Mixed"));
    EXPECT_EQ("0", raw(path, "SELECT GlobalEncrypt FROM TGlobalSettings WHERE GlobalName='Mixed'"));

    CapturingStore db;
    db.SetGlobalsKey(kGlobalsKey);
    ASSERT_TRUE(db.Init(path));
    EXPECT_EQ(cipherText, db.GetGlobalSettingAsString("Mixed", ""));
}

// ---------------------------------------------------------------------------
// Changing and dropping the user's password

class PasswordChange : public SeedCopy {
protected:
    // The base copy must come first because it sets path. The number 777 goes in before Init so
    // that the tests can compute the derived key, and the globals key is given before Init so that
    // the user's password can be stored and read. The rows cover two tables and, with row 3, a
    // NULL column.
    void SetUp() override
    {
        SeedCopy::SetUp();
        setGlobalRaw("MagicNumber", "777", 0, 0);
        db.SetGlobalsKey(kGlobalsKey);
        ASSERT_TRUE(db.Init(path));
        ASSERT_TRUE(db.InsertIntoTable("TServers", {"IDServer", "ServerName", "ServerPass"},
                                       {"1", "a", "pass one"}));
        ASSERT_TRUE(db.InsertIntoTable("TServers", {"IDServer", "ServerName", "ServerPass"},
                                       {"2", "b", "pass two"}));
        ASSERT_TRUE(db.ExecDML(
            "INSERT INTO TServers (IDServer, ServerName, ServerPass) VALUES (3, 'c', NULL)"));
        ASSERT_TRUE(db.InsertIntoTable("TProxies", {"IDProxy", "ProxyPass"}, {"5", "proxy pass"}));
    }

    // GROUP_CONCAT skips NULL, so IFNULL makes row 3 visible: before a password change the result
    // ends in "|<null>". The inner query fixes the order of the rows. Kept apart from columns()
    // for the test that drops TProxies.
    std::string serverColumns()
    {
        return raw(path, "SELECT GROUP_CONCAT(IFNULL(ServerPass, '<null>'), '|') FROM (SELECT "
                         "ServerPass FROM TServers"
                         " ORDER BY IDServer)");
    }

    std::string columns()
    {
        return serverColumns() + "|" + raw(path, "SELECT ProxyPass FROM TProxies");
    }

    // A NULL column is rewritten as an empty text.
    std::string encryptedUnder(const std::string& key, const std::string& third = "")
    {
        const CEncrypter2 c(key);
        return c.Encrypt("pass one") + "|" + c.Encrypt("pass two") + "|" + third + "|" +
               c.Encrypt("proxy pass");
    }

    // Reads the same columns through the store's own decryption, so the result shows whether its
    // current key fits the file. After a rewrite it is "pass one|pass two||proxy pass", with the
    // empty third value between two bars; before one, "<null>" stands there.
    std::string plainThrough(SharedSettsDB& store)
    {
        std::string out;
        store.ExecQuery("TServers", "SELECT * FROM TServers ORDER BY IDServer");
        for (; !store.EndOfQuery(); store.NextRowQuery())
            out += store.GetStringFieldQuery("ServerPass", "<null>") + "|";
        store.ExecQuery("TProxies", "SELECT * FROM TProxies");
        out += store.GetStringFieldQuery("ProxyPass");
        store.FinalizeQuery();
        return out;
    }

    // As a member of the derived class it is destroyed before the base's dir, so the store is gone
    // before its directory object is.
    CapturingStore db;
};

TEST_F(PasswordChange, UserPasswordRewritesEveryEncryptedColumn)
{
    const std::string derived = derivedFrom(777);
    ASSERT_EQ(derived, db.GetDbPassword());
    ASSERT_EQ(encryptedUnder(derived, "<null>"), columns());

    // One call has to keep three things in step: the encrypted columns, UsesPassword, and
    // EncryptionKey, which holds the new password encrypted under the globals key. The next Init
    // needs all of them to agree.
    ASSERT_TRUE(db.SetDbPassword("user password")) << db.log;
    EXPECT_EQ("user password", db.GetDbPassword());
    EXPECT_EQ(encryptedUnder("user password"), columns());
    EXPECT_EQ("1", globalValue(path, "UsesPassword"));
    EXPECT_EQ(CEncrypter2(kGlobalsKey).Encrypt("user password"),
              globalValue(path, "EncryptionKey"));
    EXPECT_EQ(
        "1",
        raw(path, "SELECT GlobalEncrypt FROM TGlobalSettings WHERE GlobalName='EncryptionKey'"));
    EXPECT_EQ("pass one|pass two||proxy pass", plainThrough(db));

    // The same password again changes nothing.
    EXPECT_TRUE(db.SetDbPassword("user password"));
    EXPECT_EQ(encryptedUnder("user password"), columns());

    {
        CapturingStore reopened;
        reopened.SetGlobalsKey(kGlobalsKey);
        ASSERT_TRUE(reopened.Init(path));
        EXPECT_EQ("user password", reopened.GetDbPassword());
        EXPECT_EQ("pass one|pass two||proxy pass", plainThrough(reopened));
    }

    // Back to the derived password.
    ASSERT_TRUE(db.SetDbPassword("")) << db.log;
    EXPECT_EQ(derived, db.GetDbPassword());
    EXPECT_EQ(encryptedUnder(derived), columns());
    EXPECT_EQ("0", globalValue(path, "UsesPassword"));
    EXPECT_TRUE(db.SetDbPassword(""));
    EXPECT_EQ(encryptedUnder(derived), columns());
    EXPECT_EQ(std::string::npos, db.log.find("password")) << db.log;
}

TEST_F(PasswordChange, WithoutTheGlobalsKeyNothingChanges)
{
    CapturingStore noKey;
    ASSERT_TRUE(noKey.Init(path));
    const std::string before = columns();
    // The new password could not be stored encrypted without the globals key, and columns
    // rewritten under it would be unreadable after the next open. The call therefore fails before
    // anything changes.
    EXPECT_FALSE(noKey.SetDbPassword("user password"));
    EXPECT_EQ(before, columns());
    EXPECT_EQ("<no row>", globalValue(path, "UsesPassword"));
    EXPECT_EQ(0, noKey.GetGlobalSettingAsInt("UsesPassword", 0));
    EXPECT_EQ(derivedFrom(777), noKey.GetDbPassword());
    EXPECT_EQ(std::string::npos, noKey.log.find("user password")) << noKey.log;
}

TEST_F(PasswordChange, RefusedRowRollsEverythingBack)
{
    // Only row 2 is refused, so row 1 can already be rewritten when the failure comes, and the
    // unchanged columns below then depend on the rollback.
    ASSERT_TRUE(db.ExecDML("CREATE TRIGGER Refuse BEFORE UPDATE ON TServers WHEN NEW.IDServer = 2"
                           " BEGIN SELECT RAISE(ABORT, 'row refused'); END"));
    const std::string before = columns();
    const std::string derived = db.GetDbPassword();

    EXPECT_FALSE(db.SetDbPassword("user password"));
    EXPECT_EQ(SQLITE_CONSTRAINT, db.GetLastError());
    EXPECT_EQ(before, columns());
    EXPECT_EQ("<no row>", globalValue(path, "UsesPassword"));
    EXPECT_EQ("<no row>", globalValue(path, "EncryptionKey"));
    // The cached settings must go back together with the file; a cached "1" here would contradict
    // a database still encrypted under the derived key.
    EXPECT_EQ(0, db.GetGlobalSettingAsInt("UsesPassword", 0));
    EXPECT_EQ("", db.GetGlobalSettingAsString("EncryptionKey", ""));
    EXPECT_EQ(derived, db.GetDbPassword());
    EXPECT_EQ("pass one|pass two|<null>|proxy pass", plainThrough(db));
    EXPECT_NE(std::string::npos, db.log.find("row refused"));
    EXPECT_EQ(std::string::npos, db.log.find("user password")) << db.log;
    EXPECT_EQ(std::string::npos, db.log.find("pass one")) << db.log;

    // The store is still usable and not inside a transaction.
    EXPECT_TRUE(db.BeginTransaction());
    EXPECT_TRUE(db.CommitTransaction());
}

TEST_F(PasswordChange, MissingTableOfTheDescriptionRollsBack)
{
    ASSERT_TRUE(db.SetDbPassword("user password"));
    // Uses serverColumns() because columns() would query TProxies, which is dropped next.
    const std::string before = serverColumns();
    ASSERT_TRUE(db.ExecDML("DROP TABLE TProxies"));
    // TServers comes first and is rewritten before the failure.
    EXPECT_FALSE(db.SetDbPassword("another"));
    EXPECT_NE(std::string::npos,
              db.log.find("Exception in setDbPassword\nSQLITE_ERROR[1]: no such table: TProxies\n"))
        << db.log;
    EXPECT_EQ(before, serverColumns());
    EXPECT_EQ("user password", db.GetDbPassword());
    EXPECT_EQ(CEncrypter2(kGlobalsKey).Encrypt("user password"),
              globalValue(path, "EncryptionKey"));

    EXPECT_FALSE(db.ResetDbPassword());
    EXPECT_NE(std::string::npos, db.log.find("Exception in resetDbPassword\n")) << db.log;
    EXPECT_EQ("1", globalValue(path, "UsesPassword"));
    EXPECT_EQ("user password", db.GetDbPassword());
}

TEST_F(PasswordChange, ResetEmptiesTheColumnsAndWritesOnUnderTheDerivedKey)
{
    ASSERT_TRUE(db.SetDbPassword("user password"));
    ASSERT_TRUE(db.ResetDbPassword()) << db.log;
    // Four empty values joined by three bars, the NULL of row 3 included.
    EXPECT_EQ("|||", columns());
    EXPECT_EQ("0", globalValue(path, "UsesPassword"));
    EXPECT_EQ(derivedFrom(777), db.GetDbPassword());

    // A value written after the reset is readable after the next open.
    ASSERT_TRUE(db.UpdateTable("TServers", {"ServerPass"}, {"new pass"}, "IDServer=1"));
    CapturingStore reopened;
    reopened.SetGlobalsKey(kGlobalsKey);
    ASSERT_TRUE(reopened.Init(path));
    EXPECT_EQ(derivedFrom(777), reopened.GetDbPassword());
    ASSERT_TRUE(reopened.ExecQuery("TServers", "SELECT * FROM TServers WHERE IDServer=1"));
    EXPECT_EQ("new pass", reopened.GetStringFieldQuery("ServerPass"));
}

TEST_F(PasswordChange, RefusedResetRollsBack)
{
    ASSERT_TRUE(db.SetDbPassword("user password"));
    // The trigger sits on the second table, so the servers' columns have already been emptied when
    // the reset fails and must be brought back.
    ASSERT_TRUE(db.ExecDML(
        "CREATE TRIGGER Refuse BEFORE UPDATE ON TProxies BEGIN SELECT RAISE(ABORT, 'no'); END"));
    const std::string before = columns();
    EXPECT_FALSE(db.ResetDbPassword());
    EXPECT_EQ(before, columns());
    EXPECT_EQ("1", globalValue(path, "UsesPassword"));
    EXPECT_EQ(1, db.GetGlobalSettingAsInt("UsesPassword", 0));
    EXPECT_EQ("user password", db.GetDbPassword());
    EXPECT_EQ("pass one|pass two||proxy pass", plainThrough(db));
}

TEST(SharedSettsDBPassword, WithoutColumnCipherNothingChanges)
{
    // Init is never called, so there is no column cipher, and both calls have to refuse without a
    // database behind them.
    CapturingStore db;
    EXPECT_FALSE(db.SetDbPassword("pw"));
    EXPECT_FALSE(db.ResetDbPassword());
    EXPECT_EQ("", db.GetDbPassword());
}

} // namespace
