#pragma once

#include <cstdint>

#include "base/Export.h"
#include "bitrate/BrelBqeCrowdInfoStore.h"
#include "bitrate/BrelBqerQueue.h"

// Three ways to judge an access point without measuring it. Each compares what is known with a
// client's threshold in bits per second. Validities are in seconds.

enum BrelBqeHistoryAnalysisCode : int32_t {
    BQE_HISTORY_GOOD = 0,
    BQE_HISTORY_EMPTY = -1,         // short term
    BQE_HISTORY_INCONCLUSIVE = -1,  // long term
    BQE_HISTORY_OLD = -2,           // short term
    BQE_HISTORY_BAD = -3,
};

struct BrelBqeHistoryAnalysisResult {
    BrelBqeHistoryAnalysisCode code = BQE_HISTORY_INCONCLUSIVE;
    uint32_t bps = 0;

    bool operator==(const BrelBqeHistoryAnalysisResult&) const = default;
};

enum BrelBqeCrowdAnalysisCode : int32_t {
    BQE_CROWD_GOOD = 0,
    BQE_CROWD_BAD = -1,
    BQE_CROWD_INCONCLUSIVE = -2,
};

// Goes by the newest result, whose bitrate comes with both good and bad.
class HUX_EXPORT BrelBqeShortTermHistoryAnalyzer {
public:
    BrelBqeHistoryAnalysisResult analyze(const BrelBqerQueue& queue, uint32_t threshold,
                                         uint32_t validity) const;
};

// Goes by at least `pastSize` results, whose mean must lie more than one standard deviation from
// the threshold. The mean comes with good only.
class HUX_EXPORT BrelBqeLongTermHistoryAnalyzer {
public:
    BrelBqeHistoryAnalysisResult analyze(const BrelBqerQueue& queue, uint32_t threshold,
                                         size_t pastSize, uint32_t goodValidity,
                                         uint32_t badValidity) const;
};

// Goes by the crowd's throughput, with the same margin.
class HUX_EXPORT BrelBqeCrowdInfoAnalyzer {
public:
    BrelBqeCrowdAnalysisCode analyze(const BrelBqeCrowdInfo& info, uint32_t threshold,
                                     uint32_t badValidity) const;
};
