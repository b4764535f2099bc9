/*
 * Runs the tests' FTP and SFTP servers and drives the transfer engine against them. Starting a
 * peer creates one of three server objects, and most later accessors pick their branch by which of
 * those pointers is set, so start has to come before them. The peer supplies the protocol, options
 * and login URL from which a job is built; running that job queues it and blocks until a final
 * outcome is seen or the wait runs out. The log readers turn each server's own log format into
 * command lists that tests can compare.
 */
#include "FtpCommandsFixture.h"

#include <chrono>
#include <set>
#include <sstream>
#include <thread>

namespace ftpcommands {

const char* serverName(Server server)
{
    switch (server) {
    case Server::FtpPassive:
        return "FtpPassive";
    case Server::FtpActive:
        return "FtpActive";
    case Server::ExplicitTls:
        return "ExplicitTls";
    case Server::ExplicitSsl:
        return "ExplicitSsl";
    case Server::ImplicitTls:
        return "ImplicitTls";
    case Server::Proftpd:
        return "Proftpd";
    case Server::Sftp:
        return "Sftp";
    }
    return "?";
}

namespace {

// Every character of text matched as itself in a regular expression.
std::string regexLiteral(const std::string& text)
{
    // Each character becomes its own bracket expression, so "a.b" turns into "[a][.][b]" and the
    // dot no longer matches any character.
    std::string escaped;
    for (const char c : text)
        escaped += std::string("[") + c + "]";
    return escaped;
}

} // namespace

std::string password()
{
    return peers::accountPassword();
}

// The banner reaches only the vsftpd rows, and the SFTP row takes nothing but the upload rate. The
// server object is kept when its start fails, so error() can still be asked for the reason.
bool Peer::start(const std::string& banner)
{
    switch (m_kind) {
    case Server::Proftpd:
        m_proftpd = std::make_unique<peers::Proftpd>();
        m_proftpd->setUploadRate(m_uploadRate);
        // The leading group anchors the prefix at the start of the text or just after a slash, so
        // a refused name is caught inside folders too.
        if (!m_refusedPrefix.empty())
            m_proftpd->setDenyFilter("(^|/)" + regexLiteral(m_refusedPrefix));
        if (m_refuseRenames)
            m_proftpd->setDeniedCommands("RNFR RNTO");
        return m_proftpd->start();
    case Server::Sftp:
        m_sshd = std::make_unique<peers::Sshd>();
        m_sshd->setUploadRate(m_uploadRate);
        return m_sshd->start();
    default:
        break;
    }
    peers::Vsftpd::Options options;
    if (!banner.empty())
        options.banner = banner;
    options.maxRate = m_uploadRate;
    options.untrustedCertificate = m_untrusted;
    if (!m_refusedPrefix.empty())
        options.denyFile = "{" + m_refusedPrefix + "*}";
    if (m_refuseRenames)
        options.deniedCommands = "RNFR,RNTO";
    // Both explicit rows run the same server setup; they differ only in the protocol that
    // protocol() hands to the client.
    if (m_kind == Server::ExplicitTls || m_kind == Server::ExplicitSsl)
        options.security = peers::Vsftpd::Security::ExplicitTls;
    else if (m_kind == Server::ImplicitTls)
        options.security = peers::Vsftpd::Security::ImplicitTls;
    // Each row takes only the data connections it asks for: a client that
    // fell back to the other kind would fail.
    options.data = m_kind == Server::FtpActive ? peers::Vsftpd::DataConnections::ActiveOnly
                                               : peers::Vsftpd::DataConnections::PassiveOnly;
    m_vsftpd = std::make_unique<peers::Vsftpd>();
    return m_vsftpd->start(options);
}

EFtpWorkerProtocols Peer::protocol() const
{
    switch (m_kind) {
    case Server::ExplicitTls:
        return ProtocolFtpsTls;
    case Server::ExplicitSsl:
        return ProtocolFtpsSsl;
    case Server::ImplicitTls:
        return ProtocolFtpsImplicit;
    case Server::Sftp:
        return ProtocolSftp;
    default:
        return ProtocolFtp;
    }
}

// The flag must agree with the data connections chosen in start(), because a vsftpd row accepts
// only one kind.
FtpOptionFlags Peer::options() const
{
    return m_kind == Server::FtpActive ? FtpOptionFlags{0} : FtpOptionFlags{FtpOptPassive};
}

peers::FtpServerBase& Peer::server()
{
    if (m_vsftpd)
        return *m_vsftpd;
    if (m_proftpd)
        return *m_proftpd;
    return *m_sshd;
}

// Unlike server(), this may be called before start() and then gives an empty string.
std::string Peer::error() const
{
    if (m_vsftpd)
        return m_vsftpd->error();
    if (m_proftpd)
        return m_proftpd->error();
    return m_sshd ? m_sshd->error() : std::string();
}

std::string Peer::home()
{
    return server().home();
}

// The password is encoded because a raw "@", ":" or "/" in it would change where the URL's login
// part ends.
std::string Peer::folderUrl(const std::string& folder) const
{
    const std::string login =
        "qvtransfer:" +
        std::string(
            ftpWorkerCmdBase::UrlEncodeCredential(wxString::FromUTF8(password())).utf8_str()) +
        "@";
    std::string plain;
    if (m_vsftpd)
        plain = m_vsftpd->url(folder);
    else if (m_proftpd)
        plain = m_proftpd->url(folder);
    else
        plain = m_sshd->url(folder);
    const size_t scheme = plain.find("://") + 3;
    return plain.substr(0, scheme) + login + plain.substr(scheme);
}

std::string Peer::path(const std::string& relative) const
{
    if (m_sshd)
        return "~/" + relative;
    // The two server types differ, so one branch is cast to the shared base to give the
    // conditional expression a common type.
    const peers::FtpServerBase& s =
        m_vsftpd ? static_cast<const peers::FtpServerBase&>(*m_vsftpd) : *m_proftpd;
    return s.home() + "/" + relative;
}

// An SFTP peer gives an empty list; operations() reads its requests instead. For proftpd each
// entry is cut at the first bar, and "SITE CHMOD CHMOD 751 name" loses the six characters from
// index 5, leaving "SITE CHMOD 751 name", so that both FTP servers can be compared with the same
// expected text.
std::vector<std::string> Peer::commands() const
{
    std::vector<std::string> found;
    if (m_sshd)
        return found;
    for (std::string command : m_vsftpd ? m_vsftpd->commands() : m_proftpd->commands()) {
        // proftpd: "COMMAND ARGUMENT|CODE|ANSWER"
        if (m_proftpd) {
            const size_t bar = command.find('|');
            if (bar != std::string::npos)
                command.erase(bar);
        }
        // proftpd logs a SITE command as "SITE CHMOD" and then its whole
        // argument, "CHMOD 751 name".
        if (m_proftpd && command.rfind("SITE CHMOD CHMOD ", 0) == 0)
            command.erase(5, 6);
        if (!command.empty())
            found.push_back(command);
    }
    return found;
}

std::vector<std::string> Peer::operations() const
{
    // Login, connection setup and transfer mode commands are dropped, so tests can compare just
    // the work done on files and folders.
    static const std::set<std::string> session = {"USER", "PASS", "AUTH", "PBSZ", "PROT",
                                                  "PWD",  "TYPE", "EPSV", "PASV", "EPRT",
                                                  "PORT", "QUIT", "SYST", "FEAT", "OPTS"};
    std::vector<std::string> found;
    if (m_sshd) {
        for (const std::string& line : m_sshd->sftpRequests())
            if (!line.empty())
                found.push_back(line);
        return found;
    }
    for (const std::string& command : commands()) {
        // A command without an argument has no space; find then gives npos and substr keeps the
        // whole text as the verb.
        const std::string verb = command.substr(0, command.find(' '));
        if (!session.count(verb))
            found.push_back(command);
    }
    return found;
}

// Counts USER commands for FTP, not accepted logins, and session openings for SFTP. It can't build
// on operations(), which filters USER out.
int Peer::logins() const
{
    int count = 0;
    if (m_sshd) {
        std::istringstream lines(m_sshd->sftpLog());
        std::string line;
        while (std::getline(lines, line))
            count += line.rfind("session opened", 0) == 0 ? 1 : 0;
        return count;
    }
    for (const std::string& command : m_vsftpd ? m_vsftpd->commands() : m_proftpd->commands())
        count += command.rfind("USER ", 0) == 0 ? 1 : 0;
    return count;
}

std::string Peer::logs() const
{
    if (m_vsftpd)
        return m_vsftpd->log();
    if (m_proftpd)
        return m_proftpd->log() + m_proftpd->systemLog();
    return m_sshd->log() + m_sshd->sftpLog();
}

void Commands::SetUp()
{
    // The environment is redirected before the engine exists, so whatever looks up these variables
    // from here on gets the test's own folder.
    m_xdg = std::make_unique<qvtest::ScopedEnv>("XDG_CONFIG_HOME", m_config.path());
    m_home = std::make_unique<qvtest::ScopedEnv>("HOME", m_config.path());
    m_outer = wxLog::SetActiveTarget(&m_log);
    TraceSystem::GetInstance()->Init(false, nullptr, "Quorvel tests", wxString(), true, false,
                                     false, false);
    engine = std::make_unique<FtpWorkerEngine>();
    watch = std::make_unique<peers::JobWatch>(*engine);
}

void Commands::TearDown()
{
    // The engine goes first, while the trace system and the test's log target are still in place
    // for anything it does on shutdown.
    engine.reset();
    TraceSystem::ReleaseInstance();
    wxLog::FlushActive();
    wxLog::SetActiveTarget(m_outer);
}

ftpWorkerMsg* Commands::newJob(TaskType task, const Peer& peer, const std::string& folder)
{
    auto* job = new ftpWorkerMsg(engine->nextJobNumber++, nullptr, peer.options());
    job->task = task;
    job->protocol = peer.protocol();
    job->confirm = ConfirmNone;
    job->setRemoteUrl(wxString::FromUTF8(peer.folderUrl(folder)));
    // Watching starts before the job is queued, so no state change can be missed. The caller still
    // has to queue it, usually through run().
    watch->watch(job);
    return job;
}

peers::JobWatch::Outcome Commands::run(ftpWorkerMsg* job)
{
    engine->AddJob(job, true, false);
    const size_t number = job->jobNumber;
    peers::JobWatch::Outcome outcome;
    EXPECT_TRUE(watch->waitFinal(number, &outcome)) << "job " << number << " never ended";
    // The worker is done with the record once the engine has no active job.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The count covers the whole engine, so another active job also holds this loop. After 60
    // seconds it stops waiting without failing the test.
    while (engine->GetActiveJobCount() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return outcome;
}

// The condition is tested before the clock, so it runs at least once, on the calling thread; it
// must take any lock it needs itself.
bool Commands::waitFor(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string Commands::logged()
{
    // wxLog buffers messages from other threads, so they are flushed into the test's log before it
    // is read.
    wxLog::FlushActive();
    return m_log.all();
}

} // namespace ftpcommands
