/*
 * Starts a program with fork and execve, sends its output to a file and collects its exit status.
 * The constructor does all the launching. After that poll() is what notices the end, and finish()
 * and wait() both repeat it, one through runUntil, the other by sleeping. m_done records that the
 * child has been reaped, so the destructor kills and waits only while it is false.
 */
#include "ProgramProcess.h"

#include "GuiTestSupport.h"
#include "TestSupport.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qvguitest {

ProgramProcess::ProgramProcess(const std::vector<std::string>& argv, const Options& options)
    : m_output(options.output)
{
    // Everything the child needs is made here: between fork and exec a
    // threaded process may only make plain system calls.
    std::vector<std::string> entries;
    // Names set in options are left out here, so the child gets one value for each: PATH=/bin here
    // and PATH=/x in the options leave only PATH=/x.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (options.environment.count(name) == 0 &&
            std::find(options.removed.begin(), options.removed.end(), name) ==
                options.removed.end())
            entries.push_back(entry);
    }
    for (const auto& [name, value] : options.environment)
        entries.push_back(name + "=" + value);
    // These pointers lead into the strings of entries, which must stay unchanged until execve; a
    // null pointer ends the list.
    std::vector<char*> envp;
    for (std::string& e : entries)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = argv;
    std::vector<char*> args;
    for (std::string& a : arguments)
        args.push_back(a.data());
    args.push_back(nullptr);
    // The copies made by dup2 stay open across exec, while these originals close.
    const int out = ::open(
        m_output.c_str(),
        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (options.emptyOutput ? O_TRUNC : 0), 0600);
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const char* folder = options.workingDir.empty() ? nullptr : options.workingDir.c_str();
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(null, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        // _exit skips the exit handlers and stdio buffers copied from the parent.
        if (folder && ::chdir(folder) != 0)
            ::_exit(126);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(null);
}

ProgramProcess::~ProgramProcess()
{
    if (m_pid > 0 && !m_done) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

bool ProgramProcess::poll()
{
    int status = 0;
    // WNOHANG gives 0 while the child runs. Once reaped, its pid must not be waited for again.
    if (!m_done && ::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_done = true;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return m_done;
}

int ProgramProcess::finish()
{
    runUntil([this]() { return poll(); });
    return m_done ? m_status : -1;
}

int ProgramProcess::wait()
{
    // Gives up after 1200 sleeps of 100 ms, about two minutes.
    for (int i = 0; i < 1200 && !poll(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return m_done ? m_status : -1;
}

void ProgramProcess::kill(int signal)
{
    ::kill(m_pid, signal);
}

std::string ProgramProcess::errors() const
{
    return qvtest::readFile(m_output);
}

} // namespace qvguitest
