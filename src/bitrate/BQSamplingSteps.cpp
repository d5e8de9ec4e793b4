// How an estimation of BQSampling's begins, gets from one step to the next, and ends.

#include "OrvSrm.h"
#include "base/Callback.h"
#include "base/CurrentWlan.h"
#include "base/Log.h"
#include "base/Text.h"
#include "bitrate/BQSampling.h"
#include "connectivity/BrelDefaultInterfaceSelectorIcdState.h"
#include "connectivity/HostAnswerTimeout.h"
#include "policy/OrvPolicyConfig.h"

namespace {

constexpr LogModule kLogModule = LogModule::kBitrate;

using enum BitrateStateMachine::StatusChangeEventEnum_e;
using enum BitrateStatus::Flag;

}  // namespace

BqeStartResult BQSampling::beginEstimation() {
    HandleStatusChange(BQE_EVENT_START);
    if (const char* error = mSettings.error()) return refuseConfiguration(error);
    HUX_LOGD("Config params, poll interval %d ms, burst duration %d ms, passive BQE duration %u ms",
             mSettings.poll->PollInterval, mSettings.poll->BurstDuration, mSettings.durationMillis);
    if (!OrvSrm::getInstance()) return refuseConfiguration("srm is NULL");
    mSampler.configure(*mSettings.poll);

    listen(mWlanEvent, SRM_WLAN_STATUS_CHANGE_EVENT, WlanStatusChangeEventHandler);
    HUX_LOGD("Setting status to BREL_BQE_STATUS_WAITING_FOR_ICD_PARAMS");
    mStatus.clearAll();
    mStatus.set(WAITING_FOR_ICD_PARAMS);
    schedule(Role::kStart, StartBqeCB);
    return BQE_START_OK;
}

BqeStartResult BQSampling::refuseConfiguration(const char* error) {
    HandleStatusChange(BQE_EVENT_CONFIG_ERROR, error);
    schedule(Role::kStart, PassUnmeasuredCb);
    return BQE_START_CONFIG_ERROR;
}

// The access point is not to blame for our configuration, and no verdict comes without a result.
int BQSampling::PassUnmeasuredCb(void* sampling) {
    auto* self = callbackOwner<BQSampling>(sampling, kLogModule);
    if (self) self->forceResultAndCleanup(RESULT_FORCE_STOPPED_AND_PASSED);
    return OrvTimer::kDone;
}

int BQSampling::runStep(void* sampling, void (BQSampling::*step)(), const char* whenNoSrm) {
    auto* self = callbackOwner<BQSampling>(sampling, kLogModule);
    if (self && self->mayContinue(whenNoSrm)) (self->*step)();
    return OrvTimer::kDone;
}

void BQSampling::schedule(Role role, OrvTimer::Callback step, Delay delay) {
    mTimers[role].startOnce(delay, step, this);
}

std::chrono::milliseconds BQSampling::answerTimeout() {
    return hostAnswerTimeout(policyOrDefaults().icd);
}

void BQSampling::listen(Subscription<SrmEvent>& subscription, SrmEvent event,
                        Subscription<SrmEvent>::Callback handler) {
    if (OrvSrm* srm = OrvSrm::getInstance()) subscription.subscribe(*srm, {event}, handler, this);
}

bool BQSampling::isWellFormed(SrmEvent expected, SrmEvent event, const void* data, void* sampling) {
    if (!callbackOwner<BQSampling>(sampling, kLogModule)) return false;
    if (event == expected) return eventData<void>(data, kLogModule) != nullptr;
    if (expected == SRM_WLAN_STATUS_CHANGE_EVENT || expected == SRM_ICD_RESULT_EVENT) {
        HUX_LOGE(
            "Wlan status change Event handler in bit rate estimator called with incorrect "
            "event:[%d]",
            event);
    } else {
        HUX_LOGE("Ignoring event %d in the handler of event %d", event, expected);
    }
    return false;
}

bool BQSampling::isRunning() const {
    return mMachine.state() != BitrateStateMachine::STOPPED;
}

bool BQSampling::isBusy() const {
    return isRunning() || mClients.isJudging();
}

bool BQSampling::isPastHistory() const {
    return isRunning() && mMachine.state() != BitrateStateMachine::STARTED;
}

// Asked before every step and every answer of the host's, so that none judges the wrong access
// point. False when the estimation that it was meant for is over.
bool BQSampling::mayContinue(const char* whenNoSrm) {
    if (!isRunning()) return false;
    if (OrvSrm::getInstance()) return !followAccessPoint();
    HUX_LOGE("%s", whenNoSrm);
    forceResultAndCleanup(RESULT_FORCE_STOPPED_AND_FAILED);
    return false;
}

// Discards what ICD and a running estimation have found out about another access point. Returns
// whether the estimation had to begin again.
bool BQSampling::followAccessPoint() {
    const std::string bssid = currentBssid();
    if (bssid.empty() || bssid == mBssid || mClients.isJudging()) return false;
    mBssid = bssid;

    if (icdState() != ICD_DISABLE) {
        mIcd->IcdDisableInd();
        if (isRunning()) mIcd->IcdResetInd();
    }
    if (!isPastHistory()) return false;
    HUX_LOGI("Restarting BQE for bssid=%s", mBssid.c_str());
    stopEstimation();
    beginEstimation();
    abandonDownload();
    return true;
}

// Returns whether `step` has to wait, in which case it runs again once the BSSID is known.
bool BQSampling::waitForBssid(OrvTimer::Callback step) {
    mStatus.clear(WAITING_FOR_SSID);
    if (!currentBssid().empty()) return false;
    HUX_LOGD("AP BSSID not known yet, going to waiting for BSSID state");
    mStatus.set(WAITING_FOR_SSID);
    mStepWaitingForBssid = step;
    return true;
}

void BQSampling::resumeIfWaitingForBssid() {
    if (!isRunning() || !mStatus.take(WAITING_FOR_SSID)) return;
    HUX_LOGD("Resuming BQE from the pending state...");
    dump();
    schedule(Role::kStart, mStepWaitingForBssid);
}

void BQSampling::WlanStatusChangeEventHandler(SrmEvent event, const void* data, void* sampling) {
    const auto* wlan = checkedData<OrvSrmNetworkStatusEventData>(SRM_WLAN_STATUS_CHANGE_EVENT,
                                                                 event, data, sampling);
    if (!wlan) return;
    HUX_LOGD("Received SRM_WLAN_STATUS_CHANGE_EVENT status %d, bssid %s", wlan->status,
             textOr(wlan->bssid, "null"));
    if (wlan->status != NETWORK_CONNECTED || *textOr(wlan->bssid) == '\0') return;
    auto* self = static_cast<BQSampling*>(sampling);
    self->followAccessPoint();
    self->resumeIfWaitingForBssid();
}

void BQSampling::forceResultAndCleanup(BqeResult_t result) {
    // The host has answered from inside a result callback. The check under way finishes first, and
    // cancels this if it ends the estimation.
    if (mClients.isJudging()) {
        mPutOffResult = result;
        return schedule(Role::kReport, ForcePutOffResultCb);
    }
    mClients.judge([result](BQEngine* client) { return BQEngine::forceResult(client, result); });
    performCleanUp();
}

// The next estimation may have begun when this returns, so a step calls it last.
void BQSampling::performCleanUp() {
    stopEstimation();
    mClients.keepLatecomersOnly();
    if (!mClients.empty()) beginEstimation();
    abandonDownload();
}

// Comes after the whole cleanup, because the host may start a client from inside the message.
void BQSampling::abandonDownload() {
    if (mProbe.isDownloading()) mProbe.stop();
}

void BQSampling::stopEstimation() {
    HandleStatusChange(mPostPending ? BQE_EVENT_STOP_POST_PENDING : BQE_EVENT_STOP);
    PerformClientCleanUpCb();
    PerformBitrateCleanUpCb();
}

void BQSampling::PerformClientCleanUpCb() {
    ++mEstimationsEnded;
    mTimers.cancelAll();
    dump();
    mWlanEvent.reset();
    mJrttEvent.reset();
    mIcdParamsEvent.reset();
    resetBQSampling();
}

void BQSampling::PerformBitrateCleanUpCb() {
    mStatus.clearAll();
    mPostPending = false;
    mMachine.reset();
}

void BQSampling::resetBQSampling() {
    HUX_LOGD("resetting BQSampling.");
    mSampler = {};
}

void BQSampling::HandleStatusChange(StatusChangeEventEnum_e event, const std::string& reason) {
    mMachine.raise(event, reason);
}

std::string BQSampling::showCurrentState() const {
    return mStatus.text();
}
