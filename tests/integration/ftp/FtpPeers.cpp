/*
 * Launches real FTP, FTPS and SFTP servers as child processes on loopback ports and gives tests
 * the means to fill their home folder, run curl against them and read their logs back. A start
 * first calls prepare(), which fetches the test account and makes the home folder and netrc file
 * that the rest depends on. It then writes a configuration naming a free port, forks the server
 * and polls until the port listens, trying up to five ports. Logs, keys and configuration share
 * one temporary folder per server object, so the accessors simply read files there. Account lookup
 * happens once per test process and its result is shared by all servers.
 */
#include "FtpPeers.h"

#include "TransferPeers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace peers {

namespace {

// Only a hang should ever reach it.
constexpr auto kHangLimit = std::chrono::seconds(60);

constexpr const char* kAccount = "qvtransfer";
constexpr const char* kAccountPassword = "/var/lib/quorvel-test-peers/account-password";
// proftpd's package cannot be installed beside vsftpd's: scripts/setup
// unpacks it here.
constexpr const char* kUnpackedProftpd =
    "/usr/local/lib/quorvel-test-peers/proftpd/usr/sbin/proftpd";

// The first executable candidate wins, so the order of the list is an order of preference. An
// empty string means none was found, and callers turn that into an error message.
std::string findProgram(const std::vector<std::string>& candidates)
{
    for (const auto& c : candidates)
        if (access(c.c_str(), X_OK) == 0)
            return c;
    return std::string();
}

// Blank lines are kept as empty strings and a last line without a newline still counts, so
// "a\r\n\nb" gives "a", "" and "b". An empty text gives no lines at all.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> all;
    std::istringstream in(text);
    // OpenSSH ends the lines it writes to a standard error stream with CR LF.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        all.push_back(line);
    }
    return all;
}

// Strips only the end of the text. The password and the openssl hash are both put in the middle of
// longer lines, where a trailing newline would split the record in two.
std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Each way out without an account records a test failure with its own reason before returning
// null. On success the object belongs to the static pointer in testAccount() and lives until the
// process ends.
TestAccount* loadAccount()
{
    const passwd* entry = getpwnam(kAccount);
    if (!entry) {
        ADD_FAILURE() << "the account " << kAccount
                      << " of the FTP and SFTP test servers is missing: run scripts/setup as root";
        return nullptr;
    }
    // The effective user is what counts here, since it decides whether the chown calls and the
    // servers' switch of user are permitted.
    if (geteuid() != 0) {
        ADD_FAILURE() << "the FTP and SFTP test servers switch to the account " << kAccount
                      << " for a session, which only root may ask of them";
        return nullptr;
    }
    auto* account = new TestAccount;
    account->user = kAccount;
    account->uid = entry->pw_uid;
    account->gid = entry->pw_gid;
    account->password = trimmed(qvtest::readFile(kAccountPassword));
    if (account->password.empty()) {
        ADD_FAILURE() << "no password in " << kAccountPassword << ": run scripts/setup as root";
        delete account;
        return nullptr;
    }
    return account;
}

// lchown changes a symbolic link itself and not what it points to, so addLink() can use this for a
// target that does not exist.
bool chownTo(const std::string& path, const TestAccount& account)
{
    return lchown(path.c_str(), account.uid, account.gid) == 0;
}

} // namespace

const TestAccount* testAccount()
{
    // The static is initialised once, so a failed lookup is not tried again and its detailed
    // reason is recorded only by the first caller. The failure added below is repeated on every
    // call, so that later tests fail too instead of going on with null.
    static const TestAccount* account = loadAccount();
    if (!account)
        ADD_FAILURE() << "the test servers' account is not usable";
    return account;
}

std::string accountPassword()
{
    const TestAccount* account = testAccount();
    return account ? account->password : std::string("(no account)");
}

// Output goes to files and not pipes, so a program that writes a lot cannot block on a full pipe
// while the parent sits in waitpid. There is no time limit here: a command that might hang has to
// bring its own, as curl() does.
int runCommand(const std::vector<std::string>& argv, std::string* output, std::string* errors)
{
    qvtest::TempDir capture;
    const std::string outPath = capture.file("out");
    const std::string errPath = capture.file("err");
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(devNull, 0);
        dup2(out, 1);
        dup2(err, 2);
        // execv wants a null-terminated array of mutable pointers. They point into argv's strings,
        // which stay alive in the child until the program is replaced.
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, so the first argument has to be a path to the program.
        execv(args[0], args.data());
        // Reached only when execv failed. _exit skips the static destructors and stream flushing
        // that belong to the test process, of which this child is a copy. The parent sees 127, the
        // status shells use for a command not found.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (output)
        *output = qvtest::readFile(outPath);
    if (errors)
        *errors = qvtest::readFile(errPath);
    // A program ended by a signal gives -1, the same as a failed fork.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool listening(int port)
{
    char wanted[16];
    snprintf(wanted, sizeof wanted, ":%04X", static_cast<unsigned>(port));
    std::istringstream table(qvtest::readFile("/proc/net/tcp"));
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // 0A: listening; on 127.0.0.1 or on every address.
        if (state == "0A" && (local == std::string("0100007F") + wanted ||
                              local == std::string("00000000") + wanted))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------

ServerProcess::~ServerProcess()
{
    stop();
}

// True means only that the fork worked. A program that cannot be executed shows up as a child that
// ends with 127, which waitListening() notices through running(). m_pid is overwritten, so an
// earlier process must be stopped before this is called again.
bool ServerProcess::start(const std::vector<std::string>& argv, const std::string& outputFile)
{
    m_pid = fork();
    if (m_pid < 0)
        return false;
    if (m_pid == 0) {
        const int devNull = open("/dev/null", O_RDONLY);
        // Appending keeps the output of earlier attempts, so the error text built after the last
        // one shows them all.
        const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(devNull, 0);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return true;
}

// Asking also reaps: once waitpid has collected the child, its number may be given to another
// process. Setting m_pid to -1 keeps a later stop() from signalling that one.
bool ServerProcess::running()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return false;
    }
    return true;
}

// Does nothing when no process was started or it has already been reaped, so calling it again is
// harmless. The derived servers' destructors rely on this, as ~ServerProcess() calls it once more
// after them.
void ServerProcess::stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    // Zero means the child is still running. Any other result ends the loop, be it the child's
    // number or an error.
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            // SIGKILL cannot be caught or ignored, so the wait after it can block without a limit
            // of its own.
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = -1;
}

bool ServerProcess::waitListening(int port)
{
    const auto end = std::chrono::steady_clock::now() + kHangLimit;
    // running() is checked on each round, so a server that exits over a bad configuration or a
    // taken port is reported within about 10 ms and not after the whole limit.
    while (running() && std::chrono::steady_clock::now() < end) {
        if (listening(port))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// ---------------------------------------------------------------------------

bool FtpServerBase::prepare()
{
    // This has to come first: addFolder() dereferences m_account to hand over the folders, and the
    // netrc line is made from it.
    m_account = testAccount();
    if (!m_account) {
        m_error = "the test account is missing";
        return false;
    }
    // The servers reach the home folder as the account.
    chmod(m_dir.path().c_str(), 0755);
    // An empty path has no parts to walk, so this makes just the home folder itself.
    if (!addFolder("")) {
        m_error = "cannot make the home folder";
        return false;
    }
    const std::string login =
        "machine 127.0.0.1 login " + m_account->user + " password " + m_account->password + "\n";
    // The file holds the password in plain text, so only its owner may read it.
    if (!qvtest::writeFile(netrc(), login) || chmod(netrc().c_str(), 0600) != 0) {
        m_error = "cannot write the netrc file";
        return false;
    }
    return true;
}

std::string FtpServerBase::netrc() const
{
    return m_dir.path() + "/netrc";
}

std::string FtpServerBase::readLog(const std::string& name) const
{
    return qvtest::readFile(m_dir.path() + "/" + name);
}

// Walks the path from the home folder down, making and handing over one level at a time: "a/b"
// makes home/a, then home/a/b, each owned by the account. Levels that already exist are left as
// they are. The path has to be relative, because appending a part that is "/" would replace the
// folder built so far.
bool FtpServerBase::addFolder(const std::string& path)
{
    fs::path folder = home();
    if (!fs::exists(folder) && (mkdir(folder.c_str(), 0755) != 0 || !chownTo(folder, *m_account)))
        return false;
    for (const auto& part : fs::path(path)) {
        // A trailing slash gives an empty last part: "a/b/" is walked as "a", "b" and "".
        if (part.empty())
            continue;
        folder /= part;
        if (fs::is_directory(folder))
            continue;
        if (mkdir(folder.c_str(), 0755) != 0 || !chownTo(folder, *m_account))
            return false;
    }
    return true;
}

bool FtpServerBase::addFile(const std::string& path, const std::string& content)
{
    // For "a/b.txt" the parent is "a" and is made first. For "b.txt" it is empty and the step is
    // skipped, since prepare() has made the home folder.
    const fs::path parent = fs::path(path).parent_path();
    const std::string full = home() + "/" + path;
    return (parent.empty() || addFolder(parent.string())) && qvtest::writeFile(full, content) &&
           chmod(full.c_str(), 0644) == 0 && chownTo(full, *m_account);
}

// No parent folders are made here, so the link's folder must exist already, and symlink fails when
// the name is taken. The target is stored as given and need not exist.
bool FtpServerBase::addLink(const std::string& path, const std::string& target)
{
    const std::string full = home() + "/" + path;
    return symlink(target.c_str(), full.c_str()) == 0 && chownTo(full, *m_account);
}

bool FtpServerBase::setTime(const std::string& path, long long seconds)
{
    // utimes takes the access time first and the modification time second; both get the same whole
    // second. It follows symbolic links, so for a link the target's times change.
    timeval times[2];
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_usec = 0;
    times[1] = times[0];
    return utimes((home() + "/" + path).c_str(), times) == 0;
}

int FtpServerBase::curl(const std::vector<std::string>& args, std::string* output,
                        std::string* errors) const
{
    // --max-time is what bounds the wait, as runCommand() has no limit. --show-error keeps the
    // message on standard error that --silent would otherwise suppress. The caller's arguments
    // come last.
    std::vector<std::string> argv = {
        "/usr/bin/curl", "--silent", "--show-error", "--netrc-file", netrc(), "--max-time", "60"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runCommand(argv, output, errors);
}

// ---------------------------------------------------------------------------

bool Vsftpd::start(const Options& options)
{
    // Kept because url() and curlSecurity() choose by the security setting after the start.
    m_options = options;
    const std::string vsftpd = findProgram({"/usr/sbin/vsftpd"});
    if (vsftpd.empty()) {
        m_error = "vsftpd is not installed: run scripts/setup";
        return false;
    }
    if (!prepare())
        return false;
    const bool tls = options.security != Security::Plain;
    // The certificates are asked for only with TLS, so plain tests do not depend on them. pki is
    // null otherwise, and is used below only under the same tls condition.
    const TestPki* pki = tls ? &testPki() : nullptr;
    if (pki && pki->serverCert.empty()) {
        m_error = "no test certificates";
        return false;
    }
    const std::string d = m_dir.path();
    // vsftpd puts unprivileged parts of a session in here: root's, and
    // writable by nobody else.
    fs::create_directories(d + "/empty");
    chmod((d + "/empty").c_str(), 0755);

    for (int attempt = 0; attempt < 5; ++attempt) {
        // The port is known to be free only at this moment and something else may take it before
        // the server binds it. The configuration names the port, so it is built afresh on each
        // attempt.
        m_port = freePort();
        std::ostringstream conf;
        conf << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n"
             << "listen_port=" << m_port << "\n"
             << "background=NO\n"
             << "anonymous_enable=NO\nlocal_enable=YES\nwrite_enable=YES\nlocal_umask=022\n"
             << "local_root=" << home() << "\n"
             << "secure_chroot_dir=" << d << "/empty\n"
             << "pam_service_name=vsftpd\n"
             // The sandbox kills sessions over system calls of newer C
             // libraries; the server runs on loopback for one test only.
             << "seccomp_sandbox=NO\n"
             << "xferlog_enable=YES\nxferlog_std_format=NO\nlog_ftp_protocol=YES\n"
             << "syslog_enable=NO\ndual_log_enable=NO\n"
             << "vsftpd_log_file=" << d << "/vsftpd.log\n"
             << "ftpd_banner=" << options.banner << "\n"
             << "text_userdb_names=" << (options.ownerNames ? "YES" : "NO") << "\n"
             << "force_dot_files=" << (options.dotFiles ? "YES" : "NO") << "\n"
             << "pasv_enable=" << (options.data == DataConnections::ActiveOnly ? "NO" : "YES")
             << "\n"
             << "port_enable=" << (options.data == DataConnections::PassiveOnly ? "NO" : "YES")
             << "\n"
             // Port 20 would be shared by every instance.
             << "connect_from_port_20=NO\n";
        // The limit is written only when one is asked for, so 0 leaves the server's own default in
        // force.
        if (options.maxRate > 0)
            conf << "local_max_rate=" << options.maxRate << "\n";
        if (!options.denyFile.empty())
            conf << "deny_file=" << options.denyFile << "\n";
        if (!options.deniedCommands.empty())
            conf << "cmds_denied=" << options.deniedCommands << "\n";
        if (tls) {
            // vsftpd's built-in cipher list for TLS 1.2 is one old RSA
            // cipher (DES-CBC3-SHA), which the EC test certificate cannot
            // serve; servers are set up with HIGH.
            conf << "ssl_enable=YES\nssl_ciphers=HIGH\n"
                 << "rsa_cert_file="
                 << (options.untrustedCertificate ? pki->untrustedCert : pki->serverCert) << "\n"
                 << "rsa_private_key_file="
                 << (options.untrustedCertificate ? pki->untrustedKey : pki->serverKey) << "\n"
                 << "force_local_logins_ssl=YES\nforce_local_data_ssl=YES\n"
                 << "implicit_ssl=" << (options.security == Security::ImplicitTls ? "YES" : "NO")
                 << "\n";
        }
        const std::string confPath = d + "/vsftpd.conf";
        qvtest::writeFile(confPath, conf.str());
        chmod(confPath.c_str(), 0600);
        // Fails only when the fork did, which another port would not cure, so there is no further
        // attempt. background=NO above keeps vsftpd in the process that was forked, which
        // m_process needs in order to watch and stop it.
        if (!m_process.start({vsftpd, confPath}, d + "/output.log")) {
            m_error = "vsftpd cannot be started";
            return false;
        }
        if (m_process.waitListening(m_port))
            return true;
        m_process.stop(); // a port taken meanwhile: try another
    }
    m_error = "vsftpd did not start: " + readLog("output.log");
    return false;
}

std::string Vsftpd::url(const std::string& path) const
{
    // Explicit TLS keeps the "ftp" scheme because the connection opens in plain text and is
    // upgraded by a command. For curl, "ftps" means TLS from the first byte.
    const char* scheme = m_options.security == Security::ImplicitTls ? "ftps" : "ftp";
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_port) + "/" + path;
}

std::vector<std::string> Vsftpd::curlSecurity() const
{
    switch (m_options.security) {
    case Security::Plain:
        return {};
    case Security::ExplicitTls:
        // --ssl-reqd makes curl fail when the upgrade is not possible instead of carrying on in
        // plain text. Implicit TLS needs no such option, as its scheme already demands TLS.
        return {"--ssl-reqd", "--cacert", testPki().caCert};
    case Security::ImplicitTls:
        return {"--cacert", testPki().caCert};
    }
    return {};
}

namespace {

// The quoted text after marker on each line that has it.
std::vector<std::string> quotedAfter(const std::string& log, const std::string& marker)
{
    std::vector<std::string> found;
    for (const std::string& line : lines(log)) {
        const size_t at = line.find(marker);
        if (at == std::string::npos || line.empty() || line.back() != '"')
            continue;
        // The marker ends with the opening quote, so the text starts right after it, and the last
        // character is the closing quote. With start at 60 and PWD" following, the line is 64 long
        // and 64 - 1 - 60 = 3 characters are taken.
        const size_t start = at + marker.size();
        found.push_back(line.substr(start, line.size() - 1 - start));
    }
    return found;
}

} // namespace

std::vector<std::string> Vsftpd::commands() const
{
    return quotedAfter(log(), "FTP command: Client \"127.0.0.1\", \"");
}

std::vector<std::string> Vsftpd::responses() const
{
    return quotedAfter(log(), "FTP response: Client \"127.0.0.1\", \"");
}

// ---------------------------------------------------------------------------

bool Proftpd::start()
{
    // An installed proftpd is preferred over the unpacked one.
    const std::string proftpd = findProgram({"/usr/sbin/proftpd", kUnpackedProftpd});
    if (proftpd.empty()) {
        m_error = "proftpd is not there: run scripts/setup as root";
        return false;
    }
    if (!prepare())
        return false;
    const std::string d = m_dir.path();

    // proftpd reads the account from files of its own: the hash is made
    // from a file so that the password is on no command line.
    const std::string secret = d + "/password";
    qvtest::writeFile(secret, m_account->password + "\n");
    chmod(secret.c_str(), 0600);
    std::string hash;
    // -6 asks for a SHA-512 crypt hash, the form a passwd file takes. openssl prints it with a
    // newline, which trimmed() removes below.
    if (runCommand({"/usr/bin/openssl", "passwd", "-6", "-in", secret}, &hash) != 0) {
        m_error = "openssl cannot hash the password";
        return false;
    }
    fs::remove(secret);
    const std::string uid = std::to_string(m_account->uid);
    const std::string gid = std::to_string(m_account->gid);
    // The fields are name, hash, uid, gid, comment, home and shell; the "::" leaves the comment
    // empty. Using the account's real ids makes a session own the files that addFile() hands over.
    qvtest::writeFile(d + "/passwd", m_account->user + ":" + trimmed(hash) + ":" + uid + ":" + gid +
                                         "::" + home() + ":/bin/sh\n");
    qvtest::writeFile(d + "/group", m_account->user + ":x:" + gid + ":\n");
    chmod((d + "/passwd").c_str(), 0600);
    chmod((d + "/group").c_str(), 0600);

    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freePort();
        std::ostringstream conf;
        conf << "ServerType standalone\n"
             << "ServerName \"Quorvel test\"\n"
             << "ServerIdent on \"Quorvel test proftpd\"\n"
             << "Port " << m_port << "\n"
             << "DefaultAddress 127.0.0.1\nSocketBindTight on\nUseIPv6 off\n"
             << "User " << m_account->user << "\nGroup " << m_account->user << "\n"
             << "PidFile " << d << "/proftpd.pid\n"
             << "ScoreboardFile " << d << "/proftpd.scoreboard\n"
             << "DelayEngine off\nWtmpLog off\nUseReverseDNS off\n"
             << "AuthOrder mod_auth_file.c\nAuthPAM off\n"
             << "AuthUserFile " << d << "/passwd\n"
             << "AuthGroupFile " << d << "/group\n"
             << "RequireValidShell off\n"
             << "Umask 022\nAllowOverwrite on\nAllowStoreRestart on\n"
             << "TransferLog none\n"
             << "SystemLog " << d << "/proftpd.log\n"
             << "LogFormat quorvel \"%m %J|%s|%S\"\n"
             << "ExtendedLog " << d << "/extended.log ALL quorvel\n";
        // TransferRate counts in kilobytes per second: 51200 bytes become 50. The division is in
        // floating point so that a rate below 1024 does not turn into 0, 512 giving 0.5.
        if (m_uploadRate > 0)
            conf << "TransferRate STOR,APPE " << (static_cast<double>(m_uploadRate) / 1024.0)
                 << "\n";
        if (!m_denyFilter.empty())
            conf << "PathDenyFilter \"" << m_denyFilter << "\"\n";
        if (!m_deniedCommands.empty())
            conf << "<Limit " << m_deniedCommands << ">\n  DenyAll\n</Limit>\n";
        const std::string confPath = d + "/proftpd.conf";
        qvtest::writeFile(confPath, conf.str());
        // --nodaemon keeps the server in the forked process. Without it proftpd would detach and
        // the child being watched would end, which waitListening() takes for a failed start.
        if (!m_process.start({proftpd, "--nodaemon", "--config", confPath}, d + "/output.log")) {
            m_error = "proftpd cannot be started";
            return false;
        }
        if (m_process.waitListening(m_port))
            return true;
        m_process.stop();
    }
    m_error = "proftpd did not start: " + readLog("output.log") + systemLog();
    return false;
}

std::string Proftpd::url(const std::string& path) const
{
    return "ftp://127.0.0.1:" + std::to_string(m_port) + "/" + path;
}

std::vector<std::string> Proftpd::commands() const
{
    std::vector<std::string> found;
    for (std::string line : lines(log())) {
        // A command without an argument leaves a space before the "|".
        const size_t bar = line.find('|');
        // Turns "PWD |257|..." into "PWD|257|...", so tests can compare without the stray space.
        // The check for bar > 0 protects the index bar - 1 on a line that starts with the bar.
        if (bar != std::string::npos && bar > 0 && line[bar - 1] == ' ')
            line.erase(bar - 1, 1);
        found.push_back(line);
    }
    return found;
}

// ---------------------------------------------------------------------------

bool Sshd::makeHostKey()
{
    const std::string key = m_dir.path() + "/host_key";
    // ssh-keygen asks before it overwrites a key, and runCommand() gives it /dev/null to read the
    // answer from. The old pair therefore has to go first when changeHostKey() makes a second one.
    fs::remove(key);
    fs::remove(key + ".pub");
    if (runCommand({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "", "-f", key}) !=
        0)
        return false;
    std::istringstream pub(qvtest::readFile(key + ".pub"));
    std::string type, blob;
    // The .pub file holds type, key and an optional comment. Only the first two are kept, the form
    // a known-hosts entry needs.
    pub >> type >> blob;
    m_hostKey = type + " " + blob;
    std::string listed;
    if (runCommand({"/usr/bin/ssh-keygen", "-l", "-E", "sha256", "-f", key + ".pub"}, &listed) != 0)
        return false;
    std::istringstream fields(listed);
    std::string bits, fingerprint;
    // The listing reads like "256 SHA256:... comment (ED25519)", so the fingerprint is the second
    // field.
    fields >> bits >> fingerprint;
    if (fingerprint.rfind("SHA256:", 0) != 0)
        return false;
    // 7 is the length of "SHA256:", whose presence was just checked.
    m_hostKeySha256 = fingerprint.substr(7);
    return !blob.empty();
}

bool Sshd::start()
{
    if (findProgram({"/usr/sbin/sshd"}).empty() ||
        findProgram({"/usr/lib/openssh/sftp-server"}).empty()) {
        m_error = "OpenSSH's server is not installed: run scripts/setup";
        return false;
    }
    if (!prepare())
        return false;
    const std::string d = m_dir.path();
    // sshd's unprivileged part of a connection runs in here.
    mkdir("/run/sshd", 0755);
    if (!makeHostKey()) {
        m_error = "ssh-keygen cannot make the host key";
        return false;
    }
    // Nothing removes an earlier user key first, so start() expects a fresh temporary folder, one
    // start per object.
    if (runCommand({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "", "-f",
                    userKey()}) != 0) {
        m_error = "ssh-keygen cannot make the account's key";
        return false;
    }
    // A public key file is already a valid authorized_keys line, so a plain copy lets the key pair
    // log in.
    fs::copy_file(userPublicKey(), d + "/authorized_keys", fs::copy_options::overwrite_existing);
    // sshd reads this file with the account's rights, not root's, so it must be readable by
    // others.
    chmod((d + "/authorized_keys").c_str(), 0644);
    // sftp-server runs as the account and appends its log here.
    qvtest::writeFile(d + "/sftp.log", "");
    chownTo(d + "/sftp.log", *m_account);

    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freePort();
        // The port is chosen here and not in launch(), so that changeHostKey() can launch again on
        // the port clients already know.
        if (launch())
            return true;
    }
    return false;
}

bool Sshd::launch()
{
    const std::string d = m_dir.path();
    // The account's shell runs the subsystem's command line, which sends
    // sftp-server's log (on its standard error with -e) to a file of its
    // own: sftp-server logs to the system log otherwise, and there is none.
    std::string sftp =
        "/usr/lib/openssh/sftp-server -e -l INFO -d " + home() + " 2>>" + d + "/sftp.log";
    if (m_uploadRate > 0) {
        // What the client sends reaches sftp-server through a pipe that
        // passes it on at the rate asked for (perl is part of every Debian).
        const long chunk = 16384;
        // The loop passes on at most 16384 bytes and then sleeps for chunk / rate seconds: at
        // 65536 bytes per second that is 0.25 s. A shorter read sleeps just as long, so the rate
        // is an upper limit and small writes move more slowly.
        const std::string wrapper = d + "/sftp-throttled.sh";
        qvtest::writeFile(wrapper, "#!/bin/sh\n/usr/bin/perl -e 'binmode STDIN; binmode STDOUT; "
                                   "$| = 1; while (sysread(STDIN, $b, " +
                                       std::to_string(chunk) +
                                       ")) { syswrite(STDOUT, $b) or exit; select(undef, undef, "
                                       "undef, " +
                                       std::to_string(static_cast<double>(chunk) /
                                                      static_cast<double>(m_uploadRate)) +
                                       ") }' | exec " + sftp + "\n");
        chmod(wrapper.c_str(), 0755);
        // Replaces the command in both the Subsystem and the ForceCommand line below, so every
        // session goes through the throttle.
        sftp = "/bin/sh " + wrapper;
    }
    std::ostringstream conf;
    conf << "Port " << m_port << "\nListenAddress 127.0.0.1\n"
         << "HostKey " << d << "/host_key\n"
         << "PidFile " << d << "/sshd.pid\n"
         << "AuthorizedKeysFile " << d
         << "/authorized_keys\n"
         // The temporary folder's parents are writable by everyone (/tmp).
         << "StrictModes no\n"
         << "UsePAM no\nPasswordAuthentication yes\nKbdInteractiveAuthentication no\n"
         << "PubkeyAuthentication yes\nPermitRootLogin no\n"
         << "AllowUsers " << m_account->user << "\n"
         << "AllowTcpForwarding no\nX11Forwarding no\nPrintMotd no\nUseDNS no\n"
         << "LogLevel VERBOSE\n"
         << "Subsystem sftp " << sftp << "\n"
         << "ForceCommand " << sftp << "\n";
    const std::string confPath = d + "/sshd_config";
    qvtest::writeFile(confPath, conf.str());
    // -D keeps sshd in the foreground, so that m_process holds the real server, and -E sends its
    // log to the file log() reads. sshd executes itself again for connections and insists on being
    // started by an absolute path.
    if (!m_process.start({"/usr/sbin/sshd", "-D", "-f", confPath, "-E", d + "/sshd.log"},
                         d + "/output.log")) {
        m_error = "sshd cannot be started";
        return false;
    }
    if (m_process.waitListening(m_port))
        return true;
    m_process.stop();
    m_error = "sshd did not start: " + readLog("output.log") + log();
    return false;
}

bool Sshd::changeHostKey()
{
    // The old server has to end first to release the port, which launch() takes again from m_port.
    // Home folder and user key stay as they were, so only the host key differs. When the key
    // cannot be made, launch() is not tried and no server is left running.
    m_process.stop();
    return makeHostKey() && launch();
}

std::string Sshd::url(const std::string& path) const
{
    return "sftp://127.0.0.1:" + std::to_string(m_port) + "/~/" + path;
}

std::string Sshd::knownHostsLine() const
{
    // The bracketed form is how OpenSSH writes a host on a port other than 22. The line is built
    // from the current key, so one fetched before changeHostKey() no longer matches.
    return "[127.0.0.1]:" + std::to_string(m_port) + " " + m_hostKey;
}

std::vector<std::string> Sshd::sftpRequests() const
{
    std::vector<std::string> found;
    // rfind with position 0 tests for a prefix only. The lines of several sessions end up in one
    // list, with nothing left to mark where one ends and the next begins.
    for (const std::string& line : lines(sftpLog()))
        if (line.rfind("session opened", 0) != 0 && line.rfind("session closed", 0) != 0)
            found.push_back(line);
    return found;
}

} // namespace peers
