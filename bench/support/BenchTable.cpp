#include "BenchTable.h"

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

const Row* referenceOf(const Row& row, const std::vector<Row>& rows)
{
    for (const Row& other : rows)
        if (other.reference && other.keys == row.keys)
            return &other;
    return nullptr;
}

} // namespace

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printTable(const std::vector<Column>& keyColumns, const std::vector<Row>& rows,
                const std::string& integrity)
{
    for (const Column& column : keyColumns)
        printf("%-*s ", column.width, column.heading.c_str());
    printf("%-7s %9s %9s %9s %9s %7s  %s\n", "tool", "min s", "median s", "max s", "items/s",
           "ratio", integrity.c_str());
    for (const Row& row : rows) {
        for (size_t i = 0; i < keyColumns.size(); ++i)
            printf("%-*s ", keyColumns[i].width, i < row.keys.size() ? row.keys[i].c_str() : "");
        printf("%-7s ", row.tool.c_str());
        if (!row.available) {
            printf("%9s %9s %9s %9s %7s  not available: %s\n", "-", "-", "-", "-", "-",
                   row.unavailable.c_str());
            continue;
        }
        if (row.seconds.empty()) {
            printf("%9s %9s %9s %9s %7s  failed: %s\n", "-", "-", "-", "-", "-", row.error.c_str());
            continue;
        }
        const double low = *std::min_element(row.seconds.begin(), row.seconds.end());
        const double high = *std::max_element(row.seconds.begin(), row.seconds.end());
        const double mid = median(row.seconds);
        printf("%9.2f %9.2f %9.2f %9.1f ", low, mid, high,
               mid > 0 ? static_cast<double>(row.items) / mid : 0.0);
        const Row* reference = row.reference ? nullptr : referenceOf(row, rows);
        if (reference && !reference->seconds.empty())
            printf("%7.2f  ", mid / median(reference->seconds));
        else
            printf("%7s  ", "");
        if (row.differing == 0)
            printf("yes (%zu %ss x %zu runs)", row.items, row.unit.c_str(), row.seconds.size());
        else
            printf("NO: %zu of %zu %s copies differ", row.differing, row.checked,
                   row.unit.c_str());
        if (!row.error.empty())
            printf("; a run failed: %s", row.error.c_str());
        printf("\n");
    }
}

} // namespace bench
