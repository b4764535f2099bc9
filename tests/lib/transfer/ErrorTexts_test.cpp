#include "TransferTestSupport.h"

using namespace transfertest;

namespace {
class ErrorTexts : public TraceFixture {};
} // namespace

struct ErrorCase {
    int code;
    const char* text;
};

class ErrorTextTable : public ErrorTexts, public testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorTextTable, TextFollowedByTheCodeInBrackets)
{
    const ErrorCase c = GetParam();
    const wxString message = FtpWorkerEngine::ErrorMessage(c.code);
    EXPECT_EQ(wxString::FromUTF8(c.text), message);
    EXPECT_TRUE(logged("Message to user: \"" + std::string(message.utf8_str().data()) + "\"."));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorTextTable,
    testing::Values(
        ErrorCase{67, "The remote server denied login. Your username and/or password is not "
                      "correct, or attempting "
                      "more concurrent connections than the server allows. [67]"},
        ErrorCase{1, "The specified protocol is not supported. Please check your server settings "
                     "and try again. If "
                     "you are sure you have selected the correct protocol, please contact the "
                     "server administrator. [1]"},
        ErrorCase{
            6, "The program could not find the specified server. Check your server settings. If "
               "you are sure "
               "you have entered the correct information, contact the server administrator. [6]"},
        ErrorCase{28, "Sorry, the action you are trying to complete has timed out. [28]"},
        ErrorCase{30, "The  server returned and error on the PORT command. Check the settings for "
                      "this server and try "
                      "again using PASSIVE FTP mode. [30]"},
        ErrorCase{60, "The certificate for this server cannot be authenticated, which may make "
                      "your connection less "
                      "secure. You can allow \"insecure\" certificates for this server in the My "
                      "Servers window. [60]"},
        ErrorCase{79, "An unspecified error occurred during the SSH session. Restart the program "
                      "and try again. [79]"},
        ErrorCase{4, " [4]"}, ErrorCase{10, " [10]"}, ErrorCase{24, " [24]"},
        ErrorCase{44, " [44]"}, ErrorCase{46, " [46]"}, ErrorCase{50, " [50]"},
        ErrorCase{0, "An unexpected error occurred: 0. [0]"},
        ErrorCase{68, "An unexpected error occurred: 68. [68]"},
        ErrorCase{70, "An unexpected error occurred: 70. [70]"},
        ErrorCase{78, "An unexpected error occurred: 78. [78]"},
        ErrorCase{80, "An unexpected error occurred: 80. [80]"},
        ErrorCase{-1, "An unexpected error occurred: -1. [-1]"},
        ErrorCase{-100, "An unexpected error occurred: -100. [-100]"}));

struct ProtocolCase {
    int protocol;
    const char* description;
    const char* scheme;
};

class ProtocolNames : public ErrorTexts, public testing::WithParamInterface<ProtocolCase> {};

TEST_P(ProtocolNames, DescriptionAndScheme)
{
    const ProtocolCase c = GetParam();
    const auto protocol = static_cast<EFtpWorkerProtocols>(c.protocol);
    EXPECT_EQ(c.description, FtpWorkerEngine::GetProtocolDescription(protocol));
    EXPECT_EQ(c.scheme, FtpWorkerEngine::GetProtocolStrForURL(protocol));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProtocolNames,
    testing::Values(ProtocolCase{0, "FTP", "ftp"},
                    ProtocolCase{1, "SFTP over SSH, standard port is 22", "sftp"},
                    ProtocolCase{2, "FTPS over TSL/SSL (implicit encryption)", "ftps"},
                    ProtocolCase{3, "FTPS over SSL (explicit encryption)", "ftp"},
                    ProtocolCase{4, "FTPS over TLS (explicit encryption)", "ftp"},
                    ProtocolCase{5, "HTTP, standard port is 80", "http"},
                    ProtocolCase{6, "HTTPS, standard port is 443", "https"},
                    ProtocolCase{7, "Tarnwick Zentra", ""}, ProtocolCase{8, "", ""},
                    ProtocolCase{-1, "", ""}));

TEST_F(ErrorTexts, EightProtocols)
{
    EXPECT_EQ(8, FtpWorkerEngine::GetProtocolsCount());
}
