#pragma once
// Shared pieces of the settings store tests: seed databases built with the
// sqlite3 command line, a helper subclass that records what Init does, and a
// fresh store opened on a temporary profile.

#include "SettingsHelper.h"
#include "SharedSettsDB.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

namespace settingstest {

inline const std::string kProductSeed = QUORVEL_BUILD_RESOURCES "/SharedSettings.tws";
inline const std::string kAppName = "Quorvel Skiv";
inline const std::string kAppVersion = "2.10";

using qvtest::sqlite;

// Builds a database from an SQL script file, plus optional statements after it.
inline void buildDb(const std::string& db, const std::string& scriptPath,
                    const std::string& extra = "")
{
    const std::string script = qvtest::readFile(scriptPath);
    ASSERT_FALSE(script.empty()) << scriptPath;
    std::string out;
    ASSERT_EQ(
        qvtest::runProgram("sqlite3", {"-batch", "-bail", db}, script + "\n" + extra + "\n", out),
        0)
        << "building " << db;
}

inline unsigned fileMode(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// Keeps the store's diagnostics instead of writing them to stderr.
class CapturingDB : public SharedSettsDB {
public:
    // A busy time-out of -1 keeps the store's own.
    CapturingDB(std::vector<std::string>* sink, int busyTimeoutMs) : m_sink(sink)
    {
        if (busyTimeoutMs >= 0)
            SetBusyTimeout(busyTimeoutMs);
    }

protected:
    void SendToLog(const std::string& text) override { m_sink->push_back(text); }

private:
    std::vector<std::string>* m_sink;
};

// Records the application's data upgrades and what the helper knew then.
class TestHelper : public SettingsHelper {
public:
    ~TestHelper() override { Done(); }

    bool UpdateApplicationData() override
    {
        ++upgrades;
        upgradeDBVersion = GetPreviousDBVersion();
        upgradeAppVersion = GetPreviousAppVersion();
        upgradeAppId = GetAppID();
        return true;
    }
    void PatchHook() override { ++patches; }

    std::unique_ptr<SharedSettsDB> CreateDataBase() override
    {
        ++databasesMade;
        return std::make_unique<CapturingDB>(&diagnostics, busyTimeoutMs);
    }

    int busyTimeoutMs = -1; // set before Init

    int upgrades = 0;
    int patches = 0;
    int databasesMade = 0;
    std::string upgradeDBVersion;
    std::string upgradeAppVersion;
    int upgradeAppId = -2;
    std::vector<std::string> diagnostics;
};

// A store on a fresh profile made from the product seed.
struct FreshStore {
    FreshStore()
    {
        EXPECT_TRUE(helper.Init(kAppName, kAppVersion, dbPath, kProductSeed))
            << helper.GetLastError();
        db = helper.GetDataBase();
    }

    // Rows of a query through the command line (another connection).
    std::string raw(const std::string& sql) const { return sqlite(dbPath, sql); }

    qvtest::TempDir dir;
    std::string dbPath = dir.file("SharedSettings.tws");
    TestHelper helper;
    SharedSettsDB* db = nullptr;
};

} // namespace settingstest
