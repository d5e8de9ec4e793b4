/*
 * Judges an access point against a threshold from what is already known, keeping no state between
 * calls. The short-term analyzer compares the newest result directly. The long-term and crowd
 * analyzers build a Spread from a mean and a deviation, and decide only when the whole spread lies
 * on one side of the threshold. What is missing, disabled or too old is turned away by its own
 * code, so that a caller can tell it from a bad bitrate.
 */
#include "bitrate/BrelBqeAnalyzers.h"

#include <cinttypes>

#include "base/Log.h"

namespace {

constexpr LogModule kLogModule = LogModule::kBitrate;

// The bitrates within one standard deviation of a mean.
struct Spread {
    uint32_t mean;
    uint32_t deviation;

    // Signed 64-bit arithmetic keeps a deviation larger than the mean from wrapping: mean 1000000
    // and deviation 1500000 give -500000, where uint32_t would give a huge bitrate that passes any
    // usual threshold.
    int64_t worst() const { return int64_t{mean} - deviation; }
    int64_t best() const { return int64_t{mean} + deviation; }
    // Strict, like isBelow: a spread that just touches the threshold is on neither side.
    bool isAbove(uint32_t threshold) const { return worst() > threshold; }
    bool isBelow(uint32_t threshold) const { return best() < threshold; }
};

// `mayPass` and `mayFail` tell whether the results are recent enough for either verdict. With
// threshold 4000000, mean 5000000 and deviation 500000, the worst case is 4500000, so the verdict
// is good if `mayPass` holds. A deviation of 1200000 gives 3800000 to 6200000, which decides
// nothing.
BrelBqeHistoryAnalysisResult judgeLongTerm(const Spread& spread, uint32_t threshold, bool mayPass,
                                           bool mayFail) {
    const bool above = spread.isAbove(threshold);
    const bool below = spread.isBelow(threshold);
    HUX_LOGD("olderThanGoodValidity[%d], olderThanBadValidity[%d]", !mayPass, !mayFail);
    HUX_LOGD("thresholdBelowStdDev[%d], thresholdAboveStdDev[%d]", above, below);
    if (above && mayPass) {
        HUX_LOGD("BQE LH LT: pass mean[%u] stddev[%u] threshold[%u]", spread.mean, spread.deviation,
                 threshold);
        return {BQE_HISTORY_GOOD, spread.mean};
    }
    if (below && mayFail) {
        HUX_LOGD("BQE LH LT: fail mean[%u] stddev[%u] threshold[%u]", spread.mean, spread.deviation,
                 threshold);
        // `bps` is left at 0 here, unlike in the short-term analyzer.
        return {BQE_HISTORY_BAD};
    }
    // Only the log text depends on this choice. `above` can still be true here only because
    // `mayPass` was false.
    if (above || !mayFail) {
        HUX_LOGD("BQE LH LT: unknown: too old");
    } else {
        HUX_LOGD("BQE LH LT: unknown: too close to threshold, mean[%u], stddev[%u], threshold[%u]",
                 spread.mean, spread.deviation, threshold);
    }
    return {BQE_HISTORY_INCONCLUSIVE};
}

}  // namespace

BrelBqeHistoryAnalysisResult BrelBqeShortTermHistoryAnalyzer::analyze(const BrelBqerQueue& queue,
                                                                      uint32_t threshold,
                                                                      uint32_t validity) const {
    HUX_LOGT("%s:%d:threshold[%u]:validity duration[%u]", HUX_HERE, threshold, validity);
    if (queue.empty()) {
        HUX_LOGD("Short term history empty");
        return {BQE_HISTORY_EMPTY};
    }
    const auto [bps, time] = queue.getLatest();
    // A result exactly `validity` seconds old still counts.
    if (ageOf(time) > validity) {
        HUX_LOGD("Short term history old");
        return {BQE_HISTORY_OLD};
    }
    // A bitrate equal to the threshold is bad, so good means strictly more.
    if (bps <= threshold) {
        HUX_LOGD("Short term history recent but bad");
        return {BQE_HISTORY_BAD, bps};
    }
    HUX_LOGD("Short term history good and recent");
    return {BQE_HISTORY_GOOD, bps};
}

BrelBqeHistoryAnalysisResult BrelBqeLongTermHistoryAnalyzer::analyze(const BrelBqerQueue& queue,
                                                                     uint32_t threshold,
                                                                     size_t pastSize,
                                                                     uint32_t goodValidity,
                                                                     uint32_t badValidity) const {
    HUX_LOGT("%s:%d:entries:[%zu]:threshold[%u]:pastSize[%zu]:goodDuration[%u]:badDuration[%u]",
             HUX_HERE, queue.size(), threshold, pastSize, goodValidity, badValidity);
    // Needed besides the size check below, which lets an empty queue through when `pastSize` is 0;
    // getLatest needs an entry.
    if (queue.empty()) {
        HUX_LOGD("BQE Local history is empty");
        return {BQE_HISTORY_INCONCLUSIVE};
    }
    if (queue.size() < pastSize) {
        HUX_LOGD("BQE Local history has too few samples:[%zu]", queue.size());
        return {BQE_HISTORY_INCONCLUSIVE};
    }
    const Spread spread{queue.getBqeMean(), queue.getStdDev()};
    HUX_LOGD("Active BQE Mean:[%u], StdDev[%u]", spread.mean, spread.deviation);
    // The age of the newest result stands for the whole queue, however old the others are.
    const uint32_t age = ageOf(queue.getLatest().second);
    return judgeLongTerm(spread, threshold, age <= goodValidity, age <= badValidity);
}

BrelBqeCrowdAnalysisCode BrelBqeCrowdInfoAnalyzer::analyze(const BrelBqeCrowdInfo& info,
                                                           uint32_t threshold,
                                                           uint32_t badValidity) const {
    HUX_LOGT("%s:%d:toPerform[%d],icdTs[%lu],tput[%u],sDev[%u],threshold[%u],badValidity[%u s]",
             HUX_HERE, info.perform, info.time, info.throughput, info.stdDev, threshold,
             badValidity);
    // One validity limits both verdicts here. The default info of an unknown access point has
    // `perform` false, so it ends here too.
    if (!info.perform || ageOf(info.time) > badValidity) {
        HUX_LOGD("BQE CS: unknown :: old info or disabled");
        return BQE_CROWD_INCONCLUSIVE;
    }
    const Spread spread{info.throughput, info.stdDev};
    HUX_LOGD("BQE CS: worst[%" PRId64 "], best[%" PRId64 "], threshold[%u]", spread.worst(),
             spread.best(), threshold);
    if (spread.isAbove(threshold)) return BQE_CROWD_GOOD;
    if (spread.isBelow(threshold)) return BQE_CROWD_BAD;
    HUX_LOGD("BQE CS: unknown :: too close to threshold");
    return BQE_CROWD_INCONCLUSIVE;
}
