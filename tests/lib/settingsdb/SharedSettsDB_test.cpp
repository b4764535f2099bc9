// The settings database connection: opening, the cursor, statements, the
// encrypted-columns description, and what its diagnostics may say.
#include "CppSQLite3.h"
#include "Encrypter2.h"
#include "SharedSettsDB.h"
#include "SharedSettsDBTestSupport.h"
#include "SqlRedaction.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using settingstest::CapturingStore;
using settingstest::raw;
using settingstest::rawExec;

// A private copy of the seed database the build generates.
std::string seededCopy(const qvtest::TempDir& dir, const std::string& name = "SharedSettings.tws")
{
    // The macro expands to a string literal, so it joins with the file name at compile time. The
    // seed is read whole and written out again, which lets a test change its copy without touching
    // the one other tests start from.
    const std::string seed = qvtest::readFile(QUORVEL_BUILD_RESOURCES "/SharedSettings.tws");
    // EXPECT is used because an ASSERT macro returns without a value and so will not compile in a
    // function that returns a string. After a failure here the path is still returned, and the
    // caller fails later on its own check.
    EXPECT_FALSE(seed.empty()) << "the seed database was not generated";
    const std::string path = dir.file(name);
    EXPECT_TRUE(qvtest::writeFile(path, seed));
    return path;
}

// Masking with 0777 drops the file type bits, so a regular file with mode 0600 gives 0600 and not
// 0100600. If stat fails, the zeroed struct makes the result 0 and the failure names the path.
mode_t fileMode(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(0, ::stat(path.c_str(), &st)) << path;
    return st.st_mode & 0777;
}

// Gives each test its own open store on a fresh copy of the seed database. Tests write through db
// and look at the file behind it with raw(path, ...), which uses a second connection and so shows
// what was really stored.
class SeededStore : public testing::Test {
protected:
    void SetUp() override
    {
        path = seededCopy(dir);
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a store
        // that did not open.
        ASSERT_TRUE(db.Init(path)) << db.log;
        // Many tests compare the whole log with an exact text, so anything written while opening
        // has to go first.
        db.log.clear();
    }

    // The fallback of -1 keeps a failed count apart from an empty table, which gives 0. The table
    // name goes into the statement as it is, so pass plain identifiers.
    int count(const std::string& table)
    {
        return db.ExecScalar("SELECT COUNT(*) FROM " + table, -1);
    }

    // Members are destroyed in reverse order, so db goes before the folder its file lies in. Keep
    // dir declared first.
    qvtest::TempDir dir;
    std::string path;
    CapturingStore db;
};

// ---------------------------------------------------------------------------
// Redaction of statements in diagnostics

TEST(RedactSqlLiterals, HidesEveryLiteralAndKeepsTheStatementsShape)
{
    // A sign belongs to the number, and vanishes with it, where no operand stands before it:
    // "c3=-12" gives "c3=?" and "LIMIT -1" gives "LIMIT ?". After a name, a number or a closing
    // bracket it is an operator and stays: "a-1" gives "a-?" and "4-5" gives "?-?". A doubled
    // quote does not end a string, so 's3cr''et' becomes one question mark.
    const struct {
        // Names quoted with double quotes, brackets or backticks stay, even with an apostrophe
        // inside, and so do parameters such as ?1 and :name. A comment shrinks to one space, which
        // is why two spaces stand before the newline in the "--" case. A string without its
        // closing quote is hidden up to the end of the text.
        const char* sql;
        // The literals with \xC3\x84 are split in two because a hex escape takes in every hex
        // digit that follows, and the "b" of "ble2" would become part of it.
        const char* expected;
    } cases[] = {
        {"INSERT INTO TServers (IDServer,ServerPass) VALUES ('7','s3cr''et')",
         "INSERT INTO TServers (IDServer,ServerPass) VALUES (?,?)"},
        {"UPDATE T1 SET col2='a',c3=-12 WHERE IDApp=5", "UPDATE T1 SET col2=?,c3=? WHERE IDApp=?"},
        {"SELECT a-1, b - 2, (c)+3, 4-5 FROM t", "SELECT a-?, b - ?, (c)+?, ?-? FROM t"},
        {"SELECT * FROM t WHERE a = -3.5e-2 AND b=+.5 AND c=1E10 AND d=0x1F",
         "SELECT * FROM t WHERE a = ? AND b=? AND c=? AND d=?"},
        {"VALUES(-1,(-2),x'0A1b',X'ff')", "VALUES(?,(?),?,?)"},
        {"SELECT \"col'x\", [a 'b'], `q''` FROM \"T\"\"2\" WHERE \"col'x\"='v'",
         "SELECT \"col'x\", [a 'b'], `q''` FROM \"T\"\"2\" WHERE \"col'x\"=?"},
        {"SELECT 'it''s', '', '''' FROM t", "SELECT ?, ?, ? FROM t"},
        {"SELECT ?1, :name, @p, $v, ? FROM t WHERE a=?2",
         "SELECT ?1, :name, @p, $v, ? FROM t WHERE a=?2"},
        {"SELECT a FROM t -- where p='secret'\nWHERE b=1", "SELECT a FROM t  \nWHERE b=?"},
        {"SELECT /* 'secret' 42 */ a FROM t", "SELECT   a FROM t"},
        {"INSERT INTO t VALUES('unterminated secret", "INSERT INTO t VALUES(?"},
        {"SELECT 12abc, abc12, _9, x, T\xC3\x84"
         "ble2 FROM t",
         "SELECT ?, abc12, _9, x, T\xC3\x84"
         "ble2 FROM t"},
        {"DELETE FROM TServers WHERE IDServer=3 LIMIT -1",
         "DELETE FROM TServers WHERE IDServer=? LIMIT ?"},
        {"BEGIN TRANSACTION", "BEGIN TRANSACTION"},
        {"", ""},
    };
    // The statement is added to the failure text, since the loop would otherwise not tell which
    // case failed.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, RedactSqlLiterals(c.sql)) << c.sql;
}

TEST(RedactSqliteMessage, HidesOnlyAQuotedPieceOfTheStatement)
{
    // The quoted piece is replaced when it holds a string literal, closed or not: near "'secret'"
    // becomes near "?", and the unclosed "'secret" does too. A keyword such as VALUES or a quoted
    // name such as "q" stays because it helps to find the mistake, and messages without such a
    // piece of the statement pass through unchanged.
    const struct {
        const char* message;
        const char* expected;
    } cases[] = {
        {"SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: TServers.IDServer",
         "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: TServers.IDServer"},
        {"SQLITE_ERROR[1]: near \"'secret'\": syntax error",
         "SQLITE_ERROR[1]: near \"?\": syntax error"},
        {"SQLITE_ERROR[1]: near \"VALUES\": syntax error",
         "SQLITE_ERROR[1]: near \"VALUES\": syntax error"},
        {"SQLITE_ERROR[1]: near \"\"q\"\": syntax error",
         "SQLITE_ERROR[1]: near \"\"q\"\": syntax error"},
        {"SQLITE_ERROR[1]: unrecognized token: \"'secret\"",
         "SQLITE_ERROR[1]: unrecognized token: \"?\""},
        {"SQLITE_ERROR[1]: no such column: ServerPass",
         "SQLITE_ERROR[1]: no such column: ServerPass"},
        {"SQLITE_ERROR[1]: can't open \"x\"", "SQLITE_ERROR[1]: can't open \"x\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, RedactSqliteMessage(c.message)) << c.message;
}

// ---------------------------------------------------------------------------
// Opening

TEST(SharedSettsDBOpen, CreatesAMissingFileForItsOwnerOnly)
{
    qvtest::TempDir dir;
    const std::string path = dir.file("new.tws");
    CapturingStore db;
    // A new file has no description of encrypted columns.
    EXPECT_FALSE(db.Init(path));
    // The missing table is reported by name but does not count as an SQLite error, so the last
    // error stays 0 although Init returned false. A caller that needs to know whether the file
    // opened has to look at both.
    EXPECT_EQ("Table TEncryptedFields not found", db.log);
    EXPECT_EQ(0, db.GetLastError());
    // The expected value is unsigned like mode_t, which avoids a comparison between signed and
    // unsigned numbers.
    EXPECT_EQ(0600u, fileMode(path));
    // Usable all the same, with nothing encrypted.
    EXPECT_TRUE(db.ExecDML("CREATE TABLE T(a TEXT)"));
    EXPECT_TRUE(db.InsertIntoTable("T", {"a"}, {"plain"}));
    // Reading through another connection shows that the text reached the file unencrypted; the
    // store's own getters could have hidden a cipher.
    EXPECT_EQ("plain", raw(path, "SELECT a FROM T"));
    EXPECT_EQ("", db.GetDbPassword());
}

TEST(SharedSettsDBOpen, LeavesTheModeOfAnExistingFile)
{
    qvtest::TempDir dir;
    const std::string path = seededCopy(dir);
    // The mode has to differ from the 0600 a newly created file gets, or a store that reset it
    // would go unnoticed.
    ASSERT_EQ(0, ::chmod(path.c_str(), 0644));
    CapturingStore db;
    EXPECT_TRUE(db.Init(path)) << db.log;
    EXPECT_EQ(0644u, fileMode(path));
}

TEST(SharedSettsDBOpen, InMemoryDatabaseCreatesNoFile)
{
    qvtest::TempDir dir;
    char cwd[4096];
    ASSERT_NE(nullptr, ::getcwd(cwd, sizeof cwd));
    // If the name were taken for a path, a file called ":memory:" would appear in the current
    // folder. Moving into the empty temporary folder makes that visible and keeps it out of the
    // folder the tests were started from.
    ASSERT_EQ(0, ::chdir(dir.path().c_str()));
    {
        // The inner block destroys the store before the folder is examined, so a file made as late
        // as closing would be found too.
        CapturingStore db;
        db.Init(":memory:");
        EXPECT_TRUE(db.ExecDML("CREATE TABLE T(a)"));
        EXPECT_EQ(0, db.ExecScalar("SELECT COUNT(*) FROM T", -1));
    }
    EXPECT_NE(0, ::access(dir.file(":memory:").c_str(), F_OK));
    // The current folder belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    ASSERT_EQ(0, ::chdir(cwd));
}

TEST(SharedSettsDBOpen, MissingFolderFailsWithCantOpen)
{
    qvtest::TempDir dir;
    const std::string path = dir.file("no/such/folder/db.tws");
    CapturingStore db;
    EXPECT_FALSE(db.Init(path));
    EXPECT_EQ(SQLITE_CANTOPEN, db.GetLastError());
    // rfind with position 0 can match at the very start only, so a result of 0 means "starts
    // with". The wording after the error code is left open because it comes from SQLite.
    EXPECT_EQ(0u,
              db.log.rfind("Failed to open database file: " + path + "\nSQLITE_CANTOPEN[14]: ", 0))
        << db.log;
    // Nothing throws afterwards.
    EXPECT_FALSE(db.ExecDML("CREATE TABLE T(a)"));
    EXPECT_FALSE(db.ExecQuery("SELECT 1"));
    EXPECT_TRUE(db.EndOfQuery());
}

TEST(SharedSettsDBOpen, FileThatIsNotADatabaseFailsWithoutCipher)
{
    qvtest::TempDir dir;
    const std::string path = dir.file("text.tws");
    // The text lacks the header SQLite expects at the start of a database file. SQLite notices
    // this when it first reads the file, not when it opens it, so the error comes from a later
    // step than in the missing folder case.
    const std::string content(4096, 'x');
    ASSERT_TRUE(qvtest::writeFile(path, content));
    CapturingStore db;
    EXPECT_FALSE(db.Init(path));
    EXPECT_EQ(SQLITE_NOTADB, db.GetLastError());
    EXPECT_NE(std::string::npos, db.log.find("file is not a database")) << db.log;
    EXPECT_EQ("", db.GetDbPassword());
    EXPECT_FALSE(db.SetDbPassword("pw"));
    // Neither the failed open nor the refused password may alter a file that belongs to something
    // else.
    EXPECT_EQ(content, qvtest::readFile(path));
}

TEST(SharedSettsDBOpen, ReadOnlyNeverCreatesAFile)
{
    qvtest::TempDir dir;
    const std::string path = dir.file("missing.tws");
    CapturingStore db;
    EXPECT_FALSE(db.InitReadOnly(path));
    EXPECT_EQ(SQLITE_CANTOPEN, db.GetLastError());
    // A non-zero result from access means that no file is there, so the failed open left nothing
    // behind.
    EXPECT_NE(0, ::access(path.c_str(), F_OK));
}

TEST(SharedSettsDBOpen, ReadOnlyReadsAndNeverWrites)
{
    qvtest::TempDir dir;
    const std::string path = seededCopy(dir);
    // Taken before the store opens, so the comparison at the end covers the open itself as well as
    // the refused writes.
    const std::string before = qvtest::readFile(path);
    CapturingStore db;
    ASSERT_TRUE(db.InitReadOnly(path)) << db.log;
    EXPECT_EQ("", db.log);
    // The derived password is made all the same, but its number is not kept.
    EXPECT_EQ(56u, db.GetDbPassword().size());
    EXPECT_EQ("1.0.10", db.GetGlobalSettingAsString("DataBaseVersion", ""));
    EXPECT_TRUE(db.IsFieldEncrypted("TServers", "ServerPass"));

    EXPECT_FALSE(db.SetGlobalSetting("Other", "1", false, EDT_TEXT));
    EXPECT_EQ(SQLITE_READONLY, db.GetLastError());
    EXPECT_FALSE(db.InsertIntoTable("TServers", {"IDServer"}, {"1"}));
    EXPECT_FALSE(db.SetDbPassword("pw"));
    EXPECT_EQ(before, qvtest::readFile(path));
    // The row named MagicNumber is where a derived number would have been kept. The count is read
    // from the file, so it does not depend on what the store remembers.
    EXPECT_EQ("0",
              raw(path, "SELECT COUNT(*) FROM TGlobalSettings WHERE GlobalName='MagicNumber'"));
}

TEST(SharedSettsDBOpen, ReadOnlyDerivesTheSameKeyAsTheWritableOpen)
{
    qvtest::TempDir dir;
    const std::string path = seededCopy(dir);
    std::string key;
    {
        // The writable store is gone before the read-only one opens. The second store therefore
        // has to arrive at the key by itself, and nothing but the string copied into key survives
        // for the comparison.
        CapturingStore db;
        ASSERT_TRUE(db.Init(path));
        ASSERT_TRUE(db.InsertIntoTable("TServers", {"IDServer", "ServerPass"}, {"1", "pw"}));
        key = db.GetDbPassword();
    }
    CapturingStore db;
    ASSERT_TRUE(db.InitReadOnly(path));
    EXPECT_EQ(key, db.GetDbPassword());
    ASSERT_TRUE(db.ExecQuery("TServers", "SELECT * FROM TServers"));
    // Equal key strings are not the whole proof: the value encrypted by the first store must also
    // come back as plain text through the second.
    EXPECT_EQ("pw", db.GetStringFieldQuery("ServerPass"));
}

TEST(SharedSettsDBOpen, LockedDatabaseFailsWithBusy)
{
    qvtest::TempDir dir;
    const std::string path = seededCopy(dir);
    CapturingStore db;
    ASSERT_TRUE(db.Init(path));
    // SQLite retries for this many milliseconds before it reports a lock. A short wait keeps the
    // test quick, since several calls below run into the lock.
    db.SetBusyTimeout(20);

    CppSQLite3DB other;
    other.open(path.c_str());
    // The exclusive lock turns away readers too, which is why even the count below fails and gives
    // its fallback of -1.
    other.execDML("BEGIN EXCLUSIVE");

    EXPECT_EQ(-1, db.ExecScalar("SELECT COUNT(*) FROM TServers", -1));
    EXPECT_EQ(SQLITE_BUSY, db.GetLastError());
    EXPECT_FALSE(db.ExecQuery("SELECT * FROM TServers"));
    EXPECT_FALSE(db.InsertIntoTable("TServers", {"IDServer"}, {"1"}));
    EXPECT_EQ(SQLITE_BUSY, db.GetLastError());
    EXPECT_NE(std::string::npos, db.log.find("SQLITE_BUSY[5]: database is locked")) << db.log;

    // An open while the lock is held reports it and makes no column cipher.
    CapturingStore late;
    late.SetBusyTimeout(20);
    // The description cannot be read while the lock is held, so it is unknown which columns are
    // encrypted. Init fails with no password instead of treating them all as plain.
    EXPECT_FALSE(late.Init(path));
    EXPECT_EQ(SQLITE_BUSY, late.GetLastError());
    EXPECT_EQ(
        0u, late.log.rfind("Exception in ReadEncryptedInfo: TEncryptedFields\nSQLITE_BUSY[5]: ", 0))
        << late.log;
    EXPECT_EQ("", late.GetDbPassword());

    other.execDML("COMMIT");
    // The same store works again without being reopened. The count of 0 also shows that the insert
    // refused above left no row.
    EXPECT_EQ(0, db.ExecScalar("SELECT COUNT(*) FROM TServers", -1));
}

// ---------------------------------------------------------------------------
// The current cursor

TEST_F(SeededStore, WithoutCursorGettersGiveEmptyOrDefault)
{
    // With no cursor at all the string getters return an empty string and ignore the default
    // passed in, while the integer getters return theirs.
    EXPECT_EQ("", db.GetStringFieldQuery("AppName", "default"));
    EXPECT_EQ("", db.GetStringFieldQueryFromTable("TServers", "ServerPass", "default"));
    EXPECT_EQ(7, db.GetIntFieldQuery("IDApp", 7));
    EXPECT_EQ(7, db.GetIntFieldQueryFromTable("TApplications", "IDApp", 7));
    EXPECT_TRUE(db.EndOfQuery());
    EXPECT_EQ(0, db.NumFieldsQuery());
    EXPECT_EQ("", db.GetFieldNameQuery(0));
    db.NextRowQuery();
    db.FinalizeQuery();
    // Using the store without a cursor is silent and sets no error. This differs from a cursor
    // left by a failed query, where each use is reported.
    EXPECT_EQ("", db.log);
    EXPECT_EQ(0, db.GetLastError());
}

TEST_F(SeededStore, CursorCycleReadsRowsAndDefaultsForNull)
{
    ASSERT_TRUE(db.ExecDML(
        "INSERT INTO TApplications (IDApp, AppName, AppVersion) VALUES (1, 'One', NULL);"
        "INSERT INTO TApplications (IDApp, AppName, AppVersion) VALUES (2, 'Two', '2.10');"));
    ASSERT_TRUE(db.ExecQuery(
        "TApplications", "SELECT IDApp, AppName, AppVersion FROM TApplications ORDER BY IDApp"));
    EXPECT_EQ(3, db.NumFieldsQuery());
    EXPECT_EQ("AppName", db.GetFieldNameQuery(1));

    std::vector<std::string> seen;
    // ExecQuery already stands on the first row, so the loop tests for the end before it reads and
    // moves on afterwards. Calling NextRowQuery first would skip a row.
    for (; !db.EndOfQuery(); db.NextRowQuery()) {
        seen.push_back(IntToStr(db.GetIntFieldQuery("IDApp", -1)) + ":" +
                       db.GetStringFieldQuery("AppName") + ":" +
                       db.GetStringFieldQuery("AppVersion", "none"));
    }
    db.FinalizeQuery();
    // The extra brackets keep the commas of the braced list from being taken as separators between
    // macro arguments.
    EXPECT_EQ((std::vector<std::string>{"1:One:none", "2:Two:2.10"}), seen);
    // After FinalizeQuery the store is back in the state without a cursor, so the default "x" is
    // ignored here too.
    EXPECT_EQ("", db.GetStringFieldQuery("AppName", "x"));
    EXPECT_EQ("", db.log);
}

TEST_F(SeededStore, UnknownColumnGivesTheDefaultAndADiagnostic)
{
    ASSERT_TRUE(db.ExecDML("INSERT INTO TServers (IDServer, ServerPass) VALUES (1, 'x')"));
    ASSERT_TRUE(db.ExecQuery("TServers", "SELECT * FROM TServers"));

    // The column is looked up when it is read, so the query succeeds and the mistake shows here.
    // The caller gets its default, and the last error is the wrapper's own code 1000, not one from
    // SQLite.
    EXPECT_EQ("dflt", db.GetStringFieldQuery("Nope", "dflt"));
    EXPECT_EQ("Exception in GetStringFieldQuery: Nope\nCPPSQLITE_ERROR[1000]: Invalid field name "
              "requested\n",
              db.log);
    EXPECT_EQ(CPPSQLITE_ERROR, db.GetLastError());

    db.log.clear();
    EXPECT_EQ(9, db.GetIntFieldQuery("Nope", 9));
    EXPECT_EQ("Exception in GetIntFieldQuery: Nope\nCPPSQLITE_ERROR[1000]: Invalid field name "
              "requested\n",
              db.log);

    db.log.clear();
    // A field name has no default to fall back on, so an index past the last column gives an empty
    // string. The diagnostic carries the index in place of a name.
    EXPECT_EQ("", db.GetFieldNameQuery(99));
    EXPECT_EQ("Exception in GetFieldNameQuery: 99\nCPPSQLITE_ERROR[1000]: Invalid field index "
              "requested\n",
              db.log);
}

TEST_F(SeededStore, FailedQueryLeavesAnEmptyCursorThatReportsEachUse)
{
    // The query fails, but it still replaces the current cursor with one that has no statement
    // behind it. The calls below reach that empty cursor, and the wrapper's exception is turned
    // into a diagnostic and a fallback value.
    EXPECT_FALSE(db.ExecQuery("SELECT * FROM Missing WHERE Name='secret'"));
    EXPECT_EQ("Exception in query: SELECT * FROM Missing WHERE Name=?\nSQLITE_ERROR[1]: no such "
              "table: Missing\n",
              db.log);
    EXPECT_EQ(SQLITE_ERROR, db.GetLastError());

    const std::string nullVM = "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer\n";
    // Each entry pairs a call, which checks its own return value, with the exact diagnostic it
    // must leave. Here the string getter does return the default "d", unlike the case without a
    // cursor.
    const struct {
        const char* operation;
        std::function<void()> call;
        std::string diagnostic;
    } uses[] = {
        {"EndOfQuery", [&] { EXPECT_TRUE(db.EndOfQuery()); }, "Exception in EndOfQuery\n" + nullVM},
        {"NextRowQuery", [&] { db.NextRowQuery(); }, "Exception in NextRowQuery\n" + nullVM},
        {"NumFieldsQuery", [&] { EXPECT_EQ(0, db.NumFieldsQuery()); },
         "Exception in NumFieldsQuery\n" + nullVM},
        {"GetFieldNameQuery", [&] { EXPECT_EQ("", db.GetFieldNameQuery(0)); },
         "Exception in GetFieldNameQuery: 0\n" + nullVM},
        {"GetStringFieldQuery", [&] { EXPECT_EQ("d", db.GetStringFieldQuery("a", "d")); },
         "Exception in GetStringFieldQuery: a\n" + nullVM},
        {"GetIntFieldQuery", [&] { EXPECT_EQ(4, db.GetIntFieldQuery("a", 4)); },
         "Exception in GetIntFieldQuery: a\n" + nullVM},
    };
    for (const auto& use : uses) {
        // The log only grows, so it is emptied before each call to let the comparison see that
        // call's text alone.
        db.log.clear();
        use.call();
        EXPECT_EQ(use.diagnostic, db.log) << use.operation;
        EXPECT_EQ(CPPSQLITE_ERROR, db.GetLastError()) << use.operation;
    }
}

TEST_F(SeededStore, SecondQueryEndsTheFirstBeforeItRuns)
{
    ASSERT_TRUE(db.ExecDML(
        "CREATE TABLE Scratch(a); INSERT INTO Scratch VALUES(1); INSERT INTO Scratch VALUES(2);"));
    ASSERT_TRUE(db.ExecQuery("SELECT a FROM Scratch"));
    // The cursor must still stand on a row here. If it had reached its end, the drop would prove
    // nothing about closing it first.
    ASSERT_FALSE(db.EndOfQuery());
    // A statement still reading the table would keep it from being dropped.
    EXPECT_TRUE(db.ExecQuery("DROP TABLE Scratch")) << db.log;
    // A statement without a result, such as DROP, may go through ExecQuery: it runs, and the
    // cursor is at its end at once.
    EXPECT_TRUE(db.EndOfQuery());
    EXPECT_EQ(0, db.ExecScalar("SELECT COUNT(*) FROM sqlite_master WHERE name='Scratch'", -1));
}

TEST_F(SeededStore, OwnCursorReadsNestedWhileTheCurrentOneRuns)
{
    ASSERT_TRUE(db.ExecDML("INSERT INTO TApplications (IDApp, AppName) VALUES (1, 'One');"
                           "INSERT INTO TApplications (IDApp, AppName) VALUES (2, 'Two');"));
    ASSERT_TRUE(
        db.InsertIntoTable("TServers", {"IDServer", "IDApp", "ServerPass"}, {"10", "1", "first"}));
    ASSERT_TRUE(
        db.InsertIntoTable("TServers", {"IDServer", "IDApp", "ServerPass"}, {"20", "2", "second"}));

    std::vector<std::string> seen;
    CppSQLite3Query own;
    ASSERT_TRUE(db.ExecQuery("SELECT IDApp FROM TApplications ORDER BY IDApp"));
    for (; !db.EndOfQuery(); db.NextRowQuery()) {
        const std::string id = IntToStr(db.GetIntFieldQuery("IDApp"));
        // The result goes into the caller's cursor, so the outer loop keeps its place. The same
        // object is filled again in each round.
        ASSERT_TRUE(db.ExecAndReturnQuery("SELECT * FROM TServers WHERE IDApp=" + id, own));
        // The table name lets the store decrypt ServerPass, so application 1 yields "1:first:10"
        // and not the stored text. The integer getter takes no table name.
        seen.push_back(id + ":" + db.GetStringFieldUsingQuery(own, "TServers", "ServerPass") + ":" +
                       IntToStr(db.GetIntFieldUsingQuery(own, "IDServer", -1)));
    }
    EXPECT_EQ((std::vector<std::string>{"1:first:10", "2:second:20"}), seen);

    EXPECT_FALSE(db.ExecAndReturnQuery("SELECT * FROM Missing", own));
    // Comparing the whole log also shows that the nested loop above produced no diagnostic.
    EXPECT_EQ(
        "Exception in query: SELECT * FROM Missing\nSQLITE_ERROR[1]: no such table: Missing\n",
        db.log);
    EXPECT_EQ("d", db.GetStringFieldUsingQuery(own, "TServers", "ServerPass", "d"));
}

// ---------------------------------------------------------------------------
// Statements

TEST_F(SeededStore, ScalarsRowIdsAndEmptyingTables)
{
    EXPECT_EQ(0, db.ExecScalar("SELECT COUNT(*) FROM TServers", -1));
    EXPECT_EQ("", db.log);

    // A scalar query without rows counts as an error: it gives the fallback and leaves a
    // diagnostic, so -1 alone does not tell an absent row from a failed statement. The 3 in the
    // condition appears as a question mark.
    EXPECT_EQ(-1, db.ExecScalar("SELECT IDServer FROM TServers WHERE IDServer=3", -1));
    EXPECT_EQ("Exception in execScalar: SELECT IDServer FROM TServers WHERE IDServer=?\n"
              "CPPSQLITE_ERROR[1000]: Invalid scalar query\n",
              db.log);

    db.log.clear();
    EXPECT_EQ(-2, db.ExecScalar("SELECT nothing FROM nowhere", -2));
    EXPECT_EQ(SQLITE_ERROR, db.GetLastError());

    ASSERT_TRUE(db.InsertIntoTable("TRecentProjects", {"IDProject", "ProjectName"}, {"41", "a"}));
    // The explicit key 41 comes back as the row id because IDProject is the table's integer
    // primary key. The next insert leaves it out, and SQLite takes the largest id plus one, giving
    // 42.
    EXPECT_EQ(41, db.LastRowId());
    ASSERT_TRUE(db.InsertIntoTable("TRecentProjects", {"ProjectName"}, {"b"}));
    EXPECT_EQ(42, db.LastRowId());
    db.EmptyTable("TRecentProjects");
    EXPECT_EQ(0, count("TRecentProjects"));
}

TEST_F(SeededStore, TransactionsCommitAndRollBack)
{
    ASSERT_TRUE(db.BeginTransaction());
    ASSERT_TRUE(db.InsertIntoTable("TRecentProjects", {"ProjectName"}, {"gone"}));
    ASSERT_TRUE(db.RollbackTransaction());
    EXPECT_EQ(0, count("TRecentProjects"));

    ASSERT_TRUE(db.BeginTransaction());
    ASSERT_TRUE(db.InsertIntoTable("TRecentProjects", {"ProjectName"}, {"kept"}));
    ASSERT_TRUE(db.CommitTransaction());
    // The second connection can see the row only once it has been committed.
    EXPECT_EQ("kept", raw(path, "SELECT ProjectName FROM TRecentProjects"));

    // No transaction is open any more, so a second commit fails and is reported like any other
    // statement.
    EXPECT_FALSE(db.CommitTransaction());
    EXPECT_NE(std::string::npos, db.log.find("Exception in ExecDML: COMMIT TRANSACTION\n"))
        << db.log;
}

TEST_F(SeededStore, ImmediateTransactionHoldsTheWriteLockAtOnce)
{
    ASSERT_TRUE(db.BeginImmediateTransaction());
    CppSQLite3DB other;
    other.open(path.c_str());
    // Without a wait the second writer fails at once instead of holding up the test.
    other.setBusyTimeout(0);
    try {
        other.execDML("BEGIN IMMEDIATE");
        // The wrapper reports errors by throwing, so reaching this line means that the lock was
        // not held. A plain BEGIN would end up here, since it takes no lock until the first read
        // or write.
        ADD_FAILURE() << "a second writer got the lock";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(SQLITE_BUSY, e.errorCode());
    }
    EXPECT_TRUE(db.RollbackTransaction());
}

TEST_F(SeededStore, ValueWithQuotesIsStoredIntact)
{
    // The value has single quotes, doubled quotes, a semicolon and a comment mark. If a quote were
    // not escaped, the text would end early and the rest would be read as SQL.
    const std::string value = "O'Brien's \"folder\" '' ; DROP TABLE TServers; --";
    ASSERT_TRUE(
        db.InsertIntoTable("TServers", {"IDServer", "ServerName", "comment"}, {"1", value, "c"}));
    EXPECT_EQ(value, raw(path, "SELECT ServerName FROM TServers"));
    ASSERT_TRUE(db.UpdateTable("TServers", {"comment"}, {value}, "IDServer=1"));
    EXPECT_EQ(value, raw(path, "SELECT comment FROM TServers"));
}

TEST_F(SeededStore, EncryptedColumnRoundTrip)
{
    const std::string password = "pa'ss w\xC3\xB6rd";
    ASSERT_TRUE(db.InsertIntoTable("TServers", {"IDServer", "ServerName", "ServerPass"},
                                   {"1", "srv", password}));

    const CEncrypter2 cipher(db.GetDbPassword());
    const std::string stored = raw(path, "SELECT ServerPass FROM TServers");
    EXPECT_NE(password, stored);
    // This comparison needs a cipher that gives the same text each time for the same key and
    // input.
    EXPECT_EQ(cipher.Encrypt(password), stored);
    EXPECT_EQ("srv", raw(path, "SELECT ServerName FROM TServers"));

    ASSERT_TRUE(db.ExecQuery("TServers", "SELECT * FROM TServers"));
    EXPECT_EQ(password, db.GetStringFieldQuery("ServerPass"));
    EXPECT_EQ("srv", db.GetStringFieldQuery("ServerName"));
    // Without a table name the store cannot tell that ServerPass is encrypted, so the plain getter
    // returns the stored text. The getter that names the table decrypts the same field of the same
    // cursor.
    ASSERT_TRUE(db.ExecQuery("SELECT * FROM TServers"));
    EXPECT_EQ(stored, db.GetStringFieldQuery("ServerPass"));
    EXPECT_EQ(password, db.GetStringFieldQueryFromTable("TServers", "ServerPass"));
    // The table name decides, byte for byte.
    EXPECT_EQ(stored, db.GetStringFieldQueryFromTable("tservers", "ServerPass"));

    // Values are matched to columns by position and encrypted column by column: "new" is stored as
    // cipher text, "srv2" as it stands.
    ASSERT_TRUE(
        db.UpdateTable("TServers", {"ServerPass", "ServerName"}, {"new", "srv2"}, "IDServer=1"));
    EXPECT_EQ(cipher.Encrypt("new"), raw(path, "SELECT ServerPass FROM TServers"));
    ASSERT_TRUE(db.ExecQuery("TServers", "SELECT * FROM TServers"));
    EXPECT_EQ("new", db.GetStringFieldQuery("ServerPass"));
    EXPECT_EQ("srv2", db.GetStringFieldQuery("ServerName"));
    db.FinalizeQuery();

    // Text statements store what the text says.
    ASSERT_TRUE(db.ExecDML("UPDATE TServers SET ServerPass='as written' WHERE IDServer=1"));
    EXPECT_EQ("as written", raw(path, "SELECT ServerPass FROM TServers"));
    EXPECT_EQ("", db.log);
}

TEST_F(SeededStore, NullInAnEncryptedColumnGivesTheDefaultAsItIs)
{
    ASSERT_TRUE(db.ExecDML("INSERT INTO TServers (IDServer, ServerPass) VALUES (1, NULL)"));
    ASSERT_TRUE(db.ExecQuery("TServers", "SELECT * FROM TServers"));
    EXPECT_EQ("", db.GetStringFieldQuery("ServerPass"));
    // The default is handed back untouched. Passing it through decryption as if it had been read
    // from the column would garble it.
    EXPECT_EQ("plain default", db.GetStringFieldQuery("ServerPass", "plain default"));
    EXPECT_EQ(5, db.GetIntFieldQuery("ServerPass", 5));
}

TEST_F(SeededStore, ShortValueListsRunNothing)
{
    ASSERT_TRUE(db.InsertIntoTable("TServers", {"IDServer", "ServerName"}, {"1", "srv"}));
    db.log.clear();

    // Two columns with one value are refused before any SQL is built, so no SQLite code exists and
    // the last error is the wrapper's general one. The counts below show that the row was neither
    // added nor changed.
    EXPECT_FALSE(db.InsertIntoTable("TServers", {"IDServer", "ServerName"}, {"2"}));
    EXPECT_EQ(CPPSQLITE_ERROR, db.GetLastError());
    EXPECT_FALSE(db.UpdateTable("TServers", {"ServerName", "Url"}, {"changed"}, "IDServer=1"));
    EXPECT_EQ(CPPSQLITE_ERROR, db.GetLastError());
    EXPECT_EQ(1, count("TServers"));
    EXPECT_EQ("srv", raw(path, "SELECT ServerName FROM TServers"));
    EXPECT_EQ("Exception in InsertIntoTable: TServers\nfewer values than columns\n"
              "Exception in UpdateTable: TServers\nfewer values than columns\n",
              db.log);

    // More values than columns: the extra ones are not used.
    EXPECT_TRUE(db.InsertIntoTable("TServers", {"IDServer"}, {"2", "unused"}));
}

TEST_F(SeededStore, EmptyListsBuildAStatementThatFails)
{
    // Zero values are not fewer than zero columns, so the length check lets empty lists through.
    // The statement is built without names or closing brackets, and it is SQLite that rejects it.
    EXPECT_FALSE(db.InsertIntoTable("TServers", {}, {}));
    EXPECT_EQ(
        0u,
        db.log.rfind("Exception in ExecDML: INSERT INTO TServers ( VALUES (\nSQLITE_ERROR[1]: ", 0))
        << db.log;
    db.log.clear();
    EXPECT_FALSE(db.UpdateTable("TServers", {}, {}, "IDServer=1"));
    EXPECT_EQ(
        0u,
        db.log.rfind(
            "Exception in ExecDML: UPDATE TServers SET  WHERE IDServer=?\nSQLITE_ERROR[1]: ", 0))
        << db.log;
}

TEST_F(SeededStore, SecretsNeverReachTheDiagnostics)
{
    const std::string secret = "Hunter2-S3cret";
    // The cipher text is searched for as well, since it would be part of the statement for an
    // encrypted column.
    const std::string cipherText = CEncrypter2(db.GetDbPassword()).Encrypt(secret);
    ASSERT_TRUE(
        db.InsertIntoTable("TServers", {"IDServer", "ServerUser", "ServerPass"}, {"1", "u", "p"}));
    db.log.clear();

    // A duplicate key, a missing column, a missing table, a refused row and a
    // statement SQLite cannot parse near the secret itself.
    EXPECT_FALSE(db.InsertIntoTable("TServers", {"IDServer", "ServerUser", "ServerPass"},
                                    {"1", secret, secret}));
    EXPECT_EQ("Exception in ExecDML: INSERT INTO TServers (IDServer,ServerUser,ServerPass) VALUES "
              "(?,?,?)\n"
              "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: TServers.IDServer\n",
              db.log);
    EXPECT_EQ(SQLITE_CONSTRAINT, db.GetLastError());

    EXPECT_FALSE(db.UpdateTable("TServers", {"ServerUser", "ServerPass"}, {secret, secret},
                                "NoSuchColumn=1"));
    EXPECT_FALSE(db.ExecDML("INSERT INTO Missing VALUES('" + secret + "')"));
    // The trigger makes a well-formed update fail while it runs, so the refusal comes from a valid
    // statement that carries the secret. Its own text, "refused", is part of SQLite's message and
    // stays readable.
    ASSERT_TRUE(db.ExecDML("CREATE TRIGGER Refuse BEFORE UPDATE ON TServers BEGIN SELECT "
                           "RAISE(ABORT, 'refused'); END"));
    EXPECT_FALSE(db.UpdateTable("TServers", {"ServerPass"}, {secret}, "IDServer=1"));
    // Two strings side by side are a syntax error at the second one, so SQLite's message quotes
    // the secret itself. Hiding the literals in the statement is not enough here; the message has
    // to be redacted too.
    EXPECT_FALSE(db.ExecDML("INSERT INTO TServers (ServerUser) VALUES ('a' '" + secret + "')"));
    EXPECT_FALSE(db.ExecDML("INSERT INTO TServers (ServerUser) VALUES ('" + secret));
    EXPECT_FALSE(
        db.ExecQuery("SELECT * FROM TServers WHERE ServerUser='" + secret + "' AND Nope=1"));
    EXPECT_EQ(-1, db.ExecScalar("SELECT Nope FROM TServers WHERE ServerUser='" + secret + "'", -1));

    EXPECT_EQ(std::string::npos, db.log.find(secret)) << db.log;
    EXPECT_EQ(std::string::npos, db.log.find(cipherText)) << db.log;
    // Searching for a piece of the secret also catches a text that was cut or only partly hidden.
    EXPECT_EQ(std::string::npos, db.log.find("S3cret")) << db.log;
    // What the diagnostics do name.
    EXPECT_NE(std::string::npos,
              db.log.find("UPDATE TServers SET ServerUser=?,ServerPass=? WHERE NoSuchColumn=?"));
    EXPECT_NE(std::string::npos, db.log.find("no such column: NoSuchColumn"));
    EXPECT_NE(std::string::npos, db.log.find("SQLITE_CONSTRAINT[19]: refused"));
    EXPECT_NE(std::string::npos, db.log.find("near \"?\": syntax error"));
}

// ---------------------------------------------------------------------------
// The encrypted-columns description

TEST(SharedSettsDBDescription, ListsEachColumnOnceAndMatchesNamesWithCase)
{
    qvtest::TempDir dir;
    const std::string path = dir.file("described.tws");
    // Fields belong to tables through IDEncTable. Pass is listed twice for TSecret, two table
    // names differ only in case, and Orphan points to table 9, which does not exist, so the join
    // drops it.
    rawExec(path,
            "CREATE TABLE TEncryptedTables (IDTable INTEGER PRIMARY KEY, TableName TEXT);"
            "CREATE TABLE TEncryptedFields (IDField INTEGER PRIMARY KEY, IDEncTable INTEGER, "
            "FieldName TEXT);"
            "CREATE TABLE TGlobalSettings (IDGlobal INTEGER PRIMARY KEY, GlobalName TEXT, "
            "GlobalValue TEXT,"
            " GlobalEncrypt INTEGER, GlobalFormat INTEGER);"
            "INSERT INTO TEncryptedTables VALUES (1, 'TSecret'), (2, 'tsecret'), (3, 'TOther');"
            "INSERT INTO TEncryptedFields VALUES (1, 1, 'Pass'), (2, 1, 'Pass'), (3, 1, 'Token'),"
            " (4, 2, 'Lower'), (5, 3, 'Key'), (6, 9, 'Orphan');"
            "CREATE TABLE TSecret (ID INTEGER PRIMARY KEY, Pass TEXT, Token TEXT, Plain TEXT);");
    CapturingStore db;
    ASSERT_TRUE(db.Init(path)) << db.log;

    // The result is a position that can be handed to the other form of IsFieldEncrypted, or -1 for
    // a table that is not described.
    const int upper = db.IsTableEncrypted("TSecret");
    const int lower = db.IsTableEncrypted("tsecret");
    EXPECT_GE(upper, 0);
    EXPECT_GE(lower, 0);
    EXPECT_NE(upper, lower);
    EXPECT_EQ(-1, db.IsTableEncrypted("TSECRET"));
    EXPECT_EQ(-1, db.IsTableEncrypted("TPlain"));

    const struct {
        const char* table;
        const char* field;
        bool encrypted;
    } cases[] = {
        {"TSecret", "Pass", true},   {"TSecret", "Token", true}, {"TSecret", "pass", false},
        {"TSecret", "Lower", false}, {"tsecret", "Lower", true}, {"tsecret", "Pass", false},
        {"TOther", "Key", true},     {"TPlain", "Pass", false},  {"TSecret", "Plain", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.encrypted, db.IsFieldEncrypted(c.table, c.field)) << c.table << "." << c.field;
    // The -1 for an unknown table may be passed straight on: it and a position past the end both
    // mean "not encrypted".
    EXPECT_FALSE(db.IsFieldEncrypted(-1, "Pass"));
    EXPECT_FALSE(db.IsFieldEncrypted(99, "Pass"));

    // A column listed twice is encrypted once, not twice.
    ASSERT_TRUE(db.InsertIntoTable("TSecret", {"ID", "Pass", "Plain"}, {"1", "p", "q"}));
    // Encrypting once with the store's key must give exactly the stored text; a second pass for
    // the duplicate entry would give another.
    EXPECT_EQ(CEncrypter2(db.GetDbPassword()).Encrypt("p"), raw(path, "SELECT Pass FROM TSecret"));
    EXPECT_EQ("q", raw(path, "SELECT Plain FROM TSecret"));
}

TEST(SharedSettsDBDescription, FailedDescriptionQueryStillChoosesAKey)
{
    qvtest::TempDir dir;
    const std::string path = dir.file("broken.tws");
    // The fields table is there, the tables table is not.
    rawExec(path, "CREATE TABLE TEncryptedFields (IDField INTEGER PRIMARY KEY, IDEncTable INTEGER, "
                  "FieldName TEXT);"
                  "CREATE TABLE TGlobalSettings (IDGlobal INTEGER PRIMARY KEY, GlobalName TEXT, "
                  "GlobalValue TEXT,"
                  " GlobalEncrypt INTEGER, GlobalFormat INTEGER);");
    CapturingStore db;
    // Init succeeds because TEncryptedFields exists, even though the join over both tables fails.
    // The failure shows up in the log alone, and a password of 56 characters is still made.
    EXPECT_TRUE(db.Init(path));
    EXPECT_EQ("Exception in query: SELECT * FROM TEncryptedTables JOIN TEncryptedFields ON "
              "IDEncTable=IDTable\n"
              "SQLITE_ERROR[1]: no such table: TEncryptedTables\n",
              db.log);
    EXPECT_EQ(56u, db.GetDbPassword().size());
}

} // namespace
