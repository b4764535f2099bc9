/*
 * Covers the three result-bearing classes: tables held whole in memory, prepared statements, and
 * the cursors that step through rows. The first tests check field access, binding and the error
 * reported once a resource is missing. The later ones check ownership: a cursor made by a
 * CppSQLite3Statement only borrows its statement, while copying or assigning a table, statement or
 * cursor moves the resource and leaves the source empty. Errors are compared by code and exact
 * message through failsWith.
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

    // Row 0 is current from the start, without a setRow call.
    EXPECT_EQ(t.getIntField(0), 1);
    EXPECT_STREQ(t.getStringField("name"), "one");
    EXPECT_DOUBLE_EQ(t.getFloatField("weight"), 1.5);

    t.setRow(2);
    EXPECT_EQ(t.getIntField("id"), 3);
    // The text "3rd" reads as 3: the number at its front counts and the rest is ignored.
    EXPECT_EQ(t.getIntField("name"), 3);
    EXPECT_STREQ(t.fieldValue(1), "3rd");
    EXPECT_DOUBLE_EQ(t.getFloatField(2), 0.25);

    t.setRow(1);
    EXPECT_TRUE(t.fieldIsNull("name"));
    EXPECT_FALSE(t.fieldIsNull(0));
    // fieldValue shows a NULL as a null pointer, while the typed getters below replace it with the
    // caller's default.
    EXPECT_EQ(t.fieldValue("name"), nullptr);
    EXPECT_STREQ(t.getStringField(1, "none"), "none");
    EXPECT_EQ(t.getIntField("name", -4), -4);
    EXPECT_DOUBLE_EQ(t.getFloatField("weight", 9.5), 9.5);

    const std::vector<std::function<void()>> badRow = {[&] { t.setRow(3); }, [&] { t.setRow(-1); }};
    for (const auto& call : badRow)
        EXPECT_TRUE(failsWith(call, CPPSQLITE_ERROR, kBadRow));
    // A refused setRow leaves the current row alone: it is still row 1, whose id is 2.
    EXPECT_EQ(t.getIntField(0), 2);
    EXPECT_TRUE(failsWith([&] { t.fieldValue(3); }, CPPSQLITE_ERROR, kBadIndex));
    EXPECT_TRUE(failsWith([&] { t.fieldName(-1); }, CPPSQLITE_ERROR, kBadIndex));
    // Column names are matched by case, so "ID" does not find "id".
    EXPECT_TRUE(failsWith([&] { t.getIntField("ID"); }, CPPSQLITE_ERROR, kBadName));
}

TEST(CppSQLite3Table, EmptyAndMissingResults)
{
    CppSQLite3DB db;
    db.open(":memory:");
    db.execDML("CREATE TABLE p(id INTEGER)");
    CppSQLite3Table none = db.getTable("SELECT id FROM p");
    EXPECT_EQ(none.numRows(), 0);
    // With no rows even index 0 is out of range, although numRows itself works.
    EXPECT_TRUE(failsWith([&] { none.setRow(0); }, CPPSQLITE_ERROR, kBadRow));

    // A table that was never filled and one already finalized must behave alike.
    CppSQLite3Table empty;
    CppSQLite3Table finalized = db.getTable("SELECT 1");
    finalized.finalize();
    for (CppSQLite3Table* t : {&empty, &finalized}) {
        // The missing result is reported ahead of any bad row, index or name, so all these calls
        // give the same error.
        const std::vector<std::function<void()>> calls = {
            [&] { t->numRows(); },     [&] { t->numFields(); },      [&] { t->setRow(0); },
            [&] { t->fieldValue(0); }, [&] { t->getIntField("a"); }, [&] { t->fieldName(0); },
        };
        for (const auto& call : calls)
            EXPECT_TRUE(failsWith(call, CPPSQLITE_ERROR, kNullResults));
        // Finalizing with nothing left to release must do no harm; for one of the two it is the
        // second time.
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
    // The leading zero byte would cut the data short if it were handled as a C string.
    const unsigned char blob[] = {0, 1, 2, 0xfe};
    {
        // The text and bytes are copied at binding: the caller's copies may go.
        std::string text = "it's";
        std::vector<unsigned char> bytes(blob, blob + sizeof blob);
        // Parameters count from 1, while the columns read back below count from 0.
        st.bind(1, text.c_str());
        st.bind(4, bytes.data(), static_cast<int>(bytes.size()));
        // Overwriting the sources before the run would spoil the stored row if binding had kept
        // only pointers.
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
    // The second run follows with no reset in between. Only parameters 2 and 5 were replaced; the
    // text, number and blob come from the first run.
    EXPECT_EQ(st.execDML(), 1);
    st.reset();
    // A null text pointer is stored as NULL. Reset kept the other bindings, so the third row again
    // has 13 and "set".
    st.bind(1, static_cast<const char*>(nullptr));
    EXPECT_EQ(st.execDML(), 1);

    CppSQLite3Query q = db.execQuery("SELECT s, i, d, b, n FROM k ORDER BY rowid");
    struct Row {
        const char* s;
        int i;
        const char* n;
    };
    // The three runs in order; a null pointer stands for NULL in the column.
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
    // SQLite refuses to bind on a statement that has not been reset since its last step, so this
    // line passes only if the failed run reset it.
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
    // The statement has one parameter, so both 9 and 0 are out of range. The message names the
    // kind of value being bound.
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
    // The values go up and down, and 5 matches no row, so an empty result in the middle must not
    // upset the run after it.
    for (int from : {2, 1, 5, 3}) {
        // The previous cursor has stepped this statement, so it must be reset before a new value
        // can be bound.
        st.reset();
        st.bind(1, from);
        std::vector<int> seen;
        CppSQLite3Query q = st.execQuery();
        for (; !q.eof(); q.nextRow())
            seen.push_back(q.getIntField(0));
        // The table holds 1 to 3, so from = 2 expects 2 and 3, and from = 5 expects nothing.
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
    // For a = 2 the argument of abs is -9223372036854775808, which has no positive 64-bit
    // counterpart, so SQLite reports an overflow. Row 1 takes the ELSE branch; the query therefore
    // starts well and fails only at the second step.
    CppSQLite3Statement st =
        db.compileStatement("SELECT CASE WHEN a = ? THEN abs(-9223372036854775806 - a) ELSE a END"
                            " FROM w ORDER BY rowid");
    st.bind(1, 2);
    {
        CppSQLite3Query q = st.execQuery();
        ASSERT_FALSE(q.eof());
        EXPECT_TRUE(
            failsWith([&] { q.nextRow(); }, SQLITE_ERROR, "SQLITE_ERROR[1]: integer overflow"));
        // After the failed step the cursor has let go of the statement and is unusable.
        EXPECT_TRUE(failsWith([&] { q.eof(); }, CPPSQLITE_ERROR, kNullVM));
    }
    // No row equals 0, so the same statement now delivers both rows, which shows that the failure
    // did not finalize it.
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
    // A repeated finalize, and a reset after it, pass without an error.
    finalized.finalize();
    finalized.reset();

    // An empty statement has no connection, and running it reports that first. Binding looks only
    // at the statement. The finalized one still knows its connection, so all its calls report the
    // missing statement instead.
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
    // Declared outside the block so that it outlives the source, whose destructor must not
    // finalize the statement it gave away.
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
    // The statement passes through three cursors; only the last may still read it.
    CppSQLite3Query moved(std::move(copied));
    EXPECT_TRUE(failsWith([&] { fromFunction.eof(); }, CPPSQLITE_ERROR, kNullVM));
    EXPECT_TRUE(failsWith([&] { copied.eof(); }, CPPSQLITE_ERROR, kNullVM));
    EXPECT_EQ(moved.getIntField(0), 1);
    moved = db.execQuery("SELECT 5");
    EXPECT_EQ(moved.getIntField(0), 5);
    // Self-assignment must not release the statement before taking it over.
    moved = moved;
    EXPECT_EQ(moved.getIntField(0), 5);
}

TEST_F(MemoryDb, NamesFindTheColumnsOfTheCursorsPresentStatement)
{
    // A cursor remembers where it found each name; once another statement
    // takes its place, the names must be looked up in that one.
    CppSQLite3Query q = db.execQuery("SELECT a, 10 * a AS b FROM t ORDER BY a");
    EXPECT_EQ(q.getIntField("b"), 10);
    q = db.execQuery("SELECT 10 * a AS b, a FROM t ORDER BY a");
    // In the first query b was column 1; a remembered index would now read the wrong column.
    EXPECT_EQ(q.fieldIndex("b"), 0);
    EXPECT_EQ(q.getIntField("a"), 1);

    // A copy takes the statement over, with what was found in it.
    CppSQLite3Query taken(q);
    EXPECT_EQ(taken.fieldIndex("a"), 1);
    EXPECT_TRUE(failsWith([&] { q.fieldIndex("a"); }, CPPSQLITE_ERROR, kNullVM));
    q = db.execQuery("SELECT 7 AS a");
    EXPECT_EQ(q.getIntField("a"), 7);
    EXPECT_TRUE(failsWith([&] { q.fieldIndex("b"); }, CPPSQLITE_ERROR, kBadName));

    // Of two columns of one name, the first.
    q = db.execQuery("SELECT 1 AS x, 2 AS x, 3 AS y");
    EXPECT_EQ(q.fieldIndex("x"), 0);
    EXPECT_EQ(q.getIntField("x"), 1);
    EXPECT_EQ(q.getIntField("y"), 3);
    q.finalize();
    EXPECT_TRUE(failsWith([&] { q.fieldIndex("x"); }, CPPSQLITE_ERROR, kNullVM));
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
    // A short wait, in milliseconds, lets the blocked insert fail soon instead of delaying the
    // test.
    writer.setBusyTimeout(50);
    reader.execDML("CREATE TABLE t(a); INSERT INTO t VALUES(1); INSERT INTO t VALUES(2);");

    CppSQLite3Query q = reader.execQuery("SELECT a FROM t");
    ASSERT_FALSE(q.eof());
    EXPECT_TRUE(failsWith([&] { writer.execDML("INSERT INTO t VALUES(3)"); }, SQLITE_BUSY,
                          "SQLITE_BUSY[5]: database is locked"));
    // Assigning an empty cursor has to finalize the half-read statement, which ends the read lock,
    // so the same insert now succeeds.
    q = CppSQLite3Query();
    EXPECT_EQ(writer.execDML("INSERT INTO t VALUES(3)"), 1);
}

TEST_F(MemoryDb, CopyingATableMovesItsResult)
{
    CppSQLite3Table target;
    {
        CppSQLite3Table source = db.getTable("SELECT a FROM t ORDER BY a");
        // Two moves in a row, one by copy construction and one by assignment; both sources must
        // end up empty.
        CppSQLite3Table middle(source);
        target = middle;
        EXPECT_TRUE(failsWith([&] { source.numRows(); }, CPPSQLITE_ERROR, kNullResults));
        EXPECT_TRUE(failsWith([&] { middle.numRows(); }, CPPSQLITE_ERROR, kNullResults));
    }
    ASSERT_EQ(target.numRows(), 3);
    target.setRow(2);
    EXPECT_EQ(target.getIntField("a"), 3);
    // The target still holds three rows here, which the new result replaces.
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
        // The move takes the connection along with the statement, so running the source reports a
        // database that is not open, unlike a finalized statement.
        EXPECT_TRUE(failsWith([&] { source.execDML(); }, CPPSQLITE_ERROR, kNotOpen));
    }
    target.bind(1, 10);
    EXPECT_EQ(target.execDML(), 1);

    // Kept in a map, as the numbered statements are.
    std::map<int, CppSQLite3Statement> statements;
    statements[1] = db.compileStatement("SELECT count(*) FROM t");
    statements[2] = target;
    // Replaces a statement that is already in the map, so the old one must be released and not
    // run.
    statements[1] = db.compileStatement("SELECT max(a) FROM t");
    // Takes the insert out of its slot; the next line puts it back, and the slot must work again.
    CppSQLite3Statement copied(statements[2]);
    statements[2] = std::move(copied);
    statements[2].bind(1, 11);
    EXPECT_EQ(statements[2].execDML(), 1);
    CppSQLite3Query q = statements[1].execQuery();
    // The maximum is read after 10 and 11 were inserted, so 11 proves that both statements in the
    // map still work on the same table.
    EXPECT_EQ(q.getIntField(0), 11);
}
