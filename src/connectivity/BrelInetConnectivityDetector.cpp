#include "connectivity/BrelInetConnectivityDetector.h"

#include "OrvSrm.h"
#include "base/Callback.h"
#include "base/Clock.h"
#include "base/CurrentWlan.h"
#include "base/HostMessage.h"
#include "base/Ipv4Config.h"
#include "base/Text.h"
#include "connectivity/HostAnswerTimeout.h"
#include "policy/OrvPolicyConfig.h"

using namespace std::chrono_literals;

namespace {

constexpr LogModule kLogModule = LogModule::kConnectivity;

constexpr uint32_t kNoTransaction = 0;
constexpr uint32_t kHighestTransactionId = 100;

BrelIcdOutcome_t outcomeOf(OrvIcdHttpResult result) {
    switch (result) {
        case ICD_HTTP_PASSED:
        case ICD_HTTP_PASSED_UNRECORDED:
            return ICD_OUTCOME_SUCCESS;
        case ICD_HTTP_BLACKLIST:
            return ICD_OUTCOME_BLACKLIST;
        default:
            return ICD_OUTCOME_FAIL;
    }
}

// Null, which is logged, without a policy.
const BrelIcdMgrConfigType* icdConfig() {
    const BrelModulesConfigType* config = activeModulesConfiguration();
    if (!config) HUX_LOGE("Error getting BrelModulesConfigType");
    return config ? &config->icd : nullptr;
}

}  // namespace

BrelInetConnectivityDetector* BrelInetConnectivityDetector::instancePtr = nullptr;

BrelInetConnectivityDetector::BrelInetConnectivityDetector(OrvTimer* timer)
    : mStartTimer(*timer), mTimeoutTimer(*timer) {
    if (instancePtr) {
        HUX_LOGE("BrelInetConnectivityDetector already initialized.");
    } else {
        instancePtr = this;
    }
}

BrelInetConnectivityDetector::~BrelInetConnectivityDetector() {
    if (instancePtr == this) instancePtr = nullptr;
}

BrelInetConnectivityDetector* BrelInetConnectivityDetector::getInstance() {
    if (!instancePtr) HUX_LOGE("BrelInetConnectivityDetector is not initialized.");
    return instancePtr;
}

bool BrelInetConnectivityDetector::init() {
    if (!mStore.open()) {
        HUX_LOGE("can't open ICD database!");
        return false;
    }
    if (!mHistory.load() || !mLoadControl.load()) return false;
    OrvSrm* srm = OrvSrm::getInstance();
    if (!srm) {
        HUX_LOGE("srm is NULL");
        return false;
    }
    mHostEvents.subscribe(
        *srm, {SRM_ICD_RESULT_EVENT, SRM_ICD_HTTP_RESULT_EVENT, SRM_WLAN_STATUS_CHANGE_EVENT},
        IcdEventHandler, this);
    dump();
    return true;
}

BrelIcdRetCodeType_t BrelInetConnectivityDetector::icdEnable(bool force, BrelIcdResultCb_t callback,
                                                             void* data) {
    HUX_LOGT("%s:%d forceIcd is %s", HUX_HERE, boolText(force));
    if (mStatus & STARTED) {
        HUX_LOGD("ICD has already been started");
        return ICD_RET_ALREADY_STARTED;
    }
    if (!isVirtualMonthOffsetValid()) getVirtualMonthOffset();
    mStatus = STARTED;
    if (force) {
        HUX_LOGD("forceIcd flag is set");
        mStatus |= FORCED;
    }
    mCallback = callback;
    mCallbackData = data;
    mStartTimer.startOnce(0ms, StartIcdCb, this);
    return ICD_RET_OK;
}

void BrelInetConnectivityDetector::icdCancel() {
    if (!(mStatus & STARTED)) {
        HUX_LOGW("ICD has not started yet");
        return;
    }
    mCurrentTransactionId = kNoTransaction;
    becomeIdle();
}

int BrelInetConnectivityDetector::StartIcdCb(void* detector) {
    if (auto* self = callbackOwner<BrelInetConnectivityDetector>(detector, kLogModule)) {
        self->start();
    }
    return OrvTimer::kDone;
}

void BrelInetConnectivityDetector::start() {
    // After a failed init neither the BSSID nor the host's answer would be heard of. Its cause,
    // such as a full disk, may have gone since.
    if (!mHostEvents.isActive() && !(mStore.close_db() && init())) return skipCheck();
    if (!OrvSrm::getInstance()) {
        HUX_LOGE("srm cannot be NULL, cannot start icd");
        return;
    }
    const std::string bssid = currentBssid();
    if (bssid.empty()) {
        HUX_LOGD("AP BSSID is not known yet, getting into ICD pending state...");
        mStatus |= PENDING;
        return;
    }
    const BrelIcdMgrConfigType* config = icdConfig();
    if (!config) return;
    if (!needsRequest(bssid, *config)) return skipCheck();
    doIcdTransaction(bssid.c_str());
}

bool BrelInetConnectivityDetector::needsRequest(const std::string& bssid,
                                                const BrelIcdMgrConfigType& config) {
    const time_t now = epochSeconds();
    if (!toUtc(now)) {
        HUX_LOGE(" Unable to get GMT! ");
        return false;
    }
    dump();
    // Before load control, or a spent quota could keep itself from ever being renewed.
    checkNextIcdReset(now);
    if (mStatus & FORCED) return true;
    return !mHistory.vouchesFor(bssid, now, config) && mLoadControl.admitsCheck();
}

BrelIcdRetCodeType_t BrelInetConnectivityDetector::doIcdTransaction(const char* bssid) {
    const BrelIcdMgrConfigType* config = icdConfig();
    if (!config) return ICD_RET_ERROR;
    mLastTransactionId = mLastTransactionId % kHighestTransactionId + 1;
    mCurrentTransactionId = mLastTransactionId;

    ConnectivityCheckRequest request{.timeoutSeconds = config->ICD_Timeout,
                                     .transactionId = mCurrentTransactionId};
    copyText(request.serverUrl, fieldText(config->ICD_URI));
    copyText(request.checkUrl, fieldText(config->ICD_HTTP_URI));
    copyText(request.bssid, textOr(bssid));
    HUX_LOGT("doIcdTransaction uri: %s httpuri: %s bssid: %s timeout: %u tid: %u",
             request.serverUrl, request.checkUrl, request.bssid, request.timeoutSeconds,
             request.transactionId);
    // Armed first, so that even an answer given at once is awaited.
    mTimeoutTimer.startOnce(hostAnswerTimeout(*config), IcdTimeoutCb, this);
    sendHostMessage(request);
    return ICD_RET_OK;
}

void BrelInetConnectivityDetector::IcdEventHandler(SrmEvent event, const void* data,
                                                   void* detector) {
    auto* self = callbackOwner<BrelInetConnectivityDetector>(detector, kLogModule);
    if (!self) return;
    if (event == SRM_ICD_RESULT_EVENT) {
        HUX_LOGT("Received SRM_ICD_RESULT_EVENT");
        const auto* parameters = eventData<OrvSrmIcdResultEventData>(data, kLogModule);
        if (parameters) self->handleIcdResultEvent(*parameters);
    } else if (event == SRM_ICD_HTTP_RESULT_EVENT) {
        HUX_LOGT("Received SRM_ICD_HTTP_RESULT_EVENT");
        const auto* answer = eventData<OrvSrmIcdHttpResultEventData>(data, kLogModule);
        if (answer) self->handleIcdHttpResultEvent(*answer);
    } else if (event == SRM_WLAN_STATUS_CHANGE_EVENT) {
        const auto* status = eventData<OrvSrmNetworkStatusEventData>(data, kLogModule);
        if (status) self->handleWlanStatus(*status);
    }
}

void BrelInetConnectivityDetector::handleIcdHttpResultEvent(
    const OrvSrmIcdHttpResultEventData& answer) {
    HUX_LOGD("Received ICD result: %u bssid: %s tid: %u", answer.result,
             textOr(answer.bssid, "null"), answer.transactionId);
    const BrelIcdOutcome_t outcome = outcomeOf(answer.result);
    // Late or not, the server has done the work.
    if (outcome == ICD_OUTCOME_SUCCESS) mLoadControl.countCheck();

    HUX_LOGD("Comparing ICD result tid %u to current tid %u", answer.transactionId,
             mCurrentTransactionId);
    if (!mTimeoutTimer.isArmed() || answer.transactionId != mCurrentTransactionId) return;
    if (answer.result != ICD_HTTP_PASSED_UNRECORDED) {
        updateIcdHistory(answer.bssid, outcome == ICD_OUTCOME_SUCCESS);
    }
    HUX_LOGD("Calling ICD result callback, ICD %u", outcome);
    report(outcome);
}

void BrelInetConnectivityDetector::handleIcdResultEvent(
    const OrvSrmIcdResultEventData& parameters) {
    HUX_LOGD(
        "Received ICD result: %u bssid: %s flags: 0x%x tid: %u ICD quota %u prob %u "
        "BQE quota %u prob %u Mbw %u tput dl %u sdev %u",
        parameters.result, textOr(parameters.bssid, "null"), parameters.flags,
        parameters.transactionId, parameters.icdQuota, parameters.icdProbability,
        parameters.bqeQuota, parameters.bqeProbability, parameters.maxBandwidthKbps,
        parameters.throughputKbps, parameters.throughputDeviationKbps);
    if (parameters.transactionId != mCurrentTransactionId) {
        HUX_LOGD("Ignore transaction %u because current tid %u is newer", parameters.transactionId,
                 mCurrentTransactionId);
        return;
    }
    mLoadControl.takeServerParameters(parameters);
}

void BrelInetConnectivityDetector::handleWlanStatus(const OrvSrmNetworkStatusEventData& status) {
    HUX_LOGT("Received SRM_WLAN_STATUS_CHANGE_EVENT status %d bssid %s", status.status,
             textOr(status.bssid, "null"));
    if (status.status == NETWORK_CONNECTED && (mStatus & PENDING) && *textOr(status.bssid)) {
        HUX_LOGT("Resuming ICD from the pending state...");
        mStatus &= ~PENDING;
        dump();
        mStartTimer.startOnce(0ms, StartIcdCb, this);
    }
    updateWifiAddr(status);
}

void BrelInetConnectivityDetector::updateWifiAddr(OrvSrmNetworkStatusEventData status) {
    if (status.status != NETWORK_CONNECTED && status.status != NETWORK_DISCONNECTED) return;
    mWifiAddress = 0;
    if (status.status == NETWORK_DISCONNECTED) return;
    if (!status.ifName) {
        HUX_LOGW("updateWifiAddr got null iface, addr not updated");
        return;
    }
    mWifiAddress = readIpv4Config(status.ifName).address;
}

int BrelInetConnectivityDetector::IcdTimeoutCb(void* detector) {
    auto* self = callbackOwner<BrelInetConnectivityDetector>(detector, kLogModule);
    if (self && (self->mStatus & STARTED)) self->handleTimeout();
    return OrvTimer::kDone;
}

void BrelInetConnectivityDetector::handleTimeout() {
    if (!OrvSrm::getInstance()) {
        HUX_LOGE("srm cannot be NULL, icd timeout handler skipped");
        return;
    }
    updateIcdHistory(currentBssid().c_str(), false);
    mCurrentTransactionId = kNoTransaction;
    HUX_LOGD("Calling ICD result callback, ICD blacklist");
    report(ICD_OUTCOME_BLACKLIST);
}

void BrelInetConnectivityDetector::skipCheck() {
    HUX_LOGD("Calling ICD result callback, ICD success");
    report(ICD_OUTCOME_SUCCESS);
}

// The callback may start the next check, so nothing may follow this.
void BrelInetConnectivityDetector::report(BrelIcdOutcome_t outcome) {
    becomeIdle();
    if (mCallback) mCallback(outcome, mCallbackData);
}

void BrelInetConnectivityDetector::becomeIdle() {
    mStatus = IDLE;
    mStartTimer.cancel();
    mTimeoutTimer.cancel();
}

void BrelInetConnectivityDetector::updateIcdHistory(const char* bssid, bool success) {
    if (!bssid) {
        HUX_LOGE("Failed to allocate memory for BSSID=%s", "null");
        return;
    }
    HUX_LOGD("Current ICD history for BSSID %s is %u", bssid, mHistory.bitsOf(bssid));
    const BrelModulesConfigType* config = activeModulesConfiguration();
    if (!config) {
        HUX_LOGE("Could not get BrelModulesConfigType");
        return;
    }
    mHistory.record(bssid, success, config->icd.ICD_Past_Size);
    dump();
}

int BrelInetConnectivityDetector::icdInsertFailRecord() {
    if (!OrvSrm::getInstance()) {
        HUX_LOGE("srm cannot be NULL");
        return ICD_RET_ERROR;
    }
    const std::string bssid = currentBssid();
    if (bssid.empty()) {
        HUX_LOGW("AP BSSID unknown");
        return ICD_RET_ERROR;
    }
    return mHistory.markNewestFailed(bssid) ? ICD_RET_OK : ICD_RET_ERROR;
}

bool BrelInetConnectivityDetector::isIcdLongTermHistoryGood(uint32_t bits, uint32_t count,
                                                            uint8_t pastSize) {
    return IcdHistory::isLongTermGood(bits, count, pastSize);
}

void BrelInetConnectivityDetector::checkNextIcdReset(long now) {
    mLoadControl.resetIfDue(now, mMonthOffset);
}

void BrelInetConnectivityDetector::getVirtualMonthOffset() {
    mMonthOffset = readMonthOffset(kLogModule, ORV_LOG_WARNING);
}

bool BrelInetConnectivityDetector::isVirtualMonthOffsetValid() const {
    return mMonthOffset < kMonthOffsetCount;
}

void BrelInetConnectivityDetector::dump() const {
    HUX_LOGT("Status %u", mStatus);
    mLoadControl.dump();
    mHistory.dump();
    mStore.dump();
}
