#pragma once
// Real FTP, FTPS and SFTP servers for the transfer engine's tests: vsftpd
// (plain, explicit and implicit TLS, passive and active data connections, a
// banner of one's choosing), proftpd (MFMT and the other mod_facts answers)
// and OpenSSH's sshd with its sftp-server. Each runs as its own process on a
// free loopback port, with its configuration, home folder and log in a
// temporary folder, and is stopped when the object goes.
//
// They log in the dedicated account scripts/setup makes (qvtransfer), whose
// password is made on each machine and readable by root only: the servers
// switch to that account for a session, which only root may ask of them, so
// these fixtures need root (as in CI). Anything missing fails the test with
// the reason; nothing skips.
//
// The servers' own logs are what the tests read back: vsftpd's protocol log
// (commands and answers, the password shown as "<password>"), proftpd's
// extended log (one line per command with its answer) and sshd's log at
// VERBOSE with sftp-server's own log at INFO beside it.

#include "TestSupport.h"

#include <string>
#include <vector>

#include <sys/types.h>

namespace peers {

// The account the test servers log in.
struct TestAccount {
    std::string user;
    std::string password;
    uid_t uid = 0;
    gid_t gid = 0;
};
// Null (and a test failure recorded with the reason) when scripts/setup has
// not made it or the process cannot read it.
const TestAccount* testAccount();
// Its password, or a text no log holds when there is no account.
std::string accountPassword();

// Runs a program (no shell) with its standard input from /dev/null and waits
// for it; its standard output goes to output (when given), its standard
// error to errors (when given). The exit status, -1 when it did not run.
int runCommand(const std::vector<std::string>& argv, std::string* output = nullptr,
               std::string* errors = nullptr);

// Whether something listens on 127.0.0.1:port, read from the kernel's table
// so that no connection shows in a server's log.
bool listening(int port);

// A server process whose standard output and error go to a file.
class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool start(const std::vector<std::string>& argv, const std::string& outputFile);
    bool running();
    // SIGTERM, then SIGKILL when it has not ended after a while.
    void stop();
    // Waits (a generous bound) until the process listens on port; false
    // when it ended first.
    bool waitListening(int port);

private:
    pid_t m_pid = -1;
};

// What the servers share: the temporary folder, the home folder the account
// lands in, and the files the tests put there.
class FtpServerBase {
public:
    FtpServerBase(const FtpServerBase&) = delete;
    FtpServerBase& operator=(const FtpServerBase&) = delete;

    int port() const { return m_port; }
    // The folder the account lands in after logging in.
    std::string home() const { return m_dir.path() + "/home"; }
    const std::string& error() const { return m_error; }

    // Files and folders under the home folder, owned by the account (path
    // relative to the home folder; parents are made as needed).
    bool addFile(const std::string& path, const std::string& content);
    bool addFolder(const std::string& path);
    bool addLink(const std::string& path, const std::string& target);
    // The file's modification time, seconds since the epoch (UTC).
    bool setTime(const std::string& path, long long seconds);

    // A netrc file holding the account's login for 127.0.0.1, so that curl
    // gets the password without it showing on a command line.
    std::string netrc() const;
    // Runs curl (no shell) with --netrc-file and the arguments given; the
    // exit status, what it wrote to standard output and to standard error.
    int curl(const std::vector<std::string>& args, std::string* output,
             std::string* errors = nullptr) const;

protected:
    FtpServerBase() = default;
    ~FtpServerBase() = default;
    // Makes the home folder and the netrc file; false (with error()) when
    // the account is missing.
    bool prepare();
    std::string readLog(const std::string& name) const;

    qvtest::TempDir m_dir;
    ServerProcess m_process;
    const TestAccount* m_account = nullptr;
    int m_port = 0;
    std::string m_error;
};

class Vsftpd : public FtpServerBase {
public:
    enum class Security { Plain, ExplicitTls, ImplicitTls };
    // Which data connections the server takes: PASV/EPSV, PORT/EPRT, or both.
    enum class DataConnections { PassiveOnly, ActiveOnly, Both };
    struct Options {
        Security security = Security::Plain;
        DataConnections data = DataConnections::Both;
        // The 220 greeting after its code; some clients choose their
        // behaviour by it.
        std::string banner = "Quorvel test FTP server";
        // Owners in listings by name instead of by number.
        bool ownerNames = true;
        // Whether files starting with "." are listed without "LIST -a".
        bool dotFiles = false;
        // Bytes per second of a data transfer (local_max_rate); 0: no limit.
        long maxRate = 0;
        // Names no command may touch (deny_file), e.g. "{.#tw#*}".
        std::string denyFile;
        // Commands refused with "550 Permission denied." (cmds_denied), e.g.
        // "RNFR,RNTO".
        std::string deniedCommands;
        // TLS with a self-signed certificate the test CA did not sign.
        bool untrustedCertificate = false;
    };

    Vsftpd() = default;
    ~Vsftpd() { m_process.stop(); }
    Vsftpd(const Vsftpd&) = delete;
    Vsftpd& operator=(const Vsftpd&) = delete;

    bool start(const Options& options);
    bool start() { return start(Options()); }
    // "ftp://127.0.0.1:port/" (or "ftps://" for implicit TLS), then path.
    std::string url(const std::string& path = std::string()) const;
    // curl's arguments for this server's security: the test CA, and TLS
    // required for explicit TLS.
    std::vector<std::string> curlSecurity() const;
    // The protocol log, whole.
    std::string log() const { return readLog("vsftpd.log"); }
    // The commands the server received, in order, as logged ("PASS
    // <password>" for the password).
    std::vector<std::string> commands() const;
    // The answers it sent, in order ("226 Directory send OK.").
    std::vector<std::string> responses() const;

private:
    Options m_options;
};

class Proftpd : public FtpServerBase {
public:
    Proftpd() = default;
    ~Proftpd() { m_process.stop(); }
    Proftpd(const Proftpd&) = delete;
    Proftpd& operator=(const Proftpd&) = delete;

    bool start();
    // Before start: bytes per second of an upload (TransferRate; 0: no
    // limit), and a regular expression of names it refuses (PathDenyFilter).
    void setUploadRate(long bytesPerSecond) { m_uploadRate = bytesPerSecond; }
    void setDenyFilter(const std::string& regex) { m_denyFilter = regex; }
    // Before start: commands everybody is refused (a <Limit> of DenyAll),
    // e.g. "RNFR RNTO".
    void setDeniedCommands(const std::string& commands) { m_deniedCommands = commands; }
    std::string url(const std::string& path = std::string()) const;
    // The extended log: "COMMAND ARGUMENT|CODE|ANSWER" per command; the
    // password is logged as "(hidden)".
    std::vector<std::string> commands() const;
    std::string log() const { return readLog("extended.log"); }
    std::string systemLog() const { return readLog("proftpd.log"); }

private:
    long m_uploadRate = 0;
    std::string m_denyFilter;
    std::string m_deniedCommands;
};

class Sshd : public FtpServerBase {
public:
    Sshd() = default;
    ~Sshd() { m_process.stop(); }
    Sshd(const Sshd&) = delete;
    Sshd& operator=(const Sshd&) = delete;

    bool start();
    // Before start: bytes per second the server reads of what a client
    // sends (0: no limit).
    void setUploadRate(long bytesPerSecond) { m_uploadRate = bytesPerSecond; }
    // "sftp://127.0.0.1:port/~/" then path: SFTP paths are absolute, "~/"
    // is the folder the account lands in (the home folder).
    std::string url(const std::string& path = std::string()) const;
    // The host key's public half ("ssh-ed25519 AAAA...") and its SHA-256
    // fingerprint as OpenSSH writes it, without "SHA256:".
    const std::string& hostKey() const { return m_hostKey; }
    const std::string& hostKeySha256() const { return m_hostKeySha256; }
    // "[127.0.0.1]:port ssh-ed25519 AAAA..." for a known-hosts file.
    std::string knownHostsLine() const;
    // A new host key: the server is restarted on the same port with it
    // (what a client sees when a server is replaced).
    bool changeHostKey();
    // The account's key pair: the private key file and its public half.
    std::string userKey() const { return m_dir.path() + "/user_key"; }
    std::string userPublicKey() const { return m_dir.path() + "/user_key.pub"; }
    // sshd's log (VERBOSE) and sftp-server's (INFO).
    std::string log() const { return readLog("sshd.log"); }
    std::string sftpLog() const { return readLog("sftp.log"); }
    // sftp-server's lines between the session's opening and closing lines,
    // in order.
    std::vector<std::string> sftpRequests() const;

private:
    bool makeHostKey();
    bool launch();

    std::string m_hostKey;
    std::string m_hostKeySha256;
    long m_uploadRate = 0;
};

} // namespace peers
