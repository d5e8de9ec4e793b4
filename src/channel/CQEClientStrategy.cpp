#include "channel/CQEClientStrategy.h"

#include <algorithm>

#include "base/Callback.h"
#include "base/Log.h"
#include "base/ProfileNames.h"
#include "base/Text.h"
#include "channel/Radio.h"
#include "policy/OrvPolicyConfig.h"
#include "profile/HuxConfigParameters.h"

namespace {

constexpr LogModule kLogModule = LogModule::kChannel;

// The bounds of the previous RSSI average's share in the next.
constexpr float kLeastAlpha = 0.1F;
constexpr float kMostAlpha = 0.9F;

constexpr CQEngineOutcome kInconclusive{CQE_RESULT_BAD, CQ_CC_INCONCLUSIVE};

bool acceptBand(OrvFreqBand band) {
    if (band >= ORV_BAND_COUNT) HUX_LOGW("ignoring unknown frequency band %u", band);
    return band < ORV_BAND_COUNT;
}

}  // namespace

const bool CQEClientStrategy::kVerbose = isVerboseLogging();

CQEClientStrategy::CQEClientStrategy(OrvTimer& timer, CQEResultCb_t callback, void* userData,
                                     const HuxConfigParameters& config, OrvSrm& srm,
                                     const std::string& profile)
    : mConfig(config.cqe()),
      mSrm(srm),
      mIsInternetProfile(profile == kInternetProfile),
      mHysteresis(timer, mConfig, macHysteresisTimerExprCb, this),
      mResultCallback(callback),
      mResultUserData(userData),
      mProfile(profile),
      mPolicy(OrvPolicyConfig::getSharedInstance()),
      mBtRssiDropThreshold(kLowestRssi) {
    readAssociation();
    HUX_LOGI("Printing CQE Tarsk Parameters");
    logTarskThresholds();
}

CQEClientStrategy::~CQEClientStrategy() = default;

void CQEClientStrategy::readAssociation() {
    _Wlan wlan;
    mSrm.getListResourceInfo(RESOURCE_QUERY, RESOURCE_WLAN_BAND, &wlan);
    if (acceptBand(wlan.band)) mFreqBand = wlan.band;
    mBssid = fieldText(wlan.bssid);
}

void CQEClientStrategy::regSrmEvent() {
    mRoamingEvents.subscribe(mSrm, {SRM_FREQBAND_CHANGE_EVENT, SRM_BSSID_CHANGE_EVENT},
                             srmEventHandler, this);
}

void CQEClientStrategy::srmEventHandler(SrmEvent event, const void* data, void* estimator) {
    auto* self = callbackOwner<CQEClientStrategy>(estimator, kLogModule);
    if (!self) return;
    if (event == SRM_FREQBAND_CHANGE_EVENT) {
        HUX_LOGI("CQEClientStrategy received SRM_FREQBAND_CHANGE_EVENT");
        if (const auto* wlan = eventData<_Wlan>(data, kLogModule)) {
            HUX_LOGD(" setting freqBand to %s", nameIn(kBandNames, wlan->band));
            self->setFreqBand(wlan->band);
        }
    } else if (event == SRM_BSSID_CHANGE_EVENT) {
        HUX_LOGI("CQEClientStrategy received SRM_BSSID_CHANGE_EVENT");
        if (const auto* wlan = eventData<_Wlan>(data, kLogModule)) {
            const std::string bssid = fieldText(wlan->bssid);
            HUX_LOGD(" setting bssid to %s", bssid.c_str());
            self->setNewBssid(bssid.c_str());
        }
    } else {
        HUX_LOGW("Unknown srm event %d received in CQEClientStrategy", event);
    }
}

int CQEClientStrategy::macHysteresisTimerExprCb(void* estimator) {
    if (auto* self = callbackOwner<CQEClientStrategy>(estimator, kLogModule)) {
        self->mHysteresis.expire();
    }
    return OrvTimer::kDone;
}

void CQEClientStrategy::setFreqBand(OrvFreqBand band) {
    if (!acceptBand(band) || band == mFreqBand) return;
    HUX_LOGI(" resetting CQE due to FreqBand change");
    restart();
    mFreqBand = band;
}

OrvFreqBand CQEClientStrategy::getFreqBand() const {
    return mFreqBand;
}

void CQEClientStrategy::setNewBssid(const char* bssid) {
    const auto text = std::string_view(textOr(bssid)).substr(0, ORV_BSSID_SIZE - 1);
    if (text == mBssid) return;
    HUX_LOGI(" resetting CQE due to bssid change");
    restart();
    mBssid = text;
}

void CQEClientStrategy::restart() {
    resetCQEData();
    resetCqeResult();
}

void CQEClientStrategy::resetCQEData() {
    mAvgRssi.reset();
    mFirstMacSample = true;
    mIsCQEEvalFirstTime = true;
    mHysteresis.reset();
}

void CQEClientStrategy::setDefaultRat(orv_rat_type rat) {
    HUX_LOGD(" CQEClientStrategy setting defaultRat from %d to %d", mDefaultRat, rat);
    mDefaultRat = rat;
}

void CQEClientStrategy::setBTRSSIDropThreshold(int dbm) {
    mBtRssiDropThreshold = dbm;
}

int CQEClientStrategy::getRSSIAddThreshold() const {
    return mConfig.RSSIAddThreshold[mFreqBand];
}

int CQEClientStrategy::getRSSIDropThreshold() const {
    return mConfig.RSSIDropThreshold[mFreqBand];
}

OrvRetType CQEClientStrategy::computeAvgRSSI(int currentRssi, float previousAvg, float& avg) const {
    HUX_TRACE();
    if (mConfig.RSSIAveragingInterval == 0) {
        HUX_LOGE("RSSIAveragingInterval is zero");
        return ORV_RET_ERROR;
    }
    const float periodShare =
        static_cast<float>(mConfig.CQETimer) / static_cast<float>(mConfig.RSSIAveragingInterval);
    const float alpha = mAvgRssi ? std::clamp(1 - periodShare, kLeastAlpha, kMostAlpha) : 0;
    avg = alpha * previousAvg + (1 - alpha) * static_cast<float>(currentRssi);
    HUX_LOGT("alpha:%f avgRSSI:%f currRSSI:%d", alpha, avg, currentRssi);
    return ORV_RET_OK;
}

std::optional<float> CQEClientStrategy::addRssiSample(int rssi) {
    mPreviousAvgRssi = mAvgRssi.value_or(0);
    float avg = 0;
    if (computeAvgRSSI(rssi, mPreviousAvgRssi, avg) != ORV_RET_OK) return std::nullopt;
    return mAvgRssi = avg;
}

CQEClientStrategy::RssiVerdict CQEClientStrategy::judgeRssi(float avg,
                                                            const CQEngineOutcome& last) const {
    const int add = getRSSIAddThreshold();
    const int drop = getRSSIDropThreshold();
    const auto isBelow = [avg](int threshold) { return avg < static_cast<float>(threshold); };
    if (mIsInternetProfile) {
        // Its hysteresis follows the default network rather than the last outcome.
        return isBelow(mDefaultRat == ORV_RAT_WLAN ? drop : add) ? RssiVerdict::kBad
                                                                 : RssiVerdict::kGood;
    }
    if (isBelow(drop)) return RssiVerdict::kBad;
    if (!isBelow(add)) return RssiVerdict::kGood;
    return isInconclusiveEnforced(last, avg, add, drop) ? RssiVerdict::kInconclusive
                                                        : RssiVerdict::kUnchanged;
}

bool CQEClientStrategy::isInconclusiveEnforced(const CQEngineOutcome& last, float avg, int add,
                                               int drop) {
    return (last.result == CQE_RESULT_UNKNOWN || last == kInconclusive) &&
           static_cast<float>(drop) <= avg && avg < static_cast<float>(add);
}

BaseCqeResultCauseCode_t CQEClientStrategy::evalAdditionalReasons(const CQEngineOutcome& outcome) {
    return outcome.reason;
}

CQEngineOutcome CQEClientStrategy::conclude(RssiVerdict rssi, bool macGood,
                                            const CQEngineOutcome& last) {
    mHysteresis.forgetExpiry();
    const bool rssiGood = rssi == RssiVerdict::kGood ||
                          (rssi == RssiVerdict::kUnchanged && last.result == CQE_RESULT_GOOD);
    if (rssiGood && macGood) {
        HUX_LOGI("Notify CQE Result : good, Reason = %s, <both Rssi and Mac are good>",
                 cqeReasonText(CQ_CC_MAC_METRICS));
        return {CQE_RESULT_GOOD, CQ_CC_MAC_METRICS};
    }
    const auto rssiReason = rssi == RssiVerdict::kInconclusive ? CQ_CC_INCONCLUSIVE : CQ_CC_RSSI;
    const auto reason = macGood ? rssiReason : CQ_CC_MAC_METRICS;
    HUX_LOGI("Notify CQE Result : bad, Reason = %s,", cqeReasonText(reason));
    return {CQE_RESULT_BAD, reason};
}

bool CQEClientStrategy::report(CQEngineOutcome outcome) {
    const std::weak_ptr<std::monostate> attachment = mAttachment;
    onCQEOutcome(outcome);
    if (attachment.expired()) return false;
    // Stored after the callback: a reset made inside it must not repeat this outcome.
    mLastOutcome = outcome;
    return true;
}

void CQEClientStrategy::onCQEOutcome(const CQEngineOutcome& outcome) const {
    if (mResultCallback) mResultCallback(outcome, mResultUserData);
}

void CQEClientStrategy::resetCqeResult() {
    mLastOutcome = {};
}

void CQEClientStrategy::registerLqeCb(LQEResultCb_t callback, void* userData) {
    mLqeCallback = callback;
    mLqeUserData = userData;
}

void CQEClientStrategy::traceRun(const char* function, int line) const {
    if (kVerbose) HUX_LOGT(" %s:%d for profile=%s", function, line, mProfile.c_str());
}

void CQEClientStrategy::logRssiTooLow() const {
    HUX_LOGT(
        "RSSI too low to be considered. ADD: %d, DROP: %d, Return CQE result: %s defaultRat = %d",
        getRSSIAddThreshold(), getRSSIDropThreshold(), cqeResultString[CQE_RESULT_BAD],
        mDefaultRat);
}

void CQEClientStrategy::logUnchanged(const char* lead, const CQEngineOutcome& last) {
    static constexpr const char* kResults[] = {"Unknown", "GOOD", "BAD"};
    HUX_LOGD("%s %s:%s", lead, nameIn(kResults, last.result), cqeReasonText(last.reason));
}

void CQEClientStrategy::logTarskThresholds() const {
    const BrelTarskConfigType& tarsk = mConfig.tarskConfigType;
    HUX_LOGI("cqeCfg.tarskConfigType.Rmp_Thr = %f,", tarsk.Rmp_Thr);
    HUX_LOGI("cqeCfg.tarskConfigType.Rmp_Cnt_Thr= %u", tarsk.Rmp_Cnt_Thr);
    HUX_LOGI("cqeCfg.tarskConfigType.Tmd_Thr= %f", tarsk.Tmd_Thr);
    HUX_LOGI("cqeCfg.tarskConfigType.Tmr_Cnt_Thr= %u,", tarsk.Tmr_Cnt_Thr);
    HUX_LOGI("cqeCfg.tarskConfigType.Tmr_Thr = %f,", tarsk.Tmr_Thr);
    HUX_LOGI("cqeCfg.tarskConfigType.Rmp_Ubcnt_Thr = %u,", tarsk.Rmp_Ubcnt_Thr);
    HUX_LOGI("cqeCfg.tarskConfigType.Tmr_Ubcnt_Thr= %u,", tarsk.Tmr_Ubcnt_Thr);
    HUX_LOGI("cqeCfg.tarskConfigType.Peram_Thr = %f,", tarsk.Peram_Thr);
    HUX_LOGI("cqeCfg.tarskConfigType.Peram_Cnt_Thr = %u,", tarsk.Peram_Cnt_Thr);
    HUX_LOGI("cqeCfg.tarskConfigType.Peram_Ubcnt_Thr = %u,", tarsk.Peram_Ubcnt_Thr);
    HUX_LOGI("cqeCfg.tarskConfigType.Cqe_Tput_Thr = %f,", tarsk.Cqe_Tput_Thr);
}
