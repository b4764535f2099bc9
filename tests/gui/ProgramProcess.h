#pragma once
// A program in a process of its own, as the tests that run the quorvel
// executable start it: standard input from /dev/null, standard output and
// error into a file, some environment variables set or taken away. A process
// still running when the object goes is killed.

#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace qvguitest {

class ProgramProcess {
public:
    struct Options {
        // Where it runs; empty: this process's working folder.
        std::string workingDir;
        // Variables it gets, in place of this process's values.
        std::map<std::string, std::string> environment;
        // Variables of this process it does not get (unless set above).
        std::vector<std::string> removed;
        // The file receiving its output: appended to, since several
        // processes may write into one, unless it is emptied first.
        std::string output;
        bool emptyOutput = false;
    };

    // argv[0] is the program's path (no search).
    ProgramProcess(const std::vector<std::string>& argv, const Options& options);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    pid_t pid() const { return m_pid; }
    bool done() const { return m_done; }
    // Whether it has ended (its status then in status()); never blocks.
    bool poll();
    // The exit status, -1 when it ended by a signal.
    int status() const { return m_status; }
    // Runs the event loop until it ends, for a process this one's
    // application has to answer (a hang guard, not a speed check); its exit
    // status, or -1 when it did not end or ended by a signal.
    int finish();
    // The same without the event loop.
    int wait();
    void kill(int signal);
    // What it wrote into its output file so far.
    std::string errors() const;

private:
    std::string m_output;
    pid_t m_pid = -1;
    bool m_done = false;
    int m_status = -1;
};

} // namespace qvguitest
