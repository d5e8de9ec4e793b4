#include "bitrate/BQSampling.h"

#include <algorithm>
#include <cinttypes>

#include "OrvSrm.h"
#include "base/Callback.h"
#include "base/Clock.h"
#include "base/Log.h"
#include "base/Text.h"
#include "bitrate/Rates.h"
#include "connectivity/BrelDefaultInterfaceSelectorIcdState.h"
#include "policy/OrvPolicyConfig.h"
#include "profile/HuxConfigParameters.h"

using namespace std::chrono_literals;

namespace {

constexpr LogModule kLogModule = LogModule::kBitrate;

using Machine = BitrateStateMachine;
using enum Machine::StatusChangeEventEnum_e;
using enum BitrateStatus::Flag;

constexpr auto kEvaluationDelay = 1ms;
// A bad result may take the Wi-Fi away from the host's POST.
constexpr auto kTimeForPost = 2s;
// One client whose channel is never judged must not keep the others from their result.
constexpr auto kLongestCqeWait = 30s;
// Beyond the host's own timeout.
constexpr auto kAnswerGrace = 2s;

std::chrono::milliseconds answerTimeout() {
    return std::chrono::seconds(policyOrDefaults().icd.ICD_Timeout) + kAnswerGrace;
}

_Wlan wlanRecord() {
    const OrvSrm* srm = OrvSrm::getInstance();
    return srm ? srm->getWlanInfo() : _Wlan{};
}

std::string currentBssid() {
    const _Wlan wlan = wlanRecord();
    return fieldText(wlan.bssid);
}

std::string wlanInterface() {
    const _Wlan wlan = wlanRecord();
    const std::string name = fieldText(wlan.v4IfName);
    return name.empty() ? fieldText(wlan.v6IfName) : name;
}

void listen(Subscription<SrmEvent>& subscription, SrmEvent event,
            Subscription<SrmEvent>::Callback handler, BQSampling* sampling) {
    OrvSrm* srm = OrvSrm::getInstance();
    if (srm) subscription.subscribe(*srm, {event}, handler, sampling);
}

// The record of an event, if the event is the one expected and nothing is missing.
template <typename Data>
const Data* checkedData(SrmEvent expected, SrmEvent event, const void* data, void* sampling) {
    if (!callbackOwner<BQSampling>(sampling, kLogModule)) return nullptr;
    if (event == expected) return eventData<Data>(data, kLogModule);
    HUX_LOGE(
        "Wlan status change Event handler in bit rate estimator called with incorrect event:[%d]",
        event);
    return nullptr;
}

bool isCurrentIcdTransaction(uint32_t id) {
    const auto* detector = BrelInetConnectivityDetector::getInstance();
    if (!detector) {
        HUX_LOGW("Unable to obtain ICD instance");
        return true;
    }
    HUX_LOGD("ICD result tid %u current tid %u", id, detector->currentTransactionId());
    return id == detector->currentTransactionId();
}

BrelDefaultInterfaceSelectorIcdStateEnum_e stateOf(
    const BrelDefaultInterfaceSelectorIcdState* icd) {
    return icd ? icd->State() : ICD_DISABLE;
}

}  // namespace

// Lifetime and the host's operations

BQSampling::BQSampling(OrvTimer& timer) : mTimer(timer) {
    HUX_TRACE();
    mSampler.reset();
}

BQSampling::~BQSampling() {
    HUX_TRACE();
    if (mProbe.isDownloading()) mProbe.stop();
}

bool BQSampling::init() {
    mKnowledge.load();
    refreshParamsFromConfig();
    dump();
    if (!mIcd) mIcd = std::make_unique<BrelDefaultInterfaceSelectorIcdState>();
    return true;
}

void BQSampling::InitializeLinks(BrelNetlinkSocket* socket) {
    mByteCounter.InitializeLinks(socket);
    mProbe.InitializeLinks(mKnowledge.dbOperator());
    if (mIcd) mIcd->InitializeLinks(&mTimer, IcdOutcomeCb, this);
    HUX_LOGD("Registering for SRM_WLAN_STATUS_CHANGE_EVENT");
    listen(mSubratEvent, SRM_WWAN_SUBTYPE_CHANGE_EVENT, UpdateSubratCB, this);
}

void BQSampling::disableBQE() {
    HUX_LOGD("BQE probe state:[%d], polling mode:[%d]", static_cast<int>(mSampler.phase()),
             static_cast<int>(mSampler.mode()));
    HUX_LOGD("BQE is active, shutting it down...");
    mClients.clear();
    // A check that is under way finds no client left, and then cleans up itself.
    if (!mClients.isJudging()) performCleanUp();
    if (mIcd) mIcd->IcdDisableInd();
}

void BQSampling::pushBqeThreshold(unsigned bps) {
    HUX_LOGD("%s:%d, Updating BQE threshold to %u bits/sec", HUX_HERE, bps);
    mPushedThreshold = std::min(mKnowledge.mbw(), bps) / kBitsPerByte;
    HUX_LOGD("Updating BQE threshold to %u bytes/s", mPushedThreshold);
}

int BQSampling::getBPSEstimate(int, unsigned*, unsigned*, unsigned*) {
    return 0;
}

int BQSampling::stopBPSMeasurement(int) {
    return 0;
}

void BQSampling::UpdateSubratCB(SrmEvent event, const void* data, void* sampling) {
    const auto* subtype =
        checkedData<orv_rat_subtype>(SRM_WWAN_SUBTYPE_CHANGE_EVENT, event, data, sampling);
    if (subtype) HUX_LOGD("got subtype = %d", *subtype);
}

int BQSampling::subratTimerExpCB(void* sampling) {
    HUX_TRACE();
    auto* self = callbackOwner<BQSampling>(sampling, kLogModule);
    if (self && !self->isPastHistory() && !self->mTimers[Role::kStart].isArmed()) {
        HUX_LOGD("Starting BQE sampling");
        self->schedule(Role::kStart, StartBqeCB);
    }
    return OrvTimer::kDone;
}

void BQSampling::insertBitrateSample(uint32_t rate) {
    mSampler.insertRate(rate);
}

void BQSampling::calculateBpsAverage(uint32_t& rate) const {
    rate = mSampler.averageRate();
}

void BQSampling::refreshParamsFromConfig() {
    mDownload.refreshParamsFromConfig();
}

void BQSampling::computeDownloadParams(BrelBqeDownloadParams& params) const {
    params = mDownload.compute(mKnowledge.mbw());
}

void BQSampling::applyGranularity(BrelBqeDownloadParams& params) {
    DownloadModel::applyGranularity(params);
}

void BQSampling::storeIcdResultData(const OrvSrmIcdResultEventData& figures) {
    mKnowledge.addServerFigures(figures);
}

void BQSampling::dump() const {
    mSampler.dump();
}

// Clients coming and going

int BQSampling::startBPSMeasurementWithActiveProbe(BQEngine* client,
                                                   const HuxConfigParameters& params,
                                                   unsigned resetIcd) {
    HUX_LOGD("BrelBitrateEstimator::startBPSMeasurementWithActiveProbe");
    HUX_LOGD("status = %s", showCurrentState().c_str());
    if (params.bqe().BQE_Disabled) return refuseDisabled(client, resetIcd != 0);
    if (!attach(client)) return BQE_START_CONFIG_ERROR;
    followAccessPoint();
    requestIcd(resetIcd != 0);

    if (!isBusy()) {
        mSettings = PassiveSettings::of(params);
        return beginEstimation();
    }
    // From inside a result callback, the next estimation may have to begin for this client.
    if (mClients.isJudging()) mSettings = PassiveSettings::of(params);
    HUX_LOGD("Engine is already running");
    resumeIfWaitingForBssid();
    return BQE_START_JOINED;
}

BqeStartResult BQSampling::refuseDisabled(BQEngine* client, bool resetIcd) {
    HUX_LOGD("BQE is disabled");
    if (mClients.contains(client)) detach(client);
    if (isBusy()) return BQE_START_DISABLED;

    followAccessPoint();
    requestIcd(resetIcd);
    HandleStatusChange(BQE_EVENT_START);
    HandleStatusChange(BQE_EVENT_DISABLED);
    HandleStatusChange(BQE_EVENT_STOP);
    return BQE_START_DISABLED;
}

BqeStartResult BQSampling::beginEstimation() {
    HandleStatusChange(BQE_EVENT_START);
    if (const char* error = OrvSrm::getInstance() ? mSettings.error() : "srm is NULL") {
        HandleStatusChange(BQE_EVENT_CONFIG_ERROR, error);
        schedule(Role::kStart, PassUnmeasuredCb);
        return BQE_START_CONFIG_ERROR;
    }
    HUX_LOGD("Config params, poll interval %d ms, burst duration %d ms, passive BQE duration %u ms",
             mSettings.poll->PollInterval, mSettings.poll->BurstDuration, mSettings.durationMillis);
    mSampler.configure(*mSettings.poll);

    listen(mWlanEvent, SRM_WLAN_STATUS_CHANGE_EVENT, WlanStatusChangeEventHandler, this);
    HUX_LOGD("Setting status to BREL_BQE_STATUS_WAITING_FOR_ICD_PARAMS");
    mStatus.clearAll();
    mStatus.set(WAITING_FOR_ICD_PARAMS);
    schedule(Role::kStart, StartBqeCB);
    return BQE_START_OK;
}

// The access point is not to blame for our configuration, and no verdict comes without a result.
int BQSampling::PassUnmeasuredCb(void* sampling) {
    auto* self = callbackOwner<BQSampling>(sampling, kLogModule);
    if (self) self->forceResultAndCleanup(RESULT_FORCE_STOPPED_AND_PASSED);
    return OrvTimer::kDone;
}

bool BQSampling::attach(BQEngine* client) {
    if (client) mClients.add(client);
    return client != nullptr;
}

bool BQSampling::detach(BQEngine* client) {
    if (!client) return false;
    if (!mClients.remove(client)) {
        HUX_LOGW("Cannot detach, unknown client");
        return false;
    }
    onClientLeft();
    return true;
}

void BQSampling::withdraw(BQEngine* client) {
    mClients.remove(client);
    onClientLeft();
}

void BQSampling::onClientLeft() {
    if (mClients.empty()) {
        disableBQE();
    } else if (mStatus.has(ACTIVE_BQE_PASSED)) {
        // It may have been the one whose channel the others wait for.
        handleCqeStateChange();
    }
}

// From one step to the next

int BQSampling::runStep(void* sampling, void (BQSampling::*step)()) {
    auto* self = callbackOwner<BQSampling>(sampling, kLogModule);
    if (self && self->mayContinue()) (self->*step)();
    return OrvTimer::kDone;
}

void BQSampling::schedule(Role role, OrvTimer::Callback step, Delay delay) {
    mTimers[role].startOnce(delay, step, this);
}

bool BQSampling::isRunning() const {
    return mMachine.state() != Machine::STOPPED;
}

bool BQSampling::isBusy() const {
    return isRunning() || mClients.isJudging();
}

bool BQSampling::isPastHistory() const {
    return isRunning() && mMachine.state() != Machine::STARTED;
}

// Asked before every step and every answer of the host's, so that none judges the wrong access
// point. False when the estimation that it was meant for is over.
bool BQSampling::mayContinue() {
    if (!isRunning()) return false;
    if (OrvSrm::getInstance()) return !followAccessPoint();
    HUX_LOGE("srm cannot be NULL");
    forceResultAndCleanup(RESULT_FORCE_STOPPED_AND_FAILED);
    return false;
}

// Discards what ICD and a running estimation have found out about another access point. Returns
// whether the estimation had to begin again.
bool BQSampling::followAccessPoint() {
    const std::string bssid = currentBssid();
    if (bssid.empty() || bssid == mBssid || mClients.isJudging()) return false;
    mBssid = bssid;

    if (stateOf(mIcd.get()) != ICD_DISABLE) {
        mIcd->IcdDisableInd();
        if (isRunning()) mIcd->IcdResetInd();
    }
    if (!isPastHistory()) return false;
    HUX_LOGI("Restarting BQE for bssid=%s", mBssid.c_str());
    stopEstimation();
    beginEstimation();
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

// History and the crowd

void BQSampling::runFirstChecks() {
    if (waitForBssid(StartBqeCB)) return;
    if (PerformHistoryAnalysis()) return performCleanUp();

    switch (stateOf(mIcd.get())) {
        case ICD_FAIL:
        case ICD_BLACKLIST:
            return handleIcdOutcome(false);
        case ICD_PASS:
            handleIcdOutcome(true);
            break;
        case ICD_DISABLE:  // no outcome will come to start this timeout
            awaitIcdParams();
            break;
        case ICD_ENABLE:
            break;
    }
    handleCqeStateChange();
    startPassivePhase();
}

bool BQSampling::PerformHistoryAnalysis() {
    HandleStatusChange(BQE_EVENT_CHECK_HISTORY);
    if (mKnowledge.history().contains(mBssid)) {
        return performShortTermHistoryAnalysis(mBssid) ||
               performLongTermHistoryAnalysis(true, mBssid);
    }
    HandleStatusChange(BQE_EVENT_NO_HISTORY, "No history available for bssid=" + mBssid);
    return false;
}

bool BQSampling::performShortTermHistoryAnalysis(const std::string& bssid) {
    const BrelBqerQueue& results = mKnowledge.history().getBqerHistory(bssid);
    const bool noneLeft = mClients.judge([&](BQEngine* client) {
        return BQEngine::performShortermHistoryAnalysis(client, bssid, results);
    });
    if (!noneLeft) HUX_LOGD("Short term history bad or old or unknown");
    HandleStatusChange(noneLeft ? BQE_EVENT_HISTORY_GOOD : BQE_EVENT_HISTORY_INCONCLUSIVE);
    return noneLeft;
}

bool BQSampling::performLongTermHistoryAnalysis(bool checkGood, const std::string& bssid) {
    const BrelBqerQueue& results = mKnowledge.history().getBqerHistory(bssid);
    const bool noneLeft = mClients.judge([&](BQEngine* client) {
        return BQEngine::performLongTermHistoryAnalysis(client, checkGood, bssid, results);
    });
    const auto decided = checkGood ? BQE_EVENT_HISTORY_GOOD : BQE_EVENT_HISTORY_BAD;
    HandleStatusChange(noneLeft ? decided : BQE_EVENT_HISTORY_INCONCLUSIVE);
    return noneLeft;
}

void BQSampling::askCrowd() {
    if (analyzeCrowdInfo(false)) return performCleanUp();
    if (!mStatus.has(PASSIVE_BQE_FAILED)) return;
    HUX_LOGD("Crowd info analysis failed, scheduling PostPassiveBqeFailureCb now");
    HandleStatusChange(BQE_EVENT_PASSIVE_FAILED);
    schedule(Role::kPassiveFailure, PostPassiveBqeFailureCb);
}

bool BQSampling::analyzeCrowdInfo(bool secondAttempt) {
    const auto inconclusive = [this](const std::string& reason) {
        HandleStatusChange(BQE_EVENT_CROWD_INCONCLUSIVE, reason);
        return false;
    };
    if (!mKnowledge.crowd().contains(mBssid)) {
        return inconclusive("No crowd information available for bssid=" + mBssid);
    }
    const BrelBqeCrowdInfo& info = mKnowledge.crowd().getCrowdInfo(mBssid);
    HUX_LOGD("info._performCrowdSourcing = %d", info.perform);
    if (!info.perform) return inconclusive("Crowd sourcing not allowed for bssid=" + mBssid);

    const bool noneLeft = mClients.judge(
        [&](BQEngine* client) { return BQEngine::analyzeCrowdInfo(client, info, secondAttempt); });
    return noneLeft || inconclusive("");
}

// What may still spare the download after passive sampling has failed.
void BQSampling::runLastChecks() {
    if (!mStatus.has(PASSIVE_BQE_FAILED) || waitForBssid(PostPassiveBqeFailureCb)) return;
    if (mStatus.has(WAITING_FOR_ICD_PARAMS)) {
        HUX_LOGD(
            "Passive BQE failed, still waiting for ICD params.Returning because crowd sourcing "
            "(phase 1) not yet performed");
        return;
    }
    mStatus.clear(PASSIVE_BQE_FAILED);

    if (analyzeBadHistory()) {
        HUX_LOGD("Cleaning up after long term hist analysis");
        performCleanUp();
    } else if (analyzeCrowdInfo(true)) {
        HUX_LOGD("Cleaning up after analyzing crowd info");
        performCleanUp();
    } else {
        scheduleActivePhase();
    }
}

bool BQSampling::analyzeBadHistory() {
    if (mKnowledge.history().contains(mBssid)) return performLongTermHistoryAnalysis(false, mBssid);
    HUX_LOGD("long term history missing...keep going");
    HandleStatusChange(BQE_EVENT_NO_HISTORY);
    return false;
}

// The connectivity check

void BQSampling::requestIcd(bool reset) {
    if (!reset) {
        HUX_LOGD("Skipping ICD Reset");
    } else if (mIcd) {
        mIcd->IcdResetInd();
    }
}

void BQSampling::IcdOutcomeCb(bool passed, void* sampling) {
    HUX_LOGD("IcdOutcomeCb got icd %s", passed ? "passed" : "failed");
    if (auto* self = callbackOwner<BQSampling>(sampling, kLogModule))
        self->handleIcdOutcome(passed);
}

void BQSampling::handleIcdOutcome(bool passed) {
    mProbe.NotifyIcdOutcome(passed);
    if (passed) {
        // The server's figures are worth keeping even when no estimation waits for them.
        HUX_LOGD("Registering for SRM_ICD_RESULT_EVENT in BEE to receive crowd source information");
        listen(mIcdParamsEvent, SRM_ICD_RESULT_EVENT, IcdParamHandler, this);
    }
    // An estimation that has yet to look at the history finds the outcome in ICD's state.
    if (!isPastHistory() || !mayContinue()) return;

    if (passed) {
        HandleStatusChange(BQE_EVENT_ICD_PASSED);
        awaitIcdParams();
    } else {
        HandleStatusChange(BQE_EVENT_ICD_FAILED);
        forceResultAndCleanup(RESULT_FORCE_STOPPED_AND_FAILED);
    }
}

void BQSampling::awaitIcdParams() {
    HUX_LOGD("Scheduling ICD result timeout after %" PRId64 " ms", answerTimeout().count());
    schedule(Role::kIcdParams, IcdParamsTimeoutCb, answerTimeout());
}

void BQSampling::IcdParamHandler(SrmEvent event, const void* data, void* sampling) {
    const auto* figures =
        checkedData<OrvSrmIcdResultEventData>(SRM_ICD_RESULT_EVENT, event, data, sampling);
    if (!figures) return;
    HUX_LOGD("Received SRM_ICD_RESULT_EVENT");
    if (!isCurrentIcdTransaction(figures->transactionId)) return;
    static_cast<BQSampling*>(sampling)->handleIcdParams(*figures);
}

void BQSampling::handleIcdParams(const OrvSrmIcdResultEventData& figures) {
    storeIcdResultData(figures);
    if (!isPastHistory() || !mStatus.take(WAITING_FOR_ICD_PARAMS)) {
        HUX_LOGW("Received ICD results while not waiting for ICD params");
    }
    if (!isPastHistory()) return;
    mTimers[Role::kIcdParams].cancel();
    schedule(Role::kCrowd, PerformCrowdSourcingCb);
}

void BQSampling::giveUpIcdParams() {
    const auto icdState = stateOf(mIcd.get());
    // A client that joined has started a check after all, whose outcome takes the estimation on.
    if (icdState == ICD_ENABLE || !mStatus.take(WAITING_FOR_ICD_PARAMS)) return;
    if (icdState == ICD_DISABLE) HandleStatusChange(BQE_EVENT_ICD_PASSED);
    HUX_LOGD(
        "Passive BQE failed, still waiting for ICD params, using  default parameters to perform "
        "crowd sourcing");
    schedule(Role::kCrowd, PerformCrowdSourcingCb);
}

// Counting bytes

void BQSampling::startPassivePhase() {
    if (mSettings.durationMillis == 0) {
        HUX_LOGD("Skipping passive BQE completely because bqe duration is %u",
                 mSettings.durationMillis);
        HandleStatusChange(BQE_EVENT_PASSIVE_SKIPPED);
        return leavePassivePhase();
    }
    HandleStatusChange(BQE_EVENT_PASSIVE_STARTED);
    startSampling();
}

void BQSampling::leavePassivePhase() {
    mSampler.enterActivePhase();
    mStatus.set(PASSIVE_BQE_FAILED);
    schedule(Role::kPassiveFailure, PostPassiveBqeFailureCb);
}

void BQSampling::startSampling() {
    if (const auto count = readByteCountOrFail()) {
        mTimers[Role::kPoll].startRepeating(Delay(mSampler.start(*count)), BqeTimerExpiredCb, this);
    }
}

int BQSampling::BqeTimerExpiredCb(void* sampling) {
    auto* self = callbackOwner<BQSampling>(sampling, kLogModule);
    if (!self) return OrvTimer::kDone;
    if (!OrvSrm::getInstance()) {
        HUX_LOGE("Failed to get srm needed for byte count");
        return OrvTimer::kRepeat;
    }
    return self->mayContinue() ? self->poll() : OrvTimer::kDone;
}

int BQSampling::poll() {
    const auto count = readByteCountOrFail();
    if (!count) return OrvTimer::kDone;
    const int nextDelay = mSampler.tick(*count);
    if (!hasSampledEnough()) return nextDelay;
    scheduleEvaluation();
    return OrvTimer::kDone;
}

// Without a count the estimation has ended.
std::optional<uint32_t> BQSampling::readByteCountOrFail() {
    uint32_t count = 0;
    if (mByteCounter.getByteCount(&count, wlanInterface().c_str()) == ORV_RET_OK) return count;
    HUX_LOGE("Failed to get byte count");
    forceResultAndCleanup(RESULT_FORCE_STOPPED_AND_FAILED);
    return std::nullopt;
}

bool BQSampling::hasSampledEnough() const {
    if (mSampler.phase() == ByteSampler::Phase::kPassive) {
        return mSampler.hasOutlasted(mSettings.durationMillis);
    }
    if (mStatus.has(WAITING_FOR_JRTT)) {
        HUX_LOGT("BQE Status: BREL_BQE_STATUS_WAITING_FOR_JRTT, ignoring byte and time comparison");
        return false;
    }
    // Counting may start well before the download is requested.
    return mProbe.isDownloading() && mSampler.hasFinished(mDownload.target());
}

void BQSampling::scheduleEvaluation() {
    if (mSampler.phase() == ByteSampler::Phase::kActive) {
        HUX_LOGD("Total bytes read: %" PRIu64 " Time elapsed: %" PRIu64, mSampler.burstBytes(),
                 mSampler.elapsedMillis());
    }
    mSampler.stop();
    schedule(Role::kEvaluation, BqeEvaluationCb, kEvaluationDelay);
}

void BQSampling::evaluate() {
    if (mSampler.phase() == ByteSampler::Phase::kPassive) {
        evaluatePassive();
    } else {
        evaluateActive();
    }
}

void BQSampling::evaluatePassive() {
    const uint32_t bps = bitsPerSecond(mSampler.averageRate());
    if (!mClients.judge(
            [bps](BQEngine* client) { return BQEngine::onBpsAvailable(client, bps, true); })) {
        HandleStatusChange(BQE_EVENT_PASSIVE_FAILED, "All clients not yet satisfied");
        return leavePassivePhase();
    }
    HandleStatusChange(BQE_EVENT_PASSIVE_PASSED, "All clients satisfied");
    HUX_LOGD("Evaluated BQE for client, BPS %u bps, reporting back...", bps);
    performCleanUp();
}

// The download

void BQSampling::scheduleActivePhase() {
    HUX_LOGD("Scheduling active BQE");
    mDownload.plan(mKnowledge.mbw());
    // Whichever of the two the policy puts first starts at once.
    const Delay downloadDelay(policyOrDefaults().bqe.Delay);
    schedule(Role::kActiveStart, StartActiveBqeCb, std::max(downloadDelay, 0ms));
    schedule(Role::kSamplingStart, StartBpsSamplingCb, std::max(-downloadDelay, 0ms));
}

void BQSampling::startDownload() {
    const uint64_t estimation = mEstimationsEnded;
    mDownload.noteRequested();
    if (!mProbe.start(mBssid, policyOrDefaults().bqe.URI, mDownload.target().sizeMb,
                      mKnowledge.quota(), mKnowledge.prob(), mKnowledge.dbOperator())) {
        HandleStatusChange(BQE_EVENT_ACTIVE_NOT_ALLOWED);
        HUX_LOGD("forcing pass since active not allowed");
        return forceResultAndCleanup(RESULT_FORCE_STOPPED_AND_PASSED);
    }
    if (estimation != mEstimationsEnded) return;

    const BaseCqeStateEnum_e cqe = mClients.cqeState();
    if (cqe == CQE_FAIL) {
        HandleStatusChange(BQE_EVENT_CQE_FAILED);
        return forceResultAndCleanup(RESULT_FORCE_STOPPED_AND_FAILED);
    }
    if (cqe == CQE_ENABLE) HUX_LOGD("Cqe outcome is still unknown.Continuing with active BQE");

    HandleStatusChange(BQE_EVENT_ACTIVE_ALLOWED);
    listen(mJrttEvent, SRM_JRTT_RESULT_EVENT, JrttResponseEventHandler, this);
    HUX_LOGD("Scheduling JRTT result timeout after %" PRId64
             " ms, setting state  to BREL_BQE_STATUS_WAITING_FOR_JRTT",
             answerTimeout().count());
    schedule(Role::kJrtt, BqeJrttTimeoutCb, answerTimeout());
    mStatus.set(WAITING_FOR_JRTT);
}

void BQSampling::JrttResponseEventHandler(SrmEvent event, const void* data, void* sampling) {
    const auto* response =
        checkedData<OrvSrmJrttResultEventData>(SRM_JRTT_RESULT_EVENT, event, data, sampling);
    if (!response) return;
    HUX_LOGD("Received SRM_JRTT_RESULT_EVENT");
    auto* self = static_cast<BQSampling*>(sampling);
    if (self->mayContinue() && self->mStatus.take(WAITING_FOR_JRTT)) {
        self->handleJrttResponse(*response);
    }
}

void BQSampling::handleJrttResponse(const OrvSrmJrttResultEventData& response) {
    HUX_LOGD(
        "%s:%d, Received SRM_JRTT_RESULT_EVENT result:[%u],jrttMillis:[%u], getTsSeconds:[%u], "
        "getTsMillis:[%u]",
        HUX_HERE, response.result, response.jrttMillis, response.getTsSeconds,
        response.getTsMillis);
    mTimers[Role::kJrtt].cancel();
    switch (response.result) {
        case JRTT_STOP_AND_PASS:
            mProbe.noteEnded();
            HandleStatusChange(BQE_EVENT_ACTIVE_PASSED,
                               "Java BQE requests to stop estimation and report BQE pass");
            return forceResultAndCleanup(RESULT_FORCE_STOPPED_AND_PASSED);
        case JRTT_STOP_AND_FAIL:
            mProbe.noteEnded();
            HandleStatusChange(BQE_EVENT_ACTIVE_FAILED,
                               "Java BQE requests to stop estimation and report BQE failure");
            return forceResultAndCleanup(RESULT_FORCE_STOPPED_AND_FAILED);
        case JRTT_DOWNLOADING:
            mDownload.adoptTiming(response, mKnowledge.mbw());
            return mSampler.restartClock();
        default:
            HUX_LOGW("Unknown result code[%u] return from BQE client", response.result);
    }
}

void BQSampling::giveUpDownload() {
    HUX_LOGD("Calling BQE result callback, BQE failure");
    HandleStatusChange(
        BQE_EVENT_ACTIVE_FAILED,
        "JRTT params timeout, still waiting for JRTT response, disabling BQE and reporting bad");
    forceResultAndCleanup(RESULT_FORCE_STOPPED_AND_FAILED);
}

// Runs a second time, with the rate of the first, after waiting for the channel's outcome.
void BQSampling::evaluateActive() {
    const bool hasWaited = mStatus.take(ACTIVE_BQE_PASSED);
    if (!hasWaited) {
        const uint64_t estimation = mEstimationsEnded;
        mProbe.stop();
        if (estimation != mEstimationsEnded) return;
        mActiveResultBps =
            bitsPerSecond(mDownload.rate(mSampler.burstBytes(), mSampler.elapsedMillis()));
    }

    const BaseCqeStateEnum_e cqe = mClients.cqeState();
    if (cqe == CQE_FAIL) {
        HUX_LOGW("Cqe has failed. Stopping Bitrate estimation declaring BQE fail.");
        HandleStatusChange(BQE_EVENT_CQE_FAILED);
        return forceResultAndCleanup(RESULT_FORCE_STOPPED_AND_FAILED);
    }
    if (cqe == CQE_ENABLE && !hasWaited && waitForCqe()) return;
    postFindings();
}

// Returns whether the evaluation is put off, which only a rate that passes for somebody is worth.
bool BQSampling::waitForCqe() {
    HUX_LOGW("CQE Outcome is still unknown.Waiting for Cqe to finish.");
    if (!mClients.isAnyPassedBy(mActiveResultBps)) return false;
    mStatus.set(ACTIVE_BQE_PASSED);
    HUX_LOGD("Updated flag BREL_BQE_STATUS_ACTIVE_BQE_PASSED");
    schedule(Role::kEvaluation, BqeEvaluationCb, kLongestCqeWait);
    return true;
}

void BQSampling::handleCqeStateChange() {
    if (mClients.cqeState() == CQE_ENABLE) return;
    HUX_LOGD("handle CQE state change called.");
    handleCqeOutcome();
}

void BQSampling::handleCqeOutcome() {
    HUX_LOGD(" status = %s", showCurrentState().c_str());
    if (mStatus.has(ACTIVE_BQE_PASSED)) {
        HUX_LOGD("Active BQE has already passed and we were waiting for cqe outcome");
        schedule(Role::kEvaluation, BqeEvaluationCb);
    }
    mStatus.clear(WAITING_FOR_CQE_OUTCOME);
}

void BQSampling::postFindings() {
    const time_t now = epochSeconds();
    mKnowledge.addResult(mBssid, {mActiveResultBps, now});
    HUX_LOGD("Scheduling callback after %" PRId64
             " sec to report active BQE results, giving chance  for HTTP POST to finish",
             kTimeForPost.count());
    schedule(Role::kReport, ReportBpsAverageCb, kTimeForPost);
    mPostPending = true;
    // Last, because the host may end the estimation from inside the message.
    BrelBQEActiveProbe::sendPostParams(mBssid, policyOrDefaults().bqe.PostURI,
                                       mActiveResultBps / kBitsPerKilobit, now);
}

void BQSampling::reportDownload() {
    const bool anyPassed = mClients.isAnyPassedBy(mActiveResultBps);
    HUX_LOGD("observer size %zu", mClients.size());
    mClients.judge([this](BQEngine* client) {
        return BQEngine::evaluateActiveResult(client, mActiveResultBps);
    });
    if (anyPassed) {
        HandleStatusChange(BQE_EVENT_ACTIVE_PASSED, "active passed for at least one client");
    } else {
        HandleStatusChange(BQE_EVENT_ACTIVE_FAILED, "active failed for all clients");
    }
    mPostPending = false;
    performCleanUp();
}

// The end of an estimation

void BQSampling::forceResultAndCleanup(BqeResult_t result) {
    mClients.judge([result](BQEngine* client) { return BQEngine::forceResult(client, result); });
    performCleanUp();
}

// The next estimation may have begun when this returns, so a step calls it last.
void BQSampling::performCleanUp() {
    stopEstimation();
    mClients.keepLatecomersOnly();
    if (!mClients.empty()) beginEstimation();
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
    mSampler.reset();
    if (mProbe.isDownloading()) mProbe.stop();
}

void BQSampling::PerformBitrateCleanUpCb() {
    mStatus.clearAll();
    mPostPending = false;
    mMachine.reset();
}

void BQSampling::HandleStatusChange(StatusChangeEventEnum_e event, const std::string& reason) {
    mMachine.raise(event, reason);
}

std::string BQSampling::showCurrentState() const {
    return mStatus.text();
}
