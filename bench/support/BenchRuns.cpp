/*
 * Times the two sides of a comparison: functions called in this process, and commands run as child
 * processes with their output sent to files. Both ways measure with the same clock and give
 * seconds. The order of the sides swaps from one run to the next, so over two or more runs neither
 * side always goes first.
 */
#include "BenchRuns.h"

#include "TestSupport.h"

#include <cerrno>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace bench {

double timed(const std::function<void()>& work)
{
    const Clock::time_point start = Clock::now();
    work();
    return secondsSince(start);
}

void inTurns(int run, const std::function<void()>& ours, const std::function<void()>& reference)
{
    if (run % 2 == 0) {
        ours();
        reference();
    } else {
        reference();
        ours();
    }
}

ProcessRun runTimed(const std::vector<std::string>& argv, const std::string& outputPath,
                    const std::string& errorsPath, const std::string& workingFolder)
{
    ProcessRun run;
    const std::string out = outputPath.empty() ? "/dev/null" : outputPath;
    const std::string err = errorsPath.empty() ? "/dev/null" : errorsPath;
    // The pointers refer to the strings in argv, which must hold at least the program's path and
    // stay unchanged until the spawn.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());

    // The clock covers the spawn, the child's whole life and the wait, but not the setup of the
    // redirections.
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.errors = "cannot start " + argv[0];
        return run;
    }
    int status = 0;
    // A signal can interrupt the wait, which is then repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.seconds = secondsSince(start);
    // A child ended by a signal gives -1, so it counts as failed like one with a non-zero exit
    // status.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (run.status != 0 && !errorsPath.empty())
        run.errors = qvtest::readFile(errorsPath).substr(0, 400);
    return run;
}

} // namespace bench
