#pragma once
// The clock both sides of a row are timed with, the order of the two sides
// run by run, and the runs of a reference tool as a process of its own,
// timed from the start of the process until it has exited, start-up
// included: that is what a user of the tool pays every time.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The wall time of the work, in seconds.
double timed(const std::function<void()>& work);

// One run of a row's two sides, in turns: ours first on even runs, the
// reference first on odd ones, so that neither always finds the other's
// leftovers in the caches.
void inTurns(int run, const std::function<void()>& ours, const std::function<void()>& reference);

struct ProcessRun {
    int status = -1; // the exit status; -1 when it did not start or did not exit
    double seconds = 0;
    std::string errors; // the start of its standard error, for a failed run
};

// argv[0] is the program's path (no shell, no search). Standard input is
// /dev/null; standard output goes to outputPath (replaced), standard error
// to errorsPath (replaced), both "/dev/null" when empty. A working folder,
// when given, is the process's own (the caller's stays as it is).
ProcessRun runTimed(const std::vector<std::string>& argv, const std::string& outputPath = "",
                    const std::string& errorsPath = "", const std::string& workingFolder = "");

} // namespace bench
