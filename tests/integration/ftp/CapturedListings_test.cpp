// The listings in tests/lib/transfer/listings/ are what real servers sent
// for one set of files; the listing parser's tests read them. This test
// seeds the same files again, lists them through each server, and checks the
// saved listing still has the shape the server gives today (the same lines
// for the same names). With QUORVEL_WRITE_LISTINGS=1 in the environment it
// writes the listings afresh instead.

#include "FtpPeers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

using peers::FtpServerBase;
using peers::Proftpd;
using peers::Sshd;
using peers::Vsftpd;

namespace {

struct Seeded {
    const char* name;
    bool hidden; // listed only when hidden files are asked for
};

const Seeded kNames[] = {
    {"plain.txt", false},
    {"a file with spaces.txt", false},
    {"caf\xC3\xA9.html", false},
    {"folder", false},
    {"script.sh", false},
    {"link-to-plain -> plain.txt", false},
    {"link-to-folder -> folder", false},
    {".hidden", true},
};

// Times around a change of year (UTC), an old one, and one of this year,
// shown by the servers with its time of day instead of a year.
bool seed(FtpServerBase& server)
{
    const long long recent = static_cast<long long>(time(nullptr)) - 2 * 24 * 3600;
    bool ok = server.addFile("plain.txt", "plain text\n") &&
              server.addFile("a file with spaces.txt", "spaces\n") &&
              server.addFile("caf\xC3\xA9.html", "<p>caf\xC3\xA9</p>\n") &&
              server.addFolder("folder") && server.addFile("folder/inner.txt", "inner\n") &&
              server.addFile("script.sh", "#!/bin/sh\necho hi\n") &&
              server.addFile(".hidden", "hidden\n") &&
              server.addLink("link-to-plain", "plain.txt") &&
              server.addLink("link-to-folder", "folder");
    ok = ok && chmod((server.home() + "/script.sh").c_str(), 0755) == 0;
    ok = ok && server.setTime("plain.txt", recent) &&
         server.setTime("a file with spaces.txt", 1577834400) && // 2019-12-31 23:20
         server.setTime("caf\xC3\xA9.html", 1577838600) &&       // 2020-01-01 00:30
         server.setTime("script.sh", 1262304000) &&              // 2010-01-01 00:00
         server.setTime(".hidden", recent) && server.setTime("folder", 1609459199); // 2020-12-31
    return ok;
}

size_t lineCount(const std::string& text)
{
    size_t n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        ++n;
    return n;
}

void compareOrWrite(const std::string& fileName, const std::string& live, bool withHidden)
{
    ASSERT_FALSE(live.empty());
    const std::string path = std::string(QUORVEL_LISTINGS_DIR) + "/" + fileName;
    const char* write = getenv("QUORVEL_WRITE_LISTINGS");
    if (write && std::string(write) == "1") {
        ASSERT_TRUE(qvtest::writeFile(path, live)) << path;
        return;
    }
    const std::string saved = qvtest::readFile(path);
    ASSERT_FALSE(saved.empty()) << "missing " << path;
    EXPECT_EQ(lineCount(saved), lineCount(live)) << "saved:\n" << saved << "live:\n" << live;
    for (const Seeded& seeded : kNames) {
        const std::string name = std::string(" ") + seeded.name;
        const bool listed = !seeded.hidden || withHidden;
        EXPECT_EQ(live.find(name) != std::string::npos, listed) << seeded.name << "\n" << live;
        EXPECT_EQ(saved.find(name) != std::string::npos, listed) << seeded.name << "\n" << saved;
    }
}

} // namespace

TEST(CapturedListings, Vsftpd)
{
    struct Variant {
        const char* file;
        bool ownerNames;
        bool listAll;
    };
    for (const Variant v : {Variant{"vsftpd-unix.txt", true, false},
                            Variant{"vsftpd-numeric-owners.txt", false, false},
                            Variant{"vsftpd-list-a.txt", true, true}}) {
        SCOPED_TRACE(v.file);
        Vsftpd server;
        Vsftpd::Options options;
        options.ownerNames = v.ownerNames;
        ASSERT_TRUE(server.start(options)) << server.error();
        ASSERT_TRUE(seed(server));
        std::vector<std::string> args;
        if (v.listAll)
            args = {"--request", "LIST -a"};
        args.push_back(server.url());
        std::string listing, errors;
        ASSERT_EQ(server.curl(args, &listing, &errors), 0) << errors;
        compareOrWrite(v.file, listing, v.listAll);
    }
}

TEST(CapturedListings, Proftpd)
{
    Proftpd server;
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_TRUE(seed(server));
    std::string listing, errors;
    ASSERT_EQ(server.curl({server.url()}, &listing, &errors), 0) << errors;
    compareOrWrite("proftpd-unix.txt", listing, false);
}

TEST(CapturedListings, SftpLongNames)
{
    Sshd server;
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_TRUE(seed(server));
    std::string listing, errors;
    ASSERT_EQ(
        server.curl({"--hostpubsha256", server.hostKeySha256(), server.url()}, &listing, &errors),
        0)
        << errors;
    compareOrWrite("sftp-longname.txt", listing, true);
}
