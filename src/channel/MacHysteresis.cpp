/*
 * Holds back the change from a bad MAC layer to a good one. judge() gives the verdict on each
 * sample and leaves a good look after a bad outcome to hasRecovered(), which may start the timer.
 * The expiry flag then lets the next good look through, and stays set until forgetExpiry() or
 * reset().
 */
#include "channel/MacHysteresis.h"

#include "base/Log.h"

namespace {

constexpr LogModule kLogModule = LogModule::kChannel;

}  // namespace

MacHysteresis::MacHysteresis(OrvTimer& timer, const BrelCQEConfigType& config,
                             OrvTimer::Callback onExpiry, void* owner)
    : mConfig(config), mOnExpiry(onExpiry), mOwner(owner), mTimer(timer) {}

// The configuration is held by reference, so it must outlive this object.
bool MacHysteresis::isWeak(float avgRssi) const {
    return avgRssi < static_cast<float>(mConfig.RSSIMacTimerThreshold);
}

void MacHysteresis::cancelIfWeak(float avgRssi, const Wording& wording) {
    if (!mTimer.isArmed() || !isWeak(avgRssi)) return;
    HUX_LOGT("%s (%d) below MacTimerThreshold %d", wording.cancelledByRssi,
             static_cast<int>(avgRssi), mConfig.RSSIMacTimerThreshold);
    mTimer.cancel();
}

bool MacHysteresis::judge(bool looksGood, float avgRssi, const CQEngineOutcome& last,
                          const Wording& wording) {
    if (!looksGood) {
        if (mTimer.isArmed()) HUX_LOGT("MAC Metrics reports BAD. Cancel MAC hysteresis timer.");
        // A single bad sample ends the wait, and the next good one has to start it from the
        // beginning.
        mTimer.cancel();
        HUX_LOGT("MAC Metrics reports BAD. Return CQE result: %s", cqeResultString[CQE_RESULT_BAD]);
        return false;
    }
    if (last.result == CQE_RESULT_BAD) return hasRecovered(avgRssi, last, wording);
    HUX_LOGT("%s", wording.good);
    return true;
}

bool MacHysteresis::hasRecovered(float avgRssi, const CQEngineOutcome& last,
                                 const Wording& wording) {
    // Has to be tested first: once the timer has run out it is no longer armed, and the last
    // branch would start it again. With a timer of 5, the first good sample starts 5 seconds and
    // is refused, as are those during the wait, and the first good one after it passes.
    if (mExpired) {
        HUX_LOGT("MAC Metrics timer just expired. setting isCurMacGood to true");
        return true;
    }
    if (mTimer.isArmed()) {
        HUX_LOGT("MAC Metrics reports GOOD. Timer still running though. Return CQE result: %s",
                 cqeResultString[CQE_RESULT_BAD]);
    } else if (last.reason != CQ_CC_MAC_METRICS) {
        // The last outcome was not bad because of the MAC layer, so there is no recovery to wait
        // for.
        HUX_LOGT("%s", wording.goodAfterOtherReason);
        return true;
    } else if (isWeak(avgRssi)) {
        HUX_LOG(wording.tooWeakLevel,
                "avgRSSI < RSSIMacTimerThreshold, therefore do not start hysteresis timer.");
    } else {
        HUX_LOGT(
            "MAC Metrics just transitioned from BAD to GOOD. Start hysteresis timer. Return CQE "
            "result: %s",
            cqeResultString[CQE_RESULT_BAD]);
        mTimer.startOnce(std::chrono::seconds(mConfig.MACHysteresisTimer), mOnExpiry, mOwner);
    }
    return false;
}

void MacHysteresis::reset() {
    mTimer.cancel();
    forgetExpiry();
}
