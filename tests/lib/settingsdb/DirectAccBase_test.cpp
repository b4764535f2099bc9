// DirectAccBase on real SQLite databases (in memory and on disk), with the
// trace log open and its lines captured, the way the job queue uses it.
#include "../trace/TraceTestSupport.h"
#include "DirectAccBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace tracetest;

namespace {

// Compared in full with the traced text, so the spelling here has to match the message exactly.
const char kInvalidScalar[] =
    "Invalid precompiled scalar query: no result set or no fileds in result.";
// A traced failure has the code and " : " in front of the exception's message. kNullVM has no such
// prefix because it is compared with the exception directly.
const char kNotOpen[] = "1000 : CPPSQLITE_ERROR[1000]: Database not open";
const char kNullVM[] = "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer";

bool exists(const std::string& path)
{
    return std::filesystem::exists(std::filesystem::path(path));
}

// Whether a record is the trace line
// "[<this thread>:DirectAccBase.cpp:DirectAccBase::<operation>:<line>]: <message>".
testing::AssertionResult isTraceLine(const std::string& record, const std::string& operation,
                                     const std::string& message)
{
    // The source line in the origin is matched but not captured, so moving code in
    // DirectAccBase.cpp does not break the tests. The thread and the method name are captured and
    // compared.
    static const std::regex origin(R"(^\[(\d+):DirectAccBase\.cpp:DirectAccBase::(\w+):\d+\]: )");
    std::smatch m;
    if (!std::regex_search(record, m, origin))
        return testing::AssertionFailure() << "no trace origin in \"" << record << "\"";
    // Everything after the origin must equal the message, so extra text at the end fails too.
    if (m[1].str() != std::to_string(currentThreadId()) || m[2].str() != operation ||
        m.suffix().str() != message)
        return testing::AssertionFailure()
               << "\"" << record << "\" is not from " << operation << " with \"" << message << "\"";
    return testing::AssertionSuccess();
}

// An empty cursor has no statement: every call on it throws.
bool isEmptyCursor(CppSQLite3Query& cursor)
{
    try {
        cursor.eof();
    } catch (const CppSQLite3Exception& e) {
        // Only the missing statement counts as empty; an exception with another text gives false.
        return e.errorMessage() == std::string(kNullVM);
    }
    // No exception means there is a statement, even if it has no rows.
    return false;
}

// Taken by value so that the result of ExecQuery can be passed straight in. A failed query gives
// an empty cursor, whose eof throws, so it cannot pass for an empty list.
std::vector<int> ints(CppSQLite3Query cursor, int column = 0)
{
    std::vector<int> values;
    for (; !cursor.eof(); cursor.nextRow())
        values.push_back(cursor.getIntField(column));
    return values;
}

std::vector<std::string> texts(CppSQLite3Query cursor)
{
    std::vector<std::string> values;
    // A NULL becomes "(null)", which keeps it apart from an empty text.
    for (; !cursor.eof(); cursor.nextRow())
        values.push_back(cursor.getStringField(0, "(null)"));
    return values;
}

// Leaves the process's working folder as it found it.
class WorkingDir {
public:
    // The old folder is saved in the initializer list, before the body changes it.
    explicit WorkingDir(const std::string& path) : m_saved(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    // Done in the destructor so that the folder is also restored when an ASSERT leaves the test
    // early.
    ~WorkingDir() { std::filesystem::current_path(m_saved); }

private:
    std::filesystem::path m_saved;
};

// The trace log is open with its file switched off, so its lines reach the
// capturing target; the start-up report is cleared away.
class DirectAcc : public TraceFixture {
protected:
    void SetUp() override
    {
        // The base must be set up before the log is started, and the capture is cleared last so
        // that tests see only lines of their own.
        TraceFixture::SetUp();
        initWithoutFile();
        capture.clear();
    }
    void TearDown() override
    {
        // Released before the base is torn down, so the connection does not outlive the tracing
        // set up around it.
        db.Release();
        TraceFixture::TearDown();
    }

    // Texts of the error level only, so lines of other levels do not disturb the tests that count
    // errors.
    std::vector<std::string> errors()
    {
        std::vector<std::string> out;
        for (const auto& r : capture.records())
            if (r.level == wxLOG_Error)
                out.push_back(r.text);
        return out;
    }

    // An ASSERT that fails here leaves only this helper, not the calling test. The UNIQUE column
    // of u is there so that a constraint can be broken.
    void openMemory()
    {
        ASSERT_TRUE(db.Init(":memory:", false));
        ASSERT_EQ(0, db.ExecDML("CREATE TABLE t(a INTEGER, b INTEGER, c INTEGER, s TEXT);"
                                "CREATE TABLE u(k INTEGER UNIQUE);"));
    }

    // Counts every entry of the schema, so indexes would count as well. A query that fails gives
    // -1, which tells an unreadable file from an empty database.
    int tableCount(DirectAccBase& on)
    {
        return on.ExecScalar("SELECT count(*) FROM sqlite_master");
    }

    DirectAccBase db;
};

// ---------------------------------------------------------------------------
// Opening

TEST_F(DirectAcc, InitOfMemoryOpensAFreshDatabaseEachTime)
{
    openMemory();
    db.AddCompiledStatement(1, "INSERT INTO t(a) VALUES(1)");
    ASSERT_EQ(1, db.ExecDML(1));

    // There is no file behind this name, so the flag must make no difference.
    for (bool deleteFirst : {false, true}) {
        ASSERT_TRUE(db.Init(":memory:", deleteFirst));
        EXPECT_EQ(0, tableCount(db));
        // Numbers of the earlier connection are free again and bind to this one.
        EXPECT_EQ(-1, db.ExecDML(1));
        ASSERT_EQ(0, db.ExecDML("CREATE TABLE t(a INTEGER)"));
        db.AddCompiledStatement(1, "INSERT INTO t(a) VALUES(5)");
        EXPECT_EQ(1, db.ExecDML(1));
        // Just the 5: the row with 1 went away with the earlier database.
        EXPECT_EQ(std::vector<int>{5}, ints(db.ExecQuery("SELECT a FROM t")));
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(DirectAcc, DeleteFirstFlagOnARealFile)
{
    // What lies at the path before Init is called.
    enum class Before { nothing, database, text };
    struct Case {
        const char* what;
        Before before;
        bool deleteFirst;
        int tables; // what the count of sqlite_master gives afterwards
    };
    // Init succeeds even for the kept text file, because SQLite does not read the header until the
    // first statement. The failure then shows in the count, as -1.
    const Case cases[] = {
        {"kept database", Before::database, false, 1},
        {"deleted database", Before::database, true, 0},
        {"missing file", Before::nothing, true, 0},
        {"deleted non-database", Before::text, true, 0},
        {"kept non-database", Before::text, false, -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new file for each case, so nothing carries over from the case before.
        const std::string path = dir.file("queue" + std::to_string(++n) + ".db");
        if (c.before == Before::database) {
            // Lives only in this block, so its connection is closed before db opens the same file.
            DirectAccBase earlier;
            ASSERT_TRUE(earlier.Init(path, false));
            ASSERT_EQ(1, earlier.ExecDML("CREATE TABLE old(a); INSERT INTO old VALUES(1);"));
        } else if (c.before == Before::text) {
            // Long enough for SQLite to read a full header and refuse it. An empty file would be
            // taken for a new database.
            ASSERT_TRUE(qvtest::writeFile(path, std::string(4096, 'x')));
        }
        capture.clear();

        ASSERT_TRUE(db.Init(path, c.deleteFirst));
        EXPECT_EQ(c.tables, tableCount(db));
        if (c.tables < 0) {
            ASSERT_EQ(1u, errors().size());
            // The pattern leaves the middle open and checks only the code 26 and SQLite's own text
            // at the end.
            EXPECT_TRUE(
                std::regex_search(errors()[0], std::regex(R"(\]: 26 : .*file is not a database$)")))
                << errors()[0];
        } else {
            EXPECT_TRUE(errors().empty());
            // The database is usable and lands in the file.
            EXPECT_EQ(0, db.ExecDML("CREATE TABLE fresh(a)"));
            // Closed first, so that the check reads the file through a connection of its own.
            db.Release();
            CppSQLite3DB check;
            check.open(path.c_str());
            EXPECT_TRUE(check.tableExists("fresh"));
        }
        // For the usable databases this is the second Release in a row, which must be harmless.
        // For the unreadable one it is the first.
        db.Release();
    }
}

TEST_F(DirectAcc, PathsGoToSqliteAsAsciiAndOnlyThatFileIsDeleted)
{
    const std::string named = dir.file("qu\xc3\xa9ue.db"); // "é" in the name
    // The é is two bytes in UTF-8 but one character, so it becomes one underscore.
    const std::string opened = dir.file("qu_ue.db");

    ASSERT_TRUE(db.Init(wxString::FromUTF8(named.c_str()), false));
    ASSERT_EQ(0, db.ExecDML("CREATE TABLE old(a)"));
    db.Release();
    EXPECT_TRUE(exists(opened));
    EXPECT_FALSE(exists(named));

    // A file that really has the name given is not the database SQLite opens,
    // so delete-first leaves it alone and replaces the one that is opened.
    ASSERT_TRUE(qvtest::writeFile(named, "keep me"));
    ASSERT_TRUE(db.Init(wxString::FromUTF8(named.c_str()), true));
    // The table old was in the file that is really opened, so a count of 0 shows that this file
    // was replaced.
    EXPECT_EQ(0, tableCount(db));
    EXPECT_EQ("keep me", qvtest::readFile(named));

    // ":memory:" names no file, not even one of that name in the working folder.
    const WorkingDir here(dir.path());
    // A relative name, so the file lands in the temporary folder that is now the working folder.
    // It is read back below by its full path.
    ASSERT_TRUE(qvtest::writeFile(":memory:", "keep me too"));
    ASSERT_TRUE(db.Init(":memory:", true));
    EXPECT_EQ(0, tableCount(db));
    EXPECT_EQ("keep me too", qvtest::readFile(dir.file(":memory:")));
    EXPECT_TRUE(errors().empty());
}

TEST_F(DirectAcc, FailedInitIsTracedAndLeavesNoConnection)
{
    struct Case {
        std::string path;
        bool deleteFirst;
        const char* message;
    };
    const Case cases[] = {
        {dir.file("missing/folder/queue.db"), false,
         "14 : SQLITE_CANTOPEN[14]: unable to open database file"},
        // A file even root cannot delete: the old content must not be opened instead.
        {"/proc/self/status", true,
         "1000 : CPPSQLITE_ERROR[1000]: Unable to delete the database file before opening it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case starts from a working connection with a registered statement, so there is
        // something that the failed Init has to drop.
        openMemory();
        db.AddCompiledStatement(1, "INSERT INTO t(a) VALUES(1)");
        capture.clear();

        EXPECT_FALSE(db.Init(wxString::FromUTF8(c.path.c_str()), c.deleteFirst));
        ASSERT_FALSE(errors().empty());
        // The last line has to be the one from Init; other errors may come before it, so their
        // number is left open.
        EXPECT_TRUE(isTraceLine(errors().back(), "Init", c.message));

        // Nothing of the earlier connection is left, and nothing is open.
        capture.clear();
        // A number that is no longer registered fails before the connection is touched, hence no
        // trace line. The text statement below does reach the connection and reports that it is
        // not open.
        EXPECT_EQ(-1, db.ExecDML(1));
        EXPECT_TRUE(errors().empty());
        EXPECT_EQ(-1, db.ExecDML("CREATE TABLE z(a)"));
        ASSERT_EQ(1u, errors().size());
        EXPECT_TRUE(isTraceLine(errors()[0], "ExecDML", kNotOpen));
    }
}

// ---------------------------------------------------------------------------
// Failures

TEST_F(DirectAcc, EachFailureIsOneTraceLineWithCodeAndMessage)
{
    openMemory();
    db.AddCompiledStatement(1, "INSERT INTO u(k) VALUES(?)");
    db.AddCompiledStatement(2, "SELECT a FROM t WHERE a = ?");
    const VParamList seven{7};
    // Puts 7 into the unique column, so that running the same list again breaks the constraint.
    ASSERT_EQ(1, db.ExecDML(1, &seven));

    // Two values for statements with one placeholder: the second has nowhere to go, and SQLite
    // answers with code 25.
    const VParamList two{8, 9};
    // Turns a cursor into a number, so that queries fit the same table as the calls that return an
    // int.
    auto queryFailed = [](CppSQLite3Query q) { return isEmptyCursor(q) ? -1 : 0; };
    struct Case {
        const char* what;
        std::function<int()> run;
        int result;
        const char* operation;
        const char* message;
    };
    const Case cases[] = {
        {"text statement", [&] { return db.ExecDML("INSERT INTO missing VALUES(1)"); }, -1,
         "ExecDML", "1 : SQLITE_ERROR[1]: no such table: missing"},
        {"text query", [&] { return queryFailed(db.ExecQuery("SELECT * FROM missing")); }, -1,
         "ExecQuery", "1 : SQLITE_ERROR[1]: no such table: missing"},
        {"text scalar without row", [&] { return db.ExecScalar("SELECT a FROM t WHERE 0"); }, -1,
         "ExecScalar", "1000 : CPPSQLITE_ERROR[1000]: Invalid scalar query"},
        {"numbered statement breaking a constraint", [&] { return db.ExecDML(1, &seven); }, -1,
         "ExecDML", "19 : SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: u.k"},
        {"numbered statement with too many values", [&] { return db.ExecDML(1, &two); }, -1,
         "ExecDML", "25 : SQLITE_RANGE[25]: Error binding int param"},
        {"numbered query with too many values", [&] { return queryFailed(db.ExecQuery(2, &two)); },
         -1, "ExecQuery", "25 : SQLITE_RANGE[25]: Error binding int param"},
        {"text that does not compile",
         [&] {
             // The call has no result to check, so 0 is a filler and only the trace line counts.
             db.AddCompiledStatement(3, "SELECT a FROM missing");
             return 0;
         },
         0, "AddCompiledStatement", "1 : SQLITE_ERROR[1]: no such table: missing"},
    };
    // Catches what might go to the standard error stream, as failures should show up in the trace
    // log alone.
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        capture.clear();
        EXPECT_EQ(c.result, c.run());
        // Exactly one, so a failure that is reported again on its way up is caught as well.
        ASSERT_EQ(1u, errors().size());
        EXPECT_TRUE(isTraceLine(errors()[0], c.operation, c.message));
    }
    EXPECT_EQ("", testing::internal::GetCapturedStderr());

    // The failed statements run again as usual.
    capture.clear();
    const VParamList ten{10};
    // The list {8, 9} stored nothing and the broken insert left the statement usable, so 10 goes
    // in as a single new row.
    EXPECT_EQ(1, db.ExecDML(1, &ten));
    EXPECT_EQ(std::vector<int>{}, ints(db.ExecQuery(2, &ten)));
    EXPECT_TRUE(errors().empty());
}

TEST_F(DirectAcc, NumbersNotRegisteredAnswerAtOnce)
{
    const VParamList params{1, 2};
    // Before Init and after it, a number nobody registered fails without a
    // trace line; only the scalar tells.
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "not open");
        if (open)
            openMemory();
        capture.clear();
        EXPECT_EQ(-1, db.ExecDML(42));
        EXPECT_EQ(-1, db.ExecDML(42, &params));
        // No exception reaches the caller. The failure shows only when the cursor is used.
        CppSQLite3Query cursor = db.ExecQuery(42, &params);
        EXPECT_TRUE(isEmptyCursor(cursor));
        EXPECT_TRUE(errors().empty());

        EXPECT_EQ(-1, db.ExecScalar(42, &params));
        // The scalar's own line and nothing from the query, which fails silently for an unknown
        // number.
        ASSERT_EQ(1u, errors().size());
        EXPECT_TRUE(isTraceLine(errors()[0], "ExecScalar", kInvalidScalar));
    }
}

// ---------------------------------------------------------------------------
// Numbered statements

TEST_F(DirectAcc, RegisteringANumberTwiceKeepsTheFirstStatement)
{
    openMemory();
    db.AddCompiledStatement(1, "INSERT INTO t(a) VALUES(1)");
    db.AddCompiledStatement(1, "INSERT INTO t(a) VALUES(2)");
    db.AddCompiledStatement(1, "not even sql"); // not compiled at all
    EXPECT_EQ(1, db.ExecDML(1));
    EXPECT_EQ(1, db.ExecDML(1));
    // Both runs used the first text; the second one would have stored a 2.
    EXPECT_EQ((std::vector<int>{1, 1}), ints(db.ExecQuery("SELECT a FROM t")));
    // Even the text that is not SQL leaves no error, so a taken number is noticed before anything
    // is compiled.
    EXPECT_TRUE(errors().empty());
}

TEST_F(DirectAcc, ATextThatDoesNotCompileLeavesTheNumberFree)
{
    openMemory();
    // The table does not exist yet, so compiling fails and nothing is stored under the number.
    db.AddCompiledStatement(2, "INSERT INTO later(a) VALUES(?)");
    ASSERT_EQ(1u, errors().size());
    capture.clear();
    const VParamList five{5};
    EXPECT_EQ(-1, db.ExecDML(2, &five));
    EXPECT_TRUE(errors().empty());

    ASSERT_EQ(0, db.ExecDML("CREATE TABLE later(a INTEGER)"));
    // Accepted now, which would not be so if the failed attempt had taken the number, since a
    // second registration is ignored.
    db.AddCompiledStatement(2, "INSERT INTO later(a) VALUES(?)");
    EXPECT_EQ(1, db.ExecDML(2, &five));
    EXPECT_EQ(std::vector<int>{5}, ints(db.ExecQuery("SELECT a FROM later")));
    EXPECT_TRUE(errors().empty());
}

TEST_F(DirectAcc, AShorterParameterListKeepsTheLaterValues)
{
    openMemory();
    db.AddCompiledStatement(1, "INSERT INTO t(a, b, c) VALUES(?, ?, ?)");
    // SQLite keeps bound values until they are replaced. The list {7} changes only a and gives 7,
    // 2, 3; the empty list repeats that row; {8, 9} gives 8, 9, 3.
    const VParamList runs[] = {{1, 2, 3}, {7}, {}, {8, 9}};
    for (const VParamList& params : runs)
        ASSERT_EQ(1, db.ExecDML(1, &params));
    ASSERT_EQ(1, db.ExecDML(1)); // no list at all
    EXPECT_EQ((std::vector<int>{1, 7, 7, 8, 8}),
              ints(db.ExecQuery("SELECT a FROM t ORDER BY rowid")));
    EXPECT_EQ((std::vector<int>{2, 2, 2, 9, 9}),
              ints(db.ExecQuery("SELECT b FROM t ORDER BY rowid")));
    EXPECT_EQ((std::vector<int>{3, 3, 3, 3, 3}),
              ints(db.ExecQuery("SELECT c FROM t ORDER BY rowid")));

    // Queries keep them the same way.
    db.AddCompiledStatement(2, "SELECT count(*) FROM t WHERE a = ? AND b = ?");
    // The list {7, 2} matches the second and third row. With {1} the 2 stays bound for b and finds
    // the first row, and with {8} it finds none, because the rows with 8 have 9 in b.
    const VParamList sevenTwo{7, 2}, one{1}, eight{8};
    EXPECT_EQ(2, db.ExecScalar(2, &sevenTwo));
    EXPECT_EQ(1, db.ExecScalar(2, &one));
    EXPECT_EQ(0, db.ExecScalar(2, &eight));
    EXPECT_TRUE(errors().empty());
}

TEST_F(DirectAcc, NumberedScalar)
{
    openMemory();
    ASSERT_EQ(3, db.ExecDML("INSERT INTO t(a, s) VALUES(5, '12abc'), (6, NULL), (-4, 'x')"));
    struct Case {
        const char* sql;
        VParamList params;
        int expected;
        // Whether the run must trace the invalid-scalar line. It tells a result that is missing
        // from one that merely reads as 0.
        bool invalidLine;
    };
    // A missing row and a statement without result columns both give -1, while NULL and text
    // without digits are valid results and give 0.
    const Case cases[] = {
        {"SELECT count(*) FROM t", {}, 3, false},
        {"SELECT a FROM t WHERE a = ?", {6}, 6, false},
        {"SELECT a FROM t WHERE a < ?", {0}, -4, false},
        {"SELECT s FROM t WHERE a = ?", {5}, 12, false},   // the leading digits
        {"SELECT s FROM t WHERE a = ?", {-4}, 0, false},   // no digits
        {"SELECT s FROM t WHERE a = ?", {6}, 0, false},    // NULL
        {"SELECT a FROM t WHERE a = ?", {99}, -1, true},   // no row
        {"UPDATE t SET b = ? WHERE a = 5", {1}, -1, true}, // no column
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // Numbers count up from 1 in the order of the table, so 2 is the query with one
        // placeholder that is used again after the loop.
        db.AddCompiledStatement(++number, c.sql);
        // Twice: the second run must not see anything of the first.
        for (int run = 0; run < 2; ++run) {
            capture.clear();
            EXPECT_EQ(c.expected, db.ExecScalar(number, &c.params));
            if (c.invalidLine) {
                ASSERT_EQ(1u, errors().size());
                EXPECT_TRUE(isTraceLine(errors()[0], "ExecScalar", kInvalidScalar));
            } else {
                EXPECT_TRUE(errors().empty());
            }
        }
    }
    // A failing query: its own line, then the scalar's.
    capture.clear();
    const VParamList tooMany{1, 2};
    EXPECT_EQ(-1, db.ExecScalar(2, &tooMany));
    // ExecQuery traces its failure and hands back an empty cursor, and the scalar then adds that
    // it has no result.
    ASSERT_EQ(2u, errors().size());
    EXPECT_TRUE(
        isTraceLine(errors()[0], "ExecQuery", "25 : SQLITE_RANGE[25]: Error binding int param"));
    EXPECT_TRUE(isTraceLine(errors()[1], "ExecScalar", kInvalidScalar));
}

TEST_F(DirectAcc, ANumberedScalarHoldsOffNoOtherWriter)
{
    const std::string path = dir.file("shared.db");
    // On disk, because a second connection could not reach the content of a private in-memory
    // database.
    ASSERT_TRUE(db.Init(path, true));
    ASSERT_EQ(3, db.ExecDML("CREATE TABLE t(a INTEGER); INSERT INTO t VALUES(1), (2), (3);"));
    // Three rows, of which the scalar reads only the first. Left unfinished, the statement would
    // keep its read lock on the file.
    db.AddCompiledStatement(1, "SELECT a FROM t ORDER BY a");
    ASSERT_EQ(1, db.ExecScalar(1));

    // Another connection that does not wait gets its write through: the scalar
    // left no read transaction open behind it.
    CppSQLite3DB other;
    // With no waiting time, a lock still held makes the insert fail at once instead of being
    // hidden by a retry.
    other.setBusyTimeout(0);
    other.open(path.c_str());
    EXPECT_NO_THROW(other.execDML("INSERT INTO t VALUES(4)"));
    other.close();
    // Still 1: the next run starts again at the first row and does not go on to the 2.
    EXPECT_EQ(1, db.ExecScalar(1));
    EXPECT_EQ(4, db.ExecScalar("SELECT count(*) FROM t"));
    EXPECT_TRUE(errors().empty());
}

TEST_F(DirectAcc, StatementTextsGoToSqliteAsAscii)
{
    openMemory();
    // The text is cut before the e because a hex escape takes in every hex digit that follows, and
    // e is one.
    db.AddCompiledStatement(1, wxString::FromUTF8("INSERT INTO t(s) VALUES('Gr\xc3\xbc\xc3\x9f"
                                                  "e')"));
    ASSERT_EQ(1, db.ExecDML(1));
    // The signs here take three and four bytes in UTF-8, yet each becomes a single underscore,
    // which shows that characters are replaced and not bytes.
    ASSERT_EQ(1, db.ExecDML(wxString::FromUTF8(
                     "INSERT INTO t(s) VALUES('\xe2\x82\xac 5 \xf0\x9f\x98\x80')")));
    EXPECT_EQ((std::vector<std::string>{"Gr__e", "_ 5 _"}),
              texts(db.ExecQuery("SELECT s FROM t ORDER BY rowid")));
    // The same replacement on the querying side finds the rows again.
    EXPECT_EQ(
        1, db.ExecScalar(wxString::FromUTF8("SELECT count(*) FROM t WHERE s = 'Gr\xc3\xbc\xc3\x9f"
                                            "e'")));
    EXPECT_EQ(std::vector<std::string>{"caf_"},
              texts(db.ExecQuery(wxString::FromUTF8("SELECT 'caf\xc3\xa9'"))));
    EXPECT_TRUE(errors().empty());
}

// ---------------------------------------------------------------------------
// The job queue's way of using it

class DirectAccQueue : public DirectAcc {
protected:
    // The numbers under which the statements are registered. They only have to differ from one
    // another.
    enum { kInsert = 1, kSetState, kByState, kCountByState, kDeleteByState };
    enum { kQueued = 1, kStarted = 2, kCompleted = 4 };

    // Deletes nothing on disk, as the database is in memory, and leaves an empty queue with its
    // five statements registered. ReleaseThenInitAgain calls it twice.
    void startQueue()
    {
        ASSERT_TRUE(db.Init(":memory:", true));
        ASSERT_EQ(
            0, db.ExecDML("CREATE TABLE TQueue(IDJob INTEGER PRIMARY KEY, State INTEGER NOT NULL, "
                          "Priority INTEGER NOT NULL)"));
        db.AddCompiledStatement(kInsert,
                                "INSERT INTO TQueue(IDJob, State, Priority) VALUES(?, ?, ?)");
        // Values are bound by position, so lists for this statement give the state first and the
        // job second, the other way round from the insert.
        db.AddCompiledStatement(kSetState, "UPDATE TQueue SET State = ? WHERE IDJob = ?");
        // Highest priority first, and among equals the lowest job number, so the order is fully
        // fixed and can be compared row by row.
        db.AddCompiledStatement(
            kByState, "SELECT IDJob FROM TQueue WHERE State = ? ORDER BY Priority DESC, IDJob");
        db.AddCompiledStatement(kCountByState, "SELECT count(*) FROM TQueue WHERE State = ?");
        db.AddCompiledStatement(kDeleteByState, "DELETE FROM TQueue WHERE State = ?");
    }

    // Runs under a number of its own, so it can be called while a cursor of kByState is open.
    int count(int state)
    {
        const VParamList params{state};
        return db.ExecScalar(kCountByState, &params);
    }
};

TEST_F(DirectAccQueue, JobsGoThroughTheirStates)
{
    startQueue();
    const int kJobs = 200;
    // (-priority, id) of the jobs still queued: sorted, the order the queue serves.
    std::vector<std::pair<int, int>> waiting;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Rounds start at 1, 201 and 401. Jobs left from earlier rounds stay in the table, so a
        // number used again would break the primary key.
        const int first = round * kJobs + 1;
        for (int id = first; id < first + kJobs; ++id) {
            const VParamList job{id, kQueued, id % 7};
            ASSERT_EQ(1, db.ExecDML(kInsert, &job));
            // With the priority negated, plain ascending order matches the query: job 6 gives (-6,
            // 6) and comes before job 7 with (0, 7).
            waiting.emplace_back(-(id % 7), id);
        }
        std::sort(waiting.begin(), waiting.end());
        ASSERT_EQ(static_cast<int>(waiting.size()), count(kQueued));

        // Serve the queued jobs in order, starting every second one, while
        // other numbers are used: the cursor of kByState stays valid until
        // kByState itself is used again.
        const VParamList queued{kQueued};
        // No index gives this order, so SQLite collects and sorts all matching rows in the first
        // step. Changing states inside the loop therefore does not alter which jobs the cursor
        // returns.
        CppSQLite3Query cursor = db.ExecQuery(kByState, &queued);
        std::vector<std::pair<int, int>> left;
        int started = 0;
        for (std::size_t i = 0; !cursor.eof(); cursor.nextRow(), ++i) {
            const int id = cursor.getIntField(0);
            // Checked before the access below, so that surplus rows end the test instead of
            // reading past the end of the vector.
            ASSERT_LT(i, waiting.size());
            ASSERT_EQ(waiting[i].second, id) << i;
            // Odd positions are started, even ones stay queued. The first round has 200 waiting
            // and starts 100; the second starts 150 of 300.
            if (i % 2 == 1) {
                const VParamList start{kStarted, id};
                ASSERT_EQ(1, db.ExecDML(kSetState, &start));
                ++started;
            } else {
                left.push_back(waiting[i]);
            }
            ASSERT_EQ(started, count(kStarted));
        }
        ASSERT_EQ(waiting.size(), left.size() + static_cast<std::size_t>(started));
        // What stays queued keeps its order and is merged with the new jobs by the sort of the
        // next round.
        waiting = left;

        // The next use of kByState, with another state.
        const VParamList startedState{kStarted};
        // Read to the end into a vector first, so no cursor is open on these rows while their
        // state is changed below.
        const std::vector<int> running = ints(db.ExecQuery(kByState, &startedState));
        ASSERT_EQ(static_cast<std::size_t>(started), running.size());
        for (int id : running) {
            const VParamList complete{kCompleted, id};
            ASSERT_EQ(1, db.ExecDML(kSetState, &complete));
        }
        const VParamList completed{kCompleted};
        // The result is the number of deleted rows. Since completed jobs are removed in every
        // round, it equals the jobs started in this one.
        EXPECT_EQ(started, db.ExecDML(kDeleteByState, &completed));
        EXPECT_EQ(0, count(kStarted));
        EXPECT_EQ(0, count(kCompleted));
        EXPECT_EQ(static_cast<int>(waiting.size()), count(kQueued));
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(DirectAccQueue, ReleaseThenInitAgain)
{
    startQueue();
    const VParamList job{1, kQueued, 0};
    ASSERT_EQ(1, db.ExecDML(kInsert, &job));
    db.Release();

    // Nothing is registered any more, and nothing can be until Init.
    EXPECT_EQ(-1, db.ExecDML(kInsert, &job));
    EXPECT_TRUE(errors().empty());
    // Unlike running an unknown number, registering needs the connection to compile the text, so
    // this failure is traced.
    db.AddCompiledStatement(kInsert, "INSERT INTO TQueue(IDJob, State, Priority) VALUES(?, ?, ?)");
    ASSERT_EQ(1u, errors().size());
    EXPECT_TRUE(isTraceLine(errors()[0], "AddCompiledStatement", kNotOpen));
    capture.clear();

    // A second start finds an empty database and registers the same numbers.
    startQueue();
    // The content of an in-memory database ends with its connection.
    EXPECT_EQ(0, count(kQueued));
    // The same job number is accepted again; a row left over would break the primary key.
    ASSERT_EQ(1, db.ExecDML(kInsert, &job));
    EXPECT_EQ(1, count(kQueued));
    EXPECT_TRUE(errors().empty());
}

TEST_F(DirectAccQueue, ThreadsTakeTurnsUnderTheCallersLock)
{
    startQueue();
    std::mutex engineLock;
    const int kThreads = 4, kPerThread = 50;
    auto work = [&](int base) {
        for (int i = 0; i < kPerThread; ++i) {
            // Taken anew for each job, so the threads alternate, and held over both statements, so
            // no two threads use the connection or its bound values at once.
            const std::lock_guard<std::mutex> hold(engineLock);
            // The bases are 0, 1000, 2000, 3000 and 4000 with 50 jobs each, so no two threads
            // insert the same number.
            const VParamList job{base + i, kQueued, i};
            // A worker stops at its first failure, which then shows up as a shortfall in the count
            // at the end.
            if (db.ExecDML(kInsert, &job) != 1)
                return;
            const VParamList start{kStarted, base + i};
            db.ExecDML(kSetState, &start);
        }
    };
    std::vector<std::thread> workers;
    for (int t = 1; t <= kThreads; ++t)
        workers.emplace_back(work, t * 1000);
    work(0); // the main thread too
    for (auto& w : workers)
        w.join();
    // wxWidgets holds back lines logged by other threads until the main thread flushes them.
    // Without this, errors of the workers could be missing from the check below.
    wxLog::FlushActive();
    // Four workers and the main thread with 50 jobs each make 250.
    EXPECT_EQ((kThreads + 1) * kPerThread, count(kStarted));
    EXPECT_TRUE(errors().empty());
}

} // namespace
