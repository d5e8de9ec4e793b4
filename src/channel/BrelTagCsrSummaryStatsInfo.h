#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Export.h"

// The MAC counters of an Ostrel driver, in the order of its summary.
struct HUX_EXPORT BrelTagCsrSummaryStatsInfo {
    static constexpr size_t kTrafficClasses = 4;

    enum Counter : size_t {
        // Each of these is the first of one counter for each traffic class.
        RETRY = 0,
        MULTIPLE_RETRY = 4,
        TX_FRAME = 8,
        FAIL = 14,

        ACK_FAIL = 19,
        TX_BYTE = 23,
        // From here on the values are only logged, and have no delta.
        RX_RATE = 24,
        TX_RATE = 25,
        COUNT = 27,
    };

    // The driver's counters wrap at 16 bits.
    BrelTagCsrSummaryStatsInfo operator-(const BrelTagCsrSummaryStatsInfo& previous) const;

    uint32_t& operator[](size_t counter) { return counters[counter]; }
    uint32_t operator[](size_t counter) const { return counters[counter]; }

    // Frames that were sent or given up, once the classes are summed.
    uint32_t frames() const { return counters[TX_FRAME] + counters[FAIL]; }

    // The counters that an estimate rests on, for a log line; `classes` of each group are shown.
    std::string describe(size_t classes = 1) const;

    std::array<uint32_t, COUNT> counters{};
};

// A sample of an Ostrel chipset.
struct OstrelCqePayload {
    int32_t rssi = 0;
    BrelTagCsrSummaryStatsInfo stats;
};
