#include "Comparison.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kOperation = "operation_us";
constexpr const char* kFloor = "floor_us";
constexpr const char* kLimit = "limit";

double median(std::vector<Microseconds> times) {
    const auto middle = times.begin() + std::ssize(times) / 2;
    std::ranges::nth_element(times, middle);
    return middle->count();
}

}  // namespace

void runSideBySide(benchmark::State& state, Comparison& comparison, double limit) {
    std::vector<Microseconds> operations;
    std::vector<Microseconds> floors;
    while (state.KeepRunning()) {
        floors.push_back(comparison.floor());
        operations.push_back(comparison.operation());
    }
    state.counters[kOperation] = median(operations);
    state.counters[kFloor] = median(floors);
    state.counters[kLimit] = limit;
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.run_type != Run::RT_Iteration) continue;
        const char* name = run.run_name.function_name.c_str();
        const double operation = run.counters.at(kOperation);
        const double floor = run.counters.at(kFloor);
        const double limit = run.counters.at(kLimit);
        std::printf("%s ratio=%.2f limit=%g\n", name, operation / floor, limit);
        std::fprintf(stderr, "    %.2f us against %.2f us\n", operation, floor);
        mAllWithinLimits &= operation / floor <= limit;
    }
}
