#include "channel/CQEClientTarsk.h"

#include <numeric>

#include "base/Clock.h"
#include "base/Log.h"
#include "base/Numbers.h"
#include "base/ProfileNames.h"
#include "base/Text.h"
#include "channel/Radio.h"
#include "policy/OrvPolicyConfig.h"

namespace {

constexpr LogModule kLogModule = LogModule::kChannel;

using RateTest = CQEClientTarsk::RateTest;

constexpr MacHysteresis::Wording kWording = {
    .good = "MAC Metrics reports GOOD.",
    .goodAfterOtherReason = "MAC Metrics reports GOOD, previous CQE_BAD due to other reason",
    .cancelledByRssi = "Cancel MAC hysteresis timer due to RSSI",
    .tooWeakLevel = ORV_LOG_TRACE,
};

// Low when the entries up to `lastSlow` hold at least as many frames as those beyond.
RateTest testHistogram(const WlanRawStats::Counters& frames, uint32_t lastSlow) {
    const auto firstFast = frames.begin() + std::min(size_t{lastSlow} + 1, frames.size());
    const uint64_t slow = std::accumulate(frames.begin(), firstFast, uint64_t{0});
    const uint64_t fast = std::accumulate(firstFast, frames.end(), uint64_t{0});
    return {.low = slow >= fast, .overflow = overflowsCounter(std::max(slow, fast))};
}

RateTest combine(RateTest modulation, RateTest bandwidth) {
    return {.low = modulation.low && bandwidth.low,
            .overflow = modulation.overflow || bandwidth.overflow};
}

}  // namespace

CQEClientTarsk::CQEClientTarsk(OrvTimer& timer, BrelByteCounter& /*byteCounter*/,
                               CQEResultCb_t callback, void* userData,
                               const HuxConfigParameters& config, OrvSrm& srm,
                               const std::string& profile)
    : CQEClientStrategy(timer, callback, userData, config, srm, profile),
      mIsTolvProfile(profile == kTolvProfile) {}

void CQEClientTarsk::onDataAvailable(void* payload) {
    const auto& sample = *static_cast<const TarskCqePayload*>(payload);
    mCurrent = sample.stats;
    mPrevByteCount = std::exchange(mByteCount, sample.byteCount);
    run();
}

void CQEClientTarsk::run() {
    traceRun(HUX_HERE);
    mScore.beginSample();
    if (kVerbose) printMacStats(&mCurrent, CURRENT_MAC_STATS);
    HUX_LOGI("Current Beacon RSSI: %d", mCurrent.beacon_rssi);
    if (!isPlausibleRssi(mCurrent.beacon_rssi)) {
        HUX_LOGE("Read RSSI is out of range (>=%d or <=%d). Bail", kHighestRssi + 1,
                 kLowestRssi - 1);
        return;
    }
    const float avg = addRssiSample(mCurrent.beacon_rssi).value_or(kNoRssi);
    mHysteresis.cancelIfWeak(avg, kWording);
    const RssiVerdict rssi = judgeBeaconRssi(avg);
    const MacVerdict mac = judgeMac(avg);
    if (mac == MacVerdict::kNoOutcome) return;

    const CQEngineOutcome outcome = conclude(rssi, mac == MacVerdict::kGood, mLastOutcome);
    if (outcome != mLastOutcome) {
        recordChange(outcome, avg, mac == MacVerdict::kGood);
        if (!report(outcome)) return;
    }
    if (mIsTolvProfile) updateLqeResult();
}

CQEClientTarsk::RssiVerdict CQEClientTarsk::judgeBeaconRssi(float avg) {
    if (mIsTolvProfile) return mScore.scoreRssi(avg) ? RssiVerdict::kGood : RssiVerdict::kBad;
    const RssiVerdict verdict = judgeRssi(avg, mLastOutcome);
    if (verdict == RssiVerdict::kBad) {
        logRssiTooLow();
    } else if (verdict == RssiVerdict::kUnchanged) {
        logUnchanged("Same as previous outcome:", mLastOutcome);
    } else if (verdict == RssiVerdict::kInconclusive) {
        HUX_LOGI(
            "Setting CQE Result (BAD:false/GOOD:true) : %s,  Reason = %s, avg RSSI(dbm): %f and "
            "Prev Avg RSSI(dbm): %f",
            boolText(false), cqeReasonText(CQ_CC_INCONCLUSIVE), avg, mPreviousAvgRssi);
    }
    return verdict;
}

// Without an interval to judge, the MAC layer counts as good.
CQEClientTarsk::MacVerdict CQEClientTarsk::judgeMac(float avg) {
    const std::optional<timespec> now = readClock(CLOCK_BOOTTIME);
    if (!now) {
        HUX_LOGE("gettime failed: %s", errnoText().c_str());
        return MacVerdict::kGood;
    }
    const int64_t elapsedMillis = timediff_ms(*now, std::exchange(mLastSampleTime, *now));
    if (std::exchange(mFirstMacSample, false)) {
        mLast = mCurrent;
        return MacVerdict::kGood;
    }
    mDelta = mCurrent - mLast;
    mLast = mCurrent;
    if (kVerbose) printMacStats(&mDelta, DELTA_MAC_STATS);
    if (overflowsCounter(
            std::max({mDelta.rxAttempts(), mDelta.txAttempts(), mDelta.expectedMpdus()}))) {
        return restartAfterOverflow();
    }
    filterErrorRates();
    return judgeInterval(avg, elapsedMillis);
}

CQEClientTarsk::MacVerdict CQEClientTarsk::judgeInterval(float avg, int64_t elapsedMillis) {
    const RateTest rx = low_rx_rate();
    if (rx.overflow) return restartAfterOverflow();
    const bool rxBad = isRxBad(rx.low);
    const RateTest tx = low_tx_rate();
    if (tx.overflow) return restartAfterOverflow();
    const bool txBad = isTxBad(tx.low);
    if (mIsTolvProfile) mScore.scoreMac(rx.low, tx.low, mFiltered, mConfig.tarskConfigType);

    if (!activeModulesConfiguration()) {
        HUX_LOGE("compute tput: modules config is null");
        return MacVerdict::kGood;
    }
    averageThroughput(elapsedMillis);
    if (mIsTolvProfile && !mScore.scoreThroughput(mDelta, elapsedMillis)) {
        return MacVerdict::kNoOutcome;
    }
    mIsCQEEvalFirstTime = false;

    const bool looksBad = (rxBad || txBad) && mAvgTput < mConfig.tarskConfigType.Cqe_Tput_Thr;
    if (!looksBad) HUX_LOGT("Instant MAC Metrics reports GOOD. ");
    return mHysteresis.judge(!looksBad, avg, mLastOutcome, kWording) ? MacVerdict::kGood
                                                                     : MacVerdict::kBad;
}

CQEClientTarsk::MacVerdict CQEClientTarsk::restartAfterOverflow() {
    HUX_LOGE("Mac stats overflow detected. Reset the stats");
    resetCQEData();
    return MacVerdict::kNoOutcome;
}

void CQEClientTarsk::filterErrorRates() {
    const double rxMpduPer = shareOf(mDelta.data_mpdu_err_rx, mDelta.rxAttempts());
    const double txMsduDrop = shareOf(mDelta.msdu_overflow_tx, mDelta.msdu_enqueue_tx);
    const double txMpduPer = shareOf(mDelta.mpdu_requeued_tx, mDelta.txAttempts());
    const double peram = shareOf(mDelta.MPDU_missed, mDelta.expectedMpdus());
    if (kVerbose) {
        HUX_LOGT(
            "%s:%d, rx_mpdu_per_delta =%f,  tx_msdu_drop_delta =%f, tx_mpdu_per_delta=%f, "
            "peram_delta=%f",
            HUX_HERE, rxMpduPer, txMsduDrop, txMpduPer, peram);
        logTarskThresholds();
    }
    computeAvgDeltaMacStats(rxMpduPer, txMsduDrop, txMpduPer, peram);
}

void CQEClientTarsk::computeAvgDeltaMacStats(double rxMpduPer, double txMsduDrop, double txMpduPer,
                                             double peram) {
    if (kVerbose && mIsCQEEvalFirstTime) HUX_LOGT("%s:%d isCQEEvalFirstTime = true", HUX_HERE);
    const double alpha = mIsCQEEvalFirstTime ? 1 : mConfig.MACStatsAveragingAlpha;
    mFiltered = {.rx_mpdu_per = smooth(mFiltered.rx_mpdu_per, rxMpduPer, alpha),
                 .tx_msdu_drop = smooth(mFiltered.tx_msdu_drop, txMsduDrop, alpha),
                 .tx_mpdu_per = smooth(mFiltered.tx_mpdu_per, txMpduPer, alpha),
                 .peram = smooth(mFiltered.peram, peram, alpha)};
    if (kVerbose) {
        HUX_LOGT(
            "%s:%d rx_mpdu_per_filt = %f, tx_msdu_drop_filt = %f,tx_mpdu_per_filt =%f, peram_filt "
            "= %f ",
            HUX_HERE, mFiltered.rx_mpdu_per, mFiltered.tx_msdu_drop, mFiltered.tx_mpdu_per,
            mFiltered.peram);
    }
}

RateTest CQEClientTarsk::low_rx_rate() const {
    const BrelTarskConfigType& config = mConfig.tarskConfigType;
    return combine(testHistogram(mDelta.rx_mcs_counters, config.Rx_Mcs_Thr),
                   testHistogram(mDelta.rx_bw_counters, config.Rx_Bw_Thr));
}

RateTest CQEClientTarsk::low_tx_rate() const {
    const BrelTarskConfigType& config = mConfig.tarskConfigType;
    return combine(testHistogram(mDelta.tx_mcs_counters, config.Tx_Mcs_Thr),
                   testHistogram(mDelta.tx_bw_counters, config.Tx_Bw_Thr));
}

// An error rate counts when enough frames were tried to trust it, and too few got through.
bool CQEClientTarsk::isRxBad(bool rateLow) const {
    const BrelTarskConfigType& config = mConfig.tarskConfigType;
    const bool corrupted = mFiltered.rx_mpdu_per > config.Rmp_Thr &&
                           mDelta.rxAttempts() > config.Rmp_Cnt_Thr &&
                           mDelta.data_mpdu_rx < config.Rmp_Ubcnt_Thr;
    const bool missed = mFiltered.peram > config.Peram_Thr &&
                        mDelta.expectedMpdus() > config.Peram_Cnt_Thr &&
                        mDelta.MPDU_delivered < config.Peram_Ubcnt_Thr;
    const bool bad = rateLow && (corrupted || missed);
    if (bad) HUX_LOGW("%s:%d, rx_bad = true", HUX_HERE);
    return bad;
}

bool CQEClientTarsk::isTxBad(bool rateLow) const {
    const BrelTarskConfigType& config = mConfig.tarskConfigType;
    const bool dropped =
        mFiltered.tx_msdu_drop > config.Tmd_Thr && mDelta.msdu_enqueue_tx > config.Tmd_Cnt_Thr;
    const bool requeued = mFiltered.tx_mpdu_per > config.Tmr_Thr &&
                          mDelta.txAttempts() > config.Tmr_Cnt_Thr &&
                          mDelta.mpdu_enqueue_tx < config.Tmr_Ubcnt_Thr;
    const bool bad = rateLow && (dropped || requeued);
    if (bad) HUX_LOGW("%s:%d, tx_bad = true", HUX_HERE);
    return bad;
}

void CQEClientTarsk::averageThroughput(int64_t elapsedMillis) {
    if (elapsedMillis == 0 || mByteCount < mPrevByteCount) return;
    const double seconds = static_cast<double>(elapsedMillis) / kMillisPerSecond;
    const double raw = (mByteCount - mPrevByteCount) / seconds * kBitsPerByte;
    mAvgTput = smooth(mAvgTput, raw, kThroughputWeight);
    HUX_LOGE("byteCount =%u, prevbyteCount = %u, rawTput =%f, mAvgTput = %f", mByteCount,
             mPrevByteCount, raw, mAvgTput);
}

int64_t CQEClientTarsk::timediff_ms(timespec now, timespec before) {
    return millisBetween(before, now);
}

void CQEClientTarsk::recordChange(const CQEngineOutcome& outcome, float avg, bool macGood) {
    HUX_LOGI(
        "Notify CQE Result (BAD:false/GOOD:true) : %s,  Reason = %s, Current Avg RSSI(dbm): %f and "
        "Prev Avg RSSI(dbm): %f",
        boolText(outcome.result == CQE_RESULT_GOOD), cqeReasonText(outcome.reason), avg,
        mPreviousAvgRssi);
    if (!macGood) {
        printMacStats(&mCurrent, CURRENT_MAC_STATS);
        printMacStats(&mDelta, DELTA_MAC_STATS);
    }
    mSrm.logPkt = {.avgRssi = static_cast<int32_t>(avg),
                   .rx_mpdu_per_filt = mFiltered.rx_mpdu_per,
                   .peram_filt = mFiltered.peram,
                   .tx_msdu_drop_filt = mFiltered.tx_msdu_drop,
                   .tx_mpdu_per_filt = mFiltered.tx_mpdu_per};
    mSrm.hasLogPkt = true;
    HUX_LOGI("setLogPkt called. hasLogPkt : %s, ", boolText(mSrm.hasLogPkt));
}

void CQEClientTarsk::printMacStats(const WlanRawStats* stats, macStatsSampleType_t type) {
    if (!stats) return;
    for (const auto dump : {&WlanRawStats::dumpVariables, &WlanRawStats::dumpTxMCSCounters,
                            &WlanRawStats::dumpRxMcsCounters, &WlanRawStats::dumpTxBWCounters,
                            &WlanRawStats::dumpRxBWCounters, &WlanRawStats::dumpReserved}) {
        HUX_LOGI("%s: %s ", nameIn(macStatsSampleTypeString, type), (stats->*dump)().c_str());
    }
}

void CQEClientTarsk::updateLqeResult() const {
    if (!mLqeCallback) return;
    const int score = mScore.total();
    HUX_LOGT("lqeResultCb with score %d", score);
    mLqeCallback(score, mLqeUserData);
}

float CQEClientTarsk::computeTolvMacMetricScore(float rate, float low, float high) {
    return LinkScore::scoreErrorRate(rate, low, high);
}

void CQEClientTarsk::resetCQEData() {
    CQEClientStrategy::resetCQEData();
    mCurrent.reset();
    mLast.reset();
    mDelta.reset();
    forgetMacAverages();
}

void CQEClientTarsk::resetTolvData() {
    mScore.reset();
}

void CQEClientTarsk::purge() {
    mAvgRssi.reset();
    forgetMacAverages();
    resetTolvData();
}

void CQEClientTarsk::forgetMacAverages() {
    mFiltered = {};
    mPrevByteCount = 0;
    mByteCount = 0;
    mAvgTput = 0;
    mLastSampleTime = {};
}
