// Local, remote and hybrid favourites: each application's own rows, saves
// that insert or rename, deletes, look-ups and the clean-up hooks.
#include "Favorites.h"
#include "SettingsStoreTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace settingstest;

namespace {

// Sets up three favourites objects with known rows. This application owns locals 2, 3 and 4,
// remotes 1, 3 and 4, and hybrids 1, 2 and 4. Each hybrid pairs a local id with a remote id: 1 is
// 2+1, 2 is 3+1, 4 is 3+4. The delete tests depend on these pairs.
struct FavoriteStore : FreshStore {
    FavoriteStore()
    {
        // The objects are fetched before the rows exist, yet the tests see the rows without a
        // reload, so the lists are read on first use and not here.
        EXPECT_TRUE(helper.GetInfo(&local));
        EXPECT_TRUE(helper.GetInfo(&remote));
        EXPECT_TRUE(helper.GetInfo(&hybrid));
        // Asking a second time must give the same object, since its list is shared by everyone who
        // asks the helper for it.
        LocalFavorites* again = nullptr;
        EXPECT_TRUE(helper.GetInfo(&again));
        EXPECT_EQ(again, local);
        app = std::to_string(helper.GetAppID());
        // Rows of this application and of another one (80), interleaved.
        raw("INSERT INTO TApplications (IDApp, AppName) VALUES (80, 'Other');"
            "INSERT INTO TLocalFavorites (IDLocalFavorite, IDApp, SO, Url, NickName) VALUES "
            "(1, 80, 1, 'C:/Theirs', 'Home'), (2, " +
            app +
            ", 3, '/home/me', 'Home'), "
            "(3, " +
            app + ", 2, '/Users/me/Sites', 'Sites'), (4, " + app +
            ", 7, '/srv', 'Odd');"
            "INSERT INTO TRemoteFavorites (IDRemoteFavorite, IDApp, IDServer, RemoteFolder, "
            "NickName) VALUES "
            "(1, " +
            app +
            ", 5, '/www', 'Web'), (2, 80, 5, '/www', 'Theirs on 5'), "
            "(3, " +
            app + ", 6, '/www', 'Web on 6'), (4, " + app +
            ", 5, '/logs', 'Logs');"
            "INSERT INTO THybridFavorites (IDHybridFavorite, IDApp, IDLocalFavorite, "
            "IDRemoteFavorite, NickName) VALUES "
            "(1, " +
            app + ", 2, 1, 'Home to web'), (2, " + app +
            ", 3, 1, 'Sites to web'), "
            "(3, 80, 2, 1, 'Theirs'), (4, " +
            app + ", 3, 4, 'Sites to logs');");
    }

    // Renders the object's list, not the table, as id:nickname:url:system. Tests pair it with raw
    // SQL to see that memory and database agree.
    std::string localRows()
    {
        std::string out;
        for (const LocalFavorite& f : local->GetLocalFavorites())
            out += std::to_string(f.IDLocalFavorite) + ":" + f.NickName + ":" + f.Url + ":" +
                   std::to_string(f.SO) + ";";
        return out;
    }
    // Lists the hybrid ids the object holds, each followed by a comma; like localRows, it does not
    // look at the table directly.
    std::string hybridIds()
    {
        std::string out;
        for (const HybridFavorite& f : hybrid->GetHybridFavorites())
            out += std::to_string(f.IDHybridFavorite) + ",";
        return out;
    }

    LocalFavorites* local = nullptr;
    RemoteFavorites* remote = nullptr;
    HybridFavorites* hybrid = nullptr;
    std::string app;
};

TEST(FavoritesRead, OnlyThisApplicationsRows)
{
    FavoriteStore s;
    // Row 1 is missing because it belongs to application 80, although its nickname is "Home" as
    // well.
    EXPECT_EQ(s.localRows(), "2:Home:/home/me:3;3:Sites:/Users/me/Sites:2;4:Odd:/srv:7;");
    EXPECT_EQ(s.local->GetLocalFavoriteByName("Home").Url, "/home/me");
    // Names are compared with case, and paths exactly, so a trailing slash is enough to miss.
    EXPECT_EQ(s.local->GetLocalFavoriteByName("home").IDLocalFavorite, -1);
    EXPECT_EQ(s.local->GetLocalFavoriteByPath("/Users/me/Sites").NickName, "Sites");
    EXPECT_EQ(s.local->GetLocalFavoriteByPath("/Users/me/Sites/").IDLocalFavorite, -1);
    EXPECT_EQ(s.local->GetLocalFavoriteById(1).IDLocalFavorite, -1) << "another application's";
    // A look-up that fails returns a default record by value, so callers recognise "not found" by
    // the id -1.
    const LocalFavorite none = s.local->GetLocalFavoriteById(-1);
    EXPECT_EQ(none.IDLocalFavorite, -1);
    EXPECT_EQ(none.NickName, "");
    EXPECT_EQ(none.SO, EOS_Unknown);

    EXPECT_EQ(s.remote->GetRemoteFavoritesCount(), 3);
    // "/www" is a favourite on both server 5 and server 6, so the path alone would be ambiguous.
    // "/logs" exists only on server 5.
    EXPECT_EQ(s.remote->GetRemoteFavoriteByServerPath(5, "/www").NickName, "Web");
    EXPECT_EQ(s.remote->GetRemoteFavoriteByServerPath(6, "/www").NickName, "Web on 6");
    EXPECT_EQ(s.remote->GetRemoteFavoriteByServerPath(6, "/logs").IDRemoteFavorite, -1);
    EXPECT_TRUE(s.remote->ExistsRemoteFavorite("Logs"));
    EXPECT_FALSE(s.remote->ExistsRemoteFavorite("Theirs on 5"));

    EXPECT_EQ(s.hybridIds(), "1,2,4,");
    EXPECT_EQ(s.hybrid->GetHybridFavoriteByName("Sites to logs").IDRemoteFavorite, 4);
}

TEST(FavoritesRead, EmptyTablesGiveEmptyListsAndDefaults)
{
    // Uses the plain store without the sample rows.
    FreshStore s;
    HybridFavorites* hybrid = nullptr;
    ASSERT_TRUE(s.helper.GetInfo(&hybrid));
    EXPECT_TRUE(hybrid->GetHybridFavorites().empty());
    EXPECT_EQ(hybrid->GetHybridFavoritesCount(), 0);
    // An empty name must not match anything, and deleting a name that is not there reports false.
    EXPECT_FALSE(hybrid->ExistsHybridFavorite(""));
    const HybridFavorite none = hybrid->GetHybridFavoriteByName("");
    EXPECT_EQ(none.IDHybridFavorite, -1);
    EXPECT_EQ(none.IDLocalFavorite, -1);
    EXPECT_EQ(none.IDRemoteFavorite, -1);
    EXPECT_FALSE(hybrid->DeleteHybridFavorite("x"));
}

TEST(FavoritesSave, SavingUnderTheOldNameRenames)
{
    FavoriteStore s;
    LocalFavorite renamed;
    renamed.Set("Projects", "/home/me/projects", EOS_Linux);
    // The first argument is the name to look for and the record holds the new content. "Home" is
    // found as row 2, so that row is updated in place and its id returned.
    EXPECT_EQ(s.local->SaveLocalFavorite("Home", renamed), 2);
    EXPECT_EQ(renamed.IDLocalFavorite, -1) << "the passed record keeps its id";
    EXPECT_EQ(s.localRows(),
              "2:Projects:/home/me/projects:3;3:Sites:/Users/me/Sites:2;4:Odd:/srv:7;");
    // The table is checked as well as the list, including IDApp, which must still be this
    // application's after the update.
    EXPECT_EQ(s.raw("SELECT IDApp || ':' || SO || ':' || Url || ':' || NickName FROM "
                    "TLocalFavorites WHERE IDLocalFavorite=2;"),
              s.app + ":3:/home/me/projects:Projects");
    EXPECT_EQ(s.raw("SELECT NickName FROM TLocalFavorites WHERE IDLocalFavorite=1;"), "Home")
        << "the other application's favourite of that name";

    RemoteFavorite moved;
    // Changes the server from 5 to 9 along with folder and nickname, so all three columns have to
    // be written.
    moved.Set("Web (moved)", "/var/www", 9);
    EXPECT_EQ(s.remote->SaveRemoteFavorite("Web", moved), 1);
    EXPECT_EQ(s.raw("SELECT IDServer || ':' || RemoteFolder || ':' || NickName FROM "
                    "TRemoteFavorites WHERE IDRemoteFavorite=1;"),
              "9:/var/www:Web (moved)");
    // Found under the new server and path, which shows that the list in memory was updated
    // together with the row.
    EXPECT_EQ(s.remote->GetRemoteFavoriteByServerPath(9, "/var/www").IDRemoteFavorite, 1);
}

TEST(FavoritesSave, AnUnknownNameInsertsEvenWhenTheNicknameIsTaken)
{
    FavoriteStore s;
    LocalFavorite twin;
    twin.Set("Sites", "/elsewhere", EOS_MacOS);
    // The old name decides between update and insert, not the nickname in the record. "Not listed"
    // matches nothing, so a second "Sites" is added.
    const int id = s.local->SaveLocalFavorite("Not listed", twin);
    // The sample rows use ids up to 4, so a larger id can only be a new row.
    EXPECT_GT(id, 4);
    // An insert writes the new id back into the passed record, unlike a rename, which leaves it at
    // -1.
    EXPECT_EQ(twin.IDLocalFavorite, id);
    EXPECT_EQ(s.local->GetLocalFavoritesCount(), 4);
    EXPECT_EQ(s.local->GetLocalFavoriteByName("Sites").IDLocalFavorite, 3)
        << "the earlier entry wins";
    // With two entries of the same nickname, the newer one is reached by id.
    EXPECT_EQ(s.local->GetLocalFavoriteById(id).Url, "/elsewhere");
    EXPECT_EQ(s.raw("SELECT IDApp || ':' || NickName FROM TLocalFavorites WHERE IDLocalFavorite=" +
                    std::to_string(id) + ";"),
              s.app + ":Sites");

    HybridFavorite pair;
    // The arguments are nickname, local id, remote id: local 4 is "Odd" and remote 4 is "Logs".
    pair.Set("Odd to logs", 4, 4);
    const int hid = s.hybrid->SaveHybridFavorite("Odd to logs", pair);
    EXPECT_EQ(pair.IDHybridFavorite, hid);
    EXPECT_EQ(s.hybrid->GetHybridFavoriteById(hid).IDLocalFavorite, 4);
}

TEST(FavoritesSave, FailedWritesChangeNothing)
{
    FavoriteStore s;
    // One trigger for each kind of write; the calls below run into the update, the insert and the
    // delete in turn.
    s.raw("CREATE TRIGGER NoLocalWrites BEFORE UPDATE ON TLocalFavorites BEGIN SELECT RAISE(ABORT, "
          "'no'); END;"
          "CREATE TRIGGER NoLocalInserts BEFORE INSERT ON TLocalFavorites BEGIN SELECT "
          "RAISE(ABORT, 'no'); END;"
          "CREATE TRIGGER NoLocalDeletes BEFORE DELETE ON TLocalFavorites BEGIN SELECT "
          "RAISE(ABORT, 'no'); END;");
    // Taken from the list before the failing calls, so any entry changed or removed too early
    // would show in the comparison at the end.
    const std::string before = s.localRows();
    LocalFavorite f;
    f.Set("Renamed", "/x", EOS_Linux);
    // "Home" exists and takes the update path, "New" does not and takes the insert path. Both
    // report -1, and the record must not pick up an id.
    EXPECT_EQ(s.local->SaveLocalFavorite("Home", f), -1);
    EXPECT_EQ(s.local->SaveLocalFavorite("New", f), -1);
    EXPECT_EQ(f.IDLocalFavorite, -1);
    EXPECT_FALSE(s.local->DeleteLocalFavorite("Sites"));
    EXPECT_EQ(s.localRows(), before);
}

TEST(FavoritesDelete, ByNameThenTheHooksCleanUp)
{
    FavoriteStore s;
    EXPECT_TRUE(s.local->DeleteLocalFavorite("Sites"));
    // The name is gone from the list after the first call, so the second finds nothing and reports
    // false.
    EXPECT_FALSE(s.local->DeleteLocalFavorite("Sites"));
    EXPECT_FALSE(s.local->ExistsLocalFavorite("Sites"));
    EXPECT_EQ(s.raw("SELECT COUNT(*) FROM TLocalFavorites WHERE IDLocalFavorite=3;"), "0");
    // Hybrid favourites are not touched until the caller runs the hook.
    EXPECT_EQ(s.hybridIds(), "1,2,4,");
    // Hybrids 2 and 4 both use local favourite 3, so both go and only 1 is left. Row 3 in the
    // table belongs to application 80.
    EXPECT_TRUE(s.hybrid->OnDeleteLocalFav(3));
    EXPECT_EQ(s.hybridIds(), "1,");
    EXPECT_EQ(s.raw("SELECT group_concat(IDHybridFavorite) FROM THybridFavorites;"), "1,3");

    // The hook reads again: a row written meanwhile by another object shows.
    s.raw("INSERT INTO THybridFavorites (IDHybridFavorite, IDApp, IDLocalFavorite, "
          "IDRemoteFavorite, NickName) "
          "VALUES (9, " +
          s.app + ", 2, 3, 'Home to 6');");
    // Hybrid 1 uses remote 1 and is deleted, while the new row 9 uses remote 3 and stays. Row 3
    // also points at remote 1 but is not this application's.
    EXPECT_TRUE(s.hybrid->OnDeleteRemoteFav(1));
    EXPECT_EQ(s.hybridIds(), "9,");
    EXPECT_EQ(s.raw("SELECT group_concat(IDHybridFavorite) FROM THybridFavorites;"), "3,9")
        << "the other application's pair stays";

    // Server 5 holds remotes 1 and 4 of this application and 2 of application 80. Only the first
    // two are deleted, leaving 3 in the list and 2 and 3 in the table.
    EXPECT_TRUE(s.remote->OnDeleteServer(5));
    EXPECT_EQ(s.remote->GetRemoteFavoritesCount(), 1);
    EXPECT_EQ(s.raw("SELECT group_concat(IDRemoteFavorite) FROM TRemoteFavorites;"), "2,3");
    // Finding nothing to delete counts as success here, whereas deleting a favourite by an unknown
    // name does not.
    EXPECT_TRUE(s.remote->OnDeleteServer(77)) << "no favourites on that server";
    EXPECT_EQ(s.remote->GetRemoteFavoritesCount(), 1);
}

} // namespace
