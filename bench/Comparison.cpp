#include "Comparison.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

constexpr const char* kRatio = "ratio";
constexpr const char* kOperation = "operation_us";
constexpr const char* kFloor = "floor_us";
constexpr const char* kLimit = "limit";

template <typename Value>
Value median(std::vector<Value> values) {
    const auto middle = values.begin() + std::ssize(values) / 2;
    std::ranges::nth_element(values, middle);
    return *middle;
}

}  // namespace

void runSideBySide(benchmark::State& state, Comparison& comparison, double limit) {
    std::vector<Microseconds> operations;
    std::vector<Microseconds> floors;
    std::vector<double> ratios;
    while (state.KeepRunning()) {
        floors.push_back(comparison.floor());
        operations.push_back(comparison.operation());
        ratios.push_back(operations.back() / floors.back());
    }
    state.counters[kRatio] = median(ratios);
    state.counters[kOperation] = median(operations).count();
    state.counters[kFloor] = median(floors).count();
    state.counters[kLimit] = limit;
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.run_type != Run::RT_Iteration) continue;
        const std::string& name = run.run_name.function_name;
        const double ratio = run.counters.at(kRatio);
        const double limit = run.counters.at(kLimit);
        std::printf("%s ratio=%.2f limit=%g\n", name.c_str(), ratio, limit);
        std::fprintf(stderr, "    %.2f us against %.2f us\n", run.counters.at(kOperation).value,
                     run.counters.at(kFloor).value);
        mRows.push_back({name, ratio, limit});
    }
}

bool RatioReporter::printVerdict() const {
    std::vector<Row> overLimit;
    std::ranges::copy_if(mRows, std::back_inserter(overLimit),
                         [](const Row& row) { return row.ratio > row.limit; });
    if (mRows.empty()) {
        std::puts("no benchmark ran");
    } else if (overLimit.empty() && mRows.size() == 1) {
        std::printf("%s is within its limit\n", mRows.front().name.c_str());
    } else if (overLimit.empty()) {
        std::printf("all %zu rows are within their limits\n", mRows.size());
    } else {
        // One line, so that the last line of the run names every row that failed.
        const char* separator = "";
        for (const Row& row : overLimit) {
            std::printf("%s%s is over its limit: ratio %.2f, limit %g", separator, row.name.c_str(),
                        row.ratio, row.limit);
            separator = "; ";
        }
        std::putchar('\n');
    }
    return !mRows.empty() && overLimit.empty();
}
