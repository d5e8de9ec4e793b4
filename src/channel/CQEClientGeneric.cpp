#include "channel/CQEClientGeneric.h"

#include "base/Log.h"
#include "base/Text.h"

namespace {

constexpr LogModule kLogModule = LogModule::kChannel;

}  // namespace

CQEClientGeneric::CQEClientGeneric(OrvTimer& timer, CQEResultCb_t callback, void* userData,
                                   const HuxConfigParameters& config, OrvSrm& srm,
                                   const std::string& profile)
    : CQEClientStrategy(timer, callback, userData, config, srm, profile) {}

void CQEClientGeneric::onDataAvailable(void* payload) {
    mCurrentRssi = *static_cast<const int*>(payload);
    run();
}

void CQEClientGeneric::run() {
    traceRun(HUX_HERE);
    const std::optional<float> avg = addRssiSample(mCurrentRssi);
    if (!avg) {
        HUX_LOGE("computeAvgRSSI returned Error");
        return;
    }
    const CQEngineOutcome outcome = computeCQE(*avg);
    if (outcome == mLastOutcome) return;
    HUX_LOGI(
        "Notify CQE Result (BAD:false/GOOD:true) : %s,  Reason = %s, Avg RSSI(dbm): %f and Prev "
        "Avg RSSI(dbm): %f",
        boolText(outcome.result == CQE_RESULT_GOOD), cqeReasonText(outcome.reason), *avg,
        mPreviousAvgRssi);
    report(outcome);
}

CQEngineOutcome CQEClientGeneric::computeCQE(float avg) const {
    const RssiVerdict verdict = judgeRssi(avg, mLastOutcome);
    if (mIsInternetProfile) return internetOutcome(verdict == RssiVerdict::kGood);
    switch (verdict) {
        case RssiVerdict::kGood:
            return {CQE_RESULT_GOOD, CQ_CC_RSSI};
        case RssiVerdict::kBad:
            logRssiTooLow();
            return {CQE_RESULT_BAD, CQ_CC_RSSI};
        case RssiVerdict::kInconclusive:
            return {CQE_RESULT_BAD, CQ_CC_INCONCLUSIVE};
        case RssiVerdict::kUnchanged:
            break;
    }
    logUnchanged("same as previous outcome", mLastOutcome);
    return mLastOutcome;
}

CQEngineOutcome CQEClientGeneric::internetOutcome(bool rssiGood) const {
    if (rssiGood) {
        HUX_LOGT("RSSI looks good. Return CQE result: %s", cqeResultString[CQE_RESULT_GOOD]);
        return {CQE_RESULT_GOOD, CQ_CC_NONE};
    }
    HUX_LOGT("RSSI looks bad. ADD: %d, DROP: %d, Return CQE result: %s", getRSSIAddThreshold(),
             getRSSIDropThreshold(), cqeResultString[CQE_RESULT_BAD]);
    return {CQE_RESULT_BAD, CQ_CC_RSSI};
}
