#include "CppSQLite3.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string kNullVM = "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer";
const std::string kNotOpen = "CPPSQLITE_ERROR[1000]: Database not open";
const std::string kNullResults = "CPPSQLITE_ERROR[1000]: Null Results pointer";
const std::string kBadIndex = "CPPSQLITE_ERROR[1000]: Invalid field index requested";
const std::string kBadName = "CPPSQLITE_ERROR[1000]: Invalid field name requested";
const std::string kBadRow = "CPPSQLITE_ERROR[1000]: Invalid row index requested";

// Runs f and checks that it throws CppSQLite3Exception with this code and message.
testing::AssertionResult failsWith(const std::function<void()>& f, int code,
                                   const std::string& message)
{
    try {
        f();
    } catch (const CppSQLite3Exception& e) {
        if (e.errorCode() == code && message == e.errorMessage())
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "threw " << e.errorCode() << " \"" << e.errorMessage()
                                           << "\", expected " << code << " \"" << message << "\"";
    }
    return testing::AssertionFailure() << "did not throw, expected \"" << message << "\"";
}

std::vector<int> column(CppSQLite3DB& db, const char* sql)
{
    std::vector<int> values;
    for (CppSQLite3Query q = db.execQuery(sql); !q.eof(); q.nextRow())
        values.push_back(q.getIntField(0));
    return values;
}

// A cursor made inside a function and handed out by value, as the callers do.
CppSQLite3Query queryFromFunction(CppSQLite3DB& db)
{
    CppSQLite3Query q = db.execQuery("SELECT a FROM t ORDER BY a");
    return q;
}

class MemoryDb : public testing::Test {
protected:
    void SetUp() override
    {
        db.open(":memory:");
        db.execDML("CREATE TABLE t(a INTEGER);"
                   "INSERT INTO t VALUES(1); INSERT INTO t VALUES(2); INSERT INTO t VALUES(3);");
    }
    CppSQLite3DB db;
};

} // namespace

// ---------------------------------------------------------------------------
// Exception

TEST(CppSQLite3Exception, MessageIsCodeNameCodeAndDetail)
{
    struct Case {
        int code;
        const char* detail;
        const char* message;
    };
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
    CppSQLite3Exception e(SQLITE_ERROR, detail, true);
    EXPECT_STREQ(e.errorMessage(), "SQLITE_ERROR[1]: made by sqlite");
}

TEST(CppSQLite3Exception, CopiesOwnTheirMessage)
{
    auto original = std::make_unique<CppSQLite3Exception>(SQLITE_BUSY, "database is locked");
    CppSQLite3Exception copy(*original);
    CppSQLite3Exception assigned(SQLITE_OK, "x");
    assigned = *original;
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
    const std::string path = dir.file("missing/settings.db");
    {
        CppSQLite3DB db;
        EXPECT_TRUE(failsWith([&] { db.open(path.c_str()); }, SQLITE_CANTOPEN,
                              "SQLITE_CANTOPEN[14]: unable to open database file"));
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
    const std::vector<std::function<void()>> calls = {
        [&] { db.execDML("CREATE TABLE t(a)"); }, [&] { db.execQuery("SELECT 1"); },
        [&] { db.execScalar("SELECT 1"); },       [&] { db.getTable("SELECT 1"); },
        [&] { db.compileStatement("SELECT 1"); }, [&] { db.tableExists("t"); },
    };
    for (const auto& call : calls)
        EXPECT_TRUE(failsWith(call, CPPSQLITE_ERROR, kNotOpen));
    // These need no open database.
    db.setBusyTimeout(10);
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
    EXPECT_EQ(db.execScalar("SELECT a + 1 FROM t"), 42);
    db.close();
    db.close();
    db.open(path.c_str());
    EXPECT_EQ(db.execScalar("SELECT count(*) FROM t"), 1);
}

TEST(CppSQLite3DB, ClosingBeforeItsStatementsStillReleasesTheConnection)
{
    // The connection goes when the last statement made on it is finalized;
    // the sanitizer build reports it as leaked otherwise.
    CppSQLite3Query q;
    CppSQLite3Statement st;
    {
        CppSQLite3DB db;
        db.open(":memory:");
        q = db.execQuery("SELECT 1");
        st = db.compileStatement("SELECT 2");
    }
    EXPECT_EQ(q.getIntField(0), 1);
}

TEST_F(MemoryDb, ExecDMLRunsEveryStatementAndCountsTheLastChange)
{
    EXPECT_EQ(db.execDML("INSERT INTO t VALUES(4); UPDATE t SET a = a + 10 WHERE a > 1;"), 3);
    // Statements that change no rows do not count as the last change.
    EXPECT_EQ(db.execDML("DELETE FROM t WHERE a = 1; CREATE TABLE u(b);"), 1);
    EXPECT_EQ(column(db, "SELECT a FROM t ORDER BY a"), (std::vector<int>{12, 13, 14}));
    EXPECT_TRUE(db.tableExists("u"));
    db.execDML("INSERT INTO t VALUES(99)");
    EXPECT_EQ(db.lastRowId(), db.execScalar("SELECT rowid FROM t WHERE a = 99"));
}

TEST_F(MemoryDb, FailuresCarrySqlitesCodeAndText)
{
    EXPECT_TRUE(failsWith([&] { db.execDML("INSERT INTO missing VALUES(1)"); }, SQLITE_ERROR,
                          "SQLITE_ERROR[1]: no such table: missing"));
    EXPECT_TRUE(failsWith([&] { db.execQuery("SELEC a FROM t"); }, SQLITE_ERROR,
                          "SQLITE_ERROR[1]: near \"SELEC\": syntax error"));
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
    EXPECT_TRUE(db.tableExists("it's"));
    EXPECT_FALSE(db.tableExists("missing"));
    EXPECT_FALSE(db.tableExists("v"));
    EXPECT_FALSE(db.tableExists("x' OR '1'='1"));
}

TEST(CppSQLite3DB, BusyTimeoutEndsInSqliteBusy)
{
    struct Case {
        const char* lockedBy;
        std::function<void(CppSQLite3DB&)> access;
    };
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
        first.setBusyTimeout(50);
        EXPECT_TRUE(
            failsWith([&] { c.access(first); }, SQLITE_BUSY, "SQLITE_BUSY[5]: database is locked"));
        second.execDML("COMMIT");
        c.access(first);
    }
}

// ---------------------------------------------------------------------------
// Cursor

TEST_F(MemoryDb, QueryWithoutRowsIsAtItsEndAtOnce)
{
    CppSQLite3Query q = db.execQuery("SELECT a, a * 2 AS b FROM t WHERE a > 100");
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.numFields(), 2);
    EXPECT_STREQ(q.fieldName(1), "b");
}

TEST_F(MemoryDb, CursorStepsThroughTheRows)
{
    CppSQLite3Query q = db.execQuery("SELECT a FROM t ORDER BY a DESC");
    std::vector<int> seen;
    while (!q.eof()) {
        seen.push_back(q.getIntField("a"));
        q.nextRow();
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1}));
    EXPECT_TRUE(q.eof());
    q.finalize();
    q.finalize();
}

TEST(CppSQLite3Query, TypedGettersByPositionAndByName)
{
    CppSQLite3DB db;
    db.open(":memory:");
    db.execDML("CREATE TABLE r(id INTEGER, name TEXT, price REAL, data BLOB, note TEXT);"
               "INSERT INTO r VALUES(7, '42 apples', 2.5, x'00ff10', NULL);");
    CppSQLite3Query q = db.execQuery("SELECT id, name, price, data, note FROM r");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.numFields(), 5);

    EXPECT_EQ(q.fieldIndex("price"), 2);
    EXPECT_STREQ(q.fieldName(3), "data");
    EXPECT_STREQ(q.fieldDeclType(0), "INTEGER");
    EXPECT_STREQ(q.fieldDeclType("price"), "REAL");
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
    EXPECT_STREQ(q.getStringField(4), "");

    int len = -1;
    const unsigned char* blob = q.getBlobField("data", len);
    ASSERT_EQ(len, 3);
    EXPECT_EQ(std::vector<unsigned char>(blob, blob + len),
              (std::vector<unsigned char>{0x00, 0xff, 0x10}));
    q.getBlobField(4, len);
    EXPECT_EQ(len, 0);
}

TEST_F(MemoryDb, CursorRefusesBadFieldsAndMissingStatements)
{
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
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.getIntField(0), 1);
    EXPECT_TRUE(failsWith([&] { q.nextRow(); }, SQLITE_ERROR, "SQLITE_ERROR[1]: integer overflow"));
    EXPECT_TRUE(failsWith([&] { q.eof(); }, CPPSQLITE_ERROR, kNullVM));
}

TEST_F(MemoryDb, ExecScalarReadsTheFirstColumnAsANumber)
{
    struct Case {
        const char* sql;
        int value;
    };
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
    EXPECT_TRUE(failsWith([&] { db.execScalar("SELECT a FROM t WHERE a > 100"); }, CPPSQLITE_ERROR,
                          "CPPSQLITE_ERROR[1000]: Invalid scalar query"));
}

// ---------------------------------------------------------------------------
// Table

TEST(CppSQLite3Table, NavigatesTheWholeResult)
{
    CppSQLite3DB db;
    db.open(":memory:");
    db.execDML("CREATE TABLE p(id INTEGER, name TEXT, weight REAL);"
               "INSERT INTO p VALUES(1, 'one', 1.5);"
               "INSERT INTO p VALUES(2, NULL, NULL);"
               "INSERT INTO p VALUES(3, '3rd', 0.25);");
    CppSQLite3Table t = db.getTable("SELECT id, name, weight FROM p ORDER BY id");
    EXPECT_EQ(t.numRows(), 3);
    EXPECT_EQ(t.numFields(), 3);
    EXPECT_STREQ(t.fieldName(1), "name");

    EXPECT_EQ(t.getIntField(0), 1);
    EXPECT_STREQ(t.getStringField("name"), "one");
    EXPECT_DOUBLE_EQ(t.getFloatField("weight"), 1.5);

    t.setRow(2);
    EXPECT_EQ(t.getIntField("id"), 3);
    EXPECT_EQ(t.getIntField("name"), 3);
    EXPECT_STREQ(t.fieldValue(1), "3rd");
    EXPECT_DOUBLE_EQ(t.getFloatField(2), 0.25);

    t.setRow(1);
    EXPECT_TRUE(t.fieldIsNull("name"));
    EXPECT_FALSE(t.fieldIsNull(0));
    EXPECT_EQ(t.fieldValue("name"), nullptr);
    EXPECT_STREQ(t.getStringField(1, "none"), "none");
    EXPECT_EQ(t.getIntField("name", -4), -4);
    EXPECT_DOUBLE_EQ(t.getFloatField("weight", 9.5), 9.5);

    const std::vector<std::function<void()>> badRow = {[&] { t.setRow(3); }, [&] { t.setRow(-1); }};
    for (const auto& call : badRow)
        EXPECT_TRUE(failsWith(call, CPPSQLITE_ERROR, kBadRow));
    EXPECT_EQ(t.getIntField(0), 2);
    EXPECT_TRUE(failsWith([&] { t.fieldValue(3); }, CPPSQLITE_ERROR, kBadIndex));
    EXPECT_TRUE(failsWith([&] { t.fieldName(-1); }, CPPSQLITE_ERROR, kBadIndex));
    EXPECT_TRUE(failsWith([&] { t.getIntField("ID"); }, CPPSQLITE_ERROR, kBadName));
}

TEST(CppSQLite3Table, EmptyAndMissingResults)
{
    CppSQLite3DB db;
    db.open(":memory:");
    db.execDML("CREATE TABLE p(id INTEGER)");
    CppSQLite3Table none = db.getTable("SELECT id FROM p");
    EXPECT_EQ(none.numRows(), 0);
    EXPECT_TRUE(failsWith([&] { none.setRow(0); }, CPPSQLITE_ERROR, kBadRow));

    CppSQLite3Table empty;
    CppSQLite3Table finalized = db.getTable("SELECT 1");
    finalized.finalize();
    for (CppSQLite3Table* t : {&empty, &finalized}) {
        const std::vector<std::function<void()>> calls = {
            [&] { t->numRows(); },     [&] { t->numFields(); },      [&] { t->setRow(0); },
            [&] { t->fieldValue(0); }, [&] { t->getIntField("a"); }, [&] { t->fieldName(0); },
        };
        for (const auto& call : calls)
            EXPECT_TRUE(failsWith(call, CPPSQLITE_ERROR, kNullResults));
        t->finalize();
    }
}

// ---------------------------------------------------------------------------
// Statement

TEST(CppSQLite3Statement, BindsEveryKindAndRunsAgain)
{
    CppSQLite3DB db;
    db.open(":memory:");
    db.execDML("CREATE TABLE k(s TEXT, i INTEGER, d REAL, b BLOB, n TEXT)");
    CppSQLite3Statement st = db.compileStatement("INSERT INTO k VALUES(?, ?, ?, ?, ?)");
    const unsigned char blob[] = {0, 1, 2, 0xfe};
    {
        // The text and bytes are copied at binding: the caller's copies may go.
        std::string text = "it's";
        std::vector<unsigned char> bytes(blob, blob + sizeof blob);
        st.bind(1, text.c_str());
        st.bind(4, bytes.data(), static_cast<int>(bytes.size()));
        text.assign("xxxx");
        bytes.assign(bytes.size(), 0x55);
    }
    st.bind(2, -12);
    st.bind(3, 0.5);
    st.bindNull(5);
    EXPECT_EQ(st.execDML(), 1);
    // Bindings stay across runs until replaced.
    st.bind(2, 13);
    st.bind(5, "set");
    EXPECT_EQ(st.execDML(), 1);
    st.reset();
    st.bind(1, static_cast<const char*>(nullptr));
    EXPECT_EQ(st.execDML(), 1);

    CppSQLite3Query q = db.execQuery("SELECT s, i, d, b, n FROM k ORDER BY rowid");
    struct Row {
        const char* s;
        int i;
        const char* n;
    };
    const Row rows[] = {{"it's", -12, nullptr}, {"it's", 13, "set"}, {nullptr, 13, "set"}};
    for (const Row& row : rows) {
        ASSERT_FALSE(q.eof());
        if (row.s)
            EXPECT_STREQ(q.fieldValue(0), row.s);
        else
            EXPECT_TRUE(q.fieldIsNull(0));
        EXPECT_EQ(q.getIntField(1), row.i);
        EXPECT_DOUBLE_EQ(q.getFloatField(2), 0.5);
        int len = 0;
        const unsigned char* b = q.getBlobField(3, len);
        EXPECT_EQ(std::vector<unsigned char>(b, b + len),
                  std::vector<unsigned char>(blob, blob + sizeof blob));
        EXPECT_STREQ(q.getStringField(4, "null"), row.n ? row.n : "null");
        q.nextRow();
    }
    EXPECT_TRUE(q.eof());
}

TEST(CppSQLite3Statement, FailuresLeaveTheStatementUsable)
{
    CppSQLite3DB db;
    db.open(":memory:");
    db.execDML("CREATE TABLE u(a INTEGER UNIQUE); INSERT INTO u VALUES(1);");

    CppSQLite3Statement insert = db.compileStatement("INSERT INTO u VALUES(?)");
    insert.bind(1, 1);
    EXPECT_TRUE(failsWith([&] { insert.execDML(); }, SQLITE_CONSTRAINT,
                          "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: u.a"));
    insert.bind(1, 2);
    EXPECT_EQ(insert.execDML(), 1);

    // A row is no error to SQLite, so the reset reports none; the call still fails.
    CppSQLite3Statement select = db.compileStatement("SELECT a FROM u");
    EXPECT_TRUE(failsWith([&] { select.execDML(); }, SQLITE_OK, "SQLITE_OK[0]: not an error"));
    CppSQLite3Query q = select.execQuery();
    EXPECT_FALSE(q.eof());

    struct BindCase {
        std::function<void()> bind;
        const char* message;
    };
    const unsigned char byte = 7;
    const BindCase binds[] = {
        {[&] { insert.bind(9, "x"); }, "SQLITE_RANGE[25]: Error binding string param"},
        {[&] { insert.bind(9, 1); }, "SQLITE_RANGE[25]: Error binding int param"},
        {[&] { insert.bind(9, 1.0); }, "SQLITE_RANGE[25]: Error binding double param"},
        {[&] { insert.bind(0, &byte, 1); }, "SQLITE_RANGE[25]: Error binding blob param"},
        {[&] { insert.bindNull(9); }, "SQLITE_RANGE[25]: Error binding NULL param"},
    };
    for (const BindCase& c : binds)
        EXPECT_TRUE(failsWith(c.bind, SQLITE_RANGE, c.message));
}

TEST(CppSQLite3Statement, CursorsReadTheStatementWithoutOwningIt)
{
    CppSQLite3DB db;
    db.open(":memory:");
    db.execDML("CREATE TABLE v(a INTEGER);"
               "INSERT INTO v VALUES(1); INSERT INTO v VALUES(2); INSERT INTO v VALUES(3);");
    CppSQLite3Statement st = db.compileStatement("SELECT a FROM v WHERE a >= ? ORDER BY a");
    for (int from : {2, 1, 5, 3}) {
        st.reset();
        st.bind(1, from);
        std::vector<int> seen;
        CppSQLite3Query q = st.execQuery();
        for (; !q.eof(); q.nextRow())
            seen.push_back(q.getIntField(0));
        std::vector<int> expected;
        for (int v = from; v <= 3; ++v)
            expected.push_back(v);
        EXPECT_EQ(seen, expected) << from;
        // Finalizing the cursor leaves the statement alone.
        q.finalize();
        EXPECT_TRUE(failsWith([&] { q.eof(); }, CPPSQLITE_ERROR, kNullVM));
    }
}

TEST(CppSQLite3Statement, FailingStepOnABorrowedStatementKeepsItForItsOwner)
{
    CppSQLite3DB db;
    db.open(":memory:");
    db.execDML("CREATE TABLE w(a INTEGER); INSERT INTO w VALUES(1); INSERT INTO w VALUES(2);");
    CppSQLite3Statement st =
        db.compileStatement("SELECT CASE WHEN a = ? THEN abs(-9223372036854775806 - a) ELSE a END"
                            " FROM w ORDER BY rowid");
    st.bind(1, 2);
    {
        CppSQLite3Query q = st.execQuery();
        ASSERT_FALSE(q.eof());
        EXPECT_TRUE(
            failsWith([&] { q.nextRow(); }, SQLITE_ERROR, "SQLITE_ERROR[1]: integer overflow"));
        EXPECT_TRUE(failsWith([&] { q.eof(); }, CPPSQLITE_ERROR, kNullVM));
    }
    st.bind(1, 0);
    CppSQLite3Query q = st.execQuery();
    int rows = 0;
    for (; !q.eof(); q.nextRow())
        ++rows;
    EXPECT_EQ(rows, 2);
}

TEST(CppSQLite3Statement, MissingConnectionOrStatement)
{
    CppSQLite3DB db;
    db.open(":memory:");
    CppSQLite3Statement empty;
    CppSQLite3Statement finalized = db.compileStatement("SELECT 1");
    finalized.finalize();
    finalized.finalize();
    finalized.reset();

    EXPECT_TRUE(failsWith([&] { empty.execDML(); }, CPPSQLITE_ERROR, kNotOpen));
    EXPECT_TRUE(failsWith([&] { empty.execQuery(); }, CPPSQLITE_ERROR, kNotOpen));
    EXPECT_TRUE(failsWith([&] { empty.bind(1, 1); }, CPPSQLITE_ERROR, kNullVM));
    EXPECT_TRUE(failsWith([&] { finalized.execDML(); }, CPPSQLITE_ERROR, kNullVM));
    EXPECT_TRUE(failsWith([&] { finalized.execQuery(); }, CPPSQLITE_ERROR, kNullVM));
    EXPECT_TRUE(failsWith([&] { finalized.bindNull(1); }, CPPSQLITE_ERROR, kNullVM));
    EXPECT_TRUE(failsWith([&] { finalized.bind(1, "a"); }, CPPSQLITE_ERROR, kNullVM));
}

// ---------------------------------------------------------------------------
// Handing resources on

TEST_F(MemoryDb, CopyingACursorMovesItsStatement)
{
    CppSQLite3Query target;
    {
        CppSQLite3Query source = db.execQuery("SELECT a FROM t ORDER BY a");
        target = source;
        EXPECT_TRUE(failsWith([&] { source.eof(); }, CPPSQLITE_ERROR, kNullVM));
    }
    std::vector<int> seen;
    for (; !target.eof(); target.nextRow())
        seen.push_back(target.getIntField(0));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));

    CppSQLite3Query fromFunction = queryFromFunction(db);
    CppSQLite3Query copied(fromFunction);
    CppSQLite3Query moved(std::move(copied));
    EXPECT_TRUE(failsWith([&] { fromFunction.eof(); }, CPPSQLITE_ERROR, kNullVM));
    EXPECT_TRUE(failsWith([&] { copied.eof(); }, CPPSQLITE_ERROR, kNullVM));
    EXPECT_EQ(moved.getIntField(0), 1);
    moved = db.execQuery("SELECT 5");
    EXPECT_EQ(moved.getIntField(0), 5);
    moved = moved;
    EXPECT_EQ(moved.getIntField(0), 5);
}

TEST(CppSQLite3Query, AssigningOverACursorReleasesItsStatement)
{
    // A cursor in the middle of its rows keeps the file locked for writers.
    qvtest::TempDir dir;
    const std::string path = dir.file("lock.db");
    CppSQLite3DB reader;
    CppSQLite3DB writer;
    reader.open(path.c_str());
    writer.open(path.c_str());
    writer.setBusyTimeout(50);
    reader.execDML("CREATE TABLE t(a); INSERT INTO t VALUES(1); INSERT INTO t VALUES(2);");

    CppSQLite3Query q = reader.execQuery("SELECT a FROM t");
    ASSERT_FALSE(q.eof());
    EXPECT_TRUE(failsWith([&] { writer.execDML("INSERT INTO t VALUES(3)"); }, SQLITE_BUSY,
                          "SQLITE_BUSY[5]: database is locked"));
    q = CppSQLite3Query();
    EXPECT_EQ(writer.execDML("INSERT INTO t VALUES(3)"), 1);
}

TEST_F(MemoryDb, CopyingATableMovesItsResult)
{
    CppSQLite3Table target;
    {
        CppSQLite3Table source = db.getTable("SELECT a FROM t ORDER BY a");
        CppSQLite3Table middle(source);
        target = middle;
        EXPECT_TRUE(failsWith([&] { source.numRows(); }, CPPSQLITE_ERROR, kNullResults));
        EXPECT_TRUE(failsWith([&] { middle.numRows(); }, CPPSQLITE_ERROR, kNullResults));
    }
    ASSERT_EQ(target.numRows(), 3);
    target.setRow(2);
    EXPECT_EQ(target.getIntField("a"), 3);
    target = db.getTable("SELECT 8 AS b");
    EXPECT_EQ(target.getIntField("b"), 8);
    CppSQLite3Table moved(std::move(target));
    EXPECT_EQ(moved.getIntField(0), 8);
}

TEST_F(MemoryDb, CopyingAStatementMovesIt)
{
    CppSQLite3Statement target;
    {
        CppSQLite3Statement source = db.compileStatement("INSERT INTO t VALUES(?)");
        target = source;
        EXPECT_TRUE(failsWith([&] { source.bind(1, 1); }, CPPSQLITE_ERROR, kNullVM));
        EXPECT_TRUE(failsWith([&] { source.execDML(); }, CPPSQLITE_ERROR, kNotOpen));
    }
    target.bind(1, 10);
    EXPECT_EQ(target.execDML(), 1);

    // Kept in a map, as the numbered statements are.
    std::map<int, CppSQLite3Statement> statements;
    statements[1] = db.compileStatement("SELECT count(*) FROM t");
    statements[2] = target;
    statements[1] = db.compileStatement("SELECT max(a) FROM t");
    CppSQLite3Statement copied(statements[2]);
    statements[2] = std::move(copied);
    statements[2].bind(1, 11);
    EXPECT_EQ(statements[2].execDML(), 1);
    CppSQLite3Query q = statements[1].execQuery();
    EXPECT_EQ(q.getIntField(0), 11);
}

// ---------------------------------------------------------------------------
// Formatted SQL

TEST(CppSQLite3Buffer, FormatsThroughSqlitesFormatter)
{
    CppSQLite3Buffer buf;
    EXPECT_EQ(buf.text(), nullptr);
    EXPECT_STREQ(
        buf.format("INSERT INTO t VALUES(%Q,%Q)", "it's", static_cast<const char*>(nullptr)),
        "INSERT INTO t VALUES('it''s',NULL)");
    EXPECT_STREQ(static_cast<const char*>(buf), "INSERT INTO t VALUES('it''s',NULL)");
    EXPECT_STREQ(buf.format("'%q' \"%w\"", "a'b", "c\"d"), "'a''b' \"c\"\"d\"");
    EXPECT_STREQ(buf.format("%d %5.2f %lld %s %c %%", -3, 2.5, 1LL << 40, "x", 'y'),
                 "-3  2.50 1099511627776 x y %");
    const std::string name = "O'Brien";
    EXPECT_STREQ(buf.format("%Q", name.c_str()), "'O''Brien'");
    // The previous text may be an argument of the next.
    EXPECT_STREQ(buf.format("(%s)", buf.text()), "('O''Brien')");
    buf.clear();
    EXPECT_EQ(buf.text(), nullptr);
}

TEST(CppSQLite3Buffer, FormatsAreCheckedAgainstTheArguments)
{
    using E = CppSQLite3FormatError;
    using CppSQLite3FormatDetail::checkFormatFor;
    static_assert(checkFormatFor<const char*>("name=%Q") == E::none);
    static_assert(checkFormatFor<int>("name=%Q") == E::argumentMismatch);

    struct Case {
        const char* format;
        E got;
        E expected;
    };
#define FORMAT_CASE(expected, format, ...)                                                         \
    {                                                                                              \
        format, checkFormatFor<__VA_ARGS__>(format), expected                                      \
    }
    const Case cases[] = {
        FORMAT_CASE(E::none, "%d %i %u %x %X %o %c", int, short, unsigned, char, bool, int, char),
        FORMAT_CASE(E::none, "%ld %lld %lu", long, long long, unsigned long),
        FORMAT_CASE(E::none, "%s %q %Q %w", const char*, char*, char[4], std::nullptr_t),
        FORMAT_CASE(E::none, "%f %.3e %g %E %G", double, float, double, double, double),
        FORMAT_CASE(E::none, "%*d|%-*.*s|%p", int, int, int, int, const char*, void*),
        FORMAT_CASE(E::none, "%+05d %,d %!.15g %#x 100%%", int, int, double, int),
        FORMAT_CASE(E::argumentMismatch, "%d", const char*),
        FORMAT_CASE(E::argumentMismatch, "%d", long long),
        FORMAT_CASE(E::argumentMismatch, "%ld", int),
        FORMAT_CASE(E::argumentMismatch, "%s", int),
        FORMAT_CASE(E::argumentMismatch, "%Q", std::string),
        FORMAT_CASE(E::argumentMismatch, "%s", const unsigned char*),
        FORMAT_CASE(E::argumentMismatch, "%f", int),
        FORMAT_CASE(E::argumentMismatch, "%f", long double),
        FORMAT_CASE(E::argumentMismatch, "%*d", double, int),
        FORMAT_CASE(E::argumentMismatch, "%p", int),
        FORMAT_CASE(E::tooFewArguments, "%s=%Q", const char*),
        FORMAT_CASE(E::tooFewArguments, "%.*s", int),
        FORMAT_CASE(E::tooManyArguments, "%d", int, int),
        FORMAT_CASE(E::tooManyArguments, "no directive", int),
        FORMAT_CASE(E::unknownConversion, "%y", int),
        FORMAT_CASE(E::unknownConversion, "%z", char*),
        FORMAT_CASE(E::unknownConversion, "%n", int*),
        FORMAT_CASE(E::unknownConversion, "%lf", double),
        FORMAT_CASE(E::unknownConversion, "%ls", const char*),
        FORMAT_CASE(E::incompleteDirective, "100%", int),
        FORMAT_CASE(E::incompleteDirective, "%-5", int),
    };
#undef FORMAT_CASE
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.format;
}

// ---------------------------------------------------------------------------
// Binary codec

namespace {

struct Pattern {
    const char* name;
    std::vector<unsigned char> bytes;
};

std::vector<Pattern> bytePatterns()
{
    std::vector<Pattern> patterns;
    std::vector<unsigned char> all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<unsigned char>(i));
    patterns.push_back({"every value once", all});
    std::vector<unsigned char> allTwice;
    for (int i = 0; i < 512; ++i)
        allTwice.push_back(static_cast<unsigned char>((i * 7) & 0xff));
    patterns.push_back({"every value twice", allTwice});
    patterns.push_back({"one zero", {0}});
    patterns.push_back({"many zeros", std::vector<unsigned char>(1000, 0)});
    patterns.push_back({"many quotes", std::vector<unsigned char>(700, '\'')});
    patterns.push_back({"many ones", std::vector<unsigned char>(300, 1)});
    std::vector<unsigned char> mixed;
    for (int i = 0; i < 900; ++i)
        mixed.push_back(static_cast<unsigned char>(i % 3 == 0 ? 0 : i % 3 == 1 ? '\'' : 1));
    patterns.push_back({"zeros, quotes and ones", mixed});
    std::mt19937 rng(20240611u);
    std::uniform_int_distribution<int> dist(0, 255);
    std::vector<unsigned char> random;
    for (int i = 0; i < 5000; ++i)
        random.push_back(static_cast<unsigned char>(dist(rng)));
    patterns.push_back({"random bytes", random});
    return patterns;
}

} // namespace

TEST(CppSQLite3Binary, ZeroBytesEncodeToX)
{
    unsigned char out[4] = {9, 9, 9, 9};
    EXPECT_EQ(sqlite3_encode_binary(nullptr, 0, out), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(out), "x");
    unsigned char decoded[1];
    EXPECT_EQ(sqlite3_decode_binary(out, decoded), 0);

    CppSQLite3Binary bin;
    EXPECT_STREQ(reinterpret_cast<const char*>(bin.getEncoded()), "x");
    EXPECT_EQ(bin.getBinaryLength(), 0);
}

TEST(CppSQLite3Binary, RoundTripsEveryPattern)
{
    for (const Pattern& p : bytePatterns()) {
        SCOPED_TRACE(p.name);
        const int n = static_cast<int>(p.bytes.size());
        const int bufferLen = 3 + (257 * n) / 254;
        std::vector<unsigned char> text(static_cast<size_t>(bufferLen) + 16, 0xaa);
        const int len = sqlite3_encode_binary(p.bytes.data(), n, text.data());
        ASSERT_LT(len, bufferLen);
        EXPECT_EQ(text[static_cast<size_t>(len)], 0);
        const std::string encoded(reinterpret_cast<const char*>(text.data()),
                                  static_cast<size_t>(len));
        EXPECT_EQ(encoded.find('\0'), std::string::npos);
        EXPECT_EQ(encoded.find('\''), std::string::npos);

        std::vector<unsigned char> decoded(p.bytes.size() + 1);
        ASSERT_EQ(sqlite3_decode_binary(text.data(), decoded.data()), n);
        decoded.resize(p.bytes.size());
        EXPECT_EQ(decoded, p.bytes);

        CppSQLite3Binary bin;
        bin.setBinary(p.bytes.data(), n);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bin.getEncoded())), encoded);
        // Decoding in place.
        EXPECT_EQ(bin.getBinaryLength(), n);
        EXPECT_EQ(std::vector<unsigned char>(bin.getBinary(), bin.getBinary() + n), p.bytes);
    }
}

TEST(CppSQLite3Binary, MalformedTextFailsToDecode)
{
    const unsigned char text[] = {'a', 'b', 1, 4, 'c', 0};
    unsigned char out[8];
    EXPECT_EQ(sqlite3_decode_binary(text, out), -1);
    const unsigned char cut[] = {'a', 'b', 1, 0};
    EXPECT_EQ(sqlite3_decode_binary(cut, out), -1);
    const unsigned char empty[] = {0};
    EXPECT_EQ(sqlite3_decode_binary(empty, out), 0);

    CppSQLite3Binary bin;
    bin.setEncoded(text);
    EXPECT_TRUE(failsWith([&] { bin.getBinary(); }, CPPSQLITE_ERROR,
                          "CPPSQLITE_ERROR[1000]: Cannot decode binary"));
}

TEST(CppSQLite3Binary, RoundTripsThroughATextColumn)
{
    CppSQLite3DB db;
    db.open(":memory:");
    db.execDML("CREATE TABLE bin(id INTEGER PRIMARY KEY, data TEXT)");
    std::vector<Pattern> patterns = bytePatterns();
    patterns.push_back({"nothing", {}});
    for (const Pattern& p : patterns) {
        SCOPED_TRACE(p.name);
        CppSQLite3Binary in;
        in.setBinary(p.bytes.data(), static_cast<int>(p.bytes.size()));
        CppSQLite3Buffer sql;
        sql.format("INSERT INTO bin(data) VALUES(%Q)",
                   reinterpret_cast<const char*>(in.getEncoded()));
        EXPECT_EQ(db.execDML(sql), 1);

        CppSQLite3Buffer select;
        select.format("SELECT data FROM bin WHERE id = %lld", db.lastRowId());
        CppSQLite3Query q = db.execQuery(select);
        ASSERT_FALSE(q.eof());
        CppSQLite3Binary out;
        out.setEncoded(reinterpret_cast<const unsigned char*>(q.getStringField("data")));
        const int n = out.getBinaryLength();
        ASSERT_EQ(n, static_cast<int>(p.bytes.size()));
        EXPECT_EQ(std::vector<unsigned char>(out.getBinary(), out.getBinary() + n), p.bytes);
    }
}
