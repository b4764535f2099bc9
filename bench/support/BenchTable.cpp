/*
 * Turns measured rows into an aligned text table on standard output. printPairs flattens its pairs
 * into one vector of rows and goes through printTitle and printTable; a caller with other key
 * columns uses those two itself. printTable has the cells of every line made as text first, then
 * measures the columns, then prints. The ratio is found by searching the same vector, so a row and
 * its reference must be passed in together.
 */
#include "BenchTable.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include <sched.h>

namespace bench {

namespace {

// The first reference row with equal keys, or null. The result points into `rows`, so it holds
// only while that vector is left unchanged.
const Row* referenceOf(const Row& row, const std::vector<Row>& rows)
{
    for (const Row& other : rows)
        if (other.reference && other.keys == row.keys)
            return &other;
    return nullptr;
}

// The pattern must take exactly one double. Text longer than 63 characters is cut, not written
// past the buffer.
std::string format(const char* pattern, double value)
{
    char text[64];
    snprintf(text, sizeof text, pattern, value);
    return text;
}

// Enough digits for both a 2 ms and a 20 s run.
std::string seconds(double value)
{
    return format(value < 10 ? "%.4f" : "%.2f", value);
}

// 500 files at a median of 50 s give "10.0 file/s"; from 100 a second on the decimals go. A median
// of 0 gives 0.0 instead of a division by zero.
std::string rate(const Row& row, double mid)
{
    const double perSecond = mid > 0 ? row.work / mid : 0.0;
    return format(perSecond < 100 ? "%.1f" : "%.0f", perSecond) + " " + row.unit + "/s";
}

std::string integrityOf(const Row& row)
{
    std::string text = row.integrity;
    // Three runs of 500 files, all equal, read "yes (1500 files checked in 3 runs)". With nothing
    // checked the text stays empty.
    if (text.empty() && row.checked > 0) {
        const std::string unit = row.unit + "s";
        if (row.differing == 0)
            text = "yes (" + std::to_string(row.checked) + " " + unit + " checked in " +
                   std::to_string(row.seconds.size()) +
                   (row.seconds.size() == 1 ? " run)" : " runs)");
        else
            text = "NO: " + std::to_string(row.differing) + " of " + std::to_string(row.checked) +
                   " " + unit + " differ";
    }
    // A row can have good runs and a failed one: the error is added to the verdict, not put in its
    // place.
    if (!row.error.empty())
        text += (text.empty() ? "" : "; ") + std::string("a run failed: ") + row.error;
    return text;
}

// The cells of one line, the key columns first.
std::vector<std::string> cells(const Row& row, size_t keyCount, const std::vector<Row>& rows)
{
    std::vector<std::string> line;
    // Missing keys become empty cells and surplus ones are dropped, so that the figures stay under
    // their headings.
    for (size_t i = 0; i < keyCount; ++i)
        line.push_back(i < row.keys.size() ? row.keys[i] : "");
    line.push_back(row.tool);
    if (!row.available || row.seconds.empty()) {
        // Five dashes for min, median, max, rate and ratio; with the tool and the reason that
        // makes seven cells after the keys, as in the heading.
        line.insert(line.end(), {"-", "-", "-", "-", "-"});
        line.push_back(row.available ? "failed: " + row.error
                                     : "not available: " + row.unavailable);
        return line;
    }
    const double mid = median(row.seconds);
    line.push_back(seconds(*std::min_element(row.seconds.begin(), row.seconds.end())));
    line.push_back(seconds(mid));
    line.push_back(seconds(*std::max_element(row.seconds.begin(), row.seconds.end())));
    line.push_back(rate(row, mid));
    // The ratio stays empty on the reference's own line, and where the reference is missing or has
    // no good run. Medians of 3 s and 2 s give "1.50".
    const Row* reference = row.reference ? nullptr : referenceOf(row, rows);
    line.push_back(reference && !reference->seconds.empty()
                       ? format("%.2f", mid / median(reference->seconds))
                       : "");
    line.push_back(integrityOf(row));
    return line;
}

} // namespace

void RowPair::addTo(std::vector<Row>& rows) const
{
    rows.push_back(ours);
    rows.push_back(reference);
}

RowPair rowPair(const std::vector<std::string>& keys, const std::string& ours,
                const std::string& reference, double work, const std::string& unit)
{
    RowPair pair;
    pair.ours.keys = keys;
    pair.ours.work = work;
    pair.ours.unit = unit;
    // Copied before the tool names are set, so that both rows share keys, work and unit.
    pair.reference = pair.ours;
    pair.ours.tool = ours;
    pair.reference.tool = reference;
    pair.reference.reference = true;
    return pair;
}

// Sorts its own copy, so the caller's runs keep their order. {4, 1, 2, 3} gives (2 + 3) / 2 = 2.5;
// no values give 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int coresAvailable()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : -1;
}

void printTitle(const std::string& title, int runs, const std::string& context)
{
    printf("\n%s: %d run(s) per row%s%s, %d core(s) available to the process (of %u)\n\n",
           title.c_str(), runs, context.empty() ? "" : ", ", context.c_str(), coresAvailable(),
           std::thread::hardware_concurrency());
}

void printTable(const std::vector<std::string>& keyHeadings, const std::vector<Row>& rows,
                const std::string& integrity)
{
    std::vector<std::string> heading = keyHeadings;
    heading.insert(heading.end(),
                   {"tool", "min s", "median s", "max s", "rate", "ratio", integrity});
    std::vector<std::vector<std::string>> lines = {heading};
    for (const Row& row : rows)
        lines.push_back(cells(row, keyHeadings.size(), rows));
    // The names and the integrity text read from the left, the figures from
    // the right; the last column runs on.
    const size_t figures = keyHeadings.size() + 1;
    // Indexing by a line's cells stays in range because cells() makes as many as the heading has.
    std::vector<size_t> widths(heading.size(), 0);
    for (const auto& line : lines)
        for (size_t i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], line[i].size());
    for (const auto& line : lines) {
        std::string text;
        for (size_t i = 0; i < line.size(); ++i) {
            const bool last = i + 1 == line.size();
            const std::string padding(last ? 0 : widths[i] - line[i].size(), ' ');
            text += i == 0 ? "" : last ? "  " : " ";
            // With one key column, columns 0 and 1 are padded on the right, 2 to 6 on the left,
            // and 7 not at all.
            text += i >= figures && !last ? padding + line[i] : line[i] + padding;
        }
        // An empty last cell would otherwise leave the padding before it at the end of the line.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        printf("%s\n", text.c_str());
    }
}

// Only the first key of each pair is shown, under "task", though all keys count when the reference
// is looked up.
void printPairs(const std::string& title, int runs, const std::vector<RowPair>& pairs,
                const std::string& integrity, const std::string& reference)
{
    std::vector<Row> rows;
    for (const RowPair& pair : pairs)
        pair.addTo(rows);
    printTitle(title, runs);
    printTable({"task"}, rows, integrity);
    printf("\nratio: our median / %s's median (above 1: ours is slower).\n", reference.c_str());
}

} // namespace bench
