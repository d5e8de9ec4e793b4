#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Export.h"

enum macStatsSampleType_t : uint32_t { CURRENT_MAC_STATS, LAST_MAC_STATS, DELTA_MAC_STATS };

// Indexed by macStatsSampleType_t.
HUX_EXPORT extern const char* const macStatsSampleTypeString[3];

// The statistics of a Tarsk-family driver, whichever record they came in: running totals, or the
// difference between two samples.
struct HUX_EXPORT WlanRawStats {
    using Counters = std::vector<uint32_t>;

    // Leaves `counter0` and `beacon_rssi` 0.
    WlanRawStats operator-(const WlanRawStats& previous) const;
    void reset();

    // Sums that may not fit a counter.
    uint64_t rxAttempts() const { return uint64_t{data_mpdu_rx} + data_mpdu_err_rx; }
    uint64_t txAttempts() const { return uint64_t{mpdu_enqueue_tx} + mpdu_requeued_tx; }
    uint64_t expectedMpdus() const { return uint64_t{MPDU_missed} + MPDU_delivered; }

    std::string dumpVariables() const;
    std::string dumpTxMCSCounters() const;
    std::string dumpRxMcsCounters() const;
    std::string dumpTxBWCounters() const;
    std::string dumpRxBWCounters() const;
    std::string dumpReserved() const;

    uint32_t counter0 = 0;
    uint32_t data_mpdu_rx = 0;
    uint32_t data_mpdu_err_rx = 0;
    uint32_t msdu_overflow_tx = 0;
    uint32_t msdu_enqueue_tx = 0;
    uint32_t mpdu_enqueue_tx = 0;
    uint32_t mpdu_requeued_tx = 0;
    int32_t beacon_rssi = 0;
    uint32_t MPDU_missed = 0;
    uint32_t MPDU_delivered = 0;
    // Frames by modulation and by bandwidth, the slowest first.
    Counters tx_mcs_counters;
    Counters tx_bw_counters;
    Counters rx_mcs_counters;
    Counters rx_bw_counters;
    // The first two count the link's received and sent traffic.
    Counters reserved;
};

// A sample of a Tarsk-family chipset.
struct TarskCqePayload {
    WlanRawStats stats;
    uint32_t byteCount = 0;  // received on the Wi-Fi interface
};

// The error rates of a Tarsk-family link, each from 0 to 1.
struct MacErrorRates {
    double rx_mpdu_per = 0;
    double tx_msdu_drop = 0;
    double tx_mpdu_per = 0;
    double peram = 0;
};
