/*
 * Forms the estimator's outer surface: its lifetime, the operations the host calls, and the
 * bookkeeping of clients that start, join and leave. A start attaches the client, follows the
 * access point and requests a connectivity check, then begins an estimation with that client's
 * settings or joins the one in progress. On the way out, the last client to leave shuts everything
 * down through disableBQE, while an earlier one may release a result that was held back for CQE.
 * Requests about rates, download sizes and server figures are handed on to the sampler, the
 * download model and the stored knowledge.
 */
#include "bitrate/BQSampling.h"

#include <algorithm>

#include "base/Callback.h"
#include "base/Log.h"
#include "base/Numbers.h"
#include "connectivity/BrelDefaultInterfaceSelectorIcdState.h"
#include "profile/HuxConfigParameters.h"

namespace {

constexpr LogModule kLogModule = LogModule::kBitrate;

using enum BitrateStateMachine::StatusChangeEventEnum_e;
using enum BitrateStatus::Flag;

}  // namespace

// Lifetime and the host's operations

BQSampling::BQSampling(OrvTimer& timer) : mTimer(timer) {
    HUX_TRACE();
    resetBQSampling();
}

BQSampling::~BQSampling() {
    HUX_TRACE();
    abandonDownload();
}

bool BQSampling::init() {
    mKnowledge.load();
    refreshParamsFromConfig();
    dump();
    // Kept on a repeated init, so that the callback registered by InitializeLinks is not lost.
    if (!mIcd) mIcd = std::make_unique<BrelDefaultInterfaceSelectorIcdState>();
    return true;
}

// Needs init first: without mIcd the outcome callback is not registered, and dbOperator() belongs
// to the knowledge that init loads.
void BQSampling::InitializeLinks(BrelNetlinkSocket* socket) {
    mByteCounter.InitializeLinks(socket);
    mProbe.InitializeLinks(mKnowledge.dbOperator());
    if (mIcd) mIcd->InitializeLinks(&mTimer, IcdOutcomeCb, this);
    HUX_LOGD("Registering for SRM_WLAN_STATUS_CHANGE_EVENT");
    listen(mSubratEvent, SRM_WWAN_SUBTYPE_CHANGE_EVENT, UpdateSubratCB);
}

// Also reached from onClientLeft, so it can run inside a judgement in which the last client
// leaves.
void BQSampling::disableBQE() {
    HUX_LOGD("BQE probe state:[%d], polling mode:[%d]", static_cast<int>(mSampler.phase()),
             static_cast<int>(mSampler.mode()));
    HUX_LOGD("BQE is active, shutting it down...");
    mClients.clear();
    if (mIcd) mIcd->IcdDisableInd();
    // A check that is under way finds no client left, and then cleans up itself.
    if (!mClients.isJudging()) performCleanUp();
}

void BQSampling::pushBqeThreshold(unsigned bps) {
    HUX_LOGD("%s:%d, Updating BQE threshold to %u bits/sec", HUX_HERE, bps);
    // Capped at mbw, then stored in bytes: with an mbw of 20,000,000, a push of 50,000,000 bits/s
    // stores 20,000,000 / 8 = 2,500,000.
    mPushedThreshold = std::min(mKnowledge.mbw(), bps) / kBitsPerByte;
    HUX_LOGD("Updating BQE threshold to %u bytes/s", mPushedThreshold);
}

int BQSampling::getBPSEstimate(int, unsigned*, unsigned*, unsigned*) {
    return 0;
}

int BQSampling::stopBPSMeasurement(int) {
    return 0;
}

// A subtype change is logged and has no effect on the estimation.
void BQSampling::UpdateSubratCB(SrmEvent event, const void* data, void* sampling) {
    const auto* subtype =
        checkedData<orv_rat_subtype>(SRM_WWAN_SUBTYPE_CHANGE_EVENT, event, data, sampling);
    if (subtype) HUX_LOGD("got subtype = %d", *subtype);
}

int BQSampling::subratTimerExpCB(void* sampling) {
    HUX_TRACE();
    auto* self = callbackOwner<BQSampling>(sampling, kLogModule);
    // A start that is already armed keeps its own time, and an estimation past its history checks
    // is not begun again.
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
    // Fails for a null client alone, before the access point or ICD is touched.
    if (!attach(client)) return BQE_START_CONFIG_ERROR;
    followAccessPoint();
    requestIcd(resetIcd != 0);

    // The client that begins the estimation sets its passive settings; one that joins later
    // normally leaves them as they are.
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
    // The membership test spares detach its warning about an unknown client. If this was the last
    // client, detach shuts the estimation down before isBusy is asked.
    if (mClients.contains(client)) detach(client);
    if (isBusy()) return BQE_START_DISABLED;

    followAccessPoint();
    requestIcd(resetIcd);
    HandleStatusChange(BQE_EVENT_START);
    HandleStatusChange(BQE_EVENT_DISABLED);
    HandleStatusChange(BQE_EVENT_STOP);
    return BQE_START_DISABLED;
}

bool BQSampling::attach(BQEngine* client) {
    if (client) mClients.add(client);
    return client != nullptr;
}

// A null or unknown client changes nothing here, whereas withdraw goes on to onClientLeft in
// either case.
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

// With clients left, the joint CQE state is worked out again without the one that went; if it is
// still CQE_ENABLE, the wait simply goes on.
void BQSampling::onClientLeft() {
    if (mClients.empty()) {
        disableBQE();
    } else if (mStatus.has(ACTIVE_BQE_PASSED)) {
        // It may have been the one whose channel the others wait for.
        handleCqeStateChange();
    }
}
