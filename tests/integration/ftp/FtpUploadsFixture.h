#pragma once
// What the upload tests share: one real server per test row (vsftpd plain
// passive, AUTH TLS and implicit TLS, proftpd, sshd), local files made by
// the test, files compared by SHA-256 on both sides, the upload operations
// the server logged (FTP: STOR, APPE, DELE, RNFR, RNTO, MFMT; SFTP:
// sftp-server's open, remove and rename lines; an upload's temporary name
// shown as ".#tw#<name>", a name set aside as ".#tw#<name>.aside"), and the
// check that no log and no job text holds the password.

#include "FtpCommandsFixture.h"
#include "TestSupport.h"
#include "TransferDigests.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace ftpuploads {

using ftpcommands::Server;
using peers::JobWatch;

inline std::string hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        const unsigned value = static_cast<unsigned char>(c);
        text += digits[value >> 4];
        text += digits[value & 15];
    }
    return text;
}

// SHA-256 of a file's bytes in hexadecimal; "missing" when it cannot be
// read.
inline std::string digestOf(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return "missing";
    return hex(transferdigests::sha256(qvtest::readFile(path)));
}

using qvtest::exists;

inline long long sizeOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// Bytes that do not repeat in any short period (a shifted copy never
// matches), so that a hole or a doubled block changes the digest.
inline std::string pattern(size_t size, unsigned seed = 1)
{
    std::string bytes(size, '\0');
    unsigned long long x = 0x9E3779B97F4A7C15ull * (seed + 1);
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        bytes[i] = static_cast<char>(x & 0xFF);
    }
    return bytes;
}

class Uploads : public ftpcommands::Commands, public testing::WithParamInterface<Server> {
protected:
    void SetUp() override
    {
        Commands::SetUp();
        peer = std::make_unique<ftpcommands::Peer>(GetParam());
        configure(*peer);
        ASSERT_TRUE(peer->start()) << peer->error();
        ASSERT_TRUE(peer->server().addFolder("dir"));
    }
    void TearDown() override { Commands::TearDown(); }
    // Rows that need a throttled or refusing server say so here.
    virtual void configure(ftpcommands::Peer&) {}

    bool sftp() const { return peer->sftp(); }
    // A local file of the test, made with these bytes.
    std::string local(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_local.path() + "/" + name;
        EXPECT_TRUE(qvtest::writeFile(path, bytes)) << path;
        return path;
    }
    std::string localFolder() const { return m_local.path(); }
    // The server's copy of a file in "dir".
    std::string remote(const std::string& name) { return peer->home() + "/dir/" + name; }
    // The files in "dir" that uploads to name travel under
    // (".#tw#<name>.", eight digits, ".part").
    std::vector<std::string> temporariesOf(const std::string& name)
    {
        const std::string prefix = ".#tw#" + name + ".";
        const std::string suffix = ".part";
        std::vector<std::string> found;
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(peer->home() + "/dir", error)) {
            const std::string own = entry.path().filename().string();
            if (own.size() == prefix.size() + 8 + suffix.size() && own.rfind(prefix, 0) == 0 &&
                own.compare(own.size() - suffix.size(), suffix.size(), suffix) == 0)
                found.push_back(entry.path().string());
        }
        return found;
    }
    // The size of the one temporary file of uploads to name; -1 without one.
    long long temporarySize(const std::string& name)
    {
        const std::vector<std::string> found = temporariesOf(name);
        return found.size() == 1 ? sizeOf(found.front()) : -1;
    }
    // An upload of the local file into "dir" under name.
    ftpWorkerMsg* upload(const std::string& localPath, const std::string& name,
                         FtpOptionFlags options = 0)
    {
        ftpWorkerMsg* job = newJob(TaskPutFile, *peer, "dir/");
        job->options |= options;
        job->setLocalPathBytes(localPath);
        job->remoteName = wxString::FromUTF8(name);
        return job;
    }

    // The upload operations the server logged, in order ("{home}" stands
    // for the home folder in SFTP paths).
    std::vector<std::string> transfers() const
    {
        static const std::vector<std::string> ftpVerbs = {"STOR ", "APPE ", "DELE ",
                                                          "RNFR ", "RNTO ", "MFMT "};
        static const std::vector<std::string> sftpVerbs = {"open ", "remove ", "rename "};
        std::vector<std::string> found;
        for (std::string line : peer->operations()) {
            bool wanted = false;
            for (const std::string& verb : peer->sftp() ? sftpVerbs : ftpVerbs)
                wanted = wanted || line.rfind(verb, 0) == 0;
            if (!wanted)
                continue;
            const std::string home = peer->home();
            for (size_t at = line.find(home); at != std::string::npos; at = line.find(home))
                line.replace(at, home.size(), "{home}");
            // The name a file steps aside to ends in eight random digits.
            line = plainTemporary(line);
            static const std::regex aside(R"((\.#tw#[^"]*)\.[0-9a-f]{8}("|$))");
            line = std::regex_replace(line, aside, "$1.aside$2");
            found.push_back(peer->sftp() ? unescaped(line) : line);
        }
        return found;
    }
    // The line with an upload's temporary name written ".#tw#<name>",
    // without its random digits.
    static std::string plainTemporary(const std::string& line)
    {
        static const std::regex temporary(R"((\.#tw#[^"]*)\.[0-9a-f]{8}\.part)");
        return std::regex_replace(line, temporary, "$1");
    }
    // What sftp-server logs when the file uploaded under the temporary name
    // takes the place of name in dir: OpenSSH refuses a rename onto a file,
    // so that file steps aside first and goes only once the new one took
    // its name.
    static std::vector<std::string> sftpReplacing(const std::string& name)
    {
        const std::string temp = "\"{home}/dir/.#tw#" + name + "\"";
        const std::string target = "\"{home}/dir/" + name + "\"";
        const std::string aside = "\"{home}/dir/.#tw#" + name + ".aside\"";
        return {"rename old " + temp + " new " + target, "rename old " + target + " new " + aside,
                "rename old " + temp + " new " + target, "remove name " + aside};
    }
    // The lines of first followed by those of then.
    static std::vector<std::string> joined(std::vector<std::string> first,
                                           const std::vector<std::string>& then)
    {
        first.insert(first.end(), then.begin(), then.end());
        return first;
    }
    // For each row the list for FTP servers or the one for SFTP.
    // A server may log a transfer only once its data connection has closed,
    // after the engine has already reported the job's end: the check waits
    // until as many operations as expected are logged.
    void expectTransfers(const std::vector<std::string>& ftp, const std::vector<std::string>& sftp)
    {
        const std::vector<std::string> expected = asLogged(peer->sftp() ? sftp : ftp);
        waitFor([&] { return transfers().size() >= expected.size(); });
        EXPECT_EQ(expected, transfers()) << dump();
    }
    // vsftpd logs every byte outside ASCII as "?".
    std::vector<std::string> asLogged(std::vector<std::string> lines) const
    {
        const Server kind = peer->kind();
        if (kind == Server::Proftpd || kind == Server::Sftp)
            return lines;
        for (std::string& line : lines)
            for (char& c : line)
                if (static_cast<unsigned char>(c) >= 0x80)
                    c = '?';
        return lines;
    }
    // sftp-server writes the bytes of a name outside printable ASCII as
    // "\ooo" (octal).
    static std::string unescaped(const std::string& line)
    {
        std::string plain;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] >= '0' &&
                line[i + 1] <= '3' && line[i + 2] >= '0' && line[i + 2] <= '7' &&
                line[i + 3] >= '0' && line[i + 3] <= '7') {
                plain += static_cast<char>((line[i + 1] - '0') * 64 + (line[i + 2] - '0') * 8 +
                                           (line[i + 3] - '0'));
                i += 3;
            } else {
                plain += line[i];
            }
        }
        return plain;
    }
    std::string dump() const
    {
        std::string all;
        for (const std::string& line : peer->operations())
            all += "  " + line + "\n";
        return "server saw:\n" + all;
    }
    // No server log, no line of the engine's log and no job text shows the
    // password.
    void expectNoPassword(const std::vector<wxString>& texts)
    {
        const std::string secret = ftpcommands::password();
        EXPECT_EQ(peer->logs().find(secret), std::string::npos) << "server log";
        EXPECT_EQ(logged().find(secret), std::string::npos) << "engine log";
        for (const wxString& text : texts)
            EXPECT_EQ(std::string(text.utf8_str()).find(secret), std::string::npos) << "job text";
    }
    // Waits until no job is queued or running any more.
    bool waitQuiet()
    {
        return waitFor([this] {
            return engine->GetJobQueueCount(false) == 0 && engine->GetActiveJobCount() == 0;
        });
    }

    std::unique_ptr<ftpcommands::Peer> peer;

private:
    qvtest::TempDir m_local;
};

// Uploads to servers that read what a client sends at a limited rate: a
// file of a few megabytes is on its way for seconds, so that "halfway" is a
// fact the test sees on the server's disk.
class ThrottledUploads : public Uploads {
protected:
    static constexpr long kRate = 1024 * 1024; // bytes per second
    void configure(ftpcommands::Peer& p) override { p.limit(kRate); }
};

using ftpcommands::rowName;

} // namespace ftpuploads
