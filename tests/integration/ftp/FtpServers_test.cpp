// The test servers themselves, proved with curl's command line before any of
// our code talks to them: each logs the account in, lists its home folder,
// and writes what happened to the log the tests read back, without the
// password.

#include "FtpPeers.h"
#include "TransferPeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>

using peers::Proftpd;
using peers::Sshd;
using peers::Vsftpd;

namespace {

// Only a whole entry counts: "LIST" is not found in "LIST -a", so exact expectations fail when a
// server logs anything extra.
bool has(const std::vector<std::string>& all, const std::string& wanted)
{
    return std::find(all.begin(), all.end(), wanted) != all.end();
}

// rfind with position 0 can match only at the very start, which makes this a starts-with test. An
// empty prefix matches every entry, so callers must not pass one to mean "nothing expected".
bool hasPrefix(const std::vector<std::string>& all, const std::string& prefix)
{
    return std::any_of(all.begin(), all.end(),
                       [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
}

// One row of the table below. The pair of data and activeClient decides listed: ActiveOnly with a
// passive client, for example, still logs in and sends EPSV, but no listing arrives.
struct VsftpdCase {
    const char* name;
    Vsftpd::Security security;
    Vsftpd::DataConnections data;
    bool activeClient;       // curl asks for an active data connection (PORT/EPRT)
    bool listed;             // the listing arrives
    const char* dataCommand; // the command that opened the data connection
    const char* tlsCommand;  // how TLS started: "AUTH ..." or none (implicit, plain)
};

class VsftpdModes : public testing::TestWithParam<VsftpdCase> {};

} // namespace

TEST_P(VsftpdModes, LogsInListsTheHomeFolderAndLogsTheProtocol)
{
    const VsftpdCase& c = GetParam();
    Vsftpd server;
    Vsftpd::Options options;
    options.security = c.security;
    options.data = c.data;
    ASSERT_TRUE(server.start(options)) << server.error();
    ASSERT_TRUE(server.addFile("hello.txt", "hello\n"));
    ASSERT_TRUE(server.addFolder("folder"));

    // The security arguments come from the server so that curl matches the mode it was started in;
    // the ExplicitTls test below shows a login refused when they are left out.
    std::vector<std::string> args = server.curlSecurity();
    // With --ftp-port curl opens the listening side itself and announces it with EPRT; without it
    // curl asks for a passive connection with EPSV. That choice is what dataCommand checks.
    if (c.activeClient)
        args.insert(args.end(), {"--ftp-port", "127.0.0.1"});
    args.push_back(server.url());
    std::string listing, errors;
    const int status = server.curl(args, &listing, &errors);

    if (c.listed) {
        EXPECT_EQ(status, 0) << errors;
        // The leading space ties the match to the start of a name in the long listing, where the
        // name follows the date column.
        EXPECT_NE(listing.find(" hello.txt"), std::string::npos) << listing;
        EXPECT_NE(listing.find(" folder"), std::string::npos) << listing;
        EXPECT_NE(listing.find("qvtransfer"), std::string::npos) << "owners by name: " << listing;
        EXPECT_TRUE(has(server.commands(), "LIST"));
        // 226 comes only after the data connection has carried the listing, so its absence in the
        // other branch shows that the transfer never completed.
        EXPECT_TRUE(has(server.responses(), "226 Directory send OK."));
    } else {
        EXPECT_NE(status, 0) << listing;
        EXPECT_FALSE(has(server.responses(), "226 Directory send OK."));
    }
    // These checks hold for the refused rows too: there the login succeeds and the data command is
    // logged, and only the transfer fails.
    const std::vector<std::string> commands = server.commands();
    EXPECT_TRUE(has(commands, "USER qvtransfer")) << server.log();
    EXPECT_TRUE(has(commands, "PASS <password>")) << server.log();
    // A prefix, because EPRT is followed by an address and a port that differs from run to run,
    // while EPSV may stand alone.
    EXPECT_TRUE(hasPrefix(commands, c.dataCommand)) << server.log();
    // The empty string has to be tested first, since hasPrefix would accept it for any entry.
    // Implicit TLS belongs to the else branch as well: it is encrypted from the first byte and
    // needs no AUTH.
    if (*c.tlsCommand)
        EXPECT_TRUE(hasPrefix(commands, c.tlsCommand)) << server.log();
    else
        EXPECT_FALSE(hasPrefix(commands, "AUTH")) << server.log();
    // This searches the raw log, so a password outside the parsed commands would also be found.
    EXPECT_EQ(server.log().find(peers::accountPassword()), std::string::npos);
}

// The last argument names each test after its row, so row names must be unique and made of letters
// and digits only, as GoogleTest requires. The rows that vary the data connection all use Plain,
// which leaves it as the only difference between them.
INSTANTIATE_TEST_SUITE_P(
    Servers, VsftpdModes,
    testing::Values(VsftpdCase{"Plain", Vsftpd::Security::Plain, Vsftpd::DataConnections::Both,
                               false, true, "EPSV", ""},
                    VsftpdCase{"ExplicitTls", Vsftpd::Security::ExplicitTls,
                               Vsftpd::DataConnections::Both, false, true, "EPSV", "AUTH"},
                    VsftpdCase{"ImplicitTls", Vsftpd::Security::ImplicitTls,
                               Vsftpd::DataConnections::Both, false, true, "EPSV", ""},
                    VsftpdCase{"PassiveOnlyPassive", Vsftpd::Security::Plain,
                               Vsftpd::DataConnections::PassiveOnly, false, true, "EPSV", ""},
                    VsftpdCase{"ActiveOnlyActive", Vsftpd::Security::Plain,
                               Vsftpd::DataConnections::ActiveOnly, true, true, "EPRT", ""},
                    VsftpdCase{"ActiveOnlyRefusesPassive", Vsftpd::Security::Plain,
                               Vsftpd::DataConnections::ActiveOnly, false, false, "EPSV", ""},
                    VsftpdCase{"PassiveOnlyRefusesActive", Vsftpd::Security::Plain,
                               Vsftpd::DataConnections::PassiveOnly, true, false, "EPRT", ""},
                    // Active data connections under TLS are left out: libcurl 7.88
                    // accepts the server's connection and never starts TLS on it.
                    VsftpdCase{"BothTakesActive", Vsftpd::Security::Plain,
                               Vsftpd::DataConnections::Both, true, true, "EPRT", ""}),
    [](const testing::TestParamInfo<VsftpdCase>& row) { return std::string(row.param.name); });

TEST(VsftpdServer, ExplicitTlsRefusesALoginWithoutTls)
{
    Vsftpd server;
    Vsftpd::Options options;
    options.security = Vsftpd::Security::ExplicitTls;
    ASSERT_TRUE(server.start(options)) << server.error();
    std::string listing, errors;
    // curl gets the URL alone, without curlSecurity(), and so tries to log in unencrypted.
    EXPECT_NE(server.curl({server.url()}, &listing, &errors), 0);
    EXPECT_FALSE(has(server.commands(), "LIST"));
    // The code is matched with its trailing space, which marks the final line of an FTP reply; the
    // wording after it is left open.
    EXPECT_TRUE(hasPrefix(server.responses(), "530 ")) << server.log();
}

TEST(VsftpdServer, ImplicitTlsCertificateIsCheckedAgainstTheTestCa)
{
    Vsftpd server;
    Vsftpd::Options options;
    options.security = Vsftpd::Security::ImplicitTls;
    ASSERT_TRUE(server.start(options)) << server.error();
    std::string listing, errors;
    // Without the test CA curl cannot verify the server: nothing reaches it.
    EXPECT_NE(server.curl({server.url()}, &listing, &errors), 0);
    EXPECT_TRUE(server.commands().empty()) << server.log();
}

TEST(VsftpdServer, BannerIsTheOneAskedFor)
{
    Vsftpd server;
    Vsftpd::Options options;
    options.banner = "Quorvel test server (tnftpd 20100324+GSSAPI)";
    ASSERT_TRUE(server.start(options)) << server.error();
    std::string listing, errors;
    // --verbose makes curl print each server reply on its error output behind "< ", so the banner
    // can be checked as the client saw it and then in the server's own log.
    ASSERT_EQ(server.curl({"--verbose", server.url()}, &listing, &errors), 0) << errors;
    EXPECT_NE(errors.find("< 220 Quorvel test server (tnftpd 20100324+GSSAPI)"), std::string::npos)
        << errors;
    // front() on an empty vector is undefined, so this has to stop the test first.
    ASSERT_FALSE(server.responses().empty());
    EXPECT_EQ(server.responses().front(), "220 Quorvel test server (tnftpd 20100324+GSSAPI)");
}

TEST(VsftpdServer, ChmodChangesTheModeOnDisk)
{
    Vsftpd server;
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_TRUE(server.addFile("script.sh", "echo\n"));
    std::string listing, errors;
    // curl sends a quoted command after the login and before the transfer, and fails if the server
    // refuses it; status 0 therefore covers the SITE command as well as the listing.
    ASSERT_EQ(server.curl({"--quote", "SITE CHMOD 751 script.sh", server.url()}, &listing, &errors),
              0)
        << errors;
    struct stat info {};
    ASSERT_EQ(stat((server.home() + "/script.sh").c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky:
    // a regular file's 0100751 becomes 0751.
    EXPECT_EQ(info.st_mode & 07777, 0751u);
    EXPECT_TRUE(has(server.commands(), "SITE CHMOD 751 script.sh"));
}

TEST(ProftpdServer, ListsAnswersSizeOfAFolderAndSetsTimesWithMfmt)
{
    Proftpd server;
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_TRUE(server.addFile("page.html", "<p>x</p>\n"));
    ASSERT_TRUE(server.addFolder("folder"));

    std::string listing, errors;
    ASSERT_EQ(server.curl({server.url()}, &listing, &errors), 0) << errors;
    EXPECT_NE(listing.find(" page.html"), std::string::npos) << listing;
    EXPECT_NE(listing.find(" folder"), std::string::npos) << listing;

    // 2020-01-02 03:04:05 UTC
    ASSERT_EQ(
        server.curl({"--quote", "MFMT 20200102030405 page.html", server.url()}, &listing, &errors),
        0)
        << errors;
    struct stat info {};
    ASSERT_EQ(stat((server.home() + "/page.html").c_str(), &info), 0);
    // 2020-01-02 00:00:00 UTC is 1577923200, and 03:04:05 adds 11045 seconds. A server that read
    // the MFMT time as local time would miss this value in any zone away from UTC.
    EXPECT_EQ(info.st_mtime, 1577934245);

    // SIZE is answered in binary mode only (RFC 3659).
    EXPECT_NE(server.curl({"--quote", "TYPE I", "--quote", "SIZE folder", server.url()}, &listing,
                          &errors),
              0);
    // Read after the last curl run, so one list covers the login, the MFMT and the refused SIZE.
    // Entries here have the form command|code|reply, unlike the bare commands of the vsftpd tests.
    const std::vector<std::string> commands = server.commands();
    EXPECT_TRUE(has(commands, "USER qvtransfer|331|Password required for qvtransfer"))
        << server.log();
    EXPECT_TRUE(hasPrefix(commands, "PASS (hidden)|230|")) << server.log();
    EXPECT_TRUE(hasPrefix(commands, "MFMT 20200102030405 page.html|213|")) << server.log();
    EXPECT_TRUE(has(commands, "SIZE folder|550|folder: not a regular file")) << server.log();
    EXPECT_EQ(server.log().find(peers::accountPassword()), std::string::npos);
    EXPECT_EQ(server.systemLog().find(peers::accountPassword()), std::string::npos);
}

TEST(SshdServer, PasswordAndKeyLoginsListTheHomeFolder)
{
    Sshd server;
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_TRUE(server.addFile("notes.txt", "n\n"));
    // Both logins pin the host key by its SHA-256, so curl goes on only if the server presents
    // that very key.
    const std::vector<std::string> hostKey = {"--hostpubsha256", server.hostKeySha256()};

    std::vector<std::string> withPassword = hostKey;
    withPassword.push_back(server.url());
    std::string listing, errors;
    ASSERT_EQ(server.curl(withPassword, &listing, &errors), 0) << errors << server.log();
    EXPECT_NE(listing.find(" notes.txt"), std::string::npos) << listing;
    // The log names the method that was accepted, which tells this login apart from the key login
    // below; a listing alone would look the same for both.
    EXPECT_NE(server.log().find("Accepted password for qvtransfer"), std::string::npos)
        << server.log();

    // The key alone: an empty password in the user option keeps curl from
    // reading the netrc file's.
    std::vector<std::string> withKey = hostKey;
    withKey.insert(withKey.end(), {"--user", "qvtransfer:", "--key", server.userKey(), "--pubkey",
                                   server.userPublicKey(), server.url()});
    ASSERT_EQ(server.curl(withKey, &listing, &errors), 0) << errors << server.log();
    EXPECT_NE(listing.find(" notes.txt"), std::string::npos) << listing;
    EXPECT_NE(server.log().find("Accepted publickey for qvtransfer"), std::string::npos)
        << server.log();

    const std::vector<std::string> requests = server.sftpRequests();
    // The home folder is expected with a trailing slash, and the whole request must match.
    EXPECT_TRUE(has(requests, "opendir \"" + server.home() + "/\"")) << server.sftpLog();
    EXPECT_EQ(server.log().find(peers::accountPassword()), std::string::npos);
    EXPECT_EQ(server.sftpLog().find(peers::accountPassword()), std::string::npos);
}

TEST(SshdServer, AChangedHostKeyStopsCurlBeforeItLogsIn)
{
    Sshd server;
    ASSERT_TRUE(server.start()) << server.error();
    // Both values must be saved before changeHostKey(), because the same calls describe the new
    // key afterwards.
    const std::string oldKey = server.hostKeySha256();
    const std::string oldLine = server.knownHostsLine();
    ASSERT_TRUE(server.changeHostKey()) << server.error();
    EXPECT_NE(server.hostKeySha256(), oldKey);
    EXPECT_NE(server.knownHostsLine(), oldLine);
    // known_hosts writes a host as [address]:port when the port is not the standard 22. Comparing
    // rfind with 0 checks the start of the line and leaves the key itself open.
    EXPECT_EQ(server.knownHostsLine().rfind(
                  "[127.0.0.1]:" + std::to_string(server.port()) + " ssh-ed25519 ", 0),
              0u);

    std::string listing, errors;
    EXPECT_NE(server.curl({"--hostpubsha256", oldKey, server.url()}, &listing, &errors), 0);
    // This must come before the next curl run, whose successful login puts an "Accepted" line into
    // the same log.
    EXPECT_EQ(server.log().find("Accepted"), std::string::npos) << server.log();
    // The counter-check: with the new fingerprint the same server lets curl in, so the failure
    // above came from the old key and not from a server broken by the change.
    EXPECT_EQ(
        server.curl({"--hostpubsha256", server.hostKeySha256(), server.url()}, &listing, &errors),
        0)
        << errors;
}
