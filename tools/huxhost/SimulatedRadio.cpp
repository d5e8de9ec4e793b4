#include "SimulatedRadio.h"

#include "OrvDriverRecords.h"

using standin::Bytes;
using standin::bytesOf;

namespace {

using Intervals = SimulatedRadio::Intervals;

// What one interval adds to a counter.
struct Step {
    uint32_t clean = 0;
    uint32_t congested = 0;

    uint32_t after(Intervals intervals) const {
        return clean * intervals.clean + congested * intervals.congested;
    }
};

constexpr uint8_t kPerClass = 16;  // a counter for each of the four traffic classes
constexpr uint8_t kSingle = 4;

struct SummaryField {
    uint8_t length;
    Step step;
};

// The Ostrel summary, as far as it has anything to say. A field's type is its position, from 1.
constexpr SummaryField kSummary[] = {
    {kPerClass, {10, 190}},  // retries
    {kPerClass, {2, 170}},   // multiple retries
    {kPerClass, {200, 60}},  // frames sent
    {kSingle},
    {kSingle},
    {kPerClass, {0, 140}},  // failures
    {kSingle},
    {kSingle, {12, 400}},  // missed acknowledgements
};

Bytes ostrelSummary(Intervals intervals) {
    Bytes summary;
    uint8_t type = 0;
    for (const SummaryField& field : kSummary) {
        // This driver counts in 16 bits.
        Bytes value = bytesOf(static_cast<uint16_t>(field.step.after(intervals)));
        value.resize(field.length);
        summary.push_back(++type);
        summary.push_back(field.length);
        std::ranges::copy(value, std::back_inserter(summary));
    }
    return summary;
}

// Clean air carries its frames at the highest rate, and congested air at the lowest.
void fillHistogram(std::span<uint32_t> histogram, Intervals intervals) {
    histogram.front() = Step{0, 50}.after(intervals);
    histogram.back() = Step{500, 0}.after(intervals);
}

template <typename Record>
Bytes statisticsRecord(Intervals intervals, int rssi) {
    Record record;
    record.beacon_rssi = rssi;
    record.data_mpdu_rx = Step{500, 40}.after(intervals);
    record.data_mpdu_err_rx = Step{5, 160}.after(intervals);
    record.MPDU_delivered = Step{500, 40}.after(intervals);
    record.MPDU_missed = Step{5, 160}.after(intervals);
    record.msdu_enqueue_tx = Step{500, 90}.after(intervals);
    record.msdu_overflow_tx = Step{0, 40}.after(intervals);
    record.mpdu_enqueue_tx = Step{500, 50}.after(intervals);
    record.mpdu_requeued_tx = Step{10, 450}.after(intervals);
    fillHistogram(record.rx_mcs_counters, intervals);
    fillHistogram(record.rx_bw_counters, intervals);
    fillHistogram(record.tx_mcs_counters, intervals);
    fillHistogram(record.tx_bw_counters, intervals);
    return bytesOf(record);
}

}  // namespace

SimulatedRadio::SimulatedRadio(standin::Host& host) : mHost(host) {
    host.radio.statistics = std::bind_front(&SimulatedRadio::read, this);
}

SimulatedRadio::~SimulatedRadio() {
    mHost.radio.statistics = nullptr;
}

Bytes SimulatedRadio::read(const std::string& ifName) {
    Intervals& intervals = mIntervals[ifName];
    ++(mAir == Air::kClean ? intervals.clean : intervals.congested);
    switch (mHost.resources.chipset) {
        case CHIPSET_OSTREL:
            return ostrelSummary(intervals);
        case CHIPSET_TARSK:
        case CHIPSET_SULVO:
            return statisticsRecord<orvCQETarskRawStats_t>(intervals, mHost.radio.rssi);
        case CHIPSET_PELGOR:
            return statisticsRecord<orvCQEPelgorRawStats_t>(intervals, mHost.radio.rssi);
        default:
            return {};
    }
}
