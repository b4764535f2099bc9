// The process ends right after the engine: the engine's destructor returns
// only once every worker thread has ended completely, so nothing of a worker
// runs while the process takes its libraries down. Checked by a small
// program (EngineExitChild.cpp) started many times, each ending at a
// slightly different moment.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <iterator>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the program with one argument; its standard error goes to errorFile.
// The exit status as waitpid gives it; -1 when it could not run or had to be
// killed after a minute.
int runChild(const std::string& program, const std::string& argument, const std::string& errorFile)
{
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDWR);
        const int errors = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(errors, 2);
        execl(program.c_str(), program.c_str(), argument.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return status;
}

std::string describe(int status)
{
    if (status == -1)
        return "did not run, or hung";
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

} // namespace

TEST(EngineExit, ProcessEndsCleanlyRightAfterTheEngineWhateverTheMoment)
{
    qvtest::TempDir folder;
    const std::string errors = folder.file("stderr.txt");
    // From at once to a little after the worker's own pause after a job.
    const int waits[] = {0, 0, 500, 2000, 20000, 90000, 100000, 110000};
    for (size_t run = 0; run < 40; ++run) {
        const int wait = waits[run % std::size(waits)];
        const int status = runChild(TRANSFER_EXIT_CHILD, std::to_string(wait), errors);
        ASSERT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "run " << run << " (wait " << wait << " us): " << describe(status) << "\n"
            << qvtest::readFile(errors);
    }
}
