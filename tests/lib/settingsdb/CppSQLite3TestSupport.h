#pragma once
// What the SQLite access classes' tests share: the library's own failure
// texts, a check of a thrown failure, and an in-memory database with a small
// table.

#include "CppSQLite3.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sqlitetest {

inline const std::string kNullVM = "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer";
inline const std::string kNotOpen = "CPPSQLITE_ERROR[1000]: Database not open";
inline const std::string kNullResults = "CPPSQLITE_ERROR[1000]: Null Results pointer";
inline const std::string kBadIndex = "CPPSQLITE_ERROR[1000]: Invalid field index requested";
inline const std::string kBadName = "CPPSQLITE_ERROR[1000]: Invalid field name requested";
inline const std::string kBadRow = "CPPSQLITE_ERROR[1000]: Invalid row index requested";

// Runs f and checks that it throws CppSQLite3Exception with this code and message.
inline testing::AssertionResult failsWith(const std::function<void()>& f, int code,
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

inline std::vector<int> column(CppSQLite3DB& db, const char* sql)
{
    std::vector<int> values;
    for (CppSQLite3Query q = db.execQuery(sql); !q.eof(); q.nextRow())
        values.push_back(q.getIntField(0));
    return values;
}

// A cursor made inside a function and handed out by value, as the callers do.
inline CppSQLite3Query queryFromFunction(CppSQLite3DB& db)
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

} // namespace sqlitetest
