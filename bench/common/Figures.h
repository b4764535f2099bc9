#pragma once
// The figures every benchmark prints: spreads of wall times and the table
// of tasks that the project's code and a reference tool both did, run by
// run, on the same input.

#include <string>
#include <vector>

namespace bench {

double median(std::vector<double> values);

// Cores this process may run on (taskset narrows them); -1 when unknown.
int coresAvailable();

// One task, done by the project's code and by the reference tool.
struct PairedRow {
    std::string task;      // what was done, with its size
    std::string ours;      // the project's code that did it
    std::string reference; // the tool it is measured against
    double work = 0;       // amount of work per run, for the rate column
    std::string unit;      // of the work: "MB", "values", "rows"
    std::vector<double> oursSeconds;
    std::vector<double> referenceSeconds;
    std::string integrity; // whether both gave the same bytes, and how that was seen
    std::string error;     // the first failed run, if any
};

// Prints a title line (with the runs and the cores), then for each row one
// line for the project's code and one for the reference: min, median and
// max seconds, the rate at the median, the ratio of the medians (ours over
// the reference, on our line) and the integrity. The notes follow the table.
void printPairedTable(const std::string& title, int runs, const std::vector<PairedRow>& rows,
                      const std::string& notes);

} // namespace bench
