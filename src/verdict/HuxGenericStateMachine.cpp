/*
 * Carries out the verdicts for an agent: each handler stores the new state, publishes it to the
 * controller's listeners and reports a quality with a reason through the controller. Detector
 * changes arrive in DetectorChangeInd and are judged by the base class, which calls back into the
 * handlers here. A failed bitrate or transport takes the machine to WLAN_DOWN and starts a timer,
 * whose expiry enters WlanUpInd just as a new connection does. Since publishing and resetting can
 * re-enter the machine, the order of steps in each handler matters.
 */
#include "verdict/HuxGenericStateMachine.h"

#include <cinttypes>

#include "base/Callback.h"
#include "profile/HuxConfigParameters.h"
#include "verdict/CqeGenericStateMachine.h"
#include "verdict/HuxGenericController.h"

namespace {

constexpr LogModule kLogModule = LogModule::kCore;

// Keeps a retry coming, if a quick one, for a type that blacklistDuration does not know.
constexpr std::chrono::seconds kUnknownBlacklistDuration{1};

// A cause other than signal strength or MAC metrics is reported as REASON_INCONCLUSIVE_RSSI.
OrvHUXResultReason reasonFor(BaseCqeResultCauseCode_t cause) {
    if (cause == CQ_CC_RSSI) return REASON_LOW_RSSI;
    return cause == CQ_CC_MAC_METRICS ? REASON_CONGESTED : REASON_INCONCLUSIVE_RSSI;
}

}  // namespace

HuxGenericStateMachine::HuxGenericStateMachine(const std::string& profile, OrvTimer& timer,
                                               HuxConfigParameters& parameters)
    : HuxBaseStateMachine(profile, {.module = kLogModule, .lead = " "}),
      mParameters(parameters),
      mBlacklistTimer(timer) {
    HUX_LOGI("HuxGenericStateMachine Ctor is initialized for %s.", profile.c_str());
}

HuxGenericStateMachine::~HuxGenericStateMachine() {
    HUX_LOGI("HuxGenericStateMachine Dtor is destroyed");
}

void HuxGenericStateMachine::InitializeLinks(HuxBaseController* controller,
                                             CqeBaseStateMachine* cqe, BqeBaseStateMachine* bqe,
                                             TqeBaseStateMachine* tqe) {
    link(controller, cqe, bqe, tqe);
    HUX_LOGD(" Initializelinks done in HuxGenericStateMachine");
}

void HuxGenericStateMachine::WlanUpInd(unsigned /*deviceId*/) {
    HUX_LOGT(" %s:%d", HUX_HERE);
    // The blacklist timer may expire after a new connection has already started a test. The state
    // is then WLAN_TEST or later, and the expiry is discarded here instead of restarting the
    // detectors.
    if (mState != WLAN_DOWN && mState != CQE_BAN) {
        HUX_LOGT(" Discarding WlanUpInd in state %d", mState);
        return;
    }
    changeState(WLAN_TEST, "Wlan is connected.");
    publish();
    HUX_LOGT(" %s:%d ORV_VESH_DEF_SEL_WLAN_TEST, starting BQE and ICD tests...", HUX_HERE);
    setWlanAvailability(true);
    // Comes last because a detector may change the state during its reset, and WLAN_TEST must have
    // been published by then.
    startDetectors();
}

void HuxGenericStateMachine::WlanDownInd(OrvHUXResultReason reason) {
    HUX_LOGT(" %s:%d", HUX_HERE);
    setWlanAvailability(false);
    stopDetectors();
    if (mState == WLAN_DOWN) {
        HUX_LOGD(" Duplicate down indication.");
        return;
    }
    // Withdraws what GoToWLANGood announced. It has to precede changeState, which overwrites the
    // state tested here.
    if (mState == WLAN_GOOD) mCqe->notifyDefaultRat(ORV_RAT_UNCLAIMED);
    HUX_LOGT(" %s:%d ORV_VESH_DEF_SEL_WLAN_DOWN", HUX_HERE);
    changeState(WLAN_DOWN, "Wlan is disconnected.");
    publish();
    report({WLAN_QUALITY_BAD, reason});
}

void HuxGenericStateMachine::DetectorChangeInd() {
    HUX_TRACE();
    if (mState == ICD_BAN) {
        HUX_LOGW(" should not be in ICD_BAN state. ");
        HUX_LOGT(" Detector change, ignored in DOWN state.");
        return;
    }
    judgeDetectors();
}

void HuxGenericStateMachine::GoToWLANGood() {
    changeState(WLAN_GOOD);
    mCqe->notifyDefaultRat(ORV_RAT_WLAN);
    publish();
    report({WLAN_QUALITY_GOOD, REASON_NONE});
}

void HuxGenericStateMachine::handleCqeFail() {
    const auto previous = mState;
    // Read before the reset below, so that the report names the cause of this failure. From
    // WLAN_TEST the ban is published, the detector reset and the result reported; from WLAN_GOOD
    // there is no reset; a repeat in CQE_BAN only reports the new reason.
    const OrvHUXResultReason reason = reasonFor(mController->CqeResultReason());
    changeState(CQE_BAN);
    if (previous != CQE_BAN) publish();
    // The detector drops a recovery that comes during a test, so it is asked afresh.
    if (previous == WLAN_TEST) mCqe->CqeResetInd();
    report({WLAN_QUALITY_BAD, reason});
    HUX_LOGT(" %s:%d ORV_VESH_DEF_SEL_CQE_BAN", HUX_HERE);
}

void HuxGenericStateMachine::handleBqeFail() {
    // Leaves the machine in WLAN_DOWN, one of the two states in which WlanUpInd accepts the call
    // that the timer makes later.
    WlanDownInd(REASON_BQE_FAILED);
    SetBlacklistTimer(BLACKLIST_TIMER_BQE);
}

void HuxGenericStateMachine::handleTqeFail() {
    if (!takeTqeFailure()) return;
    WlanDownInd(REASON_TQE_FAILED);
    SetBlacklistTimer(BLACKLIST_TIMER_TQE);
}

void HuxGenericStateMachine::SetBlacklistTimer(HuxBlacklistTimerType_t type) {
    const std::chrono::seconds duration = blacklistDuration(type);
    HUX_LOGD("Adding blacklist timer for %" PRId64 " sec", duration.count());
    mBlacklistTimer.startOnce(duration, BssidTimeoutCb, this);
}

std::chrono::seconds HuxGenericStateMachine::blacklistDuration(HuxBlacklistTimerType_t type) const {
    BrelInterfaceMgrConfigType shared;
    mParameters.getIfMgrCfgParameters(shared);
    switch (type) {
        case BLACKLIST_TIMER_BQE:
            return std::chrono::seconds(shared.T_BLACKLIST_BQE);
        case BLACKLIST_TIMER_ICD:
            return std::chrono::seconds(shared.T_BLACKLIST_ICD);
        case BLACKLIST_TIMER_TQE:
            return std::chrono::seconds(mParameters.tqe().T_BLACKLIST_TQE);
    }
    // Reached only by a value outside the enumeration, as each enumerator returns above.
    HUX_LOGE("no handler for case:%d", type);
    return kUnknownBlacklistDuration;
}

int HuxGenericStateMachine::BssidTimeoutCb(void* machine) {
    auto* self = callbackOwner<HuxGenericStateMachine>(machine, kLogModule);
    // Starts a full new test, with no check here that the cause of the failure has passed.
    if (self) self->WlanUpInd(kAnyDeviceId);
    return OrvTimer::kDone;
}

void HuxGenericStateMachine::setWlanAvailability(bool available) {
    // The cast is unchecked and relies on the type that InitializeLinks asks for.
    static_cast<CqeGenericStateMachine*>(mCqe)->setWlanAvailability(available);
}

void HuxGenericStateMachine::report(HuxResult result) {
    static_cast<HuxGenericController*>(mController)->notifyResult(result);
}
