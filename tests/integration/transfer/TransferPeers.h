#pragma once
// Real servers for the transfer engine's integration tests, started on free
// loopback ports with their own configuration in a temporary folder:
// nginx (HTTP and HTTPS, PUT enabled, form posts logged) and the stand-in of tests/peers for
// replies nginx cannot give. Certificates come from a test CA made with the
// openssl command line; the CA is written to cacert.pem beside the test
// executable, where the engine looks for it.
//
// A peer that is missing or does not start fails the test.

#include "FtpWorkerEngine.h"
#include "FtpWorkerMessages.h"
#include "TestSupport.h"

#include <wx/event.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>

namespace peers {

// The test PKI, shared by the test processes of one build (made once under a
// file lock, made again when incomplete or about to expire).
struct TestPki {
    std::string caCert;     // also copied to cacert.pem beside the executable
    std::string serverCert; // signed by the CA, for 127.0.0.1 and localhost
    std::string serverKey;
    std::string untrustedCert; // self-signed, for 127.0.0.1 and localhost
    std::string untrustedKey;
};
// Empty paths (and a test failure recorded) when it cannot be made.
const TestPki& testPki();
// The folder of the running executable.
std::string executableFolder();

// A child process stopped (SIGTERM, then SIGKILL) when the object goes.
class PeerProcess {
public:
    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Starts the program; with firstLine the first line of its standard
    // output is read into it (empty when the program ended first).
    bool start(const std::vector<std::string>& argv, std::string* firstLine);
    bool running();
    void stop();

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
};

// A free TCP port on 127.0.0.1 (free when asked).
int freePort();
// Whether something accepts connections on 127.0.0.1:port.
bool accepts(int port);

class Nginx {
public:
    // Starts nginx; false (with the reason in error()) when it does not run.
    bool start();
    int httpPort() const { return m_httpPort; }
    int httpsPort() const { return m_httpsPort; }
    // The folder nginx serves and stores PUT uploads in.
    std::string root() const { return m_dir.path() + "/www"; }
    std::string log() const;
    // "METHOD body" of each request to /posted/ so far, in order; nginx
    // answers them with "ok".
    std::vector<std::string> posted() const;
    const std::string& error() const { return m_error; }

private:
    qvtest::TempDir m_dir;
    PeerProcess m_process;
    int m_httpPort = 0;
    int m_httpsPort = 0;
    std::string m_error;
};

class StandIn {
public:
    enum class Tls { None, Trusted, Untrusted };
    bool start(Tls tls);
    int port() const { return m_port; }
    // "METHOD PATH" lines of the requests received so far.
    std::vector<std::string> requests() const;

private:
    qvtest::TempDir m_dir;
    PeerProcess m_process;
    int m_port = 0;
};

// The hostile server of tests/peers (hostile_http.py): answers badly on
// purpose and logs what reached it.
class HostileServer {
public:
    bool start();
    int port() const { return m_port; }
    // A port whose connections are never accepted.
    int stallPort() const { return m_stallPort; }
    // "METHOD PATH" lines of the requests received so far.
    std::vector<std::string> requests() const;
    // The requests whose "METHOD PATH" begins with prefix.
    size_t count(const std::string& prefix) const;
    // Event lines (without their "! ") received so far.
    std::vector<std::string> events() const;
    // Waits (a generous bound) for an event line beginning with prefix; the
    // whole line goes to line.
    bool waitEvent(const std::string& prefix, std::string* line = nullptr) const;
    // Sends GET path to the server and waits for its answer.
    bool get(const std::string& path) const;

private:
    std::vector<std::string> lines() const;

    qvtest::TempDir m_dir;
    PeerProcess m_process;
    int m_port = 0;
    int m_stallPort = 0;
};

// Completion callbacks of jobs, kept per job once the job reaches a final
// state, with what the job held at that moment.
class JobWatch {
public:
    struct Outcome {
        StateType state = StateQueued;
        int resultCode = 0;
        wxString text;
        FtpOptionFlags options = 0;
        wxString remoteName;
        std::string memory; // bytes left in the job's buffer
        double sizeTransferred = 0;
        // The job's state each time an announcement reached the callback:
        // read then, so an announcement held under the engine's lock and
        // delivered after another worker moved the job on reads the later
        // state.
        std::vector<StateType> seen;
        // The states as announced, in the order their announcements were
        // delivered; only for a job given to watchAnnouncements.
        std::vector<StateType> announced;
    };

    explicit JobWatch(FtpWorkerEngine& engine) : m_engine(engine) {}
    // Fills the job's callback fields.
    void watch(ftpWorkerMsg* job);
    // As watch, and gives the job an event handler that records each
    // announced state. Only for a job whose task does nothing more for
    // having an event handler (a listing refresh does).
    void watchAnnouncements(ftpWorkerMsg* job);
    // Waits (a generous bound) until the job reached a final state.
    bool waitFinal(size_t jobNumber, Outcome* outcome);
    // Waits until the job was announced in this state.
    bool waitState(size_t jobNumber, StateType state);
    // What was recorded of the job so far.
    void snapshot(size_t jobNumber, Outcome* outcome);

private:
    // Takes the engine's events where they are queued, on the announcing
    // thread, and keeps their states.
    class Recorder : public wxEvtHandler {
    public:
        explicit Recorder(JobWatch& watch) : m_watch(watch) {}
        void QueueEvent(wxEvent* event) override;

    private:
        JobWatch& m_watch;
    };

    static void callback(size_t jobNumber, void* data);

    FtpWorkerEngine& m_engine;
    Recorder m_recorder{*this};
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<size_t, Outcome> m_outcomes;
    std::map<size_t, bool> m_final;
};

} // namespace peers
