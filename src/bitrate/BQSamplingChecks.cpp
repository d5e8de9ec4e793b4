// The steps of BQSampling's that measure nothing: history, the crowd and the connectivity check.

#include <cinttypes>

#include "base/Callback.h"
#include "base/Log.h"
#include "bitrate/BQSampling.h"
#include "connectivity/BrelDefaultInterfaceSelectorIcdState.h"

namespace {

constexpr LogModule kLogModule = LogModule::kBitrate;

using enum BitrateStateMachine::StatusChangeEventEnum_e;
using enum BitrateStatus::Flag;

// Keeps the result of an earlier check from being taken for the current one: tid 4 is dropped
// while the detector is at 5. Without a detector there is nothing to compare with, and the result
// is accepted.
bool isCurrentIcdTransaction(uint32_t id) {
    const auto* detector = BrelInetConnectivityDetector::getInstance();
    if (!detector) {
        HUX_LOGW("Unable to obtain ICD instance");
        return true;
    }
    HUX_LOGD("ICD result tid %u current tid %u", id, detector->currentTransactionId());
    return id == detector->currentTransactionId();
}

}  // namespace

// History and the crowd

int BQSampling::StartBqeCB(void* sampling) {
    return runStep(sampling, &BQSampling::runFirstChecks);
}

void BQSampling::runFirstChecks() {
    // Comes first because the whole step is run again once there is a BSSID, so nothing may have
    // been changed before it.
    if (waitForBssid(StartBqeCB)) return;
    // A late load can change what dbOperator() returns, so the probe is given it anew.
    if (mKnowledge.retryLoad()) mProbe.InitializeLinks(mKnowledge.dbOperator());
    if (PerformHistoryAnalysis()) return performCleanUp();

    // ICD may have finished before the estimation got here, in which case its callback took no
    // further action. The state is read after the history analysis because handleIcdOutcome acts
    // on an estimation only once isPastHistory() holds. A failure ends the estimation here; in the
    // other cases passive sampling goes ahead while ICD or its figures are awaited.
    switch (icdState()) {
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
    // Takes in a CQE outcome that is already known; while it is unknown, this does nothing.
    handleCqeStateChange();
    startPassivePhase();
}

bool BQSampling::PerformHistoryAnalysis() {
    HandleStatusChange(BQE_EVENT_CHECK_HISTORY);
    if (mKnowledge.history().contains(mBssid)) {
        // The long-term look is taken only if the short-term one leaves a client. It asks for good
        // history here; bad history is left to analyzeBadHistory, after passive sampling has had
        // its chance.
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
    // The question asked picks the event for a decided history. If a client remains, the history
    // is inconclusive either way.
    const auto decided = checkGood ? BQE_EVENT_HISTORY_GOOD : BQE_EVENT_HISTORY_BAD;
    HandleStatusChange(noneLeft ? decided : BQE_EVENT_HISTORY_INCONCLUSIVE);
    return noneLeft;
}

int BQSampling::PerformCrowdSourcingCb(void* sampling) {
    return runStep(sampling, &BQSampling::askCrowd);
}

void BQSampling::askCrowd() {
    if (analyzeCrowdInfo(false)) return performCleanUp();
    // While passive sampling still runs, an inconclusive crowd changes nothing and polling goes
    // on. If sampling has failed already, runLastChecks may have returned early to wait for the
    // ICD figures, so it has to be scheduled again from here.
    if (!mStatus.has(PASSIVE_BQE_FAILED)) return;
    HUX_LOGD("Crowd info analysis failed, scheduling PostPassiveBqeFailureCb now");
    HandleStatusChange(BQE_EVENT_PASSIVE_FAILED);
    schedule(Role::kPassiveFailure, PostPassiveBqeFailureCb);
}

// Returns true once no client is left. Every other way out records BQE_EVENT_CROWD_INCONCLUSIVE.
// The clients are told by `secondAttempt` whether this is the look taken by askCrowd or the later
// one by runLastChecks.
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

int BQSampling::PostPassiveBqeFailureCb(void* sampling) {
    return runStep(sampling, &BQSampling::runLastChecks,
                   "srm cannot be NULL, cannot handle PostPassiveBqeFailureCb");
}

// What may still spare the download after passive sampling has failed.
void BQSampling::runLastChecks() {
    // Both leavePassivePhase and askCrowd schedule this step. The flag lets one run through, so a
    // second one does not plan another download.
    if (!mStatus.has(PASSIVE_BQE_FAILED) || waitForBssid(PostPassiveBqeFailureCb)) return;
    // PASSIVE_BQE_FAILED stays set on this way out, because askCrowd looks for it to bring the
    // estimation back here after the figures arrive or time out.
    if (mStatus.has(WAITING_FOR_ICD_PARAMS)) {
        HUX_LOGD(
            "Passive BQE failed, still waiting for ICD params.Returning because crowd sourcing "
            "(phase 1) not yet performed");
        return;
    }
    mStatus.clear(PASSIVE_BQE_FAILED);

    // Goes from evidence already at hand to the costly kind: bad history, then the crowd's second
    // look, and the download only if both leave a client.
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

BrelDefaultInterfaceSelectorIcdStateEnum_e BQSampling::icdState() const {
    // Without mIcd no outcome can arrive. Reading that as ICD_DISABLE makes runFirstChecks start
    // the timeout that moves the estimation on.
    return mIcd ? mIcd->State() : ICD_DISABLE;
}

void BQSampling::requestIcd(bool reset) {
    if (!reset) {
        HUX_LOGD("Skipping ICD Reset");
    } else if (mIcd) {
        mIcd->IcdResetInd();
    }
}

void BQSampling::IcdOutcomeCb(bool passed, void* sampling) {
    HUX_LOGD("IcdOutcomeCb got icd %s", passed ? "passed" : "failed");
    if (auto* self = callbackOwner<BQSampling>(sampling, kLogModule)) {
        self->handleIcdOutcome(passed);
    }
}

// Reached from ICD's callback and also from runFirstChecks, with an outcome that came earlier.
void BQSampling::handleIcdOutcome(bool passed) {
    mProbe.NotifyIcdOutcome(passed);
    if (passed) {
        // The server's figures are worth keeping even when no estimation waits for them.
        HUX_LOGD("Registering for SRM_ICD_RESULT_EVENT in BEE to receive crowd source information");
        listen(mIcdParamsEvent, SRM_ICD_RESULT_EVENT, IcdParamHandler);
    }
    // An estimation that has yet to look at the history finds the outcome in ICD's state.
    if (!isPastHistory() || !mayContinue()) return;

    // A pass settles nothing for the clients and just opens the wait for the server's figures. A
    // failure ends the estimation for all of them.
    if (passed) {
        HandleStatusChange(BQE_EVENT_ICD_PASSED);
        awaitIcdParams();
    } else {
        HandleStatusChange(BQE_EVENT_ICD_FAILED);
        forceResultAndCleanup(RESULT_FORCE_STOPPED_AND_FAILED);
    }
}

// Bounds the wait for SRM_ICD_RESULT_EVENT. Whether the figures come or the time runs out, the
// crowd step is next.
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
    // The cast needs no check of its own, since checkedData gives a record only if nothing is
    // missing.
    static_cast<BQSampling*>(sampling)->handleIcdParams(*figures);
}

void BQSampling::handleIcdParams(const OrvSrmIcdResultEventData& figures) {
    // Stored before any test, so figures that no estimation waits for are kept too.
    storeIcdResultData(figures);
    if (!isPastHistory() || !mStatus.take(WAITING_FOR_ICD_PARAMS)) {
        HUX_LOGW("Received ICD results while not waiting for ICD params");
    }
    if (!isPastHistory()) return;
    mTimers[Role::kIcdParams].cancel();
    // Scheduled even if the flag was already gone: figures that arrive after the timeout get the
    // crowd looked at once more.
    schedule(Role::kCrowd, PerformCrowdSourcingCb);
}

int BQSampling::IcdParamsTimeoutCb(void* sampling) {
    return runStep(sampling, &BQSampling::giveUpIcdParams);
}

void BQSampling::giveUpIcdParams() {
    // The state is tested before the flag is taken, so a check that is still running leaves
    // WAITING_FOR_ICD_PARAMS in place.
    const auto state = icdState();
    // A client that joined has started a check after all, whose outcome takes the estimation on.
    if (state == ICD_ENABLE || !mStatus.take(WAITING_FOR_ICD_PARAMS)) return;
    // With ICD disabled, handleIcdOutcome will not report a pass to the state machine, so it is
    // done here.
    if (state == ICD_DISABLE) HandleStatusChange(BQE_EVENT_ICD_PASSED);
    HUX_LOGD(
        "Passive BQE failed, still waiting for ICD params, using  default parameters to perform "
        "crowd sourcing");
    schedule(Role::kCrowd, PerformCrowdSourcingCb);
}
