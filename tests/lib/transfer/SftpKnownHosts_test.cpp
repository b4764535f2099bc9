// The SSH host keys the SFTP connections trust, on known-hosts files in a
// temporary folder: the digests they rest on (held to the standards' own
// vectors), the first sight of a host, a changed key, the user's own file
// read but never written, hashed names, wildcards and revoked keys.

#include "SftpKnownHosts.h"
#include "TestSupport.h"
#include "TransferDigests.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace transferdigests;

namespace {

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out += digits[(static_cast<unsigned char>(c) >> 4) & 15];
        out += digits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

// A key blob as a server sends it: the type as an SSH string, then data.
std::string blob(const std::string& type, const std::string& data)
{
    std::string out;
    const auto length = static_cast<uint32_t>(type.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((length >> shift) & 0xFF);
    out += type;
    out += std::string(4, '\0');
    out[out.size() - 1] = static_cast<char>(data.size());
    return out + data;
}

std::string line(const std::string& hosts, const std::string& key)
{
    return hosts + " " + SftpKnownHosts::KeyType(key) + " " + base64Encode(key) + "\n";
}

struct Files {
    Files()
    {
        mkdir((dir.path() + "/config").c_str(), 0755);
        mkdir((dir.path() + "/ssh").c_str(), 0700);
    }
    // Our file written by the test itself.
    bool writeOwn(const std::string& text) const
    {
        mkdir((dir.path() + "/config/Quorvel").c_str(), 0700);
        return qvtest::writeFile(own(), text);
    }
    qvtest::TempDir dir;
    std::string own() const { return dir.path() + "/config/Quorvel/known_hosts"; }
    std::string user() const { return dir.path() + "/ssh/known_hosts"; }
    SftpKnownHosts store() const { return SftpKnownHosts(own(), user()); }
};

const std::string kKey = blob("ssh-ed25519", std::string(32, '\x11'));
const std::string kOther = blob("ssh-ed25519", std::string(32, '\x22'));
const std::string kRsa = blob("ssh-rsa", std::string(40, '\x33'));

} // namespace

TEST(TransferDigests, MatchTheStandardsVectors)
{
    EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", hex(sha256("")));
    EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
              hex(sha256("abc")));
    EXPECT_EQ("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
              hex(sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")));
    EXPECT_EQ("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
              hex(sha256(std::string(1000000, 'a'))));
    EXPECT_EQ("da39a3ee5e6b4b0d3255bfef95601890afd80709", hex(sha1("")));
    EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", hex(sha1("abc")));
    EXPECT_EQ("84983e441c3bd26ebaae4aa1f95129e5e54670f1",
              hex(sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")));
    // RFC 2202, cases 1, 2 and 6 (a key longer than a block).
    EXPECT_EQ("b617318655057264e28bc0b6fb378c8ef146be00",
              hex(hmacSha1(std::string(20, '\x0b'), "Hi There")));
    EXPECT_EQ("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79",
              hex(hmacSha1("Jefe", "what do ya want for nothing?")));
    EXPECT_EQ("aa4ae5e15272d00e95705637ce8a3b55ed402112",
              hex(hmacSha1(std::string(80, '\xaa'),
                           "Test Using Larger Than Block-Size Key - Hash Key First")));
}

TEST(TransferDigests, Base64BothWays)
{
    // RFC 4648's vectors.
    const std::pair<std::string, std::string> cases[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(encoded, base64Encode(plain));
        std::string back;
        ASSERT_TRUE(base64Decode(encoded, back)) << encoded;
        EXPECT_EQ(plain, back);
    }
    EXPECT_EQ("Zm8", base64Encode("fo", false));
    std::string out = "kept";
    for (const char* bad : {"Zm9v!", "Z", "Zm=9v", "Zm9vY g==", "Zg="}) {
        EXPECT_FALSE(base64Decode(bad, out)) << bad;
        EXPECT_EQ("kept", out) << "unchanged on failure";
    }
}

TEST(SftpKnownHosts, NamesFingerprintsAndKeyTypes)
{
    EXPECT_EQ("example.org", SftpKnownHosts::HostEntryName("Example.ORG", 22));
    EXPECT_EQ("[127.0.0.1]:2222", SftpKnownHosts::HostEntryName("127.0.0.1", 2222));
    EXPECT_EQ("ssh-ed25519", SftpKnownHosts::KeyType(kKey));
    EXPECT_EQ("", SftpKnownHosts::KeyType("\x00\x00"));
    EXPECT_EQ("", SftpKnownHosts::KeyType(std::string("\x00\x00\x00\x50short", 9)));
    EXPECT_EQ("SHA256:" + base64Encode(sha256(kKey), false), SftpKnownHosts::Fingerprint(kKey));
    EXPECT_EQ(std::string::npos, SftpKnownHosts::Fingerprint(kKey).find('='));
}

TEST(SftpKnownHosts, FirstSightRecordsTheKeyThenKnowsIt)
{
    Files files;
    wxString message;
    EXPECT_EQ(SftpKnownHosts::Outcome::Recorded,
              files.store().Check("127.0.0.1", 2222, kKey, &message));
    EXPECT_NE(wxNOT_FOUND, message.Find(SftpKnownHosts::Fingerprint(kKey))) << message;
    EXPECT_EQ(line("[127.0.0.1]:2222", kKey), qvtest::readFile(files.own()));
    struct stat info {};
    ASSERT_EQ(0, stat(files.own().c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777) << "the file of trusted keys is the user's alone";
    ASSERT_EQ(0, stat((files.dir.path() + "/config/Quorvel").c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777);
    EXPECT_NE(0, stat(files.user().c_str(), &info)) << "the user's file is never written";

    EXPECT_EQ(SftpKnownHosts::Outcome::Known,
              files.store().Check("127.0.0.1", 2222, kKey, &message));
    // Another port is another host.
    EXPECT_EQ(SftpKnownHosts::Outcome::Recorded,
              files.store().Check("127.0.0.1", 2223, kOther, &message));
    EXPECT_EQ(line("[127.0.0.1]:2222", kKey) + line("[127.0.0.1]:2223", kOther),
              qvtest::readFile(files.own()));
}

TEST(SftpKnownHosts, ChangedKeyIsRefusedNamingTheHostAndBothFingerprints)
{
    Files files;
    ASSERT_TRUE(files.writeOwn("# kept\n" + line("[127.0.0.1]:2222", kKey)));
    wxString message;
    for (const std::string& shown : {kOther, kRsa}) {
        EXPECT_EQ(SftpKnownHosts::Outcome::Refused,
                  files.store().Check("127.0.0.1", 2222, shown, &message));
        EXPECT_NE(wxNOT_FOUND, message.Find("[127.0.0.1]:2222")) << message;
        EXPECT_NE(wxNOT_FOUND, message.Find(SftpKnownHosts::Fingerprint(kKey))) << message;
        EXPECT_NE(wxNOT_FOUND, message.Find(SftpKnownHosts::Fingerprint(shown))) << message;
    }
    EXPECT_EQ("# kept\n" + line("[127.0.0.1]:2222", kKey), qvtest::readFile(files.own()))
        << "a refused key is not recorded";
}

TEST(SftpKnownHosts, UsersOwnFileIsHonouredButNeverWritten)
{
    Files files;
    // Hashed as OpenSSH writes it with HashKnownHosts.
    const std::string salt = "0123456789abcdefghij";
    const std::string hashed =
        "|1|" + base64Encode(salt) + "|" + base64Encode(hmacSha1(salt, "sftp.example.org"));
    const std::string userText = line(hashed, kKey) + line("*.example.net,!bad.example.net", kRsa);
    ASSERT_TRUE(qvtest::writeFile(files.user(), userText));

    wxString message;
    EXPECT_EQ(SftpKnownHosts::Outcome::Known,
              files.store().Check("sftp.example.org", 22, kKey, &message));
    EXPECT_EQ(SftpKnownHosts::Outcome::Refused,
              files.store().Check("sftp.example.org", 22, kOther, &message));
    EXPECT_EQ(SftpKnownHosts::Outcome::Known,
              files.store().Check("files.example.net", 22, kRsa, &message));
    EXPECT_EQ(SftpKnownHosts::Outcome::Refused,
              files.store().Check("FILES.example.net", 22, kKey, &message));
    // The negated name is no match: first sight, recorded in our file.
    EXPECT_EQ(SftpKnownHosts::Outcome::Recorded,
              files.store().Check("bad.example.net", 22, kKey, &message));
    EXPECT_EQ(userText, qvtest::readFile(files.user()));
    EXPECT_EQ(line("bad.example.net", kKey), qvtest::readFile(files.own()));
}

TEST(SftpKnownHosts, RevokedKeyIsRefused)
{
    Files files;
    ASSERT_TRUE(files.writeOwn("@revoked " + line("*", kKey) + line("host.example", kKey)));
    wxString message;
    EXPECT_EQ(SftpKnownHosts::Outcome::Refused,
              files.store().Check("host.example", 22, kKey, &message));
    EXPECT_NE(wxNOT_FOUND, message.Find("revoked")) << message;
    // A revoked key of nobody's does not make another key known.
    EXPECT_EQ(SftpKnownHosts::Outcome::Recorded,
              files.store().Check("new.example", 22, kOther, &message));
}

TEST(SftpKnownHosts, UnreadableLinesAndMalformedKeys)
{
    Files files;
    ASSERT_TRUE(files.writeOwn("garbage\n[127.0.0.1]:2222 ssh-ed25519 !!!\n\n"));
    wxString message;
    EXPECT_EQ(SftpKnownHosts::Outcome::Recorded,
              files.store().Check("127.0.0.1", 2222, kKey, &message));
    EXPECT_EQ("garbage\n[127.0.0.1]:2222 ssh-ed25519 !!!\n\n" + line("[127.0.0.1]:2222", kKey),
              qvtest::readFile(files.own()))
        << "lines it cannot read are kept as they were";
    EXPECT_EQ(SftpKnownHosts::Outcome::Refused,
              files.store().Check("other.example", 22, "\x01\x02", &message));
}

TEST(SftpKnownHosts, FilesFromTheEnvironment)
{
    {
        qvtest::ScopedEnv config("XDG_CONFIG_HOME", "/xdg/config");
        qvtest::ScopedEnv home("HOME", "/home/someone");
        const SftpKnownHosts store = SftpKnownHosts::FromEnvironment();
        EXPECT_EQ("/xdg/config/Quorvel/known_hosts", store.ownFile());
        EXPECT_EQ("/home/someone/.ssh/known_hosts", store.userFile());
    }
    qvtest::ScopedEnv config("XDG_CONFIG_HOME", "");
    qvtest::ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ("/home/someone/.config/Quorvel/known_hosts",
              SftpKnownHosts::FromEnvironment().ownFile());
}
