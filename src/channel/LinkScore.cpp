/*
 * Scores a link in three parts, signal, MAC layer and throughput, which total() adds up.
 * beginSample() has to come first for each sample, because scoreMac adds to its part while the
 * other two methods overwrite theirs. Only the throughput average carries over from one sample to
 * the next, until a reset.
 */
#include "channel/LinkScore.h"

#include "base/Log.h"
#include "base/Numbers.h"
#include "channel/Radio.h"

namespace {

constexpr LogModule kLogModule = LogModule::kChannel;

constexpr float kWeakestRssi = -95;
constexpr float kStrongestRssi = -35;
// Above this the signal has all its points.
constexpr float kAmpleRssi = -65;
constexpr float kRssiPoints = 20;
constexpr float kPointsAtAmpleRssi = 18;

// For each of the two directions' speeds and each of the four error rates.
constexpr float kMacPoints = 5;
constexpr float kPointsAtThreshold = 4.5F;

// One error rate to score: member pointers to the rate and to its configured threshold, and the
// rate from which it earns nothing.
struct ScoredRate {
    const char* name;
    double MacErrorRates::*rate;
    const char* thresholdName;
    float BrelTarskConfigType::*threshold;
    float hopeless;
};

constexpr ScoredRate kScoredRates[] = {
    {"rx_mpdu_per_filt", &MacErrorRates::rx_mpdu_per, "Rmp_Thr", &BrelTarskConfigType::Rmp_Thr,
     0.3F},
    {"tx_mpdu_per_filt", &MacErrorRates::tx_mpdu_per, "Tmr_Thr", &BrelTarskConfigType::Tmr_Thr,
     0.8F},
    {"tx_msdu_drop_filt", &MacErrorRates::tx_msdu_drop, "Tmd_Thr", &BrelTarskConfigType::Tmd_Thr,
     0.8F},
    {"tperam_filt", &MacErrorRates::peram, "Peram_Thr", &BrelTarskConfigType::Peram_Thr, 0.3F},
};

// Throughput is scored as the driver's traffic count in this many milliseconds.
constexpr double kThroughputPeriod = 1e9;
constexpr double kLeastThroughput = 1;
constexpr double kAmpleThroughput = 10;
constexpr float kThroughputPoints = 50;

enum ReservedCounter : size_t { RX_TRAFFIC, TX_TRAFFIC };

// A sample may hold fewer reserved entries, and one that is absent counts as no traffic.
uint32_t trafficIn(const WlanRawStats& delta, ReservedCounter counter) {
    return counter < delta.reserved.size() ? delta.reserved[counter] : 0;
}

float throughputPoints(double throughput) {
    if (throughput > kAmpleThroughput) return kThroughputPoints;
    // The slope below would still give 5 points at 1, but anything under that gets none. A
    // throughput of 4 gives (1 - 6 / 10) * 50 = 20 points.
    if (throughput < kLeastThroughput) return 0;
    return static_cast<float>((1 - (kAmpleThroughput - throughput) / kAmpleThroughput) *
                              kThroughputPoints);
}

}  // namespace

bool LinkScore::scoreRssi(float avgRssi) {
    // Both limits are themselves in range. Outside them the part is left untouched, so it is 0
    // after beginSample().
    if (avgRssi < kWeakestRssi || avgRssi > kStrongestRssi) {
        HUX_LOGT("RSSI out of range to be considered for TOLV");
        return false;
    }
    if (avgRssi < kAmpleRssi) {
        // At -78 this is 20 * (1 - 13 / 65) = 16. The weakest signal in range, -95, still gets
        // about 10.8.
        mParts.rssi = kRssiPoints * (1 - (kAmpleRssi - avgRssi) / -kAmpleRssi);
    } else {
        mParts.rssi = avgRssi == kAmpleRssi ? kPointsAtAmpleRssi : kRssiPoints;
    }
    return true;
}

void LinkScore::scoreMac(bool rxRateLow, bool txRateLow, const MacErrorRates& rates,
                         const BrelTarskConfigType& config) {
    for (const auto& [direction, isLow] : {std::pair{"Rx", rxRateLow}, {"Tx", txRateLow}}) {
        if (isLow) continue;
        HUX_LOGT("%s:%d, %s is not bad", HUX_HERE, direction);
        mParts.mac += kMacPoints;
    }
    for (const ScoredRate& scored : kScoredRates) {
        const double rate = rates.*scored.rate;
        const float threshold = config.*scored.threshold;
        HUX_LOGT("%s:%d, %s %f %s %f ", HUX_HERE, scored.name, rate, scored.thresholdName,
                 threshold);
        mParts.mac += scoreErrorRate(static_cast<float>(rate), threshold, scored.hopeless);
    }
}

float LinkScore::scoreErrorRate(float rate, float low, float high) {
    if (rate == low) return kPointsAtThreshold;
    if (rate < low) return kMacPoints;
    // With limits 0.1 and 0.3, a rate of 0.2 gives half of the 5 points. If `low` is not below
    // `high`, a rate that gets here is not below `high` either, so there is no division by zero.
    return rate < high ? (1 - (rate - low) / (high - low)) * kMacPoints : 0;
}

bool LinkScore::scoreThroughput(const WlanRawStats& delta, int64_t elapsedMillis) {
    const uint32_t rx = trafficIn(delta, RX_TRAFFIC);
    const uint32_t tx = trafficIn(delta, TX_TRAFFIC);
    // The sum is checked in 64 bits, which is what keeps the 32-bit rx + tx further down from
    // wrapping.
    if (overflowsCounter(uint64_t{rx} + tx)) {
        HUX_LOGE("mTolvByteCount overflow detected. Reset tolv stats");
        // Also wipes the signal and MAC points already given to this sample, not just the average.
        reset();
        return false;
    }
    // Without elapsed time there is no rate to work out, so the previous average is scored again.
    if (elapsedMillis > 0) {
        const double raw = (rx + tx) / (static_cast<double>(elapsedMillis) / kThroughputPeriod);
        // The average starts at 0, so a steady 10 shows as 2 after the first sample and 3.6 after
        // the second.
        mTolvAvgTput = smooth(mTolvAvgTput, raw, kThroughputWeight);
        HUX_LOGT("rx byteCount =%u, tx byteCount = %u rawTput %f mTolvAvgTput %f", rx, tx, raw,
                 mTolvAvgTput);
    }
    mParts.throughput = throughputPoints(mTolvAvgTput);
    return true;
}

int LinkScore::total() const {
    HUX_LOGT("Scores RSSI %f ThroughputScore %f MacStatsScore %f", mParts.rssi, mParts.throughput,
             mParts.mac);
    return saturate<int>(mParts.rssi + mParts.throughput + mParts.mac);
}
