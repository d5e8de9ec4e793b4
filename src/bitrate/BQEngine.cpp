#include "bitrate/BQEngine.h"

#include "OrvSrm.h"
#include "base/Callback.h"
#include "base/Log.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "bitrate/BQSampling.h"
#include "bitrate/BrelBqeAnalyzers.h"
#include "policy/OrvPolicyConfig.h"
#include "profile/HuxConfigParameters.h"

namespace {

constexpr LogModule kLogModule = LogModule::kBitrate;

uint32_t minutesToSeconds(uint32_t minutes) {
    return saturate<uint32_t>(std::chrono::seconds(std::chrono::minutes(minutes)).count());
}

const BQEngine* clientOf(void* handle) {
    return callbackOwner<BQEngine>(handle, kLogModule);
}

}  // namespace

BQEngine::BQEngine(OrvTimer& /*timer*/, const HuxConfigParameters& params) : mParams(params) {}

BQEngine::~BQEngine() {
    HUX_LOGD("~BQEngine()");
    if (BQSampling* shared = sampling()) shared->detach(this);
}

void BQEngine::Initialize(ResultCallback callback, void* context, BQSampling* sampling,
                          const ControllerStateView* controller) {
    mCallback = callback;
    mContext = context;
    mSampling = sampling ? sampling->weakReference() : std::weak_ptr<BQSampling>();
    mController = controller;
    mSrm = OrvSrm::getInstance();
    HUX_LOGD("BQEngine initialized");
}

unsigned BQEngine::getWwanThreshold() const {
    const _Wlan wlan = mSrm ? mSrm->getWlanInfo() : _Wlan{};
    const orv_rat_subtype subtype =
        OrvSrm::_wwansubrat == SUBTYPE_UNKNOWN ? SUBTYPE_GPRS : OrvSrm::_wwansubrat;
    unsigned threshold = 0;
    mParams.getBqeThreshold(fieldText(wlan.ssid).c_str(), subtype, threshold);
    HUX_LOGD("BQEngine::getWwanThreshold = %u", threshold);
    return threshold;
}

BaseCqeStateEnum_e BQEngine::getCqeState() const {
    return mController ? mController->CqeState() : CQE_DISABLE;
}

BQEngineOutcome BQEngine::performShortermHistoryAnalysis(void* handle, const std::string& /*bssid*/,
                                                         const BrelBqerQueue& history) {
    const BQEngine* self = clientOf(handle);
    if (!self) return BQE_OUTCOME_NO_CLIENT;
    const BrelBqeHistoryAnalysisResult result = BrelBqeShortTermHistoryAnalyzer().analyze(
        history, self->getWwanThreshold(), policyOrDefaults().bqe.BQE_validity_short_timer);

    if (result.code != BQE_HISTORY_GOOD) {
        HUX_LOGD("Short term history bad or old or unknown, bpsAverage:[%u]", result.bps);
        return BQE_OUTCOME_PENDING;
    }
    HUX_LOGD("Short term history good and recent, bpsAverage:[%u]", result.bps);
    return self->mCallback ? self->report(RESULT_MEASURED, result.bps) : BQE_OUTCOME_PENDING;
}

BQEngineOutcome BQEngine::performLongTermHistoryAnalysis(void* handle, bool checkGood,
                                                         const std::string& /*bssid*/,
                                                         const BrelBqerQueue& history) {
    const BQEngine* self = clientOf(handle);
    if (!self) return BQE_OUTCOME_NO_CLIENT;
    const BrelBqeConfigType& config = policyOrDefaults().bqe;
    const BrelBqeHistoryAnalysisResult result = BrelBqeLongTermHistoryAnalyzer().analyze(
        history, self->getWwanThreshold(), config.BQE_Past_Size,
        minutesToSeconds(config.BQE_good_validity), minutesToSeconds(config.BQE_bad_validity));

    if (result.code == BQE_HISTORY_GOOD) {
        HUX_LOGD("Long term history good and recent, bpsAverage:[%u]", result.bps);
        if (checkGood && self->mCallback) return self->report(RESULT_MEASURED, result.bps);
    } else if (result.code == BQE_HISTORY_INCONCLUSIVE) {
        HUX_LOGD("Long term history old or unknown, bpsAverage:[%u]", result.bps);
    } else if (!checkGood) {
        HUX_LOGD("Long term history bad, bpsAverage:[%u]", result.bps);
        if (self->mCallback) return self->report(RESULT_FORCE_STOPPED_AND_FAILED);
    }
    return BQE_OUTCOME_PENDING;
}

BQEngineOutcome BQEngine::analyzeCrowdInfo(void* handle, const BrelBqeCrowdInfo& info,
                                           bool secondAttempt) {
    HUX_TRACE();
    const BQEngine* self = clientOf(handle);
    if (!self) return BQE_OUTCOME_NO_CLIENT;
    const BrelBqeCrowdAnalysisCode code = BrelBqeCrowdInfoAnalyzer().analyze(
        info, self->getWwanThreshold(), minutesToSeconds(policyOrDefaults().bqe.BQE_bad_validity));
    HUX_LOGD("Got crowd result = %d", code);

    // Bad figures count only once the user's own traffic has had its chance to disprove them.
    const bool decisive = code == BQE_CROWD_GOOD || (code == BQE_CROWD_BAD && secondAttempt);
    if (!decisive) return BQE_OUTCOME_PENDING;
    if (code == BQE_CROWD_GOOD && secondAttempt) {
        HUX_LOGW("Crowd info GOOD at second attempt of crowd sourcing post passive bqe");
    }
    const BQEngineOutcome outcome = self->report(RESULT_MEASURED, info.throughput);
    HUX_LOGD("Called result callback, client satisfied, %d", outcome);
    return outcome;
}

BQEngineOutcome BQEngine::onBpsAvailable(void* handle, uint32_t bps, bool passive) {
    const BQEngine* self = clientOf(handle);
    if (!self) return BQE_OUTCOME_NO_CLIENT;
    const unsigned threshold = self->getWwanThreshold();
    const bool passed = threshold <= bps;
    const char* comparison = passed ? "<=" : ">";

    if (!passive) {
        HUX_LOGD("onBpsAvailable - active case, wwan %s wlan", comparison);
        self->report(RESULT_MEASURED, bps);
        return passed ? BQE_OUTCOME_PENDING : BQE_OUTCOME_SATISFIED;
    }
    HUX_LOGD("passive sampling %s because WWAN Threshold=%u bps %s WLAN avg bps %u",
             passed ? "passed" : "failed", threshold, comparison, bps);
    if (!passed) {
        HUX_LOGD("Bitrate %u bps is below wwan threshold %u, start active probing for this client",
                 bps, threshold);
        return BQE_OUTCOME_PENDING;
    }
    HUX_LOGD("Evaluated BQE for client , BPS %u bps, reporting back...", bps);
    return self->report(RESULT_MEASURED, bps);
}

BQEngineOutcome BQEngine::forceResult(void* handle, int result) {
    const BQEngine* self = clientOf(handle);
    if (!self) return BQE_OUTCOME_NO_CLIENT;
    switch (result) {
        case RESULT_FORCE_STOPPED_AND_PASSED:
            HUX_LOGD("Reporting RESULT_FORCE_STOPPED_AND_PASSED");
            return self->report(RESULT_FORCE_STOPPED_AND_PASSED);
        case RESULT_FORCE_STOPPED_AND_FAILED:
            HUX_LOGD("Reporting RESULT_FORCE_STOPPED_AND_FAILED");
            return self->report(RESULT_FORCE_STOPPED_AND_FAILED);
        default:
            HUX_LOGD("invalid result forced");
            return BQE_OUTCOME_PENDING;
    }
}

BQEngineOutcome BQEngine::evaluateActiveResult(void* handle, uint32_t bps) {
    HUX_LOGD("BevaluateActiveResult = recvd BQEngine =%p ", handle);
    const BQEngine* self = clientOf(handle);
    return self ? self->report(RESULT_MEASURED, bps) : BQE_OUTCOME_NO_CLIENT;
}

bool BQEngine::isActivePassed(void* handle, uint32_t bps) {
    const BQEngine* self = clientOf(handle);
    return self && self->getWwanThreshold() <= bps;
}

BQEngineOutcome BQEngine::report(BqeResult_t result, uint32_t bps) const {
    if (mCallback) mCallback(result, bps, mContext);
    return BQE_OUTCOME_SATISFIED;
}
