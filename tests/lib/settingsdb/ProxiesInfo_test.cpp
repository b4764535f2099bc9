// Proxy records: the rows this application sees through the sharing bits,
// the whole-list write-back with its ids and rollback, the encrypted
// password, and the address texts.
#include "ProxiesInfo.h"
#include "SettingsStoreTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace settingstest;

namespace {

struct ProxyStore : FreshStore {
    ProxyStore()
    {
        EXPECT_TRUE(helper.GetInfo(&proxies));
        ProxiesInfo* again = nullptr;
        EXPECT_TRUE(helper.GetInfo(&again));
        EXPECT_EQ(again, proxies);
        app = std::to_string(helper.GetAppID());
    }

    std::string stored()
    {
        return raw("SELECT group_concat(x, ';') FROM (SELECT IDProxy || ':' || IDApp || ':' || "
                   "ProxyName AS x "
                   "FROM TProxies ORDER BY IDProxy);");
    }

    ProxiesInfo* proxies = nullptr;
    std::string app;
};

ProxyInfo proxy(const std::string& name, const std::string& host = "proxy.example.org",
                int port = 3128)
{
    ProxyInfo p;
    p.SetProxy(name, host, "", "", port);
    return p;
}

const ProxyInfo* find(const ProxiesList& list, int id)
{
    const auto it = std::find_if(list.begin(), list.end(),
                                 [id](const ProxyInfo& p) { return p.IDProxy == id; });
    return it == list.end() ? nullptr : &*it;
}

TEST(ProxiesSharing, OwnerValueDecidesWhatIsSeenAndManaged)
{
    struct Case {
        int shares;
        bool seen;
    };
    const Case cases[] = {{4, true},  {64, true}, {0x44, true}, {0x66, true}, {0, false},
                          {1, false}, {2, false}, {32, false},  {0x22, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("UsesCommonProxies " + std::to_string(c.shares));
        ProxyStore s;
        s.raw(
            "INSERT INTO TApplications (IDApp, AppName, UsesCommonProxies) VALUES (50, 'Other', " +
            std::to_string(c.shares) +
            ");"
            "INSERT INTO TProxies (IDProxy, IDApp, ProxyName, ProxyUrl, ProxyPort) VALUES "
            "(20, 50, 'Theirs', 'their.host', 8080), (21, " +
            s.app +
            ", 'Mine', 'my.host', 3128), "
            "(22, 51, 'Nobody''s', 'orphan.host', 7), (23, 50, 'Theirs too', 'their.other', "
            "8081);");
        ProxiesList list = s.proxies->GetProxies();
        EXPECT_EQ(find(list, 20) != nullptr, c.seen);
        EXPECT_NE(find(list, 21), nullptr);
        EXPECT_EQ(find(list, 22), nullptr) << "an owner without a row in TApplications";

        // Rewrite everything seen, keep 20, drop 23.
        for (ProxyInfo& p : list)
            p.ProxyPort = 1;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const ProxyInfo& p) { return p.IDProxy == 23; }),
                   list.end());
        ASSERT_TRUE(s.proxies->SetProxyList(list));
        if (c.seen) {
            // A kept row becomes this application's; a dropped one is deleted.
            EXPECT_EQ(s.stored(), "20:" + s.app + ":Theirs;21:" + s.app + ":Mine;22:51:Nobody's");
            EXPECT_EQ(s.raw("SELECT ProxyPort FROM TProxies WHERE IDProxy=20;"), "1");
        } else {
            EXPECT_EQ(s.stored(),
                      "20:50:Theirs;21:" + s.app + ":Mine;22:51:Nobody's;23:50:Theirs too");
            EXPECT_EQ(s.raw("SELECT ProxyPort FROM TProxies WHERE IDProxy=20;"), "8080");
        }
        EXPECT_EQ(s.raw("SELECT ProxyPort FROM TProxies WHERE IDProxy=22;"), "7") << "untouched";
    }
}

TEST(ProxiesWrite, NewEntriesGetConsecutiveIdsFromTheLargest)
{
    ProxyStore s;
    EXPECT_TRUE(s.proxies->GetProxies().empty());
    ASSERT_TRUE(s.proxies->SetProxyList({proxy("A"), proxy("B")}));
    EXPECT_EQ(s.stored(), "1:" + s.app + ":A;2:" + s.app + ":B");
    ProxiesList list = s.proxies->GetProxies();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].IDProxy, 1);
    EXPECT_EQ(list[1].IDProxy, 2);

    s.raw("INSERT INTO TProxies (IDProxy, IDApp, ProxyName) VALUES (9, 999, 'Unseen');");
    // An entry whose id matches no managed row is neither updated nor inserted.
    ProxyInfo stray = proxy("Stray");
    stray.IDProxy = 40;
    list.push_back(stray);
    list.push_back(proxy("C"));
    ASSERT_TRUE(s.proxies->SetProxyList(list));
    EXPECT_EQ(s.stored(), "1:" + s.app + ":A;2:" + s.app + ":B;9:999:Unseen;10:" + s.app + ":C");
    list = s.proxies->GetProxies();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[2].IDProxy, 40);
    EXPECT_EQ(list[3].IDProxy, 10);
    EXPECT_EQ(s.proxies->GetProxyId("C"), 10);
}

TEST(ProxiesWrite, AFailingStatementRollsEverythingBack)
{
    ProxyStore s;
    ASSERT_TRUE(s.proxies->SetProxyList({proxy("A"), proxy("B")}));
    const std::string before = s.stored();
    s.raw("CREATE TRIGGER RefuseBad BEFORE INSERT ON TProxies WHEN NEW.ProxyName='bad' "
          "BEGIN SELECT RAISE(ABORT, 'refused'); END;");

    ProxiesList list = s.proxies->GetProxies();
    list.erase(list.begin());        // deletes A
    list[0].ProxyName = "B renamed"; // updates B
    list.push_back(proxy("good"));   // inserted first
    list.push_back(proxy("bad"));    // fails
    EXPECT_FALSE(s.proxies->SetProxyList(list));
    EXPECT_EQ(s.stored(), before);
    const ProxiesList after = s.proxies->GetProxies();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[1].IDProxy, -1) << "ids given in the failed write are taken back";
    EXPECT_EQ(after[2].IDProxy, -1);

    s.raw("DROP TRIGGER RefuseBad;");
    EXPECT_TRUE(s.proxies->WriteToDB());
    EXPECT_EQ(s.stored(), "2:" + s.app + ":B renamed;3:" + s.app + ":good;4:" + s.app + ":bad");
}

TEST(ProxiesWrite, PasswordIsStoredEncryptedAndReadPlain)
{
    ProxyStore s;
    ProxyInfo p;
    p.SetProxy("Office", "gate.example.org", "jo", "s3cr3t 'pw'", 8080);
    ASSERT_TRUE(s.proxies->SetProxyList({p}));
    const std::string stored = s.raw("SELECT ProxyPass FROM TProxies WHERE IDProxy=1;");
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(s.raw("SELECT ProxyUser || ':' || ProxyUrl || ':' || ProxyPort FROM TProxies;"),
              "jo:gate.example.org:8080");

    ProxiesInfo reader;
    reader.OpenDB(s.db, s.helper.GetAppID());
    ProxyInfo read;
    ASSERT_TRUE(reader.GetProxyById(1, read));
    std::string name, host, user, pass;
    int port = 0;
    read.GetProxy(name, host, user, pass, port);
    EXPECT_EQ(name, "Office");
    EXPECT_EQ(host, "gate.example.org");
    EXPECT_EQ(user, "jo");
    EXPECT_EQ(pass, "s3cr3t 'pw'");
    EXPECT_EQ(port, 8080);
    ProxyInfo untouched = proxy("keep");
    EXPECT_FALSE(reader.GetProxyById(2, untouched));
    EXPECT_EQ(untouched.ProxyName, "keep");
}

TEST(ProxiesAddress, CredentialsArePercentEncoded)
{
    struct Case {
        const char* user;
        const char* pass;
        int port;
        bool credentials;
        const char* url;
    };
    const Case cases[] = {
        {"jo", "pw", 3128, false, "proxy.example.org:3128/"},
        {"", "pw", 3128, true, "proxy.example.org:3128/"},
        {"jo", "pw", 0, true, "jo:pw@proxy.example.org:0/"},
        {"jo@home", "p@ss:w/rd%", 8080, true,
         "jo%40home:p%40ss%3Aw%2Frd%25@proxy.example.org:8080/"},
        {"a.b-c_d~", "", 1, true, "a.b-c_d~:@proxy.example.org:1/"},
        {"\xc3\xa9", "sp ace", 2, true, "%C3%A9:sp%20ace@proxy.example.org:2/"},
    };
    for (const Case& c : cases) {
        ProxyInfo p;
        p.SetProxy("n", "proxy.example.org", c.user, c.pass, c.port);
        EXPECT_EQ(p.GetProxyURL(c.credentials), c.url) << c.user << " " << c.pass;
    }
}

TEST(ProxiesAddress, LookUpsByIdAndName)
{
    ProxyStore s;
    ProxyInfo a;
    a.SetProxy("Twice", "first.host", "u", "p", 1);
    ProxyInfo b = proxy("Twice", "second.host", 2);
    ASSERT_TRUE(s.proxies->SetProxyList({a, b}));
    EXPECT_EQ(s.proxies->GetProxyId("Twice"), 1);
    EXPECT_EQ(s.proxies->GetProxyId("twice"), -1);
    EXPECT_EQ(s.proxies->GetProxyURL(1), "u:p@first.host:1/");
    EXPECT_EQ(s.proxies->GetProxyURL(2), "second.host:2/");
    EXPECT_EQ(s.proxies->GetProxyURL(3), "");
}

} // namespace
