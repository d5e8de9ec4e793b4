// The steps of BQSampling's from asking the host for a download to reporting its rate.

#include <algorithm>
#include <cinttypes>

#include "base/Clock.h"
#include "base/Log.h"
#include "bitrate/BQSampling.h"
#include "bitrate/Rates.h"
#include "policy/OrvPolicyConfig.h"

using namespace std::chrono_literals;

namespace {

constexpr LogModule kLogModule = LogModule::kBitrate;

using enum BitrateStateMachine::StatusChangeEventEnum_e;
using enum BitrateStatus::Flag;

// A bad result may take the Wi-Fi away from the host's POST.
constexpr auto kTimeForPost = 2s;
// One client whose channel is never judged must not keep the others from their result.
constexpr auto kLongestCqeWait = 30s;

}  // namespace

void BQSampling::scheduleActivePhase() {
    HUX_LOGD("Scheduling active BQE");
    // Planned before either step is scheduled, because startDownload and the polling both read the
    // target.
    mDownload.plan(mKnowledge.mbw());
    // Whichever of the two the policy puts first starts at once.
    const Delay downloadDelay(policyOrDefaults().bqe.Delay);
    // The sign of the policy's delay decides the order. With 500 the download starts after 500 ms
    // and sampling at once; with -500 the download starts at once and sampling after 500 ms.
    schedule(Role::kActiveStart, StartActiveBqeCb, std::max(downloadDelay, 0ms));
    schedule(Role::kSamplingStart, StartBpsSamplingCb, std::max(-downloadDelay, 0ms));
}

int BQSampling::StartActiveBqeCb(void* sampling) {
    return runStep(sampling, &BQSampling::startDownload);
}

void BQSampling::startDownload() {
    // Starting the probe sends the host a message, and the host may end the estimation from inside
    // it. The counter has then moved on, and the step must return before it arms timers or sets
    // flags for an estimation that is over.
    const uint64_t estimation = mEstimationsEnded;
    mDownload.noteRequested();
    // A download that is not allowed says nothing against the network, so the clients get a pass.
    if (!mProbe.start(mBssid, policyOrDefaults().bqe.URI, mDownload.target().sizeMb,
                      mKnowledge.quota(), mKnowledge.prob(), mKnowledge.dbOperator())) {
        HandleStatusChange(BQE_EVENT_ACTIVE_NOT_ALLOWED);
        HUX_LOGD("forcing pass since active not allowed");
        return forceResultAndCleanup(RESULT_FORCE_STOPPED_AND_PASSED);
    }
    if (estimation != mEstimationsEnded) return;

    // A channel that has failed ends the estimation whatever the download would show. An unknown
    // one does not hold the download up, since evaluateActive asks again.
    const BaseCqeStateEnum_e cqe = getCqeState();
    if (cqe == CQE_FAIL) {
        HandleStatusChange(BQE_EVENT_CQE_FAILED);
        return forceResultAndCleanup(RESULT_FORCE_STOPPED_AND_FAILED);
    }
    if (cqe == CQE_ENABLE) HUX_LOGD("Cqe outcome is still unknown.Continuing with active BQE");

    HandleStatusChange(BQE_EVENT_ACTIVE_ALLOWED);
    listen(mJrttEvent, SRM_JRTT_RESULT_EVENT, JrttResponseEventHandler);
    HUX_LOGD("Scheduling JRTT result timeout after %" PRId64
             " ms, setting state  to BREL_BQE_STATUS_WAITING_FOR_JRTT",
             answerTimeout().count());
    schedule(Role::kJrtt, BqeJrttTimeoutCb, answerTimeout());
    // While this is set, hasSampledEnough ignores bytes and time. JrttResponseEventHandler
    // requires it, and so turns away an answer that nobody waits for.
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
    // Whatever the answer is, the wait is over. After an unknown code, counting simply continues
    // against the planned target.
    mTimers[Role::kJrtt].cancel();
    switch (response.result) {
        case JRTT_STOP_AND_PASS:
            // The host has ended the download itself, and the probe has to know this before the
            // cleanup begins.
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
            // The timing is adopted before the clock restarts. evaluateActive later derives the
            // rate from the sampler's bytes and elapsed time, so the clock should not include the
            // wait for this answer.
            mDownload.adoptTiming(response, mKnowledge.mbw());
            return mSampler.restartClock();
        default:
            HUX_LOGW("Unknown result code[%u] return from BQE client", response.result);
    }
}

int BQSampling::BqeJrttTimeoutCb(void* sampling) {
    return runStep(sampling, &BQSampling::giveUpDownload);
}

// Silence from the host counts as a failure, unlike a download that was not allowed, which passes.
void BQSampling::giveUpDownload() {
    HUX_LOGD("Calling BQE result callback, BQE failure");
    HandleStatusChange(
        BQE_EVENT_ACTIVE_FAILED,
        "JRTT params timeout, still waiting for JRTT response, disabling BQE and reporting bad");
    forceResultAndCleanup(RESULT_FORCE_STOPPED_AND_FAILED);
}

// Runs a second time, with the rate of the first, after waiting for the channel's outcome.
void BQSampling::evaluateActive() {
    // ACTIVE_BQE_PASSED marks the second run. mActiveResultBps then still holds the measured rate,
    // and the probe has been stopped.
    const bool hasWaited = mStatus.take(ACTIVE_BQE_PASSED);
    if (!hasWaited) {
        // Stopping the probe can also lead the host to end the estimation, hence the same guard as
        // in startDownload.
        const uint64_t estimation = mEstimationsEnded;
        mProbe.stop();
        if (estimation != mEstimationsEnded) return;
        mActiveResultBps =
            bitsPerSecond(mDownload.rate(mSampler.burstBytes(), mSampler.elapsedMillis()));
    }

    const BaseCqeStateEnum_e cqe = getCqeState();
    if (cqe == CQE_FAIL) {
        HUX_LOGW("Cqe has failed. Stopping Bitrate estimation declaring BQE fail.");
        HandleStatusChange(BQE_EVENT_CQE_FAILED);
        return forceResultAndCleanup(RESULT_FORCE_STOPPED_AND_FAILED);
    }
    // Puts the evaluation off once at most. If CQE is still unknown on the second run, the
    // findings are posted all the same.
    if (cqe == CQE_ENABLE && !hasWaited && waitForCqe()) return;
    postFindings();
}

// Returns whether the evaluation is put off, which only a rate that passes for somebody is worth.
bool BQSampling::waitForCqe() {
    HUX_LOGW("CQE Outcome is still unknown.Waiting for Cqe to finish.");
    if (!mClients.isAnyPassedBy(mActiveResultBps)) return false;
    mStatus.set(ACTIVE_BQE_PASSED);
    HUX_LOGD("Updated flag BREL_BQE_STATUS_ACTIVE_BQE_PASSED");
    // This is the upper limit: handleCqeOutcome schedules the same role without a delay if the
    // outcome comes sooner.
    schedule(Role::kEvaluation, BqeEvaluationCb, kLongestCqeWait);
    return true;
}

BaseCqeStateEnum_e BQSampling::getCqeState() const {
    return mClients.cqeState();
}

// Does nothing while the joint state is unknown, so it may be called whenever a client's state or
// the set of clients could have changed.
void BQSampling::handleCqeStateChange() {
    if (getCqeState() == CQE_ENABLE) return;
    HUX_LOGD("handle CQE state change called.");
    handleCqeOutcome();
}

void BQSampling::handleCqeOutcome() {
    HUX_LOGD(" status = %s", showCurrentState().c_str());
    // A failed CQE also brings the evaluation forward, because evaluateActive reads the state
    // again and reports the failure itself.
    if (mStatus.has(ACTIVE_BQE_PASSED)) {
        HUX_LOGD("Active BQE has already passed and we were waiting for cqe outcome");
        schedule(Role::kEvaluation, BqeEvaluationCb);
    }
    mStatus.clear(WAITING_FOR_CQE_OUTCOME);
}

void BQSampling::postFindings() {
    const time_t now = epochSeconds();
    // The rate is recorded whether or not it satisfies a client, which gives later estimations a
    // history for this BSSID.
    mKnowledge.addResult(mBssid, {mActiveResultBps, now});
    HUX_LOGD("Scheduling callback after %" PRId64
             " sec to report active BQE results, giving chance  for HTTP POST to finish",
             kTimeForPost.count());
    schedule(Role::kReport, ReportBpsAverageCb, kTimeForPost);
    // Set before the message goes out, so an estimation ended from inside it is seen to have a
    // post pending. reportDownload clears it.
    mPostPending = true;
    // Last, because the host may end the estimation from inside the message.
    BrelBQEActiveProbe::sendPostParams(mBssid, policyOrDefaults().bqe.PostURI,
                                       mActiveResultBps / kBitsPerKilobit, now);
}

int BQSampling::ReportBpsAverageCb(void* sampling) {
    return runStep(sampling, &BQSampling::reportDownload);
}

void BQSampling::reportDownload() {
    // Asked before judging, because judged clients leave the list and could no longer be counted.
    const bool anyPassed = mClients.isAnyPassedBy(mActiveResultBps);
    HUX_LOGD("observer size %zu", mClients.size());
    // The return value is not needed: this is the last evidence there is, and the cleanup follows
    // in either case.
    mClients.judge([this](BQEngine* client) {
        return BQEngine::evaluateActiveResult(client, mActiveResultBps);
    });
    // One satisfied client is enough for a pass. At 5 Mbit/s, with clients that need 3 and 8, the
    // event is BQE_EVENT_ACTIVE_PASSED although the second client was not satisfied.
    if (anyPassed) {
        HandleStatusChange(BQE_EVENT_ACTIVE_PASSED, "active passed for at least one client");
    } else {
        HandleStatusChange(BQE_EVENT_ACTIVE_FAILED, "active failed for all clients");
    }
    mPostPending = false;
    performCleanUp();
}
