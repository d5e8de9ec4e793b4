#include "Comparison.h"

#include <algorithm>
#include <cstdio>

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
        ++mRows;
        if (ratio > limit) mOverLimit.push_back({name, ratio, limit});
    }
}

bool RatioReporter::printVerdict() const {
    if (mRows == 0) {
        std::puts("no benchmark ran");
        return false;
    }
    if (mOverLimit.empty()) {
        std::printf("all %d rows are within their limits\n", mRows);
        return true;
    }
    // One line, so that the last line of the run names every row that failed.
    const char* separator = "";
    for (const Row& row : mOverLimit) {
        std::printf("%s%s is over its limit: ratio %.2f, limit %g", separator, row.name.c_str(),
                    row.ratio, row.limit);
        separator = "; ";
    }
    std::putchar('\n');
    return false;
}
