#pragma once
// The table every benchmark prints: one row per task and tool, the wall
// times of its runs (min, median, max), the rate, the median over the
// reference tool's median for the same task, and whether the output was
// the same bytes.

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
    size_t items = 0;          // per run, for the rate column
    std::string unit = "file"; // what an item is, in the integrity column
    std::vector<double> seconds;
    // False: the tool cannot do the task; `unavailable` says why.
    bool available = true;
    std::string unavailable;
    std::string error; // of the last failed run
    size_t differing = 0;
    size_t checked = 0;
};

struct Column {
    std::string heading;
    int width;
};

double median(std::vector<double> values);

// The heading line and one line per row; `integrity` heads the last column.
void printTable(const std::vector<Column>& keyColumns, const std::vector<Row>& rows,
                const std::string& integrity);

} // namespace bench
