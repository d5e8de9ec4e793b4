#include "transport/ConnectTestRun.h"

#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cinttypes>

#include "base/BrelUtils.h"
#include "base/Clock.h"
#include "base/Log.h"
#include "base/Text.h"
#include "policy/OrvPolicyConfig.h"

namespace {

constexpr LogModule kLogModule = LogModule::kTransport;

constexpr time_t kSecondsBetweenTests = 61;

}  // namespace

ConnectTestRun::ConnectTestRun(OrvTimer& timer, OrvCom& com, const Listener& listener, bool verbose)
    : mCom(com), mListener(listener), mVerbose(verbose), mTimer(timer) {}

BrelVeshRetCodeType_e ConnectTestRun::start(int replyFd) {
    if (const auto code = refusal()) return *code;
    startTimeout();
    if (!startThread()) {
        finish();
        return BREL_RET_ERROR;
    }
    mReplyFd = replyFd;

    const auto started = readClock(CLOCK_BOOTTIME);
    if (!started) {
        HUX_LOGW("failed, mLastConnectTime; clock_gettime(): %s", errnoText().c_str());
        return BREL_RET_ERROR;
    }
    mLastStart = *started;
    return BREL_RET_PENDING;
}

std::optional<BrelVeshRetCodeType_e> ConnectTestRun::refusal() const {
    const auto now = readClock(CLOCK_BOOTTIME);
    if (!now) {
        HUX_LOGW("failed, current; clock_gettime(): %s", errnoText().c_str());
        return BREL_RET_ERROR;
    }
    timespec since{};
    if (!OrvTimer::subTimeSpec(*now, mLastStart, since)) {
        HUX_LOGW("subTimeSpec() failed");
        return BREL_RET_ERROR;
    }
    if (mVerbose) {
        HUX_LOGI(" current %ld %ld mLastConnectTime %ld %ld diff %ld %ld", now->tv_sec,
                 now->tv_nsec, mLastStart.tv_sec, mLastStart.tv_nsec, since.tv_sec, since.tv_nsec);
    }
    const bool recent = toDuration(mLastStart).count() != 0 && since.tv_sec < kSecondsBetweenTests;
    if (!recent && !mReplyFd) return std::nullopt;
    if (mVerbose) HUX_LOGD(" Skipping test_connect as it was performed recently.");
    return BREL_RET_SKIPPED;
}

void ConnectTestRun::startTimeout() {
    if (const auto* policy = activeModulesConfiguration()) {
        mTimeout = std::chrono::seconds(policy->icd.ICD_Timeout);
    }
    if (mVerbose) {
        HUX_LOGD(" Adding Timed Callback for Connect Test Timeout period: %" PRId64,
                 mTimeout.count());
    }
    mTimer.startOnce(mTimeout, mListener.onTimeout, mListener.context);
}

bool ConnectTestRun::startThread() {
    mEventFd.reset(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!mEventFd) {
        HUX_LOGE("Unable to create event file for communication: %s", errnoText().c_str());
        return false;
    }
    mWatch.watch(mCom, mEventFd.get(), mListener.onOutcome, mListener.context);
    if (BrelUtils::doConnectTest(mEventFd.get(), AF_INET)) return true;
    HUX_LOGW("Error in performing Connectivity Test");
    return false;
}

std::optional<int> ConnectTestRun::finish() {
    mWatch.reset();
    mEventFd.reset();
    mTimer.cancel();
    return std::exchange(mReplyFd, std::nullopt);
}

bool ConnectTestRun::readOutcome(int eventFd) {
    auto outcome = ConnectOutcome::kNone;
    for (eventfd_t value = 0; eventfd_read(eventFd, &value) == 0;) {
        HUX_LOGI(
            "OrvTransportQualityEngine::connectTestEventCallback - eventFd:%d, "
            "connectTestResult:%" PRIu64,
            eventFd, value);
        outcome = static_cast<ConnectOutcome>(value);
    }
    if (errno != EAGAIN) {
        HUX_LOGW("Error while clearing buffer,%s, fd %d", errnoText().c_str(), eventFd);
    }
    // A socket that could not be put on the Wi-Fi says nothing against the backhaul.
    return outcome == ConnectOutcome::kConnected || outcome == ConnectOutcome::kNoWifiNetwork;
}
