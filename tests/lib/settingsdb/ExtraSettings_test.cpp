/*
 * Exercises ExtraSettings against a fresh settings store, comparing what the object answers with
 * what is stored in TExtraSettings. All tests but the last build an ExtraStore, then work through
 * the object, through raw SQL, or both. The checks turn on the object's in-memory map: rows put in
 * before the first read are found, but SQL run after that shows only once ReloadDB is called.
 */
#include "ExtraSettings.h"
#include "SettingsStoreTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace settingstest;

namespace {

struct ExtraStore : FreshStore {
    // Uses EXPECT because gtest's fatal ASSERT macros cannot be used in a constructor.
    ExtraStore()
    {
        EXPECT_TRUE(helper.GetInfo(&extra));
        app = std::to_string(helper.GetAppID());
    }

    // Writes a row without going through the object. The strings are pasted into the SQL
    // unescaped, so they must not contain a single quote. An empty owner means this application's
    // id.
    void insertRaw(const std::string& name, const std::string& value, int format,
                   const std::string& owner = "")
    {
        raw("INSERT INTO TExtraSettings (IDApp, ESName, ESValue, ESFormat) VALUES (" +
            (owner.empty() ? app : owner) + ", '" + name + "', '" + value + "', " +
            std::to_string(format) + ");");
    }

    // Joins the matching rows of all applications with ';', so a duplicate insert would show up as
    // a second entry instead of passing unnoticed.
    std::string row(const std::string& name)
    {
        return raw("SELECT group_concat(IDApp || ':' || ESValue || ':' || ESFormat, ';') FROM "
                   "TExtraSettings "
                   "WHERE ESName='" +
                   name + "';");
    }

    ExtraSettings* extra = nullptr;
    std::string app;
};

TEST(ExtraSettingsRead, TypedReadsFollowTheStoredFormat)
{
    ExtraStore s;
    // Each case is read through both getters. A getter that does not accept the stored format
    // returns its default, so -7 and "def" mark a refused read.
    struct Case {
        const char* name;
        const char* value;
        int format;
        int asInt;            // with default -7
        const char* asString; // with default "def"
    };
    // Format 0 is read as a number with lenient parsing: "  17abc" gives 17, "abc" gives 0 and not
    // the default, and a value too large for int is clamped to INT_MAX. Format 1 suits neither
    // getter.
    const Case cases[] = {
        {"plain", "42", 0, 42, "def"},
        {"padded", "  17abc", 0, 17, "def"},
        {"negative", "-5", 0, -5, "def"},
        {"letters", "abc", 0, 0, "def"},
        {"huge", "99999999999", 0, INT_MAX, "def"},
        {"text", "42", 2, -7, "42"},
        {"other format", "42", 1, -7, "def"},
    };
    for (const Case& c : cases)
        s.insertRaw(c.name, c.value, c.format);
    s.insertRaw("foreign", "1", 0, "999");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.extra->GetProgramSettingAsInt(c.name, -7), c.asInt);
        EXPECT_EQ(s.extra->GetProgramSettingAsString(c.name, "def"), c.asString);
    }
    EXPECT_EQ(s.extra->GetProgramSettingAsInt("missing", -7), -7);
    EXPECT_EQ(s.extra->GetProgramSettingAsString("missing", "def"), "def");
    // Another application's settings are not this one's.
    EXPECT_EQ(s.extra->GetProgramSettingAsInt("foreign", -7), -7);
    // Seven cases give seven entries: neither the foreign row nor the look-ups of missing names
    // added one.
    EXPECT_EQ(s.extra->GetProgramSettings().size(), sizeof cases / sizeof cases[0]);
}

TEST(ExtraSettingsWrite, InsertThenUpdateOneRow)
{
    ExtraStore s;
    EXPECT_TRUE(s.extra->SetProgramSetting("LAST_USER", "anna", EDT_TEXT));
    EXPECT_EQ(s.row("LAST_USER"), s.app + ":anna:2");
    const int id = s.extra->GetProgramSettings().at("LAST_USER").id;
    EXPECT_GT(id, 0);

    // The quote has to survive the SQL statement, and the unchanged id shows that the row was
    // updated, not deleted and inserted again.
    EXPECT_TRUE(s.extra->SetProgramSetting("LAST_USER", "o'brien", EDT_TEXT));
    EXPECT_EQ(s.row("LAST_USER"), s.app + ":o'brien:2");
    EXPECT_EQ(s.extra->GetProgramSettings().at("LAST_USER").id, id);

    // The overload without a format takes a number and stores it with format 0, the one
    // GetProgramSettingAsInt accepts.
    EXPECT_TRUE(s.extra->SetProgramSetting("LOGGING_ACTIVATED", 1));
    EXPECT_EQ(s.row("LOGGING_ACTIVATED"), s.app + ":1:0");
    EXPECT_EQ(s.extra->GetProgramSettingAsInt("LOGGING_ACTIVATED", 0), 1);
}

TEST(ExtraSettingsWrite, SameValueWritesNothingEvenWithAnotherFormat)
{
    ExtraStore s;
    ASSERT_TRUE(s.extra->SetProgramSetting("COUNT", 5));
    // Changed behind the object's back: a write would show.
    s.raw("UPDATE TExtraSettings SET ESFormat=9 WHERE ESName='COUNT';");
    // "5" equals the cached value, so the call succeeds without touching the table. A write would
    // have replaced the 9 with the 2 of EDT_TEXT.
    EXPECT_TRUE(s.extra->SetProgramSetting("COUNT", "5", EDT_TEXT));
    EXPECT_EQ(s.row("COUNT"), s.app + ":5:9");
    // The cached format is still the integer one; had EDT_TEXT reached the map, this would return
    // the default -1.
    EXPECT_EQ(s.extra->GetProgramSettingAsInt("COUNT", -1), 5);
}

TEST(ExtraSettingsWrite, FailedWriteLeavesTheMapAsItWas)
{
    ExtraStore s;
    ASSERT_TRUE(s.extra->SetProgramSetting("KEPT", "old", EDT_TEXT));
    // Blocks inserts and updates alike, so that a new name and a known name both run into a
    // failing write.
    s.raw(
        "CREATE TRIGGER noins BEFORE INSERT ON TExtraSettings BEGIN SELECT RAISE(ABORT, 'no'); END;"
        "CREATE TRIGGER noupd BEFORE UPDATE ON TExtraSettings BEGIN SELECT RAISE(ABORT, 'no'); "
        "END;");

    // A failed insert must not stay in the map, or the same call further down would be taken for
    // an unchanged value and skipped.
    EXPECT_FALSE(s.extra->SetProgramSetting("NEW", "value", EDT_TEXT));
    EXPECT_EQ(s.extra->GetProgramSettingAsString("NEW", "def"), "def");
    EXPECT_EQ(s.extra->GetProgramSettings().count("NEW"), 0u);
    EXPECT_FALSE(s.extra->SetProgramSetting("KEPT", "new", EDT_TEXT));
    EXPECT_EQ(s.extra->GetProgramSettingAsString("KEPT", "def"), "old");

    // No id of -1 was cached: once the database lets it, the setting is
    // inserted as a row of its own.
    s.raw("DROP TRIGGER noins; DROP TRIGGER noupd;");
    EXPECT_TRUE(s.extra->SetProgramSetting("NEW", "value", EDT_TEXT));
    EXPECT_EQ(s.row("NEW"), s.app + ":value:2");
    EXPECT_GT(s.extra->GetProgramSettings().at("NEW").id, 0);
}

TEST(ExtraSettingsRead, ReloadOverwritesButNeverDrops)
{
    ExtraStore s;
    ASSERT_TRUE(s.extra->SetProgramSetting("GONE", "still here", EDT_TEXT));
    ASSERT_TRUE(s.extra->SetProgramSetting("CHANGED", "before", EDT_TEXT));
    s.raw("DELETE FROM TExtraSettings WHERE ESName='GONE';"
          "UPDATE TExtraSettings SET ESValue='after' WHERE ESName='CHANGED';");
    EXPECT_EQ(s.extra->GetProgramSettingAsString("CHANGED", ""), "before");
    // Reloading merges the table into the map: names found there are overwritten, while an entry
    // whose row is gone keeps its old value.
    EXPECT_TRUE(s.extra->ReloadDB());
    EXPECT_EQ(s.extra->GetProgramSettingAsString("GONE", ""), "still here");
    EXPECT_EQ(s.extra->GetProgramSettingAsString("CHANGED", ""), "after");
}

TEST(ExtraSettingsWrite, NothingWithoutDatabase)
{
    // An object made without the helper has no database. Writes report failure, and since the
    // failed set caches nothing, the read returns the default 3 and not 1.
    ExtraSettings unbound;
    EXPECT_EQ(unbound.InsertSettingInDb("A", "1", EDT_INTEGER), -1);
    EXPECT_FALSE(unbound.UpdateSettingInDb(1, "A", "1", EDT_INTEGER));
    EXPECT_FALSE(unbound.SetProgramSetting("A", 1));
    EXPECT_FALSE(unbound.ReloadDB());
    EXPECT_EQ(unbound.GetProgramSettingAsInt("A", 3), 3);
}

} // namespace
