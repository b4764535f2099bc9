// Addresses as libcurl and the log get them: percent-encoding of paths,
// texts and credentials, rebuilt and joined addresses, masked credentials.

#include "TestSupport.h"
#include "ftpWorkerCmdBase.h"

#include <gtest/gtest.h>

namespace {

using qvtest::utf8;

struct Encoding {
    const char* in;
    const char* out;
};

void PrintTo(const Encoding& e, std::ostream* os)
{
    *os << "\"" << e.in << "\"";
}

class PathEncoding : public testing::TestWithParam<Encoding> {};

TEST_P(PathEncoding, EncodesUtf8BytesKeepingUnreservedCharactersSlashesAndEscapes)
{
    EXPECT_EQ(GetParam().out,
              utf8(ftpWorkerCmdBase::UrlEncodePath(wxString::FromUTF8(GetParam().in))));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathEncoding,
    testing::Values(Encoding{"a b.txt", "a%20b.txt"},             // libcurl refuses a blank
                    Encoding{"file-name_1.~x", "file-name_1.~x"}, // unreserved
                    Encoding{".#tw#page.html", ".%23tw%23page.html"}, Encoding{"€", "%E2%82%AC"},
                    Encoding{"é", "%C3%A9"}, Encoding{"dir/sub/", "dir/sub/"},
                    Encoding{"100%.txt", "100%25.txt"},
                    Encoding{"a%20b/%e2%82%ac", "a%20b/%e2%82%ac"}, // never twice
                    Encoding{"50%zz", "50%25zz"},
                    Encoding{"a?b:c@d&e=f+g", "a%3Fb%3Ac%40d%26e%3Df%2Bg"}, Encoding{"", ""}));

TEST(TextEncoding, EncodesEveryByteButTheUnreservedCharacters)
{
    EXPECT_EQ("a%20b%2Fc%C3%A9-._~%25",
              utf8(ftpWorkerCmdBase::UrlEncodeText(wxString::FromUTF8("a b/cé-._~%"))));
}

class CredentialEncoding : public testing::TestWithParam<Encoding> {};

TEST_P(CredentialEncoding, EncodesWhatWouldEndTheUserInformation)
{
    EXPECT_EQ(GetParam().out,
              utf8(ftpWorkerCmdBase::UrlEncodeCredential(wxString::FromUTF8(GetParam().in))));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CredentialEncoding,
    testing::Values(Encoding{"p@ss", "p%40ss"}, Encoding{"a:b/c", "a%3Ab%2Fc"},
                    Encoding{"#!%?", "%23%21%25%3F"},
                    Encoding{"two words", "two%20words"},                // libcurl refuses a blank
                    Encoding{"tab\tline\nend\r", "tab%09line%0Aend%0D"}, // and controls
                    Encoding{"\x01\x1F\x7F", "%01%1F%7F"}, Encoding{"Ärger-_.~&=", "Ärger-_.~&="}));

class AddressRebuild : public testing::TestWithParam<Encoding> {};

TEST_P(AddressRebuild, EncodesThePathAndLeavesSchemeCredentialsHostPortAndQuery)
{
    EXPECT_EQ(GetParam().out, utf8(ftpWorkerCmdBase::BuildUrl(wxString::FromUTF8(GetParam().in))));
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddressRebuild,
    testing::Values(
        Encoding{"ftp://user:pw@host:2121/dir/a b.txt", "ftp://user:pw@host:2121/dir/a%20b.txt"},
        Encoding{"http://host/path/a b.php?x=1&y=%20", "http://host/path/a%20b.php?x=1&y=%20"},
        Encoding{"ftp://host/dir/what?.txt", "ftp://host/dir/what%3F.txt"},
        Encoding{"http://host", "http://host"}, Encoding{"http://host:8080", "http://host:8080"},
        Encoding{"http://host/", "http://host/"},
        Encoding{"https://u:p%40x@host:8443/a/€/", "https://u:p%40x@host:8443/a/%E2%82%AC/"},
        Encoding{"http://host/a%20b/", "http://host/a%20b/"},
        Encoding{"HTTP://host/x?q=1#part", "HTTP://host/x?q=1"},
        Encoding{"http://host?q=1", "http://host?q=1"}));

TEST(RequestAddress, JoinsTheEncodedFolderAndNameAndKeepsTheAuthority)
{
    struct Case {
        const char* base;
        const char* path;
        const char* url;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/up load/", "Bericht €.txt",
         "http://127.0.0.1:8080/up%20load/Bericht%20%E2%82%AC.txt"},
        {"ftp://u:p%3A@host:21/dir/", ".#tw#a.txt", "ftp://u:p%3A@host:21/dir/.%23tw%23a.txt"},
        {"https://host/upload?token=a%2Bb/", "name", "https://host/upload?token=a%2Bb/name"},
        {"sftp://host/~/x/", "a", "sftp://host/~/x/a"},
        {"http://host/already%20encoded/", "", "http://host/already%20encoded/"},
        // The base is an address (its escapes stay); the name is a name,
        // whose "%" reaches the server as itself.
        {"ftp://h/my%20dir/", "a%41 100%.txt", "ftp://h/my%20dir/a%2541%20100%25.txt"},
        {"sftp://h/~/d/", ".#tw#%2e%2e", "sftp://h/~/d/.%23tw%23%252e%252e"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.url, ftpWorkerCmdBase::MakeCurlUrl(wxString::FromUTF8(c.base),
                                                       wxString::FromUTF8(c.path)))
            << c.base;
}

TEST(LogAddress, ShowsCredentialsAsStarsAndNothingElseChanges)
{
    const Encoding cases[] = {
        {"ftp://user:secret@host/dir/", "ftp://***:***@host/dir/"},
        {"https://u:p@ss@host:443/x", "https://***:***@host:443/x"}, // a raw "@" in the password
        {"http://user@host/", "http://***:***@host/"},
        {"http://host/a@b", "http://host/a@b"},
        {"http://host", "http://host"},
        {"not an address", "not an address"},
    };
    for (const Encoding& c : cases)
        EXPECT_EQ(c.out, utf8(ftpWorkerCmdBase::MaskCredentials(c.in))) << c.in;
}

TEST(Segments, AListedNameJoinsAnAddressAsItselfOrIsRefused)
{
    struct Case {
        const char* name;
        bool safe;
        const char* joined; // onto "ftp://u:p@h/site/zdir"; libcurl decodes it back
    };
    const Case cases[] = {
        {"plain", true, "ftp://u:p@h/site/zdir/plain"},
        {"%41b", true, "ftp://u:p@h/site/zdir/%2541b"},
        {"100%", true, "ftp://u:p@h/site/zdir/100%25"},
        {"a b#c", true, "ftp://u:p@h/site/zdir/a%20b%23c"},
        {"%2e%2e", false, nullptr},
        {"%2E", false, nullptr},
        {"..%2fx", false, nullptr},
        {"a%5cb", false, nullptr},
        {"a%00", false, nullptr},
        {"..", false, nullptr},
        {".", false, nullptr},
        {"", false, nullptr},
        {"a/b", false, nullptr},
        {"a\\b", false, nullptr},
    };
    for (const Case& c : cases) {
        const wxString name = wxString::FromUTF8(c.name);
        EXPECT_EQ(c.safe, ftpWorkerCmdBase::IsSafeSegment(name)) << c.name;
        if (c.joined) {
            EXPECT_EQ(c.joined, utf8(ftpWorkerCmdBase::BuildUrl(
                                    ftpWorkerCmdBase::JoinSegment("ftp://u:p@h/site/zdir", name))))
                << c.name;
        }
    }
    EXPECT_FALSE(ftpWorkerCmdBase::IsSafeSegment(wxString("a\0b", 3)));
    EXPECT_EQ("ftp://h/d/x", utf8(ftpWorkerCmdBase::JoinSegment("ftp://h/d/", "x")));
}

TEST(Segments, AnAddressPathDecodesToWhatLibcurlNames)
{
    const Encoding cases[] = {
        {"home/u/%2541b/", "home/u/%41b/"},
        {"a%20b/%E2%82%AC", "a b/\xE2\x82\xAC"},
        {"50%zz", "50%zz"},
        // No raw command may carry what a name decodes to here.
        {"a%0Ab", "a%0Ab"},
        {"a%FFb", "a%FFb"},
    };
    for (const Encoding& c : cases)
        EXPECT_EQ(c.out, utf8(ftpWorkerCmdBase::UrlDecodePath(wxString::FromUTF8(c.in)))) << c.in;
}

TEST(MarkerSearch, FindsTheNeedleWithinTheFirstBytes)
{
    struct Case {
        const char* needle;
        const char* haystack;
        int n;
        int result;
    };
    const Case cases[] = {
        {"PWD", "xxPWDyy", 7, 2}, {"PWD", "xxPWDyy", 4, -1}, // beyond n
        {"PWD", "xxPW", 4, -1},   {"b", "a\0b", 3, -1},      // stops at a zero byte
        {"ab", "aab", 3, -1}, // no restart inside a failed partial match
        {"", "a", 1, -2},         {"a", "", 1, -2},          {"a", "a", 0, -3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, ftpWorkerCmdBase::mStrnstr(c.needle, c.haystack, c.n))
            << c.needle << " in " << c.haystack;
}

} // namespace
