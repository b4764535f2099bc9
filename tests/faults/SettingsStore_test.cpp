// The settings store's writes over a real SQLite file, with each write-side
// call failing in turn: a program setting, a server record and the recent
// projects list. Afterwards the database is a valid one holding the old or
// the new value, no journal is left beside it, the caller heard of a
// failure, and the same write without the fault goes through.

#include "FaultInjection.h"
#include "SettingsAdapter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const wxString kSeed = QUORVEL_BUILD_RESOURCES "/SharedSettings.tws";

std::string sqlite(const std::string& db, const std::string& sql)
{
    int status = 0;
    std::string out = qvtest::sqliteOutput(db, sql, status);
    EXPECT_EQ(status, 0) << "sqlite3 failed on: " << sql;
    return out;
}

using qvtest::ScopedEnv;

using qvtest::StderrCapture;

DServer server(const wxString& password)
{
    DServer s;
    s.name = "Home";
    s.url = "ftp.example.com";
    s.user = "webmaster";
    s.password = password;
    s.port = 2121;
    s.localFolder = "/home/me/site";
    s.remoteFolder = "/htdocs";
    return s;
}

std::vector<std::string> recentPaths(const SettingsAdapter& a)
{
    std::vector<std::string> paths;
    for (const RecentProject& p : a.recentProjects())
        paths.push_back(p.ProjectPath);
    return paths;
}

// One write of the store: how the database is set up before it, the write
// (false when the caller is told it failed), and what the store then holds
// (read through a fresh adapter).
struct WritePath {
    const char* label;
    std::function<void(SettingsAdapter&)> setUp;
    std::function<bool(std::unique_ptr<SettingsAdapter>&)> write;
    std::function<std::string(SettingsAdapter&)> value;
    std::string oldValue;
    std::string newValue;
};

class SettingsStoreFaultTest : public testing::Test {
protected:
    std::unique_ptr<SettingsAdapter> open()
    {
        auto adapter = std::make_unique<SettingsAdapter>();
        EXPECT_TRUE(adapter->initSettings(wxString::FromUTF8(dbPath), kSeed))
            << adapter->getLastError();
        return adapter;
    }

    // Names beside the database other than its own and the key file's.
    std::vector<std::string> besideDb() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fs::path(dbPath).parent_path()))
            if (entry.path().filename() != fs::path(dbPath).filename())
                names.push_back(entry.path().filename().string());
        return names;
    }

    qvtest::TempDir dir;
    ScopedEnv config{"XDG_CONFIG_HOME", dir.file("config")};
    ScopedEnv home{"HOME", dir.file("home")};
    std::string dbPath = dir.file("data/Tarnwick Software/Common/SharedSettings.tws");
};

TEST_F(SettingsStoreFaultTest, EachFailedCallLeavesAValidDatabaseWithTheOldOrTheNewValue)
{
    ASSERT_TRUE(qvfault::available()) << "run through CTest: the fault shim is not preloaded";
    const std::string older = "/home/me/forms/Older.qv";
    const std::string newer = "/home/me/forms/Newer.qv";
    const std::vector<WritePath> paths = {
        {"program setting",
         [](SettingsAdapter& a) { ASSERT_TRUE(a.setLastZentraValidUser("old@example.com")); },
         [](std::unique_ptr<SettingsAdapter>& a) {
             return a->setLastZentraValidUser("new@example.com");
         },
         [](SettingsAdapter& a) { return a.getLastZentraValidUser().ToStdString(); },
         "old@example.com", "new@example.com"},
        {"server record",
         [](SettingsAdapter& a) {
             const DServer s = server("old-Pass");
             a.addServer(&s);
         },
         [this](std::unique_ptr<SettingsAdapter>& a) {
             // The list reaches the store when the adapter closes; its only
             // word of a failure then is on the standard error stream.
             const DServer s = server("new-Pass");
             if (!a->updateServer(&s))
                 return false;
             StderrCapture capture(dir.file("stderr.txt"));
             a.reset();
             return capture.text().find("could not be written") == std::string::npos;
         },
         [](SettingsAdapter& a) {
             DServer s;
             s.name = "Home";
             const bool found = a.getServer(&s);
             return found
                        ? s.password.ToStdString() + " " + std::to_string(a.getServerList().size())
                        : std::string("missing");
         },
         "old-Pass 1", "new-Pass 1"},
        {"recent projects list",
         [&](SettingsAdapter& a) {
             ASSERT_TRUE(a.saveRecentProject(wxString::FromUTF8(older), "Older"));
             ASSERT_TRUE(a.saveRecentProject(wxString::FromUTF8(newer), "Newer"));
         },
         // The older project is opened again: it moves to the end.
         [&](std::unique_ptr<SettingsAdapter>& a) {
             return a->saveRecentProject(wxString::FromUTF8(older), "Older");
         },
         [](SettingsAdapter& a) {
             std::string list;
             for (const std::string& p : recentPaths(a))
                 list += p + ";";
             return list;
         },
         older + ";" + newer + ";", newer + ";" + older + ";"},
    };

    for (const WritePath& path : paths) {
        SCOPED_TRACE(path.label);
        fs::remove_all(dir.file("data"));
        {
            auto a = open();
            path.setUp(*a);
        }
        const std::string original = qvtest::readFile(dbPath);
        ASSERT_FALSE(original.empty());
        ASSERT_EQ(besideDb(), std::vector<std::string>{});

        std::unique_ptr<SettingsAdapter> adapter;
        bool written = true;
        const long calls = qvfault::failEachCall(
            qvfault::AllKinds, ENOSPC,
            [&] {
                adapter.reset();
                fs::remove_all(dir.file("data"));
                fs::create_directories(fs::path(dbPath).parent_path());
                ASSERT_TRUE(qvtest::writeFile(dbPath, original));
                adapter = open();
            },
            [&] { written = path.write(adapter); },
            [&](const qvfault::Injection& injection) {
                SCOPED_TRACE("call " + std::to_string(injection.number) + " (" + injection.site +
                             ")");
                adapter.reset();
                EXPECT_EQ(besideDb(), std::vector<std::string>{});
                EXPECT_EQ(sqlite(dbPath, "PRAGMA integrity_check;"), "ok");
                const std::string now = path.value(*open());
                if (now != path.newValue) {
                    EXPECT_EQ(now, path.oldValue);
                    EXPECT_FALSE(written) << "the caller was not told";
                }
                // The same write without the fault.
                adapter = open();
                EXPECT_TRUE(path.write(adapter));
                adapter.reset();
                EXPECT_EQ(path.value(*open()), path.newValue);
            });
        adapter.reset();
        EXPECT_GT(calls, 0);
        std::printf("settings store, %s: %ld calls, each failed once\n", path.label, calls);
    }
}

} // namespace
