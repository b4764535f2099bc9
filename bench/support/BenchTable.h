#pragma once
// The table every benchmark prints: one line per task and tool, the wall
// times of its runs (min, median, max), the rate at the median, the median
// over the reference tool's median for the same task, and whether the
// output was the same bytes.

#include <string>
#include <vector>

namespace bench {

struct Row {
    // The columns that name the task (protocol, set, direction, ...), as
    // many as the table has key columns.
    std::vector<std::string> keys;
    std::string tool;
    // The yardstick: the other rows with the same keys are compared with it.
    bool reference = false;
    double work = 0;           // per run, for the rate column
    std::string unit = "file"; // what the work is counted in
    std::vector<double> seconds;
    // False: the tool cannot do the task; `unavailable` says why.
    bool available = true;
    std::string unavailable;
    std::string error; // of the last failed run
    // Integrity, either counted over the copies the runs made (`checked`
    // copies of which `differing` were not the same bytes), or said in
    // words, which wins. A row with neither leaves the column empty.
    size_t differing = 0;
    size_t checked = 0;
    std::string integrity;
};

// The two rows of a task that our code and a reference tool both do, on
// the same input: the same keys, work and unit.
struct RowPair {
    Row ours;
    Row reference;
    // Ours first: the ratio is on our line.
    void addTo(std::vector<Row>& rows) const;
};
RowPair rowPair(const std::vector<std::string>& keys, const std::string& ours,
                const std::string& reference, double work, const std::string& unit);

double median(std::vector<double> values);

// Cores this process may run on (taskset narrows them); -1 when unknown.
int coresAvailable();

// "<title>: N run(s) per row[, context], C core(s) available to the process
// (of all)" and a blank line.
void printTitle(const std::string& title, int runs, const std::string& context = "");

// The heading line and one line per row; `integrity` heads the last column.
// Columns are as wide as their widest entry.
void printTable(const std::vector<std::string>& keyHeadings, const std::vector<Row>& rows,
                const std::string& integrity);

// The table of tasks that our code and one kind of reference tool both did:
// the title line, one pair of lines per task and the line that says how to
// read the ratio (`reference` names the tool in it). The caller's notes
// follow.
void printPairs(const std::string& title, int runs, const std::vector<RowPair>& pairs,
                const std::string& integrity, const std::string& reference);

} // namespace bench
