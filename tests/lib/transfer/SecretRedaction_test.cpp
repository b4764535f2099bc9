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
        {"the cat sat", "cat", "the cat sat"}, // too short to mask safely
        {"nothing to hide", "secret-one", "nothing to hide"},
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
