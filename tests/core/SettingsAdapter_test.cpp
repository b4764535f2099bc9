// The application settings over a real shared settings database in a
// temporary profile: program settings, the encryption key, servers, recent
// projects, a store that cannot be opened, and the hosting adapter's calls
// from the transfer worker thread.

#include "SettingsAdapter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

const wxString kSeedDb = QUORVEL_BUILD_RESOURCES "/SharedSettings.tws";

using qvtest::sqlite;

using qvtest::ScopedEnv;

using qvtest::StderrCapture;

// Only name, password and protocol vary. The other values are repeated in the assertions on stored
// rows, such as port 2121 and the comment "main site", so changing one here breaks them there.
DServer server(const wxString& name, const wxString& password, int protocol = 0)
{
    DServer s;
    s.name = name;
    s.url = "ftp.example.com";
    s.user = "webmaster";
    s.password = password;
    s.protocol = protocol;
    s.port = 2121;
    s.localFolder = "/home/me/site";
    s.remoteFolder = "/htdocs";
    s.comment = "main site";
    return s;
}

// Stored names, sorted: the store gives no order.
std::vector<std::string> names(const ServersList& list)
{
    std::vector<std::string> out;
    for (const ServerInfo& s : list)
        out.push_back(s.ServerName);
    std::sort(out.begin(), out.end());
    return out;
}

// A profile of its own: the database under a folder that does not exist yet,
// and the configuration folder (where the globals key file goes) inside the
// temporary folder.
class AppSettings : public testing::Test {
protected:
    // Each call makes a new adapter on the same database file, much like a restart of the program.
    // EXPECT cannot stop the test, so an adapter that failed to open is returned as well, with its
    // error reported. Tests must let it go before they check TServers for changes, because servers
    // are written only when it is destroyed.
    std::unique_ptr<SettingsAdapter> open()
    {
        auto adapter = std::make_unique<SettingsAdapter>();
        EXPECT_TRUE(adapter->initSettings(dbPath, kSeedDb)) << adapter->getLastError();
        return adapter;
    }
    // Goes to the database file past the adapter, so it sees only what has been written to the
    // store, not what the adapter still holds in memory.
    std::string raw(const std::string& sql) const { return sqlite(dbPath.ToStdString(), sql); }
    // Gives value and format as one text: "5447|0" for a number, the key plus "|2" for text. The
    // format is checked too because the flag getters do not accept a number stored as text.
    std::string setting(const std::string& name) const
    {
        return raw("SELECT ESValue || '|' || ESFormat FROM TExtraSettings WHERE ESName='" + name +
                   "';");
    }

    // Must stay the first member: the ones below use it in their initialisers, and members are
    // initialised in order of declaration.
    qvtest::TempDir dir;
    ScopedEnv config{"XDG_CONFIG_HOME", dir.file("config")};
    ScopedEnv home{"HOME", dir.file("home")};
    wxString dbPath =
        wxString::FromUTF8(dir.file("data/Tarnwick Software/Common/SharedSettings.tws"));
};

TEST_F(AppSettings, EmptyStoreGivesTheDefaultsAndKeepsWhatItMade)
{
    std::string key;
    {
        auto a = open();
        EXPECT_TRUE(a->isOpen());
        EXPECT_TRUE(
            std::filesystem::exists(dir.file("config/Tarnwick Software/SharedSettings.key")));

        EXPECT_TRUE(a->showAlertPreview());
        EXPECT_TRUE(a->showAlreadySavedMessage());
        EXPECT_TRUE(a->showResponsiveTheme());
        EXPECT_TRUE(a->loadLastZentraCredentials());
        EXPECT_FALSE(a->getLoggingActivated());
        EXPECT_EQ(a->getLastZentraValidUser(), "");
        EXPECT_EQ(a->numRecentProjects(), 0);
        EXPECT_TRUE(a->getServerList().empty());
        EXPECT_EQ(a->GetFreeServerID(), -1);
        // Reading the defaults stored nothing.
        EXPECT_EQ(raw("SELECT COUNT(*) FROM TExtraSettings;"), "0");

        // Unlike the getters above, this one writes: it stores the minimum when no version is
        // there. The count of 0 therefore has to be checked first.
        EXPECT_EQ(a->getZentraResourcesVersion(), 5447);
        EXPECT_EQ(setting("ZENTRA_RESOURCES_VERSION"), "5447|0");

        // The first call makes the key and stores it as text; later calls, also after reopening,
        // must return the same one, or data encrypted with it could not be read again.
        key = a->getEncryptKey().ToStdString();
        EXPECT_TRUE(std::regex_match(key, std::regex("[0-9a-f]{32}"))) << key;
        EXPECT_EQ(setting("ENC_KEY"), key + "|2");
        EXPECT_EQ(a->getEncryptKey(), key);
    }
    {
        auto again = open();
        EXPECT_EQ(again->getEncryptKey(), key);
        EXPECT_EQ(again->getZentraResourcesVersion(), 5447);
        EXPECT_EQ(raw("SELECT COUNT(*) FROM TExtraSettings WHERE ESName='ENC_KEY';"), "1");
    }

    // Another installation gets a key of its own.
    qvtest::TempDir other;
    // The configuration folder is still the same, so a different key shows that the key belongs to
    // the database. Declared after the folder, this adapter is also destroyed before it.
    SettingsAdapter b;
    ASSERT_TRUE(b.initSettings(wxString::FromUTF8(other.file("SharedSettings.tws")), kSeedDb));
    const wxString otherKey = b.getEncryptKey();
    EXPECT_EQ(otherKey.length(), 32u);
    EXPECT_NE(otherKey, key);
}

// The store keeps the opposite of the flag: setting false writes 1 and setting true writes 0, so a
// stored 0 means show. Swapping the two would turn round the choices already saved.
TEST_F(AppSettings, ShowAndLoadFlagsAreStoredInverted)
{
    struct Flag {
        const char* key;
        std::function<bool(SettingsAdapter&)> get;
        std::function<bool(SettingsAdapter&, bool)> set;
    };
    const Flag flags[] = {
        {"SHOW_PREVIEW", [](SettingsAdapter& a) { return a.showAlertPreview(); },
         [](SettingsAdapter& a, bool v) { return a.setShowAlertPreview(v); }},
        {"SHOW_ALREADY_SAVED", [](SettingsAdapter& a) { return a.showAlreadySavedMessage(); },
         [](SettingsAdapter& a, bool v) { return a.setShowAlreadySavedMessage(v); }},
        {"SHOW_RESPONSIVE_THEME", [](SettingsAdapter& a) { return a.showResponsiveTheme(); },
         [](SettingsAdapter& a, bool v) { return a.setShowResponsiveTheme(v); }},
        {"LOAD_LAST_ZENTRA_CREDENTIALS",
         [](SettingsAdapter& a) { return a.loadLastZentraCredentials(); },
         [](SettingsAdapter& a, bool v) { return a.setLoadLastZentraCredentials(v); }},
    };
    auto a = open();
    for (const Flag& f : flags) {
        SCOPED_TRACE(f.key);
        EXPECT_TRUE(f.set(*a, false));
        EXPECT_FALSE(f.get(*a));
        EXPECT_EQ(setting(f.key), "1|0");
        EXPECT_TRUE(f.set(*a, true));
        EXPECT_TRUE(f.get(*a));
        EXPECT_EQ(setting(f.key), "0|0");
    }

    // Values other applications' builds or older builds left: only 0 means
    // show; a value stored as text is taken as missing.
    a.reset();
    raw("UPDATE TExtraSettings SET ESValue='1' WHERE ESName='SHOW_PREVIEW';"
        "UPDATE TExtraSettings SET ESValue='7' WHERE ESName='SHOW_ALREADY_SAVED';"
        "UPDATE TExtraSettings SET ESValue='1', ESFormat=2 WHERE ESName='SHOW_RESPONSIVE_THEME';");
    // Expected from the rows just changed: 1 and 7 both hide, the 1 stored as text has the wrong
    // format and falls back to the default, and the untouched fourth flag still holds the 0 from
    // the loop.
    a = open();
    EXPECT_FALSE(a->showAlertPreview());
    EXPECT_FALSE(a->showAlreadySavedMessage());
    EXPECT_TRUE(a->showResponsiveTheme());
    EXPECT_TRUE(a->loadLastZentraCredentials());
}

// Stricter than the show flags: there any number but 0 counts as set, here 2 leaves logging off,
// and so does a 1 stored as text.
TEST_F(AppSettings, LoggingIsOnOnlyForExactlyOne)
{
    struct Case {
        const char* stored; // SQL value list for ESValue, ESFormat
        bool on;
    };
    const Case cases[] = {
        {"'1', 0", true}, {"'0', 0", false}, {"'2', 0", false}, {"'1', 2", false}};
    // Opening once creates the database from the seed, so that the application's row, whose IDApp
    // the inserts below need, can be read. The adapter is let go at once, so no adapter is open
    // while the rows change.
    open().reset();
    const std::string app = raw("SELECT IDApp FROM TApplications WHERE AppName='Quorvel Skiv';");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        raw("DELETE FROM TExtraSettings; INSERT INTO TExtraSettings (IDApp, ESName, ESValue, "
            "ESFormat) VALUES (" +
            app + ", 'LOGGING_ACTIVATED', " + c.stored + ");");
        EXPECT_EQ(open()->getLoggingActivated(), c.on);
    }

    raw("DELETE FROM TExtraSettings;");
    auto a = open();
    EXPECT_TRUE(a->setLoggingActivated(true));
    EXPECT_TRUE(a->getLoggingActivated());
    EXPECT_EQ(setting("LOGGING_ACTIVATED"), "1|0");
    EXPECT_TRUE(a->setLoggingActivated(false));
    EXPECT_EQ(setting("LOGGING_ACTIVATED"), "0|0");
}

// The getter also repairs the store. A stored 100 is returned as 5447 and the row becomes
// "5447|0", so the second read finds the raised value; 6000 is above the minimum and stays
// untouched.
TEST_F(AppSettings, ResourcesVersionIsNeverBelowTheMinimum)
{
    struct Case {
        const char* stored;
        int returned;
        const char* after;
    };
    const Case cases[] = {{"6000", 6000, "6000|0"},
                          {"5447", 5447, "5447|0"},
                          {"100", 5447, "5447|0"},
                          {"-3", 5447, "5447|0"}};
    open().reset();
    const std::string app = raw("SELECT IDApp FROM TApplications WHERE AppName='Quorvel Skiv';");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        raw("DELETE FROM TExtraSettings; INSERT INTO TExtraSettings (IDApp, ESName, ESValue, "
            "ESFormat) VALUES (" +
            app + ", 'ZENTRA_RESOURCES_VERSION', '" + c.stored + "', 0);");
        auto a = open();
        EXPECT_EQ(a->getZentraResourcesVersion(), c.returned);
        EXPECT_EQ(setting("ZENTRA_RESOURCES_VERSION"), c.after);
        EXPECT_EQ(a->getZentraResourcesVersion(), c.returned);
    }
}

TEST_F(AppSettings, LastValidUserAndAStoredKeyAreKept)
{
    {
        auto a = open();
        EXPECT_TRUE(a->setLastZentraValidUser(wxString::FromUTF8("jürgen@example.com")));
        EXPECT_EQ(a->getLastZentraValidUser(), wxString::FromUTF8("jürgen@example.com"));
        EXPECT_EQ(setting("LAST_ZENTRA_VALID_USER"), "jürgen@example.com|2");
    }
    // A key made by an older build is used as it is: projects saved with it
    // must stay readable.
    raw("UPDATE TExtraSettings SET ESValue='5d41402abc4b2a76b9719d911017c592' WHERE "
        "ESName='LAST_ZENTRA_VALID_USER';"
        "INSERT INTO TExtraSettings (IDApp, ESName, ESValue, ESFormat) SELECT IDApp, 'ENC_KEY',"
        " '0123456789abcdef0123456789abcdef', 2 FROM TApplications WHERE AppName='Quorvel Skiv';");
    auto a = open();
    // Both values come back character for character: the adapter neither converts an old user
    // entry nor makes a new key when a row exists.
    EXPECT_EQ(a->getLastZentraValidUser(), "5d41402abc4b2a76b9719d911017c592");
    EXPECT_EQ(a->getEncryptKey(), "0123456789abcdef0123456789abcdef");
}

TEST_F(AppSettings, ServersCrossWithoutTheTagAndReachTheStoreAtTheEnd)
{
    {
        auto a = open();
        // Null pointers are accepted: adding and deleting do nothing, updating and reading answer
        // false.
        a->addServer(nullptr);
        a->delServer(nullptr);
        EXPECT_FALSE(a->updateServer(nullptr));
        EXPECT_FALSE(a->getServer(nullptr));

        const DServer homeServer = server("Home", "s3cret-Pass");
        a->addServer(&homeServer);
        // The list carries the stored name with the tag " (Quorvel)", whereas the calls that add,
        // read, update or delete a server take the bare name and deal with the tag themselves.
        EXPECT_EQ(names(a->getServerList()), std::vector<std::string>{"Home (Quorvel)"});

        DServer found;
        found.name = "Home";
        // Chosen to differ from the added server's 0 and 2121, so that the checks below can tell
        // whether getServer overwrote them. It does not, and callers cannot rely on it for
        // protocol or port.
        found.protocol = 4;
        found.port = 990;
        ASSERT_TRUE(a->getServer(&found));
        EXPECT_EQ(found.name, "Home");
        EXPECT_EQ(found.url, "ftp.example.com");
        EXPECT_EQ(found.user, "webmaster");
        EXPECT_EQ(found.password, "s3cret-Pass");
        EXPECT_EQ(found.localFolder, "/home/me/site");
        EXPECT_EQ(found.remoteFolder, "/htdocs");
        EXPECT_EQ(found.comment, "main site");
        EXPECT_EQ(found.protocol, 4); // left as the caller set them
        EXPECT_EQ(found.port, 990);

        // Names match byte for byte with the tag.
        DServer other;
        other.name = "home";
        other.url = "untouched";
        EXPECT_FALSE(a->getServer(&other));
        EXPECT_EQ(other.url, "untouched");
        other.name = "Home (Quorvel)";
        EXPECT_FALSE(a->getServer(&other));

        // Updating a server that was never added changes nothing.
        const DServer unknown = server("Work", "x");
        EXPECT_FALSE(a->updateServer(&unknown));
        EXPECT_EQ(a->getServerList().size(), 1u);

        // Nothing is written before the end.
        EXPECT_EQ(raw("SELECT COUNT(*) FROM TServers;"), "0");
    }
    const std::string app = raw("SELECT IDApp FROM TApplications WHERE AppName='Quorvel Skiv';");
    // Protocol and port do reach the store, as 0 and 2121, even though getServer leaves them
    // alone. The first server gets id 1.
    EXPECT_EQ(
        raw("SELECT IDServer || '|' || IDApp || '|' || ServerName || '|' || Url || '|' || "
            "ServerUser || '|' ||"
            " Protocol || '|' || port || '|' || localDir || '|' || remoteDir || '|' || comment "
            "FROM TServers;"),
        "1|" + app +
            "|Home (Quorvel)|ftp.example.com|webmaster|0|2121|/home/me/site|/htdocs|main site");
    // The password column holds cipher text only.
    const std::string stored = raw("SELECT ServerPass FROM TServers;");
    // An empty column would also pass the search for the clear text below, so it is ruled out
    // first.
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);

    {
        auto a = open();
        // The next id is the highest stored one plus 1: 2 after the first server, 3 after the
        // second.
        EXPECT_EQ(a->GetFreeServerID(), 2);
        // Updating replaces the whole record under the name, including protocol, port and a
        // comment that becomes empty; the id stays 1.
        DServer changed = server("Home", "n3w-Pass", 4);
        changed.url = "sftp.example.org";
        changed.port = 22;
        changed.comment = "";
        ASSERT_TRUE(a->updateServer(&changed));
        DServer read;
        read.name = "Home";
        ASSERT_TRUE(a->getServer(&read));
        EXPECT_EQ(read.password, "n3w-Pass");
        EXPECT_EQ(read.url, "sftp.example.org");
        EXPECT_EQ(read.comment, "");
        const DServer second = server(wxString::FromUTF8("Büro"), "b");
        a->addServer(&second);
    }
    EXPECT_EQ(raw("SELECT group_concat(IDServer || ':' || ServerName || ':' || Url || ':' || "
                  "Protocol || ':' || port,"
                  " ';') FROM (SELECT * FROM TServers ORDER BY IDServer);"),
              "1:Home (Quorvel):sftp.example.org:4:22;2:Büro (Quorvel):ftp.example.com:0:2121");
    {
        auto a = open();
        DServer read;
        read.name = "Home";
        ASSERT_TRUE(a->getServer(&read));
        EXPECT_EQ(read.password, "n3w-Pass");
        EXPECT_EQ(a->GetFreeServerID(), 3);
        const DServer gone = server("Home", "");
        a->delServer(&gone);
        a->delServer(&gone); // nothing left of that name
        EXPECT_FALSE(a->getServer(&read));
    }
    EXPECT_EQ(raw("SELECT group_concat(ServerName) FROM TServers;"), "Büro (Quorvel)");
}

TEST_F(AppSettings, HostingAccountIsUpdatedOrAdded)
{
    // What the hosting adapter does after a sign-in.
    const auto signIn = [](SettingsAdapter& a, const wxString& accounts) {
        DServer account;
        account.name = "anna@example.com";
        account.user = "anna@example.com";
        account.password = "pw";
        account.protocol = 7;
        account.comment = accounts;
        // Relies on updateServer answering false for an unknown account, and only then adds it.
        // The second sign-in therefore replaces the comment, and the list keeps one entry.
        if (!a.updateServer(&account))
            a.addServer(&account);
    };
    {
        auto a = open();
        signIn(*a, "https://forms.example.com/a\t12\n");
        signIn(*a, "https://forms.example.com/a\t12\nhttps://forms.example.com/b\t13\n");
        EXPECT_EQ(a->getServerList().size(), 1u);
    }
    EXPECT_EQ(raw("SELECT ServerName || '|' || Protocol || '|' || replace(comment, char(9), ' ') "
                  "FROM TServers;"),
              // (the command line's output loses the comment's last line end)
              "anna@example.com (Quorvel)|7|https://forms.example.com/a "
              "12\nhttps://forms.example.com/b 13");
}

// A password is whatever the user typed: a U+0000 in it is one character
// like the others, on the way into the store and on the way back.
TEST_F(AppSettings, PasswordWithU0000ComesBackWhole)
{
    // Built from a count and a character because a string literal would be cut at its first
    // U+0000.
    const wxString nul(1, static_cast<wxChar>(0));
    const wxString passwords[] = {
        "ab" + nul + "cd",
        nul + "lead",
        "trail" + nul,
        wxString::FromUTF8("p\xC3\xA4ss") + nul + wxString::FromUTF8("\xF0\x9F\x98\x80"),
    };
    {
        // The first adapter must end before the second opens: that writes the servers, so the
        // passwords are read back through encryption and store rather than from memory.
        auto a = open();
        int n = 0;
        for (const wxString& password : passwords) {
            const DServer s = server(wxString::Format("S%d", ++n), password);
            a->addServer(&s);
        }
    }
    auto a = open();
    int n = 0;
    for (const wxString& password : passwords) {
        DServer read;
        read.name = wxString::Format("S%d", ++n);
        ASSERT_TRUE(a->getServer(&read)) << n;
        EXPECT_EQ(read.password, password) << n;
        EXPECT_EQ(read.password.length(), password.length()) << n;
    }
}

TEST_F(AppSettings, OtherApplicationsServersAreListedButNotOurs)
{
    open().reset();
    // One application shares its servers (bit 0x4), one keeps them.
    raw("INSERT INTO TApplications (IDApp, AppName, UsesCommonServers) VALUES (40, 'Sharing', 4), "
        "(41, 'Private', 1);"
        "INSERT INTO TServers (IDServer, IDApp, ServerName, Url) VALUES (5, 40, 'Shared', "
        "'shared.example.com'),"
        " (6, 41, 'Hidden', 'hidden.example.com'), (7, 40, 'Lookalike (Quorvel)', "
        "'look.example.com');");
    {
        auto a = open();
        EXPECT_EQ(names(a->getServerList()),
                  (std::vector<std::string>{"Lookalike (Quorvel)", "Shared"}));
        DServer shared;
        shared.name = "Shared";
        // Being listed does not make a server ours: reading and updating by its name answer false,
        // and deleting leaves the list at two entries.
        EXPECT_FALSE(a->getServer(&shared));
        EXPECT_FALSE(a->updateServer(&shared));
        a->delServer(&shared);
        EXPECT_EQ(a->getServerList().size(), 2u);
        // The highest id in use is 7, a row of another application, so the next is 8; counting
        // only our own servers could give an id already taken.
        EXPECT_EQ(a->GetFreeServerID(), 8);
        const DServer mine = server("Mine", "p");
        a->addServer(&mine);
    }
    // The write-back keeps the other applications' rows as they were.
    EXPECT_EQ(raw("SELECT group_concat(IDServer || ':' || IDApp || ':' || ServerName || ':' || "
                  "Url, ';') FROM"
                  " (SELECT * FROM TServers WHERE IDServer < 8 ORDER BY IDServer);"),
              "5:40:Shared:shared.example.com;6:41:Hidden:hidden.example.com;7:40:Lookalike "
              "(Quorvel):look.example.com");
    EXPECT_EQ(raw("SELECT ServerName FROM TServers WHERE IDServer = 8;"), "Mine (Quorvel)");
}

TEST_F(AppSettings, UnreadableServerListIsNeverWrittenBack)
{
    open().reset();
    raw("INSERT INTO TServers (IDServer, IDApp, ServerName) SELECT 1, IDApp, 'Kept (Quorvel)' FROM "
        "TApplications;"
        // A column the join partner also has makes the list's query fail.
        "ALTER TABLE TServers ADD COLUMN UsesCommonServers INTEGER;");
    {
        auto a = open();
        // The store itself opens; only the list is unreadable. A server added in this state is not
        // taken up either, as the free id stays -1.
        EXPECT_TRUE(a->isOpen());
        EXPECT_TRUE(a->getServerList().empty());
        const DServer added = server("New", "p");
        a->addServer(&added);
        DServer kept;
        kept.name = "Kept";
        EXPECT_FALSE(a->updateServer(&kept));
        EXPECT_FALSE(a->getServer(&kept));
        EXPECT_EQ(a->GetFreeServerID(), -1);
    }
    // Writing back the empty list would have deleted this row. A list that could not be read must
    // therefore never replace the stored one.
    EXPECT_EQ(raw("SELECT group_concat(ServerName) FROM TServers;"), "Kept (Quorvel)");
}

TEST_F(AppSettings, RecentProjectsAreOrderedAndCappedAtTen)
{
    const auto paths = [](SettingsAdapter& a) {
        std::string out;
        for (const RecentProject& p : a.recentProjects())
            out += (out.empty() ? "" : ",") + p.ProjectPath;
        return out;
    };
    {
        auto a = open();
        EXPECT_TRUE(a->saveRecentProject("/p/a.qv", "a"));
        EXPECT_TRUE(a->saveRecentProject("/p/b.qv", "b"));
        EXPECT_TRUE(a->saveRecentProject("/p/c.qv", "c"));
        // The first path saved is at the front of the list; its id must vanish once the path is
        // saved again.
        const int oldId = a->recentProjects().front().IDProject;

        // Saving a listed path makes it the newest, with a new id and name.
        EXPECT_TRUE(a->saveRecentProject("/p/a.qv", "renamed"));
        EXPECT_EQ(paths(*a), "/p/b.qv,/p/c.qv,/p/a.qv");
        const RecentProject newest = a->recentProjects().back();
        EXPECT_EQ(newest.ProjectName, "renamed");
        // Saving again works like removing and adding: the entry gets a higher id and moves to the
        // end, and the old id finds nothing, which projectById reports as IDProject -1.
        EXPECT_GT(newest.IDProject, oldId);
        EXPECT_EQ(a->projectById(newest.IDProject).ProjectPath, "/p/a.qv");
        EXPECT_EQ(a->projectById(oldId).IDProject, -1);

        // Letter case counts.
        EXPECT_TRUE(a->saveRecentProject("/p/B.qv", "B"));
        EXPECT_EQ(a->numRecentProjects(), 4);

        EXPECT_TRUE(a->delRecentProject(newest.IDProject));
        EXPECT_FALSE(a->delRecentProject(newest.IDProject));
        EXPECT_EQ(paths(*a), "/p/b.qv,/p/c.qv,/p/B.qv");

        // Three projects are left, b, c and B; seven more fill the list to exactly ten, so the
        // next save is the first that has to drop one.
        for (int i = 0; i < 7; ++i)
            a->saveRecentProject(wxString::Format("/p/%d.qv", i), wxString::Format("%d", i));
        EXPECT_EQ(a->numRecentProjects(), 10);
        // The eleventh distinct project drops the oldest one.
        EXPECT_TRUE(a->saveRecentProject("/p/eleventh.qv", "eleventh"));
        EXPECT_EQ(a->numRecentProjects(), 10);
        EXPECT_EQ(paths(*a), "/p/c.qv,/p/B.qv,/p/0.qv,/p/1.qv,/p/2.qv,/p/3.qv,/p/4.qv,/p/5.qv,/p/"
                             "6.qv,/p/eleventh.qv");
    }
    EXPECT_EQ(raw("SELECT COUNT(*) FROM TRecentProjects;"), "10");
    EXPECT_EQ(raw("SELECT ProjectPath FROM TRecentProjects ORDER BY IDProject DESC LIMIT 1;"),
              "/p/eleventh.qv");

    // A list that grew past the cap elsewhere comes back to ten.
    raw("INSERT INTO TRecentProjects (IDApp, ProjectName, ProjectPath) SELECT IDApp, 'x', '/p/x' "
        "|| IDApp FROM"
        " TApplications; INSERT INTO TRecentProjects (IDApp, ProjectName, ProjectPath) SELECT "
        "IDApp, 'y', '/p/y' FROM"
        " TApplications;");
    auto a = open();
    // Opening does not shorten the list: ten plus the two inserted rows are 12. Only the next save
    // brings it back to ten, with the new project last.
    EXPECT_EQ(a->numRecentProjects(), 12);
    EXPECT_TRUE(a->saveRecentProject("/p/new.qv", "new"));
    EXPECT_EQ(a->numRecentProjects(), 10);
    EXPECT_EQ(a->recentProjects().back().ProjectPath, "/p/new.qv");
}

// Every operation without a store: the defaults, nothing written, no crash.
void expectUnavailable(SettingsAdapter& a)
{
    EXPECT_FALSE(a.isOpen());
    EXPECT_TRUE(a.showAlertPreview());
    EXPECT_TRUE(a.showAlreadySavedMessage());
    EXPECT_TRUE(a.showResponsiveTheme());
    EXPECT_TRUE(a.loadLastZentraCredentials());
    EXPECT_FALSE(a.setShowAlertPreview(false));
    EXPECT_FALSE(a.setShowAlreadySavedMessage(false));
    EXPECT_FALSE(a.setShowResponsiveTheme(false));
    EXPECT_FALSE(a.setLoadLastZentraCredentials(false));
    // A refused change must leave no trace in memory either, hence the default again.
    EXPECT_TRUE(a.showAlertPreview());
    EXPECT_FALSE(a.getLoggingActivated());
    EXPECT_FALSE(a.setLoggingActivated(true));
    EXPECT_FALSE(a.getLoggingActivated());
    EXPECT_FALSE(a.setLastZentraValidUser("anna"));
    EXPECT_EQ(a.getLastZentraValidUser(), "");
    EXPECT_EQ(a.getZentraResourcesVersion(), 5447);
    // Without a store no key is handed out; callers get an empty text and have to expect it.
    EXPECT_EQ(a.getEncryptKey(), "");

    const DServer s = server("Home", "pw");
    a.addServer(&s);
    EXPECT_TRUE(a.getServerList().empty());
    EXPECT_FALSE(a.updateServer(&s));
    DServer read;
    read.name = "Home";
    EXPECT_FALSE(a.getServer(&read));
    a.delServer(&s);
    EXPECT_EQ(a.GetFreeServerID(), -1);

    EXPECT_FALSE(a.saveRecentProject("/p/a.qv", "a"));
    EXPECT_EQ(a.numRecentProjects(), 0);
    EXPECT_TRUE(a.recentProjects().empty());
    EXPECT_EQ(a.projectById(1).IDProject, -1);
    EXPECT_FALSE(a.delRecentProject(1));
}

TEST_F(AppSettings, StoreThatCannotOpenLeavesEveryCallANoOp)
{
    // The database path is a folder.
    std::filesystem::create_directories(dbPath.ToStdString());
    {
        // The inner scope ends the adapter before the folder is checked, which shows that its
        // destructor leaves the folder in place too.
        SettingsAdapter a;
        EXPECT_FALSE(a.initSettings(dbPath, kSeedDb));
        expectUnavailable(a);
    }
    EXPECT_TRUE(std::filesystem::is_directory(dbPath.ToStdString()));

    // A missing seed for a missing database.
    {
        SettingsAdapter a;
        // Neither the database nor the seed exists. The adapter must report the failed copy in
        // getLastError and then behave like one with no store.
        EXPECT_FALSE(a.initSettings(wxString::FromUTF8(dir.file("elsewhere/SharedSettings.tws")),
                                    wxString::FromUTF8(dir.file("no-seed.tws"))));
        EXPECT_EQ(a.getLastError(), "Failed to copy the seed database to the target directory.");
        expectUnavailable(a);
    }

    // Never initialised.
    SettingsAdapter never;
    expectUnavailable(never);
}

TEST_F(AppSettings, DiagnosticsCarryNoSecrets)
{
    open().reset();
    // Every write of the server list is refused.
    raw("CREATE TRIGGER Refuse BEFORE INSERT ON TServers BEGIN SELECT RAISE(ABORT, 'refused'); "
        "END;");
    std::string key;
    // Starts before the adapter is opened and is read after the inner scope ends, because the
    // failed write of the server list is reported only when the adapter is destroyed.
    StderrCapture capture(dir.file("stderr.txt"));
    {
        auto a = open();
        key = a->getEncryptKey().ToStdString();
        a->getZentraResourcesVersion();
        const DServer s = server("Home", "pw-Very-Secret-42");
        a->addServer(&s);
    }
    const std::string text = capture.text();
    EXPECT_NE(text.find("The server list could not be written to the settings database."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("LOG_RESOURCES_VERSION_DDBB: 0"), std::string::npos) << text;
    EXPECT_EQ(text.find("pw-Very-Secret-42"), std::string::npos) << text;
    // Makes sure there is a real key to search for; find with an empty text matches at position 0
    // and would give a misleading failure.
    ASSERT_EQ(key.size(), 32u);
    EXPECT_EQ(text.find(key), std::string::npos) << text;
    EXPECT_EQ(raw("SELECT COUNT(*) FROM TServers;"), "0");
}

// The hosting adapter's sign-in handling runs on the transfer worker thread
// while the main thread goes on using the same adapter.
TEST_F(AppSettings, WorkerThreadCallsDoNotRaceTheMainThread)
{
    constexpr int kRounds = 60;
    {
        auto a = open();
        const DServer ftp = server("Site", "pw");
        a->addServer(&ftp);

        std::atomic<bool> started{false};
        // The thread uses the adapter and the flag by reference, so it has to be joined before
        // either goes out of scope. An ASSERT between start and join would return early and
        // destroy a joinable thread, which ends the program; hence only EXPECT in the loop below.
        std::thread worker([&] {
            started = true;
            for (int i = 0; i < kRounds; ++i) {
                DServer account;
                account.name = "anna@example.com";
                account.user = "anna@example.com";
                account.password = "pw";
                account.protocol = 7;
                account.comment = wxString::Format("accounts %d", i);
                // These are two separate calls. No other thread adds this account, so nothing can
                // slip in between them and make a second entry.
                if (!a->updateServer(&account))
                    a->addServer(&account);
                a->setLastZentraValidUser(wxString::Format("user%d", i));
            }
        });
        for (int i = 0; i < kRounds; ++i) {
            DServer site;
            site.name = "Site";
            EXPECT_TRUE(a->getServer(&site));
            // The worker adds and updates its account meanwhile; an empty name would point to a
            // list read in the middle of a change.
            for (const ServerInfo& s : a->getServerList())
                EXPECT_FALSE(s.ServerName.empty());
            DServer changed = server("Site", wxString::Format("pw%d", i));
            EXPECT_TRUE(a->updateServer(&changed));
            a->GetFreeServerID();
            a->setShowAlertPreview(i % 2 == 0);
            a->showAlertPreview();
            a->getLastZentraValidUser();
            // Twelve different paths over 60 rounds exceed the cap, so ten must remain at the end.
            a->saveRecentProject(wxString::Format("/p/%d.qv", i % 12), "p");
            a->getEncryptKey();
        }
        worker.join();
        EXPECT_TRUE(started.load());
        // Only the worker sets this user, so after the join its last round decides: user59.
        EXPECT_EQ(a->getLastZentraValidUser(), wxString::Format("user%d", kRounds - 1));
        EXPECT_EQ(a->numRecentProjects(), 10);
    }
    // Site was added before the worker started and therefore has the lower id. It keeps its
    // comment because server() fills in the same one each time, while the account shows the
    // comment of the worker's last round, "accounts 59".
    EXPECT_EQ(raw("SELECT group_concat(ServerName || '|' || Protocol || '|' || comment, ';') FROM"
                  " (SELECT * FROM TServers ORDER BY IDServer);"),
              "Site (Quorvel)|0|main site;anna@example.com (Quorvel)|7|accounts " +
                  std::to_string(kRounds - 1));
    auto a = open();
    DServer site;
    site.name = "Site";
    ASSERT_TRUE(a->getServer(&site));
    // Reading through a new adapter shows that pw59 was written and can be decrypted, not just
    // held in memory.
    EXPECT_EQ(site.password, wxString::Format("pw%d", kRounds - 1));
}

} // namespace
