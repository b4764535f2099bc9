#pragma once
// What the tests of the remote-folder commands share: one of the real
// servers of FtpPeers (the kind a test row names), a real FtpWorkerEngine
// with its workers and libcurl, jobs addressed to the server with the test
// account's credentials in the address, and the session commands every
// server log holds around the commands of the job.
//
// The SFTP host keys go to a known-hosts file in a temporary folder
// (XDG_CONFIG_HOME and HOME point there for the test).

#include "FtpPeers.h"
#include "FtpWorkerEngine.h"
#include "TestSupport.h"
#include "TraceSystem.h"
#include "TransferPeers.h"
#include "ftpWorkerCmdBase.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ftpcommands {

enum class Server {
    FtpPassive,  // vsftpd, plain, passive data connections
    FtpActive,   // vsftpd, plain, active data connections
    ExplicitTls, // vsftpd, AUTH TLS
    ExplicitSsl, // vsftpd, AUTH SSL
    ImplicitTls, // vsftpd, TLS from the first byte
    Proftpd,     // proftpd with mod_facts, plain, passive
    Sftp         // OpenSSH's sshd and sftp-server
};

const char* serverName(Server server);
// The name of a row of a test run on each server.
inline std::string rowName(const testing::TestParamInfo<Server>& row)
{
    return serverName(row.param);
}

// One running server of a kind, and how jobs reach it.
class Peer {
public:
    explicit Peer(Server kind) : m_kind(kind) {}
    bool start(const std::string& banner = std::string());
    // Before start: the server takes what a client sends at this many bytes
    // per second (0: no limit), and refuses names beginning with
    // refusedPrefix (FTP servers only; empty: none).
    void limit(long uploadBytesPerSecond, const std::string& refusedPrefix = std::string())
    {
        m_uploadRate = uploadBytesPerSecond;
        m_refusedPrefix = refusedPrefix;
    }
    // Before start (FTP servers only): the server refuses every rename
    // (RNFR and RNTO).
    void refuseRenames() { m_refuseRenames = true; }
    // Before start (FTPS rows): the server shows a self-signed certificate
    // instead of one the test CA signed.
    void untrustedCertificate() { m_untrusted = true; }
    Server kind() const { return m_kind; }
    bool sftp() const { return m_kind == Server::Sftp; }
    EFtpWorkerProtocols protocol() const;
    FtpOptionFlags options() const;
    // The job address of a folder below the home folder ("" for the home
    // folder itself, else "dir/"), with the account's credentials.
    std::string folderUrl(const std::string& folder = std::string()) const;
    // A path as the rename and the SFTP commands take it: absolute from the
    // server's root (FTP) or from the home folder "~" (SFTP).
    std::string path(const std::string& relative) const;
    peers::FtpServerBase& server();
    std::string error() const;
    // What the server logged of the sessions so far: one line per command
    // (FTP) or per SFTP request, the session's own commands left out.
    std::vector<std::string> operations() const;
    // Every command an FTP server logged, the session's own (TYPE, PASV,
    // ...) too, in order with their arguments; empty for SFTP.
    std::vector<std::string> commands() const;
    // How many sessions logged in so far: USER commands (FTP), sftp-server
    // sessions (SFTP).
    int logins() const;
    // Every log the server wrote, for the password test and for messages.
    std::string logs() const;
    std::string home();

private:
    Server m_kind;
    std::unique_ptr<peers::Vsftpd> m_vsftpd;
    std::unique_ptr<peers::Proftpd> m_proftpd;
    std::unique_ptr<peers::Sshd> m_sshd;
    long m_uploadRate = 0;
    std::string m_refusedPrefix;
    bool m_untrusted = false;
    bool m_refuseRenames = false;
};

std::string password();

class Commands : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A job of the task for the server, its folder address set (folder
    // form, ending with "/").
    ftpWorkerMsg* newJob(TaskType task, const Peer& peer, const std::string& folder = "");
    // Queues the job and waits for its final state; the record stays with
    // the engine for the test to read.
    peers::JobWatch::Outcome run(ftpWorkerMsg* job);
    std::string logged();
    // Polls until the condition holds; false only when something hangs.
    static bool waitFor(const std::function<bool()>& condition);
    std::string knownHostsFile() const { return m_config.path() + "/Quorvel/known_hosts"; }

    std::unique_ptr<FtpWorkerEngine> engine;
    std::unique_ptr<peers::JobWatch> watch;

private:
    qvtest::TempDir m_config;
    std::unique_ptr<qvtest::ScopedEnv> m_xdg;
    std::unique_ptr<qvtest::ScopedEnv> m_home;
    qvtest::CaptureLog m_log;
    wxLog* m_outer = nullptr;
};

} // namespace ftpcommands
