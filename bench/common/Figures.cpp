/*
 * Turns lists of measured seconds into a printed table that sets two tools side by side, task by
 * task. printPairedTable works out a row's ratio and integrity text once, then printSide prints
 * two lines, of which the second leaves task, ratio and integrity blank. The rate and the ratio
 * both rest on median, so they agree with the median column. Nothing is kept between calls.
 */
#include "Figures.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include <sched.h>

namespace bench {

// Sorts its own copy, so the caller's list keeps the order of the runs. An empty list gives 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // With an even count the two middle values are averaged: 1, 2, 4, 9 gives (2 + 4) / 2 = 3.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int coresAvailable()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : -1;
}

namespace {

// Seconds with enough digits for both a 2 ms and a 20 s run.
std::string seconds(double value)
{
    char text[32];
    snprintf(text, sizeof text, value < 10 ? "%.4f" : "%.2f", value);
    return text;
}

void printSide(const char* task, const std::string& tool, const std::vector<double>& runs,
               const PairedRow& row, const std::string& ratio, const std::string& integrity)
{
    printf("%-32s %-33s ", task, tool.c_str());
    // min_element and max_element return end() for an empty list, which must not be dereferenced,
    // so a side without times gets dashes.
    if (runs.empty()) {
        printf("%9s %9s %9s %17s %6s  %s\n", "-", "-", "-", "-", "-", integrity.c_str());
        return;
    }
    const double mid = median(runs);
    char rate[32];
    // 200 MB at a median of 0.5 s reads "400 MB/s"; a median of 0 prints a rate of 0 instead of
    // dividing by it.
    snprintf(rate, sizeof rate, "%.0f %s/s", mid > 0 ? row.work / mid : 0.0, row.unit.c_str());
    printf("%9s %9s %9s %17s %6s  %s\n",
           seconds(*std::min_element(runs.begin(), runs.end())).c_str(), seconds(mid).c_str(),
           seconds(*std::max_element(runs.begin(), runs.end())).c_str(), rate, ratio.c_str(),
           integrity.c_str());
}

} // namespace

void printPairedTable(const std::string& title, int runs, const std::vector<PairedRow>& rows,
                      const std::string& notes)
{
    printf("\n%s: %d run(s) per row, %d core(s) available to the process (of %u)\n\n",
           title.c_str(), runs, coresAvailable(), std::thread::hardware_concurrency());
    printf("%-32s %-33s %9s %9s %9s %17s %6s  %s\n", "task", "tool", "min s", "median s", "max s",
           "rate", "ratio", "integrity (same bytes out)");
    for (const PairedRow& row : rows) {
        std::string ratio;
        if (!row.oursSeconds.empty() && !row.referenceSeconds.empty()) {
            char text[16];
            snprintf(text, sizeof text, "%.2f",
                     median(row.oursSeconds) / median(row.referenceSeconds));
            ratio = text;
        }
        std::string integrity = row.integrity;
        if (!row.error.empty())
            integrity +=
                (integrity.empty() ? "" : "; ") + std::string("a run failed: ") + row.error;
        printSide(row.task.c_str(), row.ours, row.oursSeconds, row, ratio, integrity);
        printSide("", row.reference, row.referenceSeconds, row, "", "");
    }
    printf("\nratio: our median / the reference's median (above 1: ours is slower).\n%s",
           notes.c_str());
}

} // namespace bench
