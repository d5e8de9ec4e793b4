/*
 * Works out how far a driver's counters moved between two samples, and formats them as text. The
 * newer sample goes on the left of operator-, and its transmit lists fix the length of every list
 * in the difference.
 */
#include "channel/WlanRawStats.h"

#include "base/Text.h"
#include "channel/Radio.h"

const char* const macStatsSampleTypeString[] = {"CURRENT_MAC_STATS", "LAST_MAC_STATS",
                                                "DELTA_MAC_STATS"};

namespace {

using Counters = WlanRawStats::Counters;

// The single counters that operator- subtracts. One that is not listed here stays 0 in the
// difference.
constexpr uint32_t WlanRawStats::*kRunningTotals[] = {
    &WlanRawStats::data_mpdu_rx,     &WlanRawStats::data_mpdu_err_rx,
    &WlanRawStats::msdu_overflow_tx, &WlanRawStats::msdu_enqueue_tx,
    &WlanRawStats::mpdu_enqueue_tx,  &WlanRawStats::mpdu_requeued_tx,
    &WlanRawStats::MPDU_missed,      &WlanRawStats::MPDU_delivered,
};

// An entry that either sample lacks is 0.
Counters subtract(const Counters& now, const Counters& before, size_t size) {
    // Starts with `size` zeros, so the result has that length however short the samples are, and
    // the loop stops at the shortest of the three.
    Counters delta(size);
    for (size_t i = 0; i < std::min({size, now.size(), before.size()}); ++i) {
        // A counter that went from 4294967290 to 5 has wrapped and gives 5 + 5 = 10.
        delta[i] = counterDelta(now[i], before[i], UINT32_MAX);
    }
    return delta;
}

std::string dump(const char* name, const Counters& counters) {
    // The number after the dash is the count and not the last index: entries 3 and 7 of `reserved`
    // give "reserved[0-2] ->[3,7,]".
    std::string text = formatText("%s[0-%zu] ->[", name, counters.size());
    for (const uint32_t count : counters) text += formatText("%u,", count);
    return text + "]";
}

}  // namespace

WlanRawStats WlanRawStats::operator-(const WlanRawStats& previous) const {
    WlanRawStats delta;
    for (const auto total : kRunningTotals) {
        delta.*total = counterDelta(this->*total, previous.*total, UINT32_MAX);
    }
    // A receive list longer than the transmit list loses its tail here, and a shorter one is
    // filled up with 0.
    const size_t modulations = tx_mcs_counters.size();
    const size_t bandwidths = tx_bw_counters.size();
    delta.tx_mcs_counters = subtract(tx_mcs_counters, previous.tx_mcs_counters, modulations);
    delta.rx_mcs_counters = subtract(rx_mcs_counters, previous.rx_mcs_counters, modulations);
    delta.tx_bw_counters = subtract(tx_bw_counters, previous.tx_bw_counters, bandwidths);
    delta.rx_bw_counters = subtract(rx_bw_counters, previous.rx_bw_counters, bandwidths);
    // The reserved entries take their length from the bandwidths, so both traffic counts that
    // LinkScore reads survive only if there are at least two of these.
    delta.reserved = subtract(reserved, previous.reserved, bandwidths);
    return delta;
}

void WlanRawStats::reset() {
    *this = {};
}

std::string WlanRawStats::dumpVariables() const {
    return formatText(
        "[data_mpdu_rx = %u, data_mpdu_err_rx = %u, msdu_overflow_tx = %u, msdu_enqueue_tx = %u, "
        "mpdu_enqueue_tx = %u, mpdu_requeued_tx = %u, beacon_rssi = %d, MPDU_missed = %u, "
        "MPDU_delivered = %u],",
        data_mpdu_rx, data_mpdu_err_rx, msdu_overflow_tx, msdu_enqueue_tx, mpdu_enqueue_tx,
        mpdu_requeued_tx, beacon_rssi, MPDU_missed, MPDU_delivered);
}

std::string WlanRawStats::dumpTxMCSCounters() const {
    return dump("tx_mcs_counters", tx_mcs_counters);
}

std::string WlanRawStats::dumpRxMcsCounters() const {
    return dump("rx_mcs_counters", rx_mcs_counters);
}

std::string WlanRawStats::dumpTxBWCounters() const {
    return dump("tx_bw_counters", tx_bw_counters);
}

std::string WlanRawStats::dumpRxBWCounters() const {
    return dump("rx_bw_counters", rx_bw_counters);
}

std::string WlanRawStats::dumpReserved() const {
    return dump("reserved", reserved);
}
