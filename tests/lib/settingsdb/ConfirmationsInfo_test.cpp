// Confirmation settings per target (read through a cursor of their own) and
// the per-language entries of THelpers.
#include "ConfirmationsInfo.h"
#include "SettingsStoreTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace settingstest;

namespace {

// Adds to a fresh store two confirmations of its own application and one of application 60. Row 2
// has the same target as row 1, so code that forgets to filter by application shows up in the
// results.
struct ConfirmStore : FreshStore {
    ConfirmStore()
    {
        // These are EXPECT checks because the fatal ASSERT macros return from the function, which
        // a constructor does not allow.
        EXPECT_TRUE(helper.GetInfo(&confirmations));
        EXPECT_TRUE(helper.GetInfo(&helpers));
        // A second request must hand out the same object, so whatever it has cached is shared by
        // its users.
        ConfirmationsInfo* again = nullptr;
        EXPECT_TRUE(helper.GetInfo(&again));
        EXPECT_EQ(again, confirmations);
        app = std::to_string(helper.GetAppID());
        raw("INSERT INTO TApplications (IDApp, AppName) VALUES (60, 'Other');"
            "INSERT INTO TConfirmations (IDConfirmation, IDApp, Target, Type) VALUES "
            "(1, " +
            app +
            ", '/www/index.html', 5), (2, 60, '/www/index.html', 2), "
            "(3, " +
            app + ", '/www/style.css', 4);");
    }

    // Joins the entries in the order GetConfirmations gives them, so one string comparison checks
    // content, order and count. An empty list gives "".
    std::string listed()
    {
        std::string out;
        for (const ConfirmationInfo& c : confirmations->GetConfirmations())
            out += std::to_string(c.IDConfirmation) + ":" + c.Target + ":" +
                   std::to_string(c.Type) + ";";
        return out;
    }

    ConfirmationsInfo* confirmations = nullptr;
    HelpersInfo* helpers = nullptr;
    std::string app;
};

TEST(ConfirmationsRead, OwnRowsThroughItsOwnCursor)
{
    ConfirmStore s;
    // The store's current cursor is in use by another reader meanwhile.
    ASSERT_TRUE(s.db->ExecQuery("TEditorLangs", "SELECT * FROM TEditorLangs ORDER BY IDLang"));
    ASSERT_FALSE(s.db->EndOfQuery());
    EXPECT_EQ(s.listed(), "1:/www/index.html:5;3:/www/style.css:4;");
    EXPECT_EQ(s.db->GetStringFieldQuery("LangName", ""), "HTML");
    s.db->NextRowQuery();
    EXPECT_EQ(s.db->GetStringFieldQuery("LangName", ""), "CSS")
        << "the other cursor went on undisturbed";
    s.db->FinalizeQuery();

    const ConfirmationInfo css = s.confirmations->GetConfirmationByTarget("/www/style.css");
    EXPECT_EQ(css.IDConfirmation, 3);
    EXPECT_EQ(css.Type, ConfirmResume);
    // Targets match by exact case. A miss returns a record with id -1 and an empty target.
    const ConfirmationInfo none = s.confirmations->GetConfirmationByTarget("/www/STYLE.css");
    EXPECT_EQ(none.IDConfirmation, -1);
    EXPECT_EQ(none.Target, "");
}

TEST(ConfirmationsRead, UnreadableTableIsReadAgainLater)
{
    ConfirmStore s;
    // Renaming the table makes the read fail. The empty list that results must not be kept as if
    // it had been read.
    s.raw("ALTER TABLE TConfirmations RENAME TO TConfirmationsAway;");
    EXPECT_EQ(s.listed(), "");
    s.raw("ALTER TABLE TConfirmationsAway RENAME TO TConfirmations;");
    EXPECT_EQ(s.listed(), "1:/www/index.html:5;3:/www/style.css:4;");
}

TEST(ConfirmationsSave, MatchesByIdOrTargetFirstEntryWins)
{
    ConfirmStore s;
    // A fresh record for a listed target updates that row.
    ConfirmationInfo fresh;
    fresh.Set("/www/style.css", ConfirmSkip);
    EXPECT_EQ(s.confirmations->SaveConfirmation(fresh), 3);
    // Updating an existing row leaves the caller's record without an id; the row's id comes back
    // only as the return value.
    EXPECT_EQ(fresh.IDConfirmation, -1);
    EXPECT_EQ(s.raw("SELECT Type FROM TConfirmations WHERE IDConfirmation=3;"), "5");

    // The id of one entry and the target of an earlier one: the earlier one.
    ConfirmationInfo mixed;
    mixed.Set("/www/index.html", ConfirmAsk);
    // Row 1 matches by target and row 3 by id. Row 1 comes first in the list, so it takes the new
    // type 2 while row 3 keeps 5.
    mixed.IDConfirmation = 3;
    EXPECT_EQ(s.confirmations->SaveConfirmation(mixed), 1);
    EXPECT_EQ(s.listed(), "1:/www/index.html:2;3:/www/style.css:5;");

    ConfirmationInfo added;
    // The apostrophe checks that the target is quoted properly in the SQL.
    added.Set("/www/it's new.js", ConfirmCheck);
    const int id = s.confirmations->SaveConfirmation(added);
    EXPECT_GT(id, 3);
    // Unlike an update, an insert writes the new id into the record.
    EXPECT_EQ(added.IDConfirmation, id);
    EXPECT_EQ(s.raw("SELECT IDApp || ':' || Target || ':' || Type FROM TConfirmations WHERE "
                    "IDConfirmation=" +
                    std::to_string(id) + ";"),
              s.app + ":/www/it's new.js:1");
    EXPECT_EQ(s.raw("SELECT Type FROM TConfirmations WHERE IDConfirmation=2;"), "2")
        << "the other application's";

    // Row 2 belongs to application 60, so deleting it is refused, and the last query still finds
    // it.
    EXPECT_FALSE(s.confirmations->DeleteConfirmation(2));
    EXPECT_TRUE(s.confirmations->DeleteConfirmation(1));
    EXPECT_EQ(s.listed(), "3:/www/style.css:5;" + std::to_string(id) + ":/www/it's new.js:1;");
    EXPECT_EQ(s.raw("SELECT group_concat(IDConfirmation) FROM TConfirmations;"),
              "2,3," + std::to_string(id));
}

TEST(HelpersRecords, EachLanguageIsReadOnce)
{
    ConfirmStore s;
    // A second row for identifier 2 of language 1. It replaces the earlier entry in the map, so
    // the size stays 3.
    s.raw("INSERT INTO THelpers (IDHelper, IDLang, Identifier, Label, Description) VALUES "
          "(20, 1, 2, 'form (later row)', 'Replaces the earlier one.');");
    HelpersMap html;
    ASSERT_TRUE(s.helpers->GetHelpers(1, html));
    ASSERT_EQ(html.size(), 3u);
    EXPECT_EQ(html[2].Label, "form (later row)");
    EXPECT_EQ(html[2].IDHelper, 20);
    EXPECT_EQ(html[2].IDLang, 1);
    EXPECT_EQ(html[3].Description, "Embeds an image.");

    // A language without rows answers false, and keeps answering from memory.
    HelpersMap none = html;
    // The map starts out filled, so finding it empty proves that a failed request clears it.
    EXPECT_FALSE(s.helpers->GetHelpers(4, none));
    EXPECT_TRUE(none.empty());
    // The new row comes after language 4 was read as empty. GetHelpers keeps to that remembered
    // answer, while HasHelpers looks in the table and finds the row.
    s.raw("INSERT INTO THelpers (IDLang, Identifier, Label) VALUES (4, 1, 'echo');");
    EXPECT_FALSE(s.helpers->GetHelpers(4, none));
    EXPECT_TRUE(s.helpers->HasHelpers(4)) << "counted in the table";
    EXPECT_FALSE(s.helpers->GetHelpers(4, none)) << "the count fills no cache";

    // A language not yet read is counted, then read at its first request.
    s.raw("INSERT INTO THelpers (IDLang, Identifier, Label) VALUES (5, 1, 'plain');");
    EXPECT_TRUE(s.helpers->HasHelpers(5));
    EXPECT_FALSE(s.helpers->HasHelpers(6));
    HelpersMap plain;
    ASSERT_TRUE(s.helpers->GetHelpers(5, plain));
    EXPECT_EQ(plain[1].Label, "plain");
    // Language 5 has been read with rows, so HasHelpers no longer needs the table and misses the
    // deletion.
    s.raw("DELETE FROM THelpers WHERE IDLang=5;");
    EXPECT_TRUE(s.helpers->HasHelpers(5)) << "from the cache";
}

} // namespace
