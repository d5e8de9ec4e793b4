#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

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

// One iteration, a round, measures both sides, so that whatever disturbs the machine meets them
// alike. The row's ratio is the median of the rounds' ratios: a round that something disturbed then
// moves it no more than any other round does.
void runSideBySide(benchmark::State& state, Comparison& comparison, double limit);

// Prints each row's ratio as runSideBySide measured it, and at the end which rows are over their
// limits.
class RatioReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& /*context*/) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override;

    // Prints the run's last line, which names every row over its limit. Returns whether rows ran
    // and all are within their limits.
    bool printVerdict() const;

private:
    struct Row {
        std::string name;
        double ratio;
        double limit;
    };

    std::vector<Row> mRows;
};

std::unique_ptr<Comparison> compareByteCount();
std::unique_ptr<Comparison> compareTcpPoll(const PhoneNetwork& network, int sockets);
std::unique_ptr<Comparison> compareSelect(int flowRules);
std::unique_ptr<Comparison> compareSelectAtScale();
