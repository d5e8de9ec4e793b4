#pragma once

#include <ctime>

#include "channel/CQEClientStrategy.h"
#include "channel/LinkScore.h"
#include "channel/WlanRawStats.h"

class BrelByteCounter;

// The estimator for the Tarsk family. Beside the averaged RSSI it judges the MAC layer, which is
// bad when one direction is both slow and full of errors while little data gets through. For the
// multi-link profile it also scores the link with every sample.
class HUX_EXPORT CQEClientTarsk : public CQEClientStrategy {
public:
    // Whether one direction's frames went mostly by slow modulations on narrow channels.
    struct RateTest {
        bool low = false;
        bool overflow = false;
    };

    // The byte counts come with the samples, so `byteCounter` is not read.
    CQEClientTarsk(OrvTimer& timer, BrelByteCounter& byteCounter, CQEResultCb_t callback,
                   void* userData, const HuxConfigParameters& config, OrvSrm& srm,
                   const std::string& profile);

    void onDataAvailable(void* payload) override;
    void resetCQEData() override;
    void run() override;

    // Adds one interval's error rates to the filters.
    void computeAvgDeltaMacStats(double rxMpduPer, double txMsduDrop, double txMpduPer,
                                 double peram);
    RateTest low_rx_rate() const;
    RateTest low_tx_rate() const;
    static int64_t timediff_ms(timespec now, timespec before);
    static void printMacStats(const WlanRawStats* stats, macStatsSampleType_t type);

    void updateLqeResult() const;
    static float computeTolvMacMetricScore(float rate, float low, float high);
    void resetTolvData();
    // Forgets every average, and keeps the samples.
    void purge();

private:
    enum class MacVerdict { kGood, kBad, kNoOutcome };

    RssiVerdict judgeBeaconRssi(float avg);
    MacVerdict judgeMac(float avg);
    MacVerdict judgeInterval(float avg, int64_t elapsedMillis);
    MacVerdict restartAfterOverflow();
    void filterErrorRates();
    bool isRxBad(bool rateLow) const;
    bool isTxBad(bool rateLow) const;
    void averageThroughput(int64_t elapsedMillis);
    void forgetMacAverages();
    void recordChange(const CQEngineOutcome& outcome, float avg, bool macGood);

    const bool mIsTolvProfile;
    WlanRawStats mCurrent;
    WlanRawStats mLast;
    WlanRawStats mDelta;
    MacErrorRates mFiltered;
    uint32_t mPrevByteCount = 0;
    uint32_t mByteCount = 0;
    double mAvgTput = 0;  // received bits per second
    timespec mLastSampleTime{};
    LinkScore mScore;
};

// Sulvo and Pelgor samples are judged exactly as Tarsk samples are.
class HUX_EXPORT CQEClientSulvo : public CQEClientTarsk {
public:
    using CQEClientTarsk::CQEClientTarsk;
};
