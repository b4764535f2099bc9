#pragma once
// The settings database connection as its tests reach it: a store that keeps
// its diagnostics, and reads and writes through a connection of their own.

#include "CppSQLite3.h"
#include "SharedSettsDB.h"

#include <string>

namespace settingstest {

// A store whose diagnostics are kept for the test instead of going to the
// standard error stream.
class CapturingStore : public SharedSettsDB {
public:
    using SharedSettsDB::SetBusyTimeout;
    std::string log;

protected:
    void SendToLog(const std::string& text) override { log += text; }
};

// The first column of the first row, read through a connection of its own.
inline std::string raw(const std::string& path, const std::string& sql)
{
    CppSQLite3DB db;
    db.open(path.c_str());
    CppSQLite3Query q = db.execQuery(sql.c_str());
    if (q.eof())
        return "<no row>";
    const char* value = q.getStringField(0, "<null>");
    return value ? value : "<null>";
}

inline void rawExec(const std::string& path, const std::string& sql)
{
    CppSQLite3DB db;
    db.open(path.c_str());
    db.execDML(sql.c_str());
}

} // namespace settingstest
