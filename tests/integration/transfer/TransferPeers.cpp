/*
 * Starts the servers that the transfer tests talk to on the loopback address and records what
 * becomes of the jobs under test. Nginx, StandIn and HostileServer each run a child process
 * through PeerProcess, learn or choose its ports and later read its log file to tell which
 * requests arrived. Certificates come from testPki(), which has the openssl command make them and
 * shares them between test processes under a file lock. JobWatch is hooked into a job before it is
 * queued; it copies the job's results at the first final state and wakes the waiting test.
 */
#include "TransferPeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace peers {

namespace {

// Only a hang should ever reach it.
constexpr auto kHangLimit = std::chrono::seconds(60);

// Runs the openssl command with its standard output discarded and waits for it. Returns the exit
// status, 127 if the program cannot be executed, and -1 if the fork fails or a signal ends the
// child.
int openssl(const std::vector<std::string>& args)
{
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        std::vector<char*> argv;
        static std::string name = "openssl";
        argv.push_back(name.data());
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp("openssl", argv.data());
        // _exit skips the exit handlers and stream buffers copied from the test process, which
        // must not run or be written twice.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An empty first file counts as different, so two empty results do not pass as a match.
bool sameContent(const std::string& a, const std::string& b)
{
    const std::string x = qvtest::readFile(a);
    return !x.empty() && x == qvtest::readFile(b);
}

// Makes the CA, the server certificate and the untrusted one in folder.
bool makePki(const std::string& folder)
{
    const std::string f = folder + "/";
    qvtest::writeFile(f + "ca.cnf",
                      "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\nCN = Quorvel Test CA\n"
                      "[v3_ca]\nbasicConstraints = critical,CA:TRUE\n"
                      "keyUsage = critical,keyCertSign,cRLSign\nsubjectKeyIdentifier = hash\n");
    qvtest::writeFile(f + "server.ext",
                      "basicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature\n"
                      "extendedKeyUsage = serverAuth\n"
                      "subjectAltName = IP:127.0.0.1,DNS:localhost\n"
                      "authorityKeyIdentifier = keyid\n");
    const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt",
                                         "ec_paramgen_curve:prime256v1", "-nodes"};
    auto with = [&](std::vector<std::string> head, const std::vector<std::string>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // The order matters: the CA comes first because its key signs the server's request in the
    // third step. The last certificate signs itself with the same names, so it differs in trust
    // alone. The first failing step ends the chain. The serial is 1000 plus the process number,
    // for example 5321 for process 4321.
    return openssl(with(with({"req", "-x509", "-config", f + "ca.cnf", "-extensions", "v3_ca"}, ec),
                        {"-keyout", f + "ca.key", "-out", f + "ca.pem", "-days", "7"})) == 0 &&
           openssl(with(with({"req", "-new"}, ec), {"-keyout", f + "server.key", "-out",
                                                    f + "server.csr", "-subj", "/CN=127.0.0.1"})) ==
               0 &&
           openssl({"x509", "-req", "-in", f + "server.csr", "-CA", f + "ca.pem", "-CAkey",
                    f + "ca.key", "-set_serial", std::to_string(1000 + getpid()), "-out",
                    f + "server.pem", "-days", "7", "-extfile", f + "server.ext"}) == 0 &&
           openssl(with(with({"req", "-x509"}, ec),
                        {"-keyout", f + "untrusted.key", "-out", f + "untrusted.pem", "-days", "7",
                         "-subj", "/CN=127.0.0.1", "-addext",
                         "subjectAltName=IP:127.0.0.1,DNS:localhost"})) == 0;
}

// Returns paths to certificates next to the executable, making them anew if they are missing or
// about to expire. After a failure the paths are empty, which callers test through serverCert.
TestPki loadPki()
{
    TestPki pki;
    const std::string exeDir = executableFolder();
    const std::string dir = exeDir + "/testpki";
    const std::string bundle = exeDir + "/cacert.pem";

    // Test processes of one build run side by side: one makes the PKI, the
    // others wait and use it.
    const int lock = open((exeDir + "/testpki.lock").c_str(), O_CREAT | O_RDWR, 0644);
    // flock blocks until the process that holds the lock closes it or ends.
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        ADD_FAILURE() << "cannot lock the test PKI";
        return pki;
    }
    // The bundle is replaced last, so a CA equal to it shows that an earlier run got to the end.
    // The two openssl calls succeed only if the certificates stay valid for another 7200 seconds,
    // two hours, which leaves time for the tests.
    const bool usable =
        fs::exists(dir + "/server.key") && fs::exists(dir + "/untrusted.key") &&
        sameContent(dir + "/ca.pem", bundle) &&
        openssl({"x509", "-checkend", "7200", "-noout", "-in", dir + "/server.pem"}) == 0 &&
        openssl({"x509", "-checkend", "7200", "-noout", "-in", dir + "/untrusted.pem"}) == 0;
    if (!usable) {
        // Built beside the real folder and renamed when complete, so a run that breaks off leaves
        // no half-filled folder under the final name.
        const std::string fresh = dir + ".new";
        std::error_code error;
        fs::remove_all(fresh, error);
        fs::create_directories(fresh, error);
        if (!makePki(fresh)) {
            ADD_FAILURE() << "the openssl command could not make the test PKI";
            close(lock);
            return pki;
        }
        fs::remove_all(dir, error);
        fs::rename(fresh, dir, error);
        // Copied under another name first, so the rename puts the bundle in place in one step.
        fs::copy_file(dir + "/ca.pem", bundle + ".new", fs::copy_options::overwrite_existing,
                      error);
        fs::rename(bundle + ".new", bundle, error);
    }
    close(lock);
    pki.caCert = dir + "/ca.pem";
    pki.serverCert = dir + "/server.pem";
    pki.serverKey = dir + "/server.key";
    pki.untrustedCert = dir + "/untrusted.pem";
    pki.untrustedKey = dir + "/untrusted.key";
    return pki;
}

std::string findProgram(const std::vector<std::string>& candidates)
{
    for (const auto& c : candidates)
        if (access(c.c_str(), X_OK) == 0)
            return c;
    return std::string();
}

} // namespace

std::string executableFolder()
{
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).parent_path().string();
}

// The static is filled on the first call and kept for the whole process, a failure included, so
// the certificates are not tried again.
const TestPki& testPki()
{
    static const TestPki pki = loadPki();
    return pki;
}

// ---------------------------------------------------------------------------

PeerProcess::~PeerProcess()
{
    stop();
}

// Returns true once the child is forked, not once the program works: a failed exec ends the child
// with 127 and shows as an empty first line or through running(). argv[0] must be a full path,
// because execv does not search PATH.
bool PeerProcess::start(const std::vector<std::string>& argv, std::string* firstLine)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    m_pid = fork();
    if (m_pid < 0)
        return false;
    if (m_pid == 0) {
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    // With this copy left open, the read below would never see the end of the pipe if the child
    // died without printing a line.
    close(out[1]);
    m_stdout = out[0];
    // One byte at a time, so nothing after the line break is taken from the pipe. Blocks until the
    // line is complete or the child closes its output.
    if (firstLine) {
        firstLine->clear();
        char c;
        while (read(m_stdout, &c, 1) == 1 && c != '\n')
            *firstLine += c;
    }
    return true;
}

// Also collects an ended child. Its number is then forgotten, so that stop() cannot signal an
// unrelated process that got the same number later.
bool PeerProcess::running()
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

// Asks with SIGTERM and falls back to SIGKILL after ten seconds. Both members are reset, so a
// second call, as from the destructor, does nothing.
void PeerProcess::stop()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_pid = -1;
    }
    if (m_stdout >= 0)
        close(m_stdout);
    m_stdout = -1;
}

int freePort()
{
    return qvtest::freeLoopbackPort();
}

bool accepts(int port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return ok;
}

// ---------------------------------------------------------------------------

std::string Nginx::log() const
{
    return qvtest::readFile(m_dir.path() + "/error.log");
}

// A line holds the method and the body, as set by the "posted" log format in start().
std::vector<std::string> Nginx::posted() const
{
    return qvtest::endedLines(m_dir.path() + "/posted.log");
}

// Returns true only when both ports take connections. If not, m_error says why.
bool Nginx::start()
{
    const std::string nginx = findProgram({"/usr/sbin/nginx", "/usr/bin/nginx"});
    if (nginx.empty()) {
        m_error = "nginx is not installed";
        return false;
    }
    const TestPki& pki = testPki();
    if (pki.serverCert.empty()) {
        m_error = "no test certificates";
        return false;
    }
    const std::string d = m_dir.path();
    for (const char* sub : {"www", "client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
        fs::create_directories(d + "/" + sub);
    fs::create_directories(d + "/www/forbidden");
    // Run as root (CI), nginx serves requests as nobody: its folders must be
    // open to that user.
    const bool root = geteuid() == 0;
    if (root) {
        chmod(d.c_str(), 0755);
        for (const char* sub :
             {"www", "www/forbidden", "client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
            chmod((d + "/" + sub).c_str(), 0777);
    }

    // The ports are free only when asked for; another process may take one before nginx does.
    // nginx then ends, running() turns false and the next attempt picks two new ports.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_httpPort = freePort();
        m_httpsPort = freePort();
        std::ostringstream conf;
        // "daemon off" keeps nginx in the process that was forked. As a daemon it would leave that
        // process at once, and running() and stop() would lose it.
        conf << "daemon off;\nmaster_process on;\nworker_processes 1;\n"
             << (root ? "user nobody nogroup;\n" : "") << "pid " << d << "/nginx.pid;\n"
             << "error_log " << d << "/error.log info;\n"
             << "events { worker_connections 64; }\n"
             << "http {\n"
             << "  access_log " << d << "/access.log;\n"
             << "  client_body_temp_path " << d << "/client_body;\n"
             << "  proxy_temp_path " << d << "/proxy;\n"
             << "  fastcgi_temp_path " << d << "/fastcgi;\n"
             << "  uwsgi_temp_path " << d << "/uwsgi;\n"
             << "  scgi_temp_path " << d << "/scgi;\n"
             << "  client_max_body_size 0;\n"
             << "  default_type application/octet-stream;\n"
             // nginx reads a POST's body only to pass it on: the form posts
             // go through a proxy to an answer of its own, which lets the
             // log show each body as it arrived.
             << "  log_format posted escape=json '$request_method $request_body';\n"
             << "  server {\n"
             << "    listen unix:" << d << "/answer.sock;\n"
             << "    location / { return 200 \"ok\\n\"; }\n"
             << "  }\n"
             << "  server {\n"
             << "    listen 127.0.0.1:" << m_httpPort << ";\n"
             << "    listen 127.0.0.1:" << m_httpsPort << " ssl;\n"
             << "    server_name localhost;\n"
             << "    ssl_certificate " << pki.serverCert << ";\n"
             << "    ssl_certificate_key " << pki.serverKey << ";\n"
             << "    root " << d << "/www;\n"
             << "    location / {\n"
             << "      dav_methods PUT;\n"
             << "      create_full_put_path on;\n"
             << "      dav_access user:rw group:r all:r;\n"
             << "    }\n"
             << "    location /forbidden/ { deny all; }\n"
             << "    location /posted/ {\n"
             << "      proxy_pass http://unix:" << d << "/answer.sock;\n"
             << "      access_log " << d << "/posted.log posted;\n"
             << "    }\n"
             << "  }\n"
             << "}\n";
        qvtest::writeFile(d + "/nginx.conf", conf.str());
        if (!m_process.start(
                {nginx, "-p", d + "/", "-e", d + "/error.log", "-c", d + "/nginx.conf"}, nullptr)) {
            m_error = "nginx cannot be started";
            return false;
        }
        const auto end = std::chrono::steady_clock::now() + kHangLimit;
        while (m_process.running() && std::chrono::steady_clock::now() < end) {
            if (accepts(m_httpPort) && accepts(m_httpsPort))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_process.stop(); // a port taken meanwhile: try others
    }
    m_error = "nginx did not start: " + log();
    return false;
}

// ---------------------------------------------------------------------------

bool StandIn::start(Tls tls)
{
    const std::string python = findProgram({"/usr/bin/python3"});
    if (python.empty()) {
        ADD_FAILURE() << "python3 is not installed";
        return false;
    }
    // -u turns off Python's output buffering, so the line with the port comes through the pipe at
    // once.
    std::vector<std::string> argv = {
        python, "-u", std::string(QUORVEL_SOURCE_DIR) + "/tests/peers/http_standin.py", "--log",
        m_dir.path() + "/requests.log"};
    if (tls != Tls::None) {
        const TestPki& pki = testPki();
        if (pki.serverCert.empty())
            return false;
        const bool trusted = tls == Tls::Trusted;
        argv.insert(argv.end(), {"--cert", trusted ? pki.serverCert : pki.untrustedCert, "--key",
                                 trusted ? pki.serverKey : pki.untrustedKey});
    }
    std::string line;
    if (!m_process.start(argv, &line) || line.rfind("PORT ", 0) != 0) {
        ADD_FAILURE() << "the stand-in server did not start: " << line;
        return false;
    }
    m_port = std::stoi(line.substr(5));
    return true;
}

std::vector<std::string> StandIn::requests() const
{
    return qvtest::endedLines(m_dir.path() + "/requests.log");
}

// ---------------------------------------------------------------------------

bool HostileServer::start()
{
    const std::string python = findProgram({"/usr/bin/python3"});
    if (python.empty()) {
        ADD_FAILURE() << "python3 is not installed";
        return false;
    }
    std::string line;
    // The line has the form "PORT 40123 STALL 40124"; sscanf has to fill both numbers, hence the
    // 2.
    if (!m_process.start({python, "-u",
                          std::string(QUORVEL_SOURCE_DIR) + "/tests/peers/hostile_http.py", "--log",
                          m_dir.path() + "/requests.log"},
                         &line) ||
        sscanf(line.c_str(), "PORT %d STALL %d", &m_port, &m_stallPort) != 2) {
        ADD_FAILURE() << "the hostile server did not start: " << line;
        return false;
    }
    return true;
}

std::vector<std::string> HostileServer::lines() const
{
    return qvtest::endedLines(m_dir.path() + "/requests.log");
}

// The log mixes two kinds of lines: those starting with "! " are events, the others are requests.
std::vector<std::string> HostileServer::requests() const
{
    std::vector<std::string> found;
    for (const std::string& line : lines())
        if (line.rfind("! ", 0) != 0)
            found.push_back(line);
    return found;
}

// Counts by beginning, so the prefix "GET /a" also counts "GET /ab".
size_t HostileServer::count(const std::string& prefix) const
{
    size_t n = 0;
    for (const std::string& line : requests())
        if (line.rfind(prefix, 0) == 0)
            ++n;
    return n;
}

std::vector<std::string> HostileServer::events() const
{
    std::vector<std::string> found;
    for (const std::string& line : lines())
        if (line.rfind("! ", 0) == 0)
            found.push_back(line.substr(2));
    return found;
}

// Reads the whole log again about every 10 ms, so an event from before the call counts as well. On
// a time-out it returns false and leaves line untouched.
bool HostileServer::waitEvent(const std::string& prefix, std::string* line) const
{
    const auto end = std::chrono::steady_clock::now() + kHangLimit;
    while (std::chrono::steady_clock::now() < end) {
        for (const std::string& event : events()) {
            if (event.rfind(prefix, 0) == 0) {
                if (line)
                    *line = event;
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool HostileServer::get(const std::string& path) const
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(m_port));
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    // MSG_NOSIGNAL turns a connection closed by the server into an error instead of a SIGPIPE that
    // would end the test process.
    ok = ok && send(s, request.data(), request.size(), MSG_NOSIGNAL) ==
                   static_cast<ssize_t>(request.size());
    // HTTP/1.0: the server closes the connection after its answer.
    char buffer[512];
    std::string answer;
    for (ssize_t got; ok && (got = recv(s, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<size_t>(got));
    close(s);
    // In "HTTP/1.0 200 OK" the version fills positions 0 to 7 and " 200 " positions 8 to 12.
    return ok && answer.rfind("HTTP/1.", 0) == 0 && answer.compare(8, 5, " 200 ") == 0;
}

// ---------------------------------------------------------------------------

void JobWatch::watch(ftpWorkerMsg* job)
{
    job->userData = this;
    job->callback = &JobWatch::callback;
}

void JobWatch::watchAnnouncements(ftpWorkerMsg* job)
{
    watch(job);
    job->eventHandler = &m_recorder;
}

// Takes ownership of the event, which unique_ptr frees on each way out. A wxThreadEvent carries
// the job number in its int and the state in its extra long; other kinds are dropped.
void JobWatch::Recorder::QueueEvent(wxEvent* event)
{
    std::unique_ptr<wxEvent> owned(event);
    const auto* status = dynamic_cast<const wxThreadEvent*>(event);
    if (!status)
        return;
    std::lock_guard<std::mutex> guard(m_watch.m_lock);
    m_watch.m_outcomes[static_cast<size_t>(status->GetInt())].announced.push_back(
        static_cast<StateType>(status->GetExtraLong()));
}

void JobWatch::callback(size_t jobNumber, void* data)
{
    auto* self = static_cast<JobWatch*>(data);
    ftpWorkerMsg* job = self->m_engine.GetMsgByNumber(jobNumber);
    if (!job)
        return;
    const StateType state = job->state.load();
    std::lock_guard<std::mutex> guard(self->m_lock);
    Outcome& outcome = self->m_outcomes[jobNumber];
    outcome.seen.push_back(state);
    // Relies on StateCompleted and the states after it in the enumeration being final. Only the
    // first of them is kept, so a later callback for the job does not overwrite the copied
    // results.
    if (state >= StateCompleted && !self->m_final[jobNumber]) {
        self->m_final[jobNumber] = true;
        outcome.state = state;
        outcome.resultCode = job->resultCode;
        outcome.text = job->text;
        outcome.options = job->options.load();
        outcome.remoteName = job->remoteName;
        outcome.sizeTransferred = job->sizeTransferred.load();
        // Copied with its size, so zero bytes in the data survive.
        if (job->memory && job->memory->data)
            outcome.memory.assign(job->memory->data, job->memory->size);
    }
    self->m_changed.notify_all();
}

// The condition is tested before the wait, so a job that has already ended returns at once. After
// 60 seconds without an end the result is false and outcome stays as it was.
bool JobWatch::waitFinal(size_t jobNumber, Outcome* outcome)
{
    std::unique_lock<std::mutex> guard(m_lock);
    const bool done = m_changed.wait_for(guard, kHangLimit, [&] { return m_final[jobNumber]; });
    if (done && outcome)
        *outcome = m_outcomes[jobNumber];
    return done;
}

void JobWatch::snapshot(size_t jobNumber, Outcome* outcome)
{
    std::lock_guard<std::mutex> guard(m_lock);
    *outcome = m_outcomes[jobNumber];
}

// Searches the states recorded so far, so one the job has already passed still counts.
bool JobWatch::waitState(size_t jobNumber, StateType state)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, kHangLimit, [&] {
        const auto& seen = m_outcomes[jobNumber].seen;
        return std::find(seen.begin(), seen.end(), state) != seen.end();
    });
}

} // namespace peers
