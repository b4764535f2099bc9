// Signing in without a user name asks the stand-in of the hosting service
// for a new account and goes on with the credentials it hands out.

#include "HostingClientFixture.h"

#include <json/json.h>

#include <map>
#include <sstream>

namespace {

using hostingtest::HostingClientTest;

using hostingtest::parse;

TEST_F(HostingClientTest, WithoutAUserTheSignInCreatesAnAccountAndUsesIt)
{
    client->Connect(wxString::FromUTF8(standIn.serviceUrl()), wxString(), wxString(), "basic", 0);
    ASSERT_TRUE(waitReport('c', 0)) << dump();
    EXPECT_TRUE(reports('o', 4).empty()) << dump();
    EXPECT_EQ(ONDS_CONNECTED, client->GetState());

    // Connect and create-account went out without credentials, the user
    // information with those of the new user.
    const auto connect = standIn.requests(100);
    ASSERT_EQ(1u, connect.size()) << standIn.logText();
    EXPECT_TRUE(connect[0]["user"].isNull());
    const auto create = standIn.requests(500000);
    ASSERT_EQ(1u, create.size()) << standIn.logText();
    EXPECT_TRUE(create[0]["user"].isNull());
    EXPECT_EQ("/api/zentra/user/create.json/", create[0]["path"].asString());
    EXPECT_EQ("reply 500100", create[0]["answer"].asString());
    EXPECT_EQ("QV", create[0]["message"]["application_id"].asString());
    EXPECT_EQ(1, create[0]["message"]["client_version"].asInt());
    const std::string newUser = create[0]["created"].asString();
    ASSERT_FALSE(newUser.empty());
    const auto info = standIn.requests(100000);
    ASSERT_EQ(1u, info.size()) << standIn.logText();
    EXPECT_EQ(newUser, info[0]["user"].asString());
    EXPECT_EQ("reply 100101", info[0]["answer"].asString());

    // The client holds the new credentials; the owner heard of the new user,
    // never of its password.
    std::string password;
    {
        Ondo::Guard guard(*client);
        EXPECT_EQ(newUser, std::string(client->m_user.utf8_str()));
        password = std::string(client->m_password.utf8_str());
    }
    ASSERT_FALSE(password.empty());
    // Both replies of the exchange so far were handled while connecting:
    // the connect reply with no result, then the new account.
    const auto connecting = reports('s', ONDS_CONNECTING);
    ASSERT_EQ(2u, connecting.size()) << dump();
    EXPECT_EQ("", connecting[0].text);
    EXPECT_EQ("user_account\t" + newUser + "\t***", connecting[1].text);
    for (const auto& report : reports())
        EXPECT_EQ(std::string::npos, report.text.find(password)) << report.text;
    EXPECT_EQ(std::string::npos, standIn.logText().find(password));

    // The session lists the new user's own account, which takes requests.
    const Json::Value accounts = parse(reports('c', 0)[0].text)["zentra_accounts"];
    ASSERT_EQ(1u, accounts.size()) << reports('c', 0)[0].text;
    const int account = accounts[0]["id"].asInt();
    EXPECT_EQ(8, account);
    std::map<int, SAccountData> known;
    ASSERT_TRUE(client->SlugsMapGet(known));
    EXPECT_EQ("new8", known[account].slug);
    const OND_RESULTCODE job = client->GetDirListing(-1, "/new8/", 3);
    ASSERT_GE(job, 0);
    ASSERT_TRUE(waitFor([&](const std::vector<hostingtest::Report>& all) {
        for (const auto& report : all)
            if (report.callback == 's' && report.job == static_cast<size_t>(job))
                return true;
        return false;
    })) << dump();
    const auto listing = standIn.requests(600000);
    ASSERT_EQ(1u, listing.size());
    EXPECT_EQ(newUser, listing[0]["user"].asString());
    EXPECT_EQ("/api/account/8/files/list.json/", listing[0]["path"].asString());
    EXPECT_EQ("reply 600100", listing[0]["answer"].asString());
}

} // namespace
