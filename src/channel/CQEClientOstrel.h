#pragma once

#include "channel/BrelTagCsrSummaryStatsInfo.h"
#include "channel/CQEClientStrategy.h"

// The estimator for Ostrel chipsets: it judges the averaged RSSI, and a weighted sum of how often
// frames are retried and lost.
class HUX_EXPORT CQEClientOstrel : public CQEClientStrategy {
public:
    using Stats = BrelTagCsrSummaryStatsInfo;

    CQEClientOstrel(OrvTimer& timer, CQEResultCb_t callback, void* userData,
                    const HuxConfigParameters& config, OrvSrm& srm, const std::string& profile);

    void onDataAvailable(void* payload) override;
    void resetCQEData() override;
    void run() override;

    CQEngineOutcome computeCQE(CQEngineOutcome last, float avg, const Stats& averagedDelta);
    OrvRetType computeAvgDeltaMacStats(const Stats& delta, Stats& averaged) const;
    // Whether the sample looks as if the driver had restarted its counters.
    static bool discardCurrentMacStats(const Stats& delta, const Stats& current);

private:
    std::optional<float> averageRssi();
    std::optional<Stats> averageMacStats();
    void logRssiVerdict(RssiVerdict verdict, const CQEngineOutcome& last) const;
    double macMibMetric(float avg, const Stats& averagedDelta) const;
    bool macLooksGood(float avg, const Stats& averagedDelta) const;
    void logRawFigures(float avg, const Stats& delta) const;

    OstrelCqePayload mCurrent;
    Stats mPrevious;
    Stats mAveragedDelta;
    // The averaged delta's frames before the latest sample went into it.
    uint32_t mSumTxFrmCntFailCntPrevAvgDelta = 0;
    double mMacMibMetric = 0;
};
