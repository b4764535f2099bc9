#pragma once
// The clock both sides of a row are timed with, and the runs of a reference
// tool as a process of its own, timed from the start of the process until
// it has exited, start-up included: that is what a user of the tool pays
// every time.

#include <chrono>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct ProcessRun {
    int status = -1; // the exit status; -1 when it did not start or did not exit
    double seconds = 0;
    std::string errors; // the start of its standard error, for a failed run
};

// argv[0] is the program's path (no shell, no search). Standard input is
// /dev/null; standard output goes to outputPath (replaced), standard error
// to errorsPath (replaced), both "/dev/null" when empty.
ProcessRun runTimed(const std::vector<std::string>& argv, const std::string& outputPath = "",
                    const std::string& errorsPath = "");

// The whole content of a file; empty when it cannot be read.
std::string readWholeFile(const std::string& path);
// Replaces a file's content; false when it cannot be written.
bool writeWholeFile(const std::string& path, const std::string& bytes);

} // namespace bench
