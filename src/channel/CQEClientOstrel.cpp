#include "channel/CQEClientOstrel.h"

#include "base/Log.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "channel/Radio.h"

namespace {

constexpr LogModule kLogModule = LogModule::kChannel;

using Stats = BrelTagCsrSummaryStatsInfo;

constexpr Stats::Counter kJudgedCounters[] = {Stats::RETRY, Stats::MULTIPLE_RETRY, Stats::TX_FRAME,
                                              Stats::FAIL, Stats::ACK_FAIL};
// Half the range of a counter: it went backwards rather than wrapped.
constexpr uint32_t kImplausibleDelta = 32768;

constexpr MacHysteresis::Wording kWording = {
    .good = "MAC Metrics reports GOOD. ",
    .goodAfterOtherReason = "MAC Metrics reports GOOD. previous CQE_BAD due to other reason",
    .cancelledByRssi = "Cancel MAC hysteresis timer due toRSSI",
    .tooWeakLevel = ORV_LOG_INFO,
};

// There is one model for a strong signal and one for a weak signal.
struct MacModel {
    float retryWeight;
    float multiRetryWeight;
    float failWeight;
    float threshold;
};

MacModel modelFor(float avgRssi, const BrelOstrelConfigType& config) {
    if (avgRssi > static_cast<float>(config.RSSIModelThreshold)) {
        return {config.RetryMetricWeight2a, config.MultiRetryMetricWeight2a,
                config.FailMetricWeight2a, config.MACMibThreshold2a};
    }
    return {config.RetryMetricWeight2b, config.MultiRetryMetricWeight2b, config.FailMetricWeight2b,
            config.MACMibThreshold2b};
}

}  // namespace

CQEClientOstrel::CQEClientOstrel(OrvTimer& timer, CQEResultCb_t callback, void* userData,
                                 const HuxConfigParameters& config, OrvSrm& srm,
                                 const std::string& profile)
    : CQEClientStrategy(timer, callback, userData, config, srm, profile) {}

void CQEClientOstrel::onDataAvailable(void* payload) {
    mCurrent = *static_cast<const OstrelCqePayload*>(payload);
    run();
}

void CQEClientOstrel::resetCQEData() {
    CQEClientStrategy::resetCQEData();
    mPrevious = {};
    mAveragedDelta = {};
}

void CQEClientOstrel::run() {
    traceRun(HUX_HERE);
    const std::optional<float> avg = averageRssi();
    if (!avg) return;
    const std::optional<Stats> delta = averageMacStats();
    if (!delta) return;

    const CQEngineOutcome outcome = computeCQE(mLastOutcome, *avg, mAveragedDelta);
    logRawFigures(*avg, *delta);
    if (outcome == mLastOutcome) return;
    HUX_LOGI(
        "Notify CQE Result (BAD:false/GOOD:true) : %s,  Reason = %s, Current RSSI(dbm): %d and "
        "Prev Avg RSSI(dbm): %f",
        boolText(outcome.result == CQE_RESULT_GOOD), cqeReasonText(outcome.reason), mCurrent.rssi,
        mPreviousAvgRssi);
    report(outcome);
}

// Empty until the radio has given a first reading.
std::optional<float> CQEClientOstrel::averageRssi() {
    if (isPlausibleRssi(mCurrent.rssi)) return addRssiSample(mCurrent.rssi).value_or(kNoRssi);
    HUX_LOGT("Read RSSI is out of range (>=%d or <=%d). Ignore it. Use the previous avg rssi %f",
             kHighestRssi + 1, kLowestRssi - 1, mAvgRssi.value_or(0));
    return mAvgRssi;
}

// Returns the delta that went into the average; empty when the sample is discarded.
std::optional<Stats> CQEClientOstrel::averageMacStats() {
    const Stats previous = std::exchange(mPrevious, mCurrent.stats);
    if (std::exchange(mFirstMacSample, false)) return Stats{};

    const Stats delta = mCurrent.stats - previous;
    if (discardCurrentMacStats(delta, mCurrent.stats)) {
        HUX_LOGT("Current sample of macStats is discarded as delta is too large.");
        return std::nullopt;
    }
    mSumTxFrmCntFailCntPrevAvgDelta = mAveragedDelta.frames();
    computeAvgDeltaMacStats(delta, mAveragedDelta);
    mIsCQEEvalFirstTime = false;
    HUX_LOGT("Averaged Delta %s; sumTxFrmCntFailCnt_PrevAvgDelta %u",
             mAveragedDelta.describe().c_str(), mSumTxFrmCntFailCntPrevAvgDelta);
    return delta;
}

bool CQEClientOstrel::discardCurrentMacStats(const Stats& delta, const Stats& current) {
    const auto jumped = [&](size_t counter) { return delta[counter] >= kImplausibleDelta; };
    const auto isZero = [&](size_t counter) { return current[counter] == 0; };
    return std::ranges::any_of(kJudgedCounters, jumped) ||
           std::ranges::all_of(kJudgedCounters, isZero);
}

OrvRetType CQEClientOstrel::computeAvgDeltaMacStats(const Stats& delta, Stats& averaged) const {
    const float alpha = mIsCQEEvalFirstTime ? 1 : mConfig.MACStatsAveragingAlpha;
    Stats next;
    for (const size_t counter : kJudgedCounters) {
        next[counter] =
            saturate<uint32_t>(smooth<float>(mAveragedDelta[counter], delta[counter], alpha));
    }
    averaged = next;
    return ORV_RET_OK;
}

CQEngineOutcome CQEClientOstrel::computeCQE(CQEngineOutcome last, float avg,
                                            const Stats& averagedDelta) {
    mHysteresis.cancelIfWeak(avg, kWording);
    const RssiVerdict rssi = judgeRssi(avg, last);
    logRssiVerdict(rssi, last);

    mMacMibMetric = macMibMetric(avg, averagedDelta);
    const bool looksGood = macLooksGood(avg, averagedDelta);
    if (looksGood) HUX_LOGI("Instant Mac Metrics reports good.");
    return conclude(rssi, mHysteresis.judge(looksGood, avg, last, kWording), last);
}

double CQEClientOstrel::macMibMetric(float avg, const Stats& averagedDelta) const {
    const auto perFrame = [&](size_t counter) {
        return shareOf(averagedDelta[counter], averagedDelta.frames());
    };
    const MacModel model = modelFor(avg, mConfig.ostrelConfigType);
    const double metric = perFrame(Stats::RETRY) * model.retryWeight +
                          perFrame(Stats::MULTIPLE_RETRY) * model.multiRetryWeight +
                          perFrame(Stats::FAIL) * model.failWeight;
    if (kVerbose) {
        HUX_LOGT(
            "retry_metric: %f multi_retry_metric:%f fail_metric:%f ack_fail_metric:%f "
            "mac_mib_metric:%f avgRSSI:%f",
            perFrame(Stats::RETRY), perFrame(Stats::MULTIPLE_RETRY), perFrame(Stats::FAIL),
            perFrame(Stats::ACK_FAIL), metric, avg);
        HUX_LOGT("fail_cnt:%u tx_frm_cnt:%u FrameCntThreshold:%u ", averagedDelta[Stats::FAIL],
                 averagedDelta[Stats::TX_FRAME], mConfig.ostrelConfigType.FrameCntThreshold);
    }
    return metric;
}

// A link that sends too little, or has only begun to send, gets the benefit of the doubt.
bool CQEClientOstrel::macLooksGood(float avg, const Stats& averagedDelta) const {
    const BrelOstrelConfigType& config = mConfig.ostrelConfigType;
    return averagedDelta.frames() <= config.FrameCntThreshold ||
           mSumTxFrmCntFailCntPrevAvgDelta < config.ColdStartThreshold ||
           mMacMibMetric <= modelFor(avg, config).threshold;
}

void CQEClientOstrel::logRssiVerdict(RssiVerdict verdict, const CQEngineOutcome& last) const {
    if (verdict == RssiVerdict::kUnchanged) logUnchanged("Same as previous outcome", last);
    if (verdict != RssiVerdict::kBad) return;
    if (mIsInternetProfile) {
        logRssiTooLow();
    } else {
        HUX_LOGT(
            "RSSI too low to be considered. ADD: %d, DROP: %d, Return CQE result: %s, reason: %s",
            getRSSIAddThreshold(), getRSSIDropThreshold(), cqeResultString[CQE_RESULT_BAD],
            cqeReasonText(CQ_CC_RSSI));
    }
}

void CQEClientOstrel::logRawFigures(float avg, const Stats& delta) const {
    const BrelOstrelConfigType& config = mConfig.ostrelConfigType;
    HUX_LOGT(
        "CQE raw R %u, M %u, T %u, F %u, A %u, TB %u, f %u, tx %u, FCT %u, RMT %d, avgRSSI %f, mm "
        "%f, mth2a %f mth2b %f, rxr %u, txr %u",
        delta[Stats::RETRY], delta[Stats::MULTIPLE_RETRY], delta[Stats::TX_FRAME],
        delta[Stats::FAIL], delta[Stats::ACK_FAIL], delta[Stats::TX_BYTE],
        mAveragedDelta[Stats::FAIL], mAveragedDelta[Stats::TX_FRAME], config.FrameCntThreshold,
        mConfig.RSSIMacTimerThreshold, avg, mMacMibMetric, config.MACMibThreshold2a,
        config.MACMibThreshold2b, mCurrent.stats[Stats::RX_RATE], mCurrent.stats[Stats::TX_RATE]);
}
