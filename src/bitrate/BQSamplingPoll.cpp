// The steps of BQSampling's that count bytes, the user's own or those of the download.

#include <cinttypes>

#include "OrvSrm.h"
#include "base/Callback.h"
#include "base/CurrentWlan.h"
#include "base/Log.h"
#include "base/Text.h"
#include "bitrate/BQSampling.h"
#include "bitrate/Rates.h"

using namespace std::chrono_literals;

namespace {

constexpr LogModule kLogModule = LogModule::kBitrate;

using enum BitrateStateMachine::StatusChangeEventEnum_e;
using enum BitrateStatus::Flag;

// Lets poll return and end its timer before the evaluation runs from another one.
constexpr auto kEvaluationDelay = 1ms;
constexpr const char* kNoSrmForCount = "Failed to get srm needed for byte count";

// Falls back to the IPv6 name, so that a network without IPv4 can be counted too. The result is
// empty if neither is set.
std::string wlanInterface() {
    const _Wlan wlan = currentWlan();
    const std::string name = fieldText(wlan.v4IfName);
    return name.empty() ? fieldText(wlan.v6IfName) : name;
}

}  // namespace

void BQSampling::startPassivePhase() {
    // A duration of 0 takes the same way out as failed sampling, so history and the crowd are
    // still consulted before a download.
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
    // The phase has to change before sampling starts again, because hasSampledEnough and evaluate
    // both choose their rules by it. The flag then lets runLastChecks proceed.
    mSampler.enterActivePhase();
    mStatus.set(PASSIVE_BQE_FAILED);
    schedule(Role::kPassiveFailure, PostPassiveBqeFailureCb);
}

int BQSampling::StartBpsSamplingCb(void* sampling) {
    return runStep(sampling, &BQSampling::startSampling, kNoSrmForCount);
}

// Serves both phases. If the count cannot be read, the estimation has already ended and no polling
// timer is started.
void BQSampling::startSampling() {
    if (const auto count = readByteCountOrFail()) {
        mTimers[Role::kPoll].startRepeating(Delay(mSampler.start(*count)), BqeTimerExpiredCb, this);
    }
}

int BQSampling::BqeTimerExpiredCb(void* sampling) {
    auto* self = callbackOwner<BQSampling>(sampling, kLogModule);
    if (!self) return OrvTimer::kDone;
    if (!OrvSrm::getInstance()) {
        HUX_LOGE("%s", kNoSrmForCount);
        // A missing SRM is treated as temporary and the timer keeps going, whereas a byte count
        // that fails ends the estimation.
        return OrvTimer::kRepeat;
    }
    return self->mayContinue() ? self->poll() : OrvTimer::kDone;
}

int BQSampling::poll() {
    const auto count = readByteCountOrFail();
    if (!count) return OrvTimer::kDone;
    // The sampler sets the pace: the delay it returns is handed back to the timer.
    const int nextDelay = mSampler.tick(*count);
    if (!hasSampledEnough()) return nextDelay;
    scheduleEvaluation();
    return OrvTimer::kDone;
}

// Without a count the estimation has ended.
std::optional<uint32_t> BQSampling::readByteCountOrFail() {
    uint32_t count = 0;
    // The interface name is looked up for each count, so a change of interface is noticed at the
    // next poll.
    if (mByteCounter.getByteCount(&count, wlanInterface().c_str()) == ORV_RET_OK) return count;
    HUX_LOGE("Failed to get byte count");
    forceResultAndCleanup(RESULT_FORCE_STOPPED_AND_FAILED);
    return std::nullopt;
}

bool BQSampling::hasSampledEnough() const {
    if (mSampler.phase() == ByteSampler::Phase::kPassive) {
        // The passive phase ends by time alone, however little traffic there was.
        return mSampler.hasOutlasted(mSettings.durationMillis);
    }
    mSampler.logProgress(mDownload.target());
    // Until the host has answered, its timing has not been adopted, so the target cannot yet
    // decide the end.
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
    // Counting ends here, before evaluateActive reads the bytes and the elapsed time.
    mSampler.stop();
    schedule(Role::kEvaluation, BqeEvaluationCb, kEvaluationDelay);
}

int BQSampling::BqeEvaluationCb(void* sampling) {
    return runStep(sampling, &BQSampling::evaluate);
}

void BQSampling::evaluate() {
    if (mSampler.phase() == ByteSampler::Phase::kPassive) {
        evaluatePassive();
    } else {
        evaluateActive();
    }
}

void BQSampling::evaluatePassive() {
    // The sampler averages in bytes, while clients are given bits: 250,000 bytes/s becomes
    // 2,000,000 bps.
    const uint32_t bps = bitsPerSecond(mSampler.averageRate());
    // One unsatisfied client is enough to go on. Those already satisfied have left, so the later
    // steps serve just the rest.
    if (!mClients.judge(
            [bps](BQEngine* client) { return BQEngine::onBpsAvailable(client, bps, true); })) {
        HandleStatusChange(BQE_EVENT_PASSIVE_FAILED, "All clients not yet satisfied");
        return leavePassivePhase();
    }
    HandleStatusChange(BQE_EVENT_PASSIVE_PASSED, "All clients satisfied");
    HUX_LOGD("Evaluated BQE for client, BPS %u bps, reporting back...", bps);
    performCleanUp();
}
