/*
 * Runs the list of recently used projects against a real database file and checks both the
 * returned records and the stored rows. Each test builds a RecentStore, saves or deletes through
 * its RecentProjects object and compares the result with the table read by plain SQL. Together
 * they fix that the path identifies an entry, that ids give the order, that rows of other
 * applications stay hidden and that a refused write reports -1 or false and changes nothing.
 */
#include "RecentProjects.h"
#include "SettingsStoreTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace settingstest;

namespace {

// The checks in the constructor are EXPECT because the fatal ASSERT macros return from the
// function and cannot be used in a constructor.
struct RecentStore : FreshStore {
    RecentStore()
    {
        EXPECT_TRUE(helper.GetInfo(&recent));
        app = std::to_string(helper.GetAppID());
    }

    int save(const std::string& name, const std::string& path)
    {
        RecentProject p;
        p.Set(name, path);
        return recent->SaveRecentProject(p);
    }

    // Flattens the list to "id:name:path;" per entry in the order GetRecentProjects gives, so one
    // comparison covers content and order. An empty list gives an empty string.
    std::string listed()
    {
        std::string out;
        for (const RecentProject& p : recent->GetRecentProjects())
            out += std::to_string(p.IDProject) + ":" + p.ProjectName + ":" + p.ProjectPath + ";";
        return out;
    }

    RecentProjects* recent = nullptr;
    std::string app;
};

TEST(RecentProjects, SavingAKnownPathUpdatesInPlaceANewPathAppends)
{
    RecentStore s;
    EXPECT_EQ(s.recent->GetRecentProjectsCount(), 0);
    const int first = s.save("One", "/p/one.qv");
    const int second = s.save("Two", "/p/two.qv");
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);

    // The path matches the first row, so the save renames that row, and its id comes back both as
    // the result and in the record.
    RecentProject again;
    again.Set("One renamed", "/p/one.qv");
    EXPECT_EQ(s.recent->SaveRecentProject(again), first);
    EXPECT_EQ(again.IDProject, first);
    EXPECT_EQ(s.listed(), std::to_string(first) + ":One renamed:/p/one.qv;" +
                              std::to_string(second) + ":Two:/p/two.qv;");

    // Letter case counts in paths.
    const int third = s.save("ONE", "/p/ONE.qv");
    EXPECT_GT(third, second);
    EXPECT_EQ(s.recent->GetRecentProjectsCount(), 3);

    EXPECT_EQ(s.raw("SELECT group_concat(x, ';') FROM (SELECT IDApp || ':' || ProjectName AS x "
                    "FROM TRecentProjects "
                    "ORDER BY IDProject);"),
              s.app + ":One renamed;" + s.app + ":Two;" + s.app + ":ONE");
}

TEST(RecentProjects, ReadsOnlyThisApplicationsRowsInIdOrder)
{
    RecentStore s;
    // The ids go in as 9, 4, 6, and 6 belongs to application 999, so a correct listing has to sort
    // by id and filter by owner.
    s.raw("INSERT INTO TRecentProjects (IDProject, IDApp, ProjectName, ProjectPath) VALUES (9, " +
          s.app +
          ", 'Nine', '/9');"
          "INSERT INTO TRecentProjects (IDProject, IDApp, ProjectName, ProjectPath) VALUES (4, " +
          s.app +
          ", 'Four', '/4');"
          "INSERT INTO TRecentProjects (IDProject, IDApp, ProjectName, ProjectPath) VALUES (6, "
          "999, 'Foreign', '/6');");
    EXPECT_EQ(s.listed(), "4:Four:/4;9:Nine:/9;");
    const RecentProject p = s.recent->GetRecentProjectById(9);
    EXPECT_EQ(p.ProjectName, "Nine");
    EXPECT_EQ(p.ProjectPath, "/9");
    // Row 6 exists but has another owner, so the lookup answers as for an unknown id, with a
    // default record.
    const RecentProject none = s.recent->GetRecentProjectById(6);
    EXPECT_EQ(none.IDProject, -1);
    EXPECT_EQ(none.ProjectName, "");
    EXPECT_EQ(none.ProjectPath, "");
}

TEST(RecentProjects, DeleteOldestRemovesTheFirstSaved)
{
    RecentStore s;
    EXPECT_FALSE(s.recent->DeleteOldest());
    const int first = s.save("One", "/1");
    const int second = s.save("Two", "/2");
    const int third = s.save("Three", "/3");
    s.save("One again", "/1"); // later use does not make it newer
    // Saving "/1" again kept its id, which is still the smallest, so that row goes first.
    EXPECT_TRUE(s.recent->DeleteOldest());
    EXPECT_EQ(s.listed(),
              std::to_string(second) + ":Two:/2;" + std::to_string(third) + ":Three:/3;");
    EXPECT_EQ(s.raw("SELECT COUNT(*) FROM TRecentProjects WHERE IDProject=" +
                    std::to_string(first) + ";"),
              "0");

    EXPECT_FALSE(s.recent->DeleteRecentProject(first));
    EXPECT_TRUE(s.recent->DeleteRecentProject(third));
    EXPECT_EQ(s.listed(), std::to_string(second) + ":Two:/2;");
}

TEST(RecentProjects, FailedWritesChangeNothing)
{
    RecentStore s;
    const int first = s.save("One", "/1");
    // The triggers make SQLite abort writes to the table while reads still work, so each failure
    // below comes from the statement itself.
    s.raw("CREATE TRIGGER noins BEFORE INSERT ON TRecentProjects BEGIN SELECT RAISE(ABORT, 'no'); "
          "END;"
          "CREATE TRIGGER noupd BEFORE UPDATE ON TRecentProjects BEGIN SELECT RAISE(ABORT, 'no'); "
          "END;"
          "CREATE TRIGGER nodel BEFORE DELETE ON TRecentProjects BEGIN SELECT RAISE(ABORT, 'no'); "
          "END;");
    const std::string before = s.listed();

    RecentProject fresh;
    fresh.Set("Two", "/2");
    EXPECT_EQ(s.recent->SaveRecentProject(fresh), -1);
    EXPECT_EQ(fresh.IDProject, -1);
    // This path is already stored, so the save goes through the update. The record must not take
    // the existing row's id when that update fails.
    RecentProject renamed;
    renamed.Set("One renamed", "/1");
    EXPECT_EQ(s.recent->SaveRecentProject(renamed), -1);
    EXPECT_EQ(renamed.IDProject, -1);
    EXPECT_FALSE(s.recent->DeleteRecentProject(first));
    EXPECT_FALSE(s.recent->DeleteOldest());
    EXPECT_EQ(s.listed(), before);
}

TEST(RecentProjects, AnotherStartSeesTheSavedList)
{
    RecentStore s;
    s.save("One", "/1");
    s.save("Two", "/2");
    const std::string saved = s.listed();
    // The second helper opens the same file while the first is still alive, so what it lists can
    // only come from the database.
    TestHelper second;
    ASSERT_TRUE(second.Init(kAppName, kAppVersion, s.dbPath, kProductSeed));
    RecentProjects* other = nullptr;
    ASSERT_TRUE(second.GetInfo(&other));
    std::string seen;
    for (const RecentProject& p : other->GetRecentProjects())
        seen += std::to_string(p.IDProject) + ":" + p.ProjectName + ":" + p.ProjectPath + ";";
    EXPECT_EQ(seen, saved);
}

} // namespace
