#pragma once

#include "channel/WlanRawStats.h"
#include "policy/BrelModulesConfigType.h"

// How good one link of the multi-link feature is, from 0 to 100: up to 20 points for its signal, 30
// for its MAC layer and 50 for its throughput. A Tarsk-family estimator owns one and fills it in
// with each sample.
class LinkScore {
public:
    // Up to 5 points for an error rate, falling to none between `low` and `high`.
    static float scoreErrorRate(float rate, float low, float high);

    // A part that is not scored again counts as 0.
    void beginSample() { mParts = {}; }
    void reset() { *this = {}; }

    // Returns whether the signal is in the range that can be scored.
    bool scoreRssi(float avgRssi);
    void scoreMac(bool rxRateLow, bool txRateLow, const MacErrorRates& rates,
                  const BrelTarskConfigType& config);
    // Returns false, after a reset, when the traffic in `delta` overflows a counter.
    bool scoreThroughput(const WlanRawStats& delta, int64_t elapsedMillis);

    int total() const;

private:
    struct Parts {
        float rssi = 0;
        float throughput = 0;
        float mac = 0;
    };

    Parts mParts;
    double mTolvAvgTput = 0;
};
