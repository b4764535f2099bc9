#include "SecretRedaction.h"

#include <gtest/gtest.h>

TEST(SecretRedaction, MasksTheSecretItsAddressFormAndPasswordMembers)
{
    const struct {
        const char* text;
        const char* secret;
        const char* expected;
    } cases[] = {
        {"530 Login incorrect for user u with password p@ss:word!", "p@ss:word!",
         "530 Login incorrect for user u with password ***"},
        {"ftp://u:p%40ss%3Aword%21@host/ failed", "p@ss:word!", "ftp://u:***@host/ failed"},
        {R"({"user":"a","password" : "x\"y","id":7})", "",
         R"({"user":"a","password" : "***","id":7})"},
        // Short secrets are masked like any other.
        {"the cat sat", "cat", "the *** sat"},
        {"530 Login incorrect: password 7", "7", "530 Login incorrect: password ***"},
        {"nothing to hide", "secret-one", "nothing to hide"},
        // A reply of several lines that breaks the secret where a line ends.
        {"Login incorrect for password Secr\r\n3tPw.\r\n", "Secr3tPw",
         "Login incorrect for password ***.\r\n"},
        {"530-Login incorrect for password Secr\r\n530 3tPw.", "Secr3tPw",
         "530-Login incorrect for password ***."},
        {"[530] password ab\n\nc, again abc", "abc", "[530] password ***, again ***"},
        // A line end alone is no part of a secret.
        {"Secr\r\n", "Secr3tPw", "Secr\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wxString::FromUTF8(c.expected),
                  secrets::Redact(wxString::FromUTF8(c.text), wxString::FromUTF8(c.secret)))
            << c.text;
}

TEST(SecretRedaction, FindsThePasswordOfAnAddress)
{
    const struct {
        const char* address;
        const char* password;
    } cases[] = {
        {"ftp://user:pa%40ss%21@127.0.0.1:21/dir/", "pa@ss!"},
        {"sftp://user:w%C3%B6rd@host/~/", "w\xC3\xB6rd"},
        {"ftp://user@host/", ""},
        {"ftp://host/a:b@c", ""}, // an "@" in the path is no user information
        {"not an address", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wxString::FromUTF8(c.password),
                  secrets::PasswordOfAddress(wxString::FromUTF8(c.address)))
            << c.address;
}

TEST(SecretRedaction, MasksEveryFormInWhichAReplyCarriesTheSecret)
{
    // "Fr\u00fchling/2024!", whose UTF-8 bytes an FTP reply read as ISO-8859-1
    // shows as "FrÃ¼hling/2024!".
    const char* const secret = "Fr\xC3\xBChling/2024!";
    const struct {
        const char* form;
        const char* text;
    } cases[] = {
        {"as it is", "530 Login incorrect: Fr\xC3\xBChling/2024!."},
        {"UTF-8 read as ISO-8859-1", "530 Login incorrect: Fr\xC3\x83\xC2\xBChling/2024!."},
        {"percent-encoded", "GET /x?p=Fr%C3%BChling%2F2024%21 HTTP/1.1"},
        {"percent-encoded in lower case", "GET /x?p=Fr%c3%bchling%2f2024%21 HTTP/1.1"},
        {"JSON with \\u escapes", R"({"note":"Fr\u00fchling/2024!"})"},
        {"JSON with \\u escapes in upper case and an escaped slash",
         R"({"note":"Fr\u00FChling\/2024!"})"},
        {"JSON with an escaped slash", "{\"note\":\"Fr\xC3\xBChling\\/2024!\"}"},
        // "user:Fr\u00fchling/2024!" in Base64, as a Basic header carries it.
        {"in a Basic header", "Authorization: Basic dXNlcjpGcsO8aGxpbmcvMjAyNCE=\r\n"},
        {"in a Basic header cut short", "Basic dXNlcjpGcsO8aGxpbmcvMjAyNCE"},
        {"in Base64 from another place", "token=cjpGcsO8aGxpbmcvMjAyNCE="},
    };
    for (const auto& c : cases) {
        const wxString masked =
            secrets::Redact(wxString::FromUTF8(c.text), wxString::FromUTF8(secret));
        const std::string text(masked.utf8_str());
        EXPECT_NE(std::string::npos, text.find("***")) << c.form << ": " << text;
        for (const char* piece : {"hling", "HLING", "dXNlcjpGcsO8aGxpbmcvMjAyNCE", "cGcsO8aGxpbmc"})
            EXPECT_EQ(std::string::npos, text.find(piece)) << c.form << ": " << text;
    }
    // Base64 that holds no secret stays.
    EXPECT_EQ("Authorization: Basic dXNlcjpvdGhlcg==",
              secrets::Redact("Authorization: Basic dXNlcjpvdGhlcg==", wxString::FromUTF8(secret)));
}
