// Snippets per editor language: reading built-in and user snippets, single
// edits, and writing a whole list back.
#include "SettingsStoreTestSupport.h"
#include "SnippetsInfo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace settingstest;

namespace {

// Holds a store with known user rows, put in by SQL after the SnippetsInfo object was fetched. The
// lists still show them because a language is read on its first GetSnippets call. The highest
// seeded id is 12, so the tests recognise a newly inserted row by an id above 12.
struct SnippetStore : FreshStore {
    SnippetStore()
    {
        // Asking the helper twice must give the same object, since the lists and what is known
        // about each language live in it.
        EXPECT_TRUE(helper.GetInfo(&snippets));
        SnippetsInfo* again = nullptr;
        EXPECT_TRUE(helper.GetInfo(&again));
        EXPECT_EQ(again, snippets);
        // User snippets of HTML (1) and of CSS (2).
        raw("INSERT INTO TUserSnippets (IDSnippet, IDLang, Label, Description, Value, CursorPos) "
            "VALUES "
            "(10, 1, 'beta', 'b', '<b></b>', 3), (11, 1, 'Alpha', 'a', '<i></i>', -1), "
            "(12, 2, 'Reset', 'r', '* {}', 2);");
    }

    // Drops the result of GetSnippets, so the caller sees just the list. The first call for a
    // language reads the database, and later ones are answered from memory; to look at the table
    // itself, use userRows.
    std::vector<SnippetInfo> list(int lang)
    {
        std::vector<SnippetInfo> out;
        snippets->GetSnippets(lang, out);
        return out;
    }

    // "id:label:cursor" of the stored user snippets of a language, by id.
    std::string userRows(int lang)
    {
        // The inner query sorts so that the joined text follows the ids. Without rows group_concat
        // yields NULL, which the tests expect to arrive as an empty string.
        return raw("SELECT group_concat(x, ';') FROM (SELECT IDSnippet || ':' || Label || ':' || "
                   "CursorPos AS x "
                   "FROM TUserSnippets WHERE IDLang=" +
                   std::to_string(lang) + " ORDER BY IDSnippet);");
    }

    SnippetsInfo* snippets = nullptr;
};

// Marks user snippets with a star, so one comparison covers order, labels and origin.
std::string labels(const std::vector<SnippetInfo>& list)
{
    std::string out;
    for (const SnippetInfo& s : list)
        out += s.Label + (s.IsUserSnippet ? "*" : "") + "|";
    return out;
}

// Leaves the ids at their defaults. An IDSnippet of -1 is what marks a snippet as not yet stored,
// so that a write inserts it instead of updating a row.
SnippetInfo userSnippet(const std::string& label, int cursor = -1)
{
    SnippetInfo s;
    s.Label = label;
    s.Description = label + " text";
    s.Value = "<" + label + ">";
    s.CursorPos = cursor;
    return s;
}

TEST(SnippetsRead, BuiltInFirstThenUserEachByLabelWithoutCase)
{
    SnippetStore s;
    const auto html = s.list(1);
    // Alpha has id 11 and beta id 10, so the label decides and not the id. Alpha would also sort
    // before HTML5 page if the two sources were mixed.
    EXPECT_EQ(labels(html), "HTML5 page|Link|Alpha*|beta*|");
    ASSERT_EQ(html.size(), 4u);
    EXPECT_EQ(html[3].IDSnippet, 10);
    EXPECT_EQ(html[3].IDLang, 1);
    EXPECT_EQ(html[3].CursorPos, 3);
    EXPECT_EQ(html[3].Value, "<b></b>");
    EXPECT_EQ(html[0].CursorPos, -1);
    EXPECT_FALSE(html[0].IsUserSnippet);
    EXPECT_EQ(labels(s.list(2)), "Media query|Reset*|");

    // Starts with a stale entry to show that a language without snippets empties the caller's
    // vector as well as returning false.
    std::vector<SnippetInfo> none = {userSnippet("stale")};
    EXPECT_FALSE(s.snippets->GetSnippets(42, none));
    EXPECT_TRUE(none.empty());
}

TEST(SnippetsRead, HasSnippetsCountsWithoutReading)
{
    SnippetStore s;
    s.raw("INSERT INTO TUserSnippets (IDLang, Label) VALUES (7, 'only user');");
    EXPECT_TRUE(s.snippets->HasSnippets(4)) << "built-in only";
    EXPECT_TRUE(s.snippets->HasSnippets(7)) << "user only";
    EXPECT_FALSE(s.snippets->HasSnippets(5));
    // Nothing was read: a row added now still shows in the first read.
    s.raw("INSERT INTO TUserSnippets (IDLang, Label) VALUES (4, 'late');");
    // Had HasSnippets loaded language 4 into memory, this list would be answered from there and
    // lack the late row.
    EXPECT_EQ(labels(s.list(4)), "PHP block|late*|");
}

TEST(SnippetsWrite, ReadThenWriteKeepsRowsAndCursorPositions)
{
    SnippetStore s;
    // This read is a precondition: WriteToDB refuses a language whose list has not been read.
    ASSERT_EQ(s.list(1).size(), 4u);
    const std::string before = s.userRows(1);
    EXPECT_TRUE(s.snippets->WriteToDB(1));
    EXPECT_EQ(s.userRows(1), before);
    // Pins the actual text, so that the comparison above cannot pass on two empty strings.
    EXPECT_EQ(before, "10:beta:3;11:Alpha:-1");
}

TEST(SnippetsWrite, WholeListUpdatesDeletesAndInserts)
{
    SnippetStore s;
    auto html = s.list(1);
    // Edit one stored snippet, drop the other, add a new one.
    html[2].Label = "Alpha 'quoted'";
    // Index 2 is Alpha (id 11) and index 3 is beta (id 10), after two built-in snippets. The quote
    // in the new label must reach the table unchanged, and erasing index 3 must delete row 10.
    html[2].CursorPos = 9;
    html.erase(html.begin() + 3);
    html.push_back(userSnippet("gamma", 4));
    EXPECT_TRUE(s.snippets->SetSnippetsArray(1, html));

    const std::string rows = s.userRows(1);
    const auto listed = s.list(1);
    ASSERT_EQ(listed.size(), 4u);
    // The id assigned by the insert has to come back into the list in memory; with -1 left there,
    // the next write would insert gamma a second time.
    EXPECT_GT(listed[3].IDSnippet, 12) << "the new snippet got its row's id";
    EXPECT_EQ(rows, "11:Alpha 'quoted':9;" + std::to_string(listed[3].IDSnippet) + ":gamma:4");
    // Built-in snippets and other languages stay as they were.
    EXPECT_EQ(s.raw("SELECT COUNT(*) FROM TSnippets;"), "5");
    EXPECT_EQ(s.userRows(2), "12:Reset:2");

    // A user snippet whose id has no row is neither updated nor inserted.
    auto again = s.list(1);
    SnippetInfo ghost = userSnippet("ghost");
    // Any id other than -1 claims an existing row. The update then matches nothing, which still
    // counts as success.
    ghost.IDSnippet = 500;
    again.push_back(ghost);
    EXPECT_TRUE(s.snippets->SetSnippetsArray(1, again));
    EXPECT_EQ(s.raw("SELECT COUNT(*) FROM TUserSnippets WHERE Label='ghost' OR IDSnippet=500;"),
              "0");
}

TEST(SnippetsWrite, EmptyListDeletesTheLanguagesUserSnippetsOnly)
{
    SnippetStore s;
    // No read comes first here. An array handed in is taken as the complete list, unlike WriteToDB
    // on an unread language, so rows 10 and 11 go.
    EXPECT_TRUE(s.snippets->SetSnippetsArray(1, {}));
    EXPECT_EQ(s.userRows(1), "");
    EXPECT_EQ(s.userRows(2), "12:Reset:2");
    // Read, emptied in memory, written: the same.
    ASSERT_EQ(s.list(2).size(), 2u);
    EXPECT_TRUE(s.snippets->SetSnippetsArray(2, {}));
    EXPECT_EQ(s.userRows(2), "");
}

TEST(SnippetsWrite, ALanguageNeverReadIsNotWritten)
{
    SnippetStore s;
    // The list in memory is still empty at this point; writing it would delete both stored
    // snippets.
    EXPECT_FALSE(s.snippets->WriteToDB(1));
    EXPECT_EQ(s.userRows(1), "10:beta:3;11:Alpha:-1");

    // Adding to a language not read stores the new snippet, but the list,
    // holding only that one, must not stand for the table.
    SnippetInfo added = userSnippet("delta");
    // The result is the position in the list, which was empty before, so the first snippet added
    // gets 0.
    EXPECT_EQ(s.snippets->AddSnippet(1, added), 0);
    EXPECT_EQ(added.IDSnippet, -1) << "the argument keeps its id";
    const auto listed = s.list(1);
    ASSERT_EQ(listed.size(), 1u) << "answered from memory, not read";
    EXPECT_GT(listed[0].IDSnippet, 12);
    // Writing the list with just delta would delete beta and Alpha. The count of 3 is those two
    // plus delta.
    EXPECT_FALSE(s.snippets->WriteToDB(1));
    EXPECT_EQ(s.raw("SELECT COUNT(*) FROM TUserSnippets WHERE IDLang=1;"), "3");

    // Once read, the language may be written.
    s.snippets->ReadFromDB(1);
    // ReadFromDB replaces the partial list with the full one, and delta now takes its sorted
    // place.
    EXPECT_EQ(labels(s.list(1)), "HTML5 page|Link|Alpha*|beta*|delta*|");
    EXPECT_TRUE(s.snippets->WriteToDB(1));
    EXPECT_EQ(s.raw("SELECT COUNT(*) FROM TUserSnippets WHERE IDLang=1;"), "3");
}

TEST(SnippetsWrite, UnreadableUserTableKeepsTheLanguageUnwritable)
{
    SnippetStore s;
    // Renaming the table makes the user query fail while the built-in one still works.
    s.raw("ALTER TABLE TUserSnippets RENAME TO TUserSnippetsAway;");
    EXPECT_EQ(labels(s.list(1)), "HTML5 page|Link|") << "built-in snippets only";
    s.raw("ALTER TABLE TUserSnippetsAway RENAME TO TUserSnippets;");
    // The table is back, but the list in memory came from a failed read. Writing it would delete
    // rows 10 and 11, so the refusal must last until a read succeeds.
    EXPECT_FALSE(s.snippets->WriteToDB(1));
    EXPECT_EQ(s.userRows(1), "10:beta:3;11:Alpha:-1");
}

TEST(SnippetsWrite, FailedInsertKeepsTheSnippetNew)
{
    SnippetStore s;
    auto css = s.list(2);
    css.push_back(userSnippet("bad"));
    // The trigger aborts just the insert of this label, giving a write that fails at a known row.
    s.raw("CREATE TRIGGER RefuseBad BEFORE INSERT ON TUserSnippets WHEN NEW.Label='bad' "
          "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_FALSE(s.snippets->SetSnippetsArray(2, css));
    // The id must stay -1 after the failure, or the retry below would try to update a row that
    // does not exist.
    EXPECT_EQ(s.list(2).back().IDSnippet, -1);
    s.raw("DROP TRIGGER RefuseBad;");
    EXPECT_TRUE(s.snippets->WriteToDB(2));
    EXPECT_GT(s.list(2).back().IDSnippet, 12);
    EXPECT_EQ(s.raw("SELECT COUNT(*) FROM TUserSnippets WHERE Label='bad';"), "1");
}

TEST(SnippetsEdit, SingleChangesTouchUserSnippetsOnly)
{
    SnippetStore s;
    // A user snippet with the id of a built-in one.
    s.raw("INSERT INTO TUserSnippets (IDSnippet, IDLang, Label, CursorPos) VALUES (1, 1, 'clash', "
          "0);");
    // Both tables number their own rows, so id 1 now names HTML5 page and clash. Edits and deletes
    // have to look at IsUserSnippet as well as the id.
    ASSERT_EQ(labels(s.list(1)), "HTML5 page|Link|Alpha*|beta*|clash*|");

    SnippetInfo builtIn = s.list(1)[0];
    // A built-in snippet is refused with -1 and the list keeps its five entries.
    EXPECT_EQ(s.snippets->AddSnippet(1, builtIn), -1);
    EXPECT_EQ(s.list(1).size(), 5u);

    SnippetInfo edited = userSnippet("clash edited", 6);
    edited.IDSnippet = 1;
    edited.IDLang = 1;
    // Returns the position of the edited snippet. Index 0 has the same id but is built-in, so the
    // search must pass it and stop at 4.
    EXPECT_EQ(s.snippets->EditSnippet(1, edited), 4);
    EXPECT_EQ(s.list(1)[0].Label, "HTML5 page");
    EXPECT_EQ(s.list(1)[4].Label, "clash edited");
    EXPECT_EQ(s.raw("SELECT Label || ':' || CursorPos FROM TUserSnippets WHERE IDSnippet=1;"),
              "clash edited:6");
    EXPECT_EQ(s.raw("SELECT Label FROM TSnippets WHERE IDSnippet=1;"), "HTML5 page");

    SnippetInfo unknown = userSnippet("unknown");
    unknown.IDSnippet = 99;
    EXPECT_EQ(s.snippets->EditSnippet(1, unknown), -1);
    // Language 3 was not read, so there is no list to search and the answer is again -1.
    EXPECT_EQ(s.snippets->EditSnippet(3, unknown), -1);

    // Removes the user snippet with id 1 from list and table, while the built-in one with that id
    // stays in both.
    s.snippets->DeleteSnippet(1, 1);
    EXPECT_EQ(labels(s.list(1)), "HTML5 page|Link|Alpha*|beta*|");
    EXPECT_EQ(s.raw("SELECT COUNT(*) FROM TUserSnippets WHERE IDSnippet=1;"), "0");
    EXPECT_EQ(s.raw("SELECT COUNT(*) FROM TSnippets WHERE IDSnippet=1;"), "1");
    s.snippets->DeleteSnippet(1, 2); // built-in: left alone
    EXPECT_EQ(s.list(1).size(), 4u);
}

} // namespace
