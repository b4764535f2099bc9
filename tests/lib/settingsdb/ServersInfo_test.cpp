/*
 * Checks how server records move between the in-memory list of ServersInfo and the TServers table.
 * Most tests set a list, or insert rows by SQL, let SetServerList, UpdateServer or WriteToDB
 * write, and then compare the table with the list read back. GetServerList(true) reads the table
 * anew, while GetServerList(false) shows the working copy, including ids just given or still -1.
 * The tests also fix who may see a shared row, how passwords are stored, and that a failed write
 * leaves the table as it was and the list ready for another try.
 */
#include "CppSQLite3.h"
#include "ServersInfo.h"
#include "SettingsStoreTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

using namespace settingstest;

namespace {

ServerInfo named(const std::string& name)
{
    ServerInfo s;
    s.ServerName = name;
    return s;
}

// Returns a pointer into the given list, or nullptr if the id is absent. It holds only until the
// list is changed, so callers must use it before erasing or adding records.
const ServerInfo* find(const ServersList& list, int id)
{
    for (const ServerInfo& s : list) {
        if (s.IDServer == id)
            return &s;
    }
    return nullptr;
}

// Adds the ServersInfo object of the initialised helper, and the application id as text for
// building SQL.
struct ServerStore : FreshStore {
    ServerStore()
    {
        EXPECT_TRUE(helper.GetInfo(&servers));
        app = std::to_string(helper.GetAppID());
    }
    ServersInfo* servers = nullptr;
    std::string app;
};

TEST(ServerInfoRecord, DefaultsAndInsecureSwitch)
{
    ServerInfo s;
    EXPECT_EQ(s.IDServer, -1);
    EXPECT_EQ(s.ServerName, "Enter a nickname for this server");
    EXPECT_EQ(s.comment, "Insert a comment about the server here");
    EXPECT_EQ(s.port, 21);
    EXPECT_EQ(s.connections, 1);
    EXPECT_EQ(s.IDProxy, -1);
    EXPECT_EQ(s.IDApp, -1);

    struct Case {
        int before;
        bool on;
        int after;
    };
    // Only the lowest bit is switched and the others survive: 6 turned on gives 7, 7 turned off
    // gives 6, and 6 turned off stays 6.
    const Case cases[] = {{0, true, 1}, {6, true, 7}, {7, false, 6}, {1, false, 0}, {6, false, 6}};
    for (const Case& c : cases) {
        s.CurlSwitches = c.before;
        EXPECT_EQ(s.SetInsecureSwitch(c.on), c.after) << c.before;
        EXPECT_EQ(s.CurlSwitches, c.after);
        EXPECT_EQ(s.GetInsecureSwitch(), c.after & 1);
    }
}

// Code that passes records by value or adds them with push_back goes through the copy constructor
// and so loses AlternatePass. Assigning to an existing record is the way to carry it over.
TEST(ServerInfoRecord, CopyDropsAlternatePasswordAssignmentKeepsIt)
{
    ServerInfo s = named("Home");
    s.AlternatePass = "alt";
    s.ServerPass = "pw";
    const ServerInfo copy(s);
    EXPECT_EQ(copy.AlternatePass, "");
    EXPECT_EQ(copy.ServerPass, "pw");
    EXPECT_EQ(copy.ServerName, "Home");
    // Declared first and assigned afterwards, since "ServerInfo assigned = s" would call the copy
    // constructor and drop the field under test.
    ServerInfo assigned;
    assigned = s;
    EXPECT_EQ(assigned.AlternatePass, "alt");
}

TEST(ServersInfoIds, FirstIsOneThenLargestPlusOne)
{
    ServerStore s;
    EXPECT_EQ(s.servers->GetServerCount(), 0);
    // Both records arrive with id -1, which marks them as not yet stored. The write numbers them
    // in list order.
    ASSERT_TRUE(s.servers->SetServerList({named("A (Quorvel)"), named("B")}));
    // The in-memory records carry their new ids.
    const ServersList written = s.servers->GetServerList(false);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].IDServer, 1);
    EXPECT_EQ(written[1].IDServer, 2);
    EXPECT_EQ(s.raw("SELECT IDServer || ':' || IDApp || ':' || ServerName FROM TServers ORDER BY "
                    "IDServer;"),
              "1:" + s.app + ":A (Quorvel)\n2:" + s.app + ":B");

    // Lower free ids are not reused.
    s.raw("INSERT INTO TServers (IDServer, IDApp, ServerName) VALUES (10, " + s.app + ", 'Ten');");
    // The row was inserted behind the object's back, so the list has to be read anew to include
    // it.
    ServersList list = s.servers->GetServerList(true);
    ASSERT_EQ(list.size(), 3u);
    // Dropping the first record frees id 1 and leaves 2 and 10. The new record still gets 10 + 1 =
    // 11.
    list.erase(list.begin());
    list.push_back(named("C"));
    ASSERT_TRUE(s.servers->SetServerList(list));
    EXPECT_EQ(s.raw("SELECT group_concat(IDServer) FROM (SELECT IDServer FROM TServers ORDER BY "
                    "IDServer);"),
              "2,10,11");
    EXPECT_EQ(s.servers->GetServerByName("C").IDServer, 11);
}

TEST(ServersInfoColumns, CurlSwitchesReadsAsOneAndIsWrittenBackAsOne)
{
    ServerStore s;
    // The row holds 6 and 3, values that are neither 0 nor 1, to show what reading makes of them.
    s.raw("INSERT INTO TServers (IDServer, IDApp, ServerName, CurlSwitches, PassiveMode) VALUES "
          "(4, " +
          s.app + ", 'S', 6, 3);");
    const ServersList list = s.servers->GetServerList(true);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].CurlSwitches, 1);
    EXPECT_TRUE(list[0].PassiveMode);
    EXPECT_FALSE(list[0].IsForeign);
    // Writing an unchanged list is enough to alter the row: 6 becomes 1 and 3 becomes 1, because
    // the values as read are stored.
    ASSERT_TRUE(s.servers->SetServerList(list));
    EXPECT_EQ(s.raw("SELECT CurlSwitches || ':' || PassiveMode FROM TServers WHERE IDServer=4;"),
              "1:1");
}

TEST(ServersInfoSharing, OwnerValueDecidesListingMarkerAndWriteBack)
{
    struct Case {
        int shares;
        bool listed;
        bool foreign;
    };
    // The value belongs to the application that owns the row. With 4 and 0x40 its server is listed
    // and marked foreign, with 5 and 0x66 it is listed without the mark, and with 1 and 2 it is
    // not listed at all.
    const Case cases[] = {{4, true, true},   {5, true, false},   {1, false, false},
                          {2, false, false}, {0x40, true, true}, {0x66, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("UsesCommonServers " + std::to_string(c.shares));
        ServerStore s;
        s.raw(
            "INSERT INTO TApplications (IDApp, AppName, UsesCommonServers) VALUES (50, 'Other', " +
            std::to_string(c.shares) +
            ");"
            "INSERT INTO TServers (IDServer, IDApp, ServerName, Url) VALUES (20, 50, 'Theirs', "
            "'u');"
            "INSERT INTO TServers (IDServer, IDApp, ServerName, Url) VALUES (21, " +
            s.app + ", 'Mine', 'm');");

        ServersList list = s.servers->GetServerList(true);
        const ServerInfo* theirs = find(list, 20);
        // The pointer is checked and used before the list is rewritten and erased from further
        // down.
        ASSERT_EQ(theirs != nullptr, c.listed);
        ASSERT_NE(find(list, 21), nullptr);
        EXPECT_FALSE(find(list, 21)->IsForeign);
        if (theirs) {
            EXPECT_EQ(theirs->IsForeign, c.foreign);
            EXPECT_EQ(theirs->IDApp, 50);
        }

        // A listed row is rewritten from the list, keeping its owner.
        for (ServerInfo& r : list)
            r.Url = "rewritten";
        ASSERT_TRUE(s.servers->SetServerList(list));
        // An unlisted row keeps its old Url "u". The owner stays 50 in both cases, so writing a
        // shared row does not take it over.
        EXPECT_EQ(s.raw("SELECT Url || ':' || IDApp FROM TServers WHERE IDServer=20;"),
                  std::string(c.listed ? "rewritten" : "u") + ":50");
        EXPECT_EQ(s.raw("SELECT Url FROM TServers WHERE IDServer=21;"), "rewritten");

        // Removing it from the list deletes it; a row the list never held stays.
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const ServerInfo& r) { return r.IDServer == 20; }),
                   list.end());
        ASSERT_TRUE(s.servers->SetServerList(list));
        // When the row was never listed, its absence from the list means nothing and the row must
        // stay. Treating it as removed would delete another application's server.
        EXPECT_EQ(s.raw("SELECT COUNT(*) FROM TServers WHERE IDServer=20;"), c.listed ? "0" : "1");
        EXPECT_EQ(s.raw("SELECT COUNT(*) FROM TServers WHERE IDServer=21;"), "1");
    }
}

TEST(ServersInfoWrite, RemovingOwnRecordDeletesItsRow)
{
    ServerStore s;
    ASSERT_TRUE(s.servers->SetServerList({named("A"), named("B"), named("C")}));
    ServersList list = s.servers->GetServerList(false);
    // Index 1 is "B", a record in the middle, so the rows on both sides have to survive.
    list.erase(list.begin() + 1);
    ASSERT_TRUE(s.servers->SetServerList(list));
    EXPECT_EQ(s.raw("SELECT group_concat(ServerName) FROM (SELECT ServerName FROM TServers ORDER "
                    "BY IDServer);"),
              "A,C");
    // An empty list is a valid write that removes the remaining rows, not an error or a request to
    // do nothing.
    EXPECT_TRUE(s.servers->SetServerList({}));
    EXPECT_EQ(s.raw("SELECT COUNT(*) FROM TServers;"), "0");
}

TEST(ServersInfoWrite, RecordsAreMatchedWithTheirRowsByIdInAnyOrder)
{
    // Stored rows are matched with the list's records by id, whatever the
    // order of either; of two records with one id, the first is written.
    ServerStore s;
    // The records get ids 1 to 300 in list order, so the record named "S0" has id 1 and "S299" has
    // id 300.
    ServersList first;
    for (int i = 0; i < 300; ++i)
        first.push_back(named("S" + std::to_string(i)));
    ASSERT_TRUE(s.servers->SetServerList(first));
    ServersList list = s.servers->GetServerList(false);
    ASSERT_EQ(list.size(), 300u);
    // The list now runs from id 300 down to 1, against the order of the ids in the table.
    std::reverse(list.begin(), list.end());
    // A map keeps its keys sorted, so the expected text comes out in id order like the query,
    // although it is filled backwards.
    std::map<int, std::string> expected;
    ServersList kept;
    for (ServerInfo& server : list) {
        // Of 300 records the 60 with an id divisible by 5 are dropped. Of the 240 kept, the 80
        // divisible by 3 are renamed.
        if (server.IDServer % 5 == 0)
            continue; // removed
        if (server.IDServer % 3 == 0)
            server.ServerName += " renamed";
        expected[server.IDServer] = server.ServerName;
        kept.push_back(server);
    }
    // Id 300 was dropped, so the front record is id 299 with the name "S298". Its double at the
    // end of the list must not overwrite that name.
    ServerInfo shadow = kept.front();
    shadow.ServerName = "second of one id";
    kept.push_back(shadow);
    ASSERT_TRUE(s.servers->SetServerList(kept));

    std::string rows;
    for (const auto& [id, name] : expected)
        rows += (rows.empty() ? "" : "|") + std::to_string(id) + "=" + name;
    EXPECT_EQ(s.raw("SELECT group_concat(IDServer || '=' || ServerName, '|') FROM (SELECT "
                    "IDServer, ServerName FROM TServers ORDER BY IDServer);"),
              rows);
}

TEST(ServersInfoWrite, UpdateServerWritesOnlyAKnownRecord)
{
    ServerStore s;
    ASSERT_TRUE(s.servers->SetServerList({named("A"), named("B")}));
    // Another application changes the row meanwhile: any write-back of the
    // in-memory list would put the old value back.
    s.raw("UPDATE TServers SET Url='changed elsewhere' WHERE IDServer=2;");

    // Id 99 is not in the list, so the update has to be refused without adding a row and without
    // writing the rest of the list.
    ServerInfo unknown = named("X");
    unknown.IDServer = 99;
    EXPECT_FALSE(s.servers->UpdateServer(unknown));
    EXPECT_EQ(s.raw("SELECT Url FROM TServers WHERE IDServer=2;"), "changed elsewhere");
    EXPECT_EQ(s.raw("SELECT COUNT(*) FROM TServers;"), "2");

    // The lookup hands back a record that keeps its id, and by that id UpdateServer finds the row
    // to write.
    ServerInfo a = s.servers->GetServerById(1);
    a.Url = "ftp.example.org";
    a.port = 2121;
    EXPECT_TRUE(s.servers->UpdateServer(a));
    EXPECT_EQ(s.raw("SELECT Url || ':' || port FROM TServers WHERE IDServer=1;"),
              "ftp.example.org:2121");
}

TEST(ServersInfoWrite, AlternatePasswordStandsInForAnEmptyPassword)
{
    ServerStore s;
    EXPECT_EQ(s.servers->GetServerCount(),
              0); // the in-memory list is the working copy from here on
    // "A" has only an alternate password, while "B" has both and must keep its own.
    ServerInfo a = named("A");
    a.AlternatePass = "alternate";
    ServerInfo b = named("B");
    b.ServerPass = "own";
    b.AlternatePass = "unused";
    // Assigned, not copy-constructed: a copy would start without it.
    ServersList list(2);
    list[0] = a;
    list[1] = b;
    ASSERT_TRUE(s.servers->SetServerList(list));

    // The lookups carry the alternate password of the in-memory record.
    ServerInfo found;
    ASSERT_TRUE(s.servers->GetServerByName("A", found));
    EXPECT_EQ(found.AlternatePass, "alternate");
    EXPECT_EQ(s.servers->GetServerById(found.IDServer).AlternatePass, "alternate");

    // After a fresh read the alternate password of "A" has become its ServerPass and AlternatePass
    // is empty, so the distinction between the two does not survive storage.
    const ServersList reread = s.servers->GetServerList(true);
    ASSERT_EQ(reread.size(), 2u);
    EXPECT_EQ(reread[0].ServerPass, "alternate");
    EXPECT_EQ(reread[0].AlternatePass, "");
    EXPECT_EQ(reread[1].ServerPass, "own");
}

TEST(ServersInfoLookups, NamesMatchByteForByte)
{
    ServerStore s;
    ASSERT_TRUE(s.servers->SetServerList({named("Home (Quorvel)")}));
    EXPECT_TRUE(s.servers->ServerExists("Home (Quorvel)"));
    EXPECT_FALSE(s.servers->ServerExists("home (quorvel)"));
    EXPECT_FALSE(s.servers->ServerExists("Home"));

    // The two forms of lookup fail differently. The one with an output argument returns false and
    // leaves the argument alone, while the other returns a default record that is recognised by
    // its id of -1.
    ServerInfo out = named("untouched");
    EXPECT_FALSE(s.servers->GetServerByName("HOME (Quorvel)", out));
    EXPECT_EQ(out.ServerName, "untouched");
    const ServerInfo missing = s.servers->GetServerByName("HOME (Quorvel)");
    EXPECT_EQ(missing.IDServer, -1);
    EXPECT_EQ(missing.ServerName, "Enter a nickname for this server");
    EXPECT_FALSE(s.servers->GetServerById(42, out));
    EXPECT_EQ(s.servers->GetServerById(42).IDServer, -1);
    EXPECT_EQ(s.servers->GetServerByName("Home (Quorvel)").IDServer, 1);
}

TEST(ServersInfoEncryption, StoredPasswordIsCipherTextReadBackAsPlain)
{
    // The password contains a space, a two-byte UTF-8 letter and a single quote, which would end
    // an SQL text that is not escaped.
    const std::string plain = "s3cr3t P\xC3\xA4ssword'";
    ServerStore s;
    ServerInfo a = named("A");
    a.ServerPass = plain;
    ASSERT_TRUE(s.servers->SetServerList({a}));

    const std::string stored = s.raw("SELECT ServerPass FROM TServers WHERE IDServer=1;");
    EXPECT_FALSE(stored.empty());
    EXPECT_NE(stored, plain);
    // The stored text may hold only letters, digits, plus, slash and the equals sign, the alphabet
    // of base64.
    EXPECT_EQ(stored.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    // Searches the raw bytes of the whole file, so a plain copy left anywhere in it would be
    // found, not just one in the column.
    EXPECT_EQ(qvtest::readFile(s.dbPath).find("s3cr3t"), std::string::npos);

    EXPECT_EQ(s.servers->GetServerList(true).at(0).ServerPass, plain);

    // Another start derives the same column key from the stored number.
    TestHelper second;
    ASSERT_TRUE(second.Init(kAppName, kAppVersion, s.dbPath, kProductSeed));
    ServersInfo* other = nullptr;
    ASSERT_TRUE(second.GetInfo(&other));
    EXPECT_EQ(other->GetServerById(1).ServerPass, plain);
}

TEST(ServersInfoWrite, FailedStatementRollsBackTheWholeWrite)
{
    struct Case {
        const char* trigger;
    };
    // Each trigger refuses a different kind of statement. The first lets "C" in and stops only at
    // "D", so an insert that may already have succeeded must be undone as well.
    const Case cases[] = {
        {"BEFORE INSERT ON TServers WHEN NEW.ServerName = 'D'"},
        {"BEFORE UPDATE ON TServers"},
        {"BEFORE DELETE ON TServers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        ServerStore s;
        ASSERT_TRUE(s.servers->SetServerList({named("A"), named("B")}));
        const std::string before = s.raw("SELECT * FROM TServers ORDER BY IDServer;");
        s.raw(std::string("CREATE TRIGGER refuse ") + c.trigger +
              " BEGIN SELECT RAISE(ABORT, 'refused'); END;");

        // One write has to update "A", delete "B" and insert "C" and "D", so every trigger is hit
        // by some part of it.
        ServersList list = s.servers->GetServerList(false);
        list[0].Url = "changed";
        list.erase(list.begin() + 1);
        list.push_back(named("C"));
        list.push_back(named("D"));
        EXPECT_FALSE(s.servers->SetServerList(list));
        EXPECT_EQ(s.raw("SELECT * FROM TServers ORDER BY IDServer;"), before);
        // No record keeps an id that was rolled back.
        const ServersList pending = s.servers->GetServerList(false);
        ASSERT_EQ(pending.size(), 3u);
        EXPECT_EQ(pending[1].IDServer, -1);
        EXPECT_EQ(pending[2].IDServer, -1);

        // Once the database lets it, the same list is written whole.
        s.raw("DROP TRIGGER refuse;");
        ASSERT_TRUE(s.servers->WriteToDB());
        // "B" held id 2 and leaves in the same write, so 1 is the largest id that remains and "C"
        // and "D" get 2 and 3.
        EXPECT_EQ(s.raw("SELECT group_concat(x) FROM (SELECT IDServer || ServerName || Url AS x "
                        "FROM TServers "
                        "ORDER BY IDServer);"),
                  "1Achanged,2C,3D");
    }
}

// Builds its own helper instead of using ServerStore, which is already initialised once
// constructed, because the timeout has to be set before Init.
TEST(ServersInfoWrite, WaitsForNoOtherWriterAndGivesUpCleanly)
{
    qvtest::TempDir dir;
    const std::string db = dir.file("SharedSettings.tws");
    TestHelper helper;
    // A tenth of a second keeps the refused write below from holding up the test run.
    helper.busyTimeoutMs = 100;
    ASSERT_TRUE(helper.Init(kAppName, kAppVersion, db, kProductSeed));
    ServersInfo* servers = nullptr;
    ASSERT_TRUE(helper.GetInfo(&servers));
    EXPECT_EQ(servers->GetServerCount(), 0);

    // Another application is writing: the ids cannot be taken safely now.
    auto other = std::make_unique<CppSQLite3DB>();
    other->open(db.c_str());
    // IMMEDIATE takes SQLite's write lock at once, before any row is written, so the other
    // connection can read but not write.
    other->execDML("BEGIN IMMEDIATE");
    EXPECT_FALSE(servers->SetServerList({named("A")}));
    // The record stays in the list without an id, so a later WriteToDB can store it.
    EXPECT_EQ(servers->GetServerList(false).at(0).IDServer, -1);
    other->execDML(
        "INSERT INTO TServers (IDServer, IDApp, ServerName) VALUES (1, 999, 'Theirs'); COMMIT");
    other.reset();

    ASSERT_TRUE(servers->WriteToDB());
    // The other writer took id 1 in the meantime. The retry works out the number afresh as 1 + 1 =
    // 2, where an id chosen before the lock would have clashed.
    EXPECT_EQ(servers->GetServerList(false).at(0).IDServer, 2);
    EXPECT_EQ(sqlite(db, "SELECT group_concat(ServerName) FROM (SELECT ServerName FROM TServers "
                         "ORDER BY IDServer);"),
              "Theirs,A");
}

// An object without a database still accepts the list and counts it, but reports the write as
// failed and gives out no id.
TEST(ServersInfoWrite, NothingWithoutDatabase)
{
    ServersInfo unbound;
    EXPECT_FALSE(unbound.SetServerList({named("A")}));
    EXPECT_EQ(unbound.GetServerCount(), 1);
    EXPECT_EQ(unbound.GetServerList(false).at(0).IDServer, -1);
}

} // namespace
