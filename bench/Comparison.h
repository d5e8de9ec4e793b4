#pragma once

#include <benchmark/benchmark.h>

#include <memory>

#include "Measurement.h"

class PhoneNetwork;

// An operation of the library, and the floor that it is held against. Each call makes one short
// measurement, checks what it has measured, and returns the time of a single operation.
class Comparison {
public:
    virtual ~Comparison() = default;

    virtual Microseconds operation() = 0;
    virtual Microseconds floor() = 0;
};

// One iteration measures both sides, so that whatever disturbs the machine meets them alike.
void runSideBySide(benchmark::State& state, Comparison& comparison, double limit);

// Prints the ratio of the two medians for each run of runSideBySide.
class RatioReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& /*context*/) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override;

    bool allWithinLimits() const { return mAllWithinLimits; }

private:
    bool mAllWithinLimits = true;
};

std::unique_ptr<Comparison> compareByteCount();
std::unique_ptr<Comparison> compareTcpPoll(const PhoneNetwork& network, int sockets);
std::unique_ptr<Comparison> compareSelect(int flowRules);
std::unique_ptr<Comparison> compareSelectAtScale();
