/*
 * Runs the SQLite wrapper classes against the real SQLite library, going from the exception they
 * throw to the connection and then to the cursor that a query returns. Tests on MemoryDb start
 * with a table t holding 1, 2 and 3, while those that need a second connection or a reopening work
 * on files in a temporary folder. Failures mostly go through failsWith, which compares the code
 * and the whole text, so a change in wording breaks them. Several tests end by letting objects go
 * in an unusual order or twice, because releasing handles is part of what is checked.
 */
#include "CppSQLite3.h"
#include "CppSQLite3TestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace sqlitetest;

// ---------------------------------------------------------------------------
// Exception

TEST(CppSQLite3Exception, MessageIsCodeNameCodeAndDetail)
{
    struct Case {
        int code;
        const char* detail;
        const char* message;
    };
    // The text is built as name, code in brackets, colon and detail. Codes the class does not
    // know, here 26 and -3, still show their number, and a null detail leaves nothing after the
    // colon.
    const Case cases[] = {
        {SQLITE_ERROR, "no such table: x", "SQLITE_ERROR[1]: no such table: x"},
        {SQLITE_BUSY, "database is locked", "SQLITE_BUSY[5]: database is locked"},
        {SQLITE_CONSTRAINT, "c", "SQLITE_CONSTRAINT[19]: c"},
        {SQLITE_DONE, "d", "SQLITE_DONE[101]: d"},
        {26, "odd", "UNKNOWN_ERROR[26]: odd"},
        {-3, "neg", "UNKNOWN_ERROR[-3]: neg"},
        {CPPSQLITE_ERROR, "Database not open", "CPPSQLITE_ERROR[1000]: Database not open"},
        {SQLITE_RANGE, nullptr, "SQLITE_RANGE[25]: "},
        {SQLITE_OK, "", "SQLITE_OK[0]: "},
    };
    for (const Case& c : cases) {
        CppSQLite3Exception e(c.code, c.detail);
        EXPECT_EQ(e.errorCode(), c.code);
        EXPECT_STREQ(e.errorMessage(), c.message);
    }
}

TEST(CppSQLite3Exception, EveryKnownCodeHasItsName)
{
    // Plain numbers instead of the SQLite macros, so the table also pins which value each name
    // belongs to.
    const std::map<int, std::string> names = {
        {0, "SQLITE_OK"},        {1, "SQLITE_ERROR"},       {2, "SQLITE_INTERNAL"},
        {3, "SQLITE_PERM"},      {4, "SQLITE_ABORT"},       {5, "SQLITE_BUSY"},
        {6, "SQLITE_LOCKED"},    {7, "SQLITE_NOMEM"},       {8, "SQLITE_READONLY"},
        {9, "SQLITE_INTERRUPT"}, {10, "SQLITE_IOERR"},      {11, "SQLITE_CORRUPT"},
        {12, "SQLITE_NOTFOUND"}, {13, "SQLITE_FULL"},       {14, "SQLITE_CANTOPEN"},
        {15, "SQLITE_PROTOCOL"}, {16, "SQLITE_EMPTY"},      {17, "SQLITE_SCHEMA"},
        {18, "SQLITE_TOOBIG"},   {19, "SQLITE_CONSTRAINT"}, {20, "SQLITE_MISMATCH"},
        {21, "SQLITE_MISUSE"},   {22, "SQLITE_NOLFS"},      {23, "SQLITE_AUTH"},
        {24, "SQLITE_FORMAT"},   {25, "SQLITE_RANGE"},      {100, "SQLITE_ROW"},
        {101, "SQLITE_DONE"},    {1000, "CPPSQLITE_ERROR"},
    };
    // The range goes one past both ends of the table, so the gaps (26 to 99, 102 to 999) are
    // checked as well as the names.
    for (int code = -1; code <= 1001; ++code) {
        auto it = names.find(code);
        EXPECT_STREQ(CppSQLite3Exception::errorCodeAsString(code),
                     it == names.end() ? "UNKNOWN_ERROR" : it->second.c_str())
            << code;
    }
}

TEST(CppSQLite3Exception, TakesOverADetailAllocatedBySqlite)
{
    // Freed by the exception: the leak checker of the sanitizer build sees it
    // otherwise.
    char* detail = sqlite3_mprintf("made by %s", "sqlite");
    // The true hands the buffer over to the exception, so the test must not call sqlite3_free on
    // it.
    CppSQLite3Exception e(SQLITE_ERROR, detail, true);
    EXPECT_STREQ(e.errorMessage(), "SQLITE_ERROR[1]: made by sqlite");
}

TEST(CppSQLite3Exception, CopiesOwnTheirMessage)
{
    // Held by pointer so that it can be destroyed before the copies are read.
    auto original = std::make_unique<CppSQLite3Exception>(SQLITE_BUSY, "database is locked");
    CppSQLite3Exception copy(*original);
    // Starts with a message of its own, so the assignment has to replace an existing text and not
    // just fill an empty object.
    CppSQLite3Exception assigned(SQLITE_OK, "x");
    assigned = *original;
    // Different addresses mean separate buffers. With a shared one, the reads after the reset
    // below would touch freed memory.
    EXPECT_NE(copy.errorMessage(), original->errorMessage());
    original.reset();
    EXPECT_EQ(copy.errorCode(), SQLITE_BUSY);
    EXPECT_STREQ(copy.errorMessage(), "SQLITE_BUSY[5]: database is locked");
    EXPECT_EQ(assigned.errorCode(), SQLITE_BUSY);
    EXPECT_STREQ(assigned.errorMessage(), "SQLITE_BUSY[5]: database is locked");
}

// ---------------------------------------------------------------------------
// Connection

TEST(CppSQLite3DB, OpenInAMissingFolderFailsAndTheHandleIsReleased)
{
    qvtest::TempDir dir;
    // The folder is not created, and SQLite creates files but no folders, so the open fails with
    // code 14.
    const std::string path = dir.file("missing/settings.db");
    {
        CppSQLite3DB db;
        EXPECT_TRUE(failsWith([&] { db.open(path.c_str()); }, SQLITE_CANTOPEN,
                              "SQLITE_CANTOPEN[14]: unable to open database file"));
        // sqlite3_open usually hands back a handle even when it fails, and that handle has to be
        // closed. Afterwards the object must count as not open.
        db.close();
        EXPECT_TRUE(failsWith([&] { db.execDML("SELECT 1"); }, CPPSQLITE_ERROR, kNotOpen));
    }
    {
        // Left to the destructor; the sanitizer build reports a leaked handle.
        CppSQLite3DB db;
        EXPECT_THROW(db.open(path.c_str()), CppSQLite3Exception);
    }
}

TEST(CppSQLite3DB, EveryOperationNeedsAnOpenDatabase)
{
    CppSQLite3DB db;
    // Each entry must throw before it reaches SQLite, since there is no handle to pass on.
    const std::vector<std::function<void()>> calls = {
        [&] { db.execDML("CREATE TABLE t(a)"); }, [&] { db.execQuery("SELECT 1"); },
        [&] { db.execScalar("SELECT 1"); },       [&] { db.getTable("SELECT 1"); },
        [&] { db.compileStatement("SELECT 1"); }, [&] { db.tableExists("t"); },
    };
    for (const auto& call : calls)
        EXPECT_TRUE(failsWith(call, CPPSQLITE_ERROR, kNotOpen));
    // These need no open database.
    db.setBusyTimeout(10);
    // Without a connection the answer is 0, not an exception.
    EXPECT_EQ(db.lastRowId(), 0);
    db.close();
}

TEST(CppSQLite3DB, FileDatabaseKeepsItsDataAcrossReopening)
{
    qvtest::TempDir dir;
    const std::string path = dir.file("s.db");
    CppSQLite3DB db;
    db.open(path.c_str());
    db.execDML("CREATE TABLE t(a); INSERT INTO t VALUES(41);");
    // Opening again on the same object replaces the handle.
    db.open(path.c_str());
    // The row written through the earlier handle holds 41, so 42 shows that the new handle reads
    // the same file.
    EXPECT_EQ(db.execScalar("SELECT a + 1 FROM t"), 42);
    db.close();
    // A second close in a row must do nothing, and the object must still be able to open again.
    db.close();
    db.open(path.c_str());
    EXPECT_EQ(db.execScalar("SELECT count(*) FROM t"), 1);
}

TEST(CppSQLite3DB, ClosingBeforeItsStatementsStillReleasesTheConnection)
{
    // The connection goes when the last statement made on it is finalized;
    // the sanitizer build reports it as leaked otherwise.
    CppSQLite3Query q;
    // Both are declared outside the block so that they outlive the connection. They go in reverse
    // order, st first, so q is the last statement holding it.
    CppSQLite3Statement st;
    {
        CppSQLite3DB db;
        db.open(":memory:");
        q = db.execQuery("SELECT 1");
        st = db.compileStatement("SELECT 2");
    }
    // execQuery already fetched the first row, and it stays readable after the connection object
    // is gone.
    EXPECT_EQ(q.getIntField(0), 1);
}

TEST_F(MemoryDb, ExecDMLRunsEveryStatementAndCountsTheLastChange)
{
    // The insert makes the rows 1 to 4, then the update changes 2, 3 and 4. The result is 3, the
    // count of the last change alone, not 1 + 3.
    EXPECT_EQ(db.execDML("INSERT INTO t VALUES(4); UPDATE t SET a = a + 10 WHERE a > 1;"), 3);
    // Statements that change no rows do not count as the last change.
    EXPECT_EQ(db.execDML("DELETE FROM t WHERE a = 1; CREATE TABLE u(b);"), 1);
    EXPECT_EQ(column(db, "SELECT a FROM t ORDER BY a"), (std::vector<int>{12, 13, 14}));
    EXPECT_TRUE(db.tableExists("u"));
    db.execDML("INSERT INTO t VALUES(99)");
    // Compared with the rowid that SQLite itself reports, so the test does not depend on how
    // rowids are given out after the delete.
    EXPECT_EQ(db.lastRowId(), db.execScalar("SELECT rowid FROM t WHERE a = 99"));
}

TEST_F(MemoryDb, FailuresCarrySqlitesCodeAndText)
{
    EXPECT_TRUE(failsWith([&] { db.execDML("INSERT INTO missing VALUES(1)"); }, SQLITE_ERROR,
                          "SQLITE_ERROR[1]: no such table: missing"));
    EXPECT_TRUE(failsWith([&] { db.execQuery("SELEC a FROM t"); }, SQLITE_ERROR,
                          "SQLITE_ERROR[1]: near \"SELEC\": syntax error"));
    // An unknown column is already found while compiling, so no step is needed for this failure.
    EXPECT_TRUE(failsWith([&] { db.compileStatement("SELECT b FROM t"); }, SQLITE_ERROR,
                          "SQLITE_ERROR[1]: no such column: b"));
    EXPECT_TRUE(failsWith([&] { db.getTable("SELECT * FROM missing"); }, SQLITE_ERROR,
                          "SQLITE_ERROR[1]: no such table: missing"));
    // The first step fails: the statement is finalized and its failure reported.
    EXPECT_TRUE(failsWith([&] { db.execQuery("SELECT abs(-9223372036854775807 - 1)"); },
                          SQLITE_ERROR, "SQLITE_ERROR[1]: integer overflow"));
}

TEST_F(MemoryDb, TableExistsQuotesTheName)
{
    db.execDML("CREATE TABLE \"it's\"(a); CREATE VIEW v AS SELECT 1;");
    EXPECT_TRUE(db.tableExists("t"));
    // The quote in the name has to be doubled inside the SQL text, otherwise the lookup would be a
    // syntax error.
    EXPECT_TRUE(db.tableExists("it's"));
    EXPECT_FALSE(db.tableExists("missing"));
    // Only tables count; a view of that name does not.
    EXPECT_FALSE(db.tableExists("v"));
    // Pasted in without quoting, this name would make the condition true for every row and report
    // a table that does not exist.
    EXPECT_FALSE(db.tableExists("x' OR '1'='1"));
}

TEST(CppSQLite3DB, BusyTimeoutEndsInSqliteBusy)
{
    struct Case {
        const char* lockedBy;
        std::function<void(CppSQLite3DB&)> access;
    };
    // BEGIN IMMEDIATE shuts out other writers but still lets readers in, so it is paired with an
    // insert. Only BEGIN EXCLUSIVE makes a plain select fail in the default journal mode.
    const Case cases[] = {
        {"BEGIN IMMEDIATE", [](CppSQLite3DB& db) { db.execDML("INSERT INTO t VALUES(2)"); }},
        {"BEGIN EXCLUSIVE", [](CppSQLite3DB& db) { db.execQuery("SELECT a FROM t"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lockedBy);
        qvtest::TempDir dir;
        const std::string path = dir.file("shared.db");
        CppSQLite3DB first;
        CppSQLite3DB second;
        first.open(path.c_str());
        second.open(path.c_str());
        first.execDML("CREATE TABLE t(a); INSERT INTO t VALUES(1);");
        second.execDML(c.lockedBy);
        // Milliseconds. The first connection waits this long for the lock before it gives up with
        // SQLITE_BUSY.
        first.setBusyTimeout(50);
        EXPECT_TRUE(
            failsWith([&] { c.access(first); }, SQLITE_BUSY, "SQLITE_BUSY[5]: database is locked"));
        second.execDML("COMMIT");
        // The same access succeeds once the lock is gone, so the failed attempt left the
        // connection usable.
        c.access(first);
    }
}

// ---------------------------------------------------------------------------
// Cursor

TEST_F(MemoryDb, QueryWithoutRowsIsAtItsEndAtOnce)
{
    CppSQLite3Query q = db.execQuery("SELECT a, a * 2 AS b FROM t WHERE a > 100");
    EXPECT_TRUE(q.eof());
    // Column count and names come from the statement, not from a row, so they are there even when
    // the result is empty.
    EXPECT_EQ(q.numFields(), 2);
    EXPECT_STREQ(q.fieldName(1), "b");
}

TEST_F(MemoryDb, CursorStepsThroughTheRows)
{
    CppSQLite3Query q = db.execQuery("SELECT a FROM t ORDER BY a DESC");
    std::vector<int> seen;
    // The cursor already stands on the first row after execQuery, so the end is tested before
    // reading and nextRow comes last.
    while (!q.eof()) {
        seen.push_back(q.getIntField("a"));
        q.nextRow();
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1}));
    EXPECT_TRUE(q.eof());
    q.finalize();
    // Finalizing twice must be accepted.
    q.finalize();
}

TEST(CppSQLite3Query, TypedGettersByPositionAndByName)
{
    CppSQLite3DB db;
    db.open(":memory:");
    // One row with an integer, a text, a real, a blob and a NULL, so each getter meets both its
    // own type and a foreign one.
    db.execDML("CREATE TABLE r(id INTEGER, name TEXT, price REAL, data BLOB, note TEXT);"
               "INSERT INTO r VALUES(7, '42 apples', 2.5, x'00ff10', NULL);");
    CppSQLite3Query q = db.execQuery("SELECT id, name, price, data, note FROM r");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.numFields(), 5);

    EXPECT_EQ(q.fieldIndex("price"), 2);
    EXPECT_STREQ(q.fieldName(3), "data");
    EXPECT_STREQ(q.fieldDeclType(0), "INTEGER");
    EXPECT_STREQ(q.fieldDeclType("price"), "REAL");
    // The declared type comes from the CREATE TABLE text, the data type from the value in the
    // current row: note is declared TEXT but reports SQLITE_NULL here.
    EXPECT_EQ(q.fieldDataType(0), SQLITE_INTEGER);
    EXPECT_EQ(q.fieldDataType("data"), SQLITE_BLOB);
    EXPECT_EQ(q.fieldDataType("note"), SQLITE_NULL);

    EXPECT_EQ(q.getIntField(0), 7);
    EXPECT_EQ(q.getIntField("id", -1), 7);
    EXPECT_DOUBLE_EQ(q.getFloatField(2), 2.5);
    EXPECT_DOUBLE_EQ(q.getFloatField("price", -1.0), 2.5);
    EXPECT_STREQ(q.getStringField(1), "42 apples");
    EXPECT_STREQ(q.fieldValue("name"), "42 apples");
    EXPECT_STREQ(q.getStringField("id"), "7");
    // A text column read as a number is converted by SQLite.
    EXPECT_EQ(q.getIntField("name"), 42);

    // NULL gives the caller's default.
    EXPECT_TRUE(q.fieldIsNull(4));
    EXPECT_TRUE(q.fieldIsNull("note"));
    EXPECT_FALSE(q.fieldIsNull("id"));
    EXPECT_EQ(q.fieldValue(4), nullptr);
    EXPECT_EQ(q.getIntField(4, -5), -5);
    EXPECT_EQ(q.getIntField("note"), 0);
    EXPECT_DOUBLE_EQ(q.getFloatField("note", 1.25), 1.25);
    EXPECT_STREQ(q.getStringField("note", "none"), "none");
    // Without a default of the caller's, a NULL reads as an empty string, while fieldValue above
    // gives a null pointer.
    EXPECT_STREQ(q.getStringField(4), "");

    int len = -1;
    const unsigned char* blob = q.getBlobField("data", len);
    // The blob starts with a zero byte, so the length must come from SQLite and cannot be found by
    // looking for a terminator.
    ASSERT_EQ(len, 3);
    EXPECT_EQ(std::vector<unsigned char>(blob, blob + len),
              (std::vector<unsigned char>{0x00, 0xff, 0x10}));
    q.getBlobField(4, len);
    // The length is set to 0 for a NULL and does not keep the 3 from the call before.
    EXPECT_EQ(len, 0);
}

TEST_F(MemoryDb, CursorRefusesBadFieldsAndMissingStatements)
{
    // A single column, so 0 is the only valid index and 1 is the first one past the end.
    CppSQLite3Query q = db.execQuery("SELECT a FROM t");
    const std::vector<std::function<void()>> badIndex = {
        [&] { q.fieldValue(-1); },
        [&] { q.fieldValue(1); },
        [&] { q.getIntField(1); },
        [&] { q.getStringField(7); },
        [&] { q.fieldName(1); },
        [&] { q.fieldDataType(-1); },
        [&] {
            int n;
            q.getBlobField(1, n);
        },
    };
    for (const auto& call : badIndex)
        EXPECT_TRUE(failsWith(call, CPPSQLITE_ERROR, kBadIndex));
    // Names are compared exactly.
    const std::vector<std::function<void()>> badName = {
        [&] { q.fieldIndex("A"); },
        [&] { q.getIntField("b"); },
        [&] { q.getStringField(static_cast<const char*>(nullptr)); },
    };
    for (const auto& call : badName)
        EXPECT_TRUE(failsWith(call, CPPSQLITE_ERROR, kBadName));

    // One cursor that never had a statement and one that lost it through finalize must behave
    // alike.
    CppSQLite3Query empty;
    q.finalize();
    for (CppSQLite3Query* cursor : {&q, &empty}) {
        const std::vector<std::function<void()>> calls = {
            [&] { cursor->eof(); },           [&] { cursor->nextRow(); },
            [&] { cursor->numFields(); },     [&] { cursor->fieldValue(0); },
            [&] { cursor->fieldIndex("a"); }, [&] { cursor->getIntField("a"); },
            [&] { cursor->fieldIsNull(0); },  [&] { cursor->fieldName(0); },
        };
        for (const auto& call : calls)
            EXPECT_TRUE(failsWith(call, CPPSQLITE_ERROR, kNullVM));
        cursor->finalize();
    }
}

TEST_F(MemoryDb, FailingStepFinalizesTheCursorsStatement)
{
    // Only the second row overflows; no ORDER BY sorter, which would compute
    // every row in the first step.
    CppSQLite3Query q =
        db.execQuery("SELECT CASE WHEN a = 2 THEN abs(-9223372036854775806 - a) ELSE a END"
                     " FROM t ORDER BY rowid");
    // The first row takes the ELSE branch and gives 1. For the second, -9223372036854775806 - 2 is
    // the smallest 64-bit integer, whose absolute value does not fit.
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.getIntField(0), 1);
    EXPECT_TRUE(failsWith([&] { q.nextRow(); }, SQLITE_ERROR, "SQLITE_ERROR[1]: integer overflow"));
    // After the failed step there is no statement left, so eof throws instead of answering, and a
    // loop cannot go on reading.
    EXPECT_TRUE(failsWith([&] { q.eof(); }, CPPSQLITE_ERROR, kNullVM));
}

TEST_F(MemoryDb, ExecScalarReadsTheFirstColumnAsANumber)
{
    struct Case {
        const char* sql;
        int value;
    };
    // Text gives its leading digits, NULL and text without digits give 0, and of several rows or
    // columns only the first counts.
    const Case cases[] = {
        {"SELECT 42", 42},
        {"SELECT -7", -7},
        {"SELECT '12abc'", 12},
        {"SELECT NULL", 0},
        {"SELECT 'abc'", 0},
        {"SELECT count(*) FROM t", 3},
        {"SELECT a, 99 FROM t ORDER BY a DESC", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db.execScalar(c.sql), c.value) << c.sql;
    // A missing row is an error, unlike a NULL in a row, which reads as 0.
    EXPECT_TRUE(failsWith([&] { db.execScalar("SELECT a FROM t WHERE a > 100"); }, CPPSQLITE_ERROR,
                          "CPPSQLITE_ERROR[1000]: Invalid scalar query"));
}
