/*
 * Judges the Wi-Fi's bitrate for one profile. A reset hands the engine and the threshold to the
 * sampler; the result comes back through the static BqeUpdate, which turns it into a pass or a
 * fail, and conclude stores the new state before it calls the verdict machine. link has to run
 * before the first reset, because it gives the engine its sampler and sets the mVerdict that
 * conclude calls. A pass or fail that does not suit the current state is logged and leaves that
 * state unchanged.
 */
#include "verdict/BqeBaseStateMachine.h"

#include "base/Callback.h"
#include "base/Text.h"
#include "bitrate/BQSampling.h"
#include "verdict/HuxBaseController.h"

namespace {

constexpr LogModule kLogModule = LogModule::kBitrate;

constexpr unsigned kDefaultWwanBps = 400000;

}  // namespace

const char* const BqeBaseStateMachine::BQE_STATES[] = {"BQE_DISABLE", "BQE_ENABLE", "BQE_FAIL",
                                                       "BQE_PASS"};

BqeBaseStateMachine::BqeBaseStateMachine(const std::string& profile, BQSampling* sampling,
                                         OrvTimer& timer, HuxConfigParameters& parameters)
    : mProfile(profile), mSampling(sampling), mParameters(parameters), mEngine(timer, parameters) {}

BqeBaseStateMachine::~BqeBaseStateMachine() {
    // The sampler was given the address of mEngine, so it has to let go before that member is
    // destroyed. In BQE_DISABLE there is nothing to leave.
    if (mState != BQE_DISABLE) withdraw();
}

void BqeBaseStateMachine::link(HuxBaseController* controller, HuxBaseStateMachine* verdict) {
    mVerdict = verdict;
    mEngine.Initialize(BqeUpdate, this, mSampling, controller);
}

unsigned BqeBaseStateMachine::getDefaultWwanBps() {
    return kDefaultWwanBps;
}

unsigned BqeBaseStateMachine::getWwanThreshold() {
    const unsigned threshold = mEngine.getWwanThreshold();
    HUX_LOGD("BaseBqeState::getWwanThreshold = %u", threshold);
    return threshold;
}

void BqeBaseStateMachine::BqeUpdate(int type, unsigned long bps, void* machine) {
    auto* self = callbackOwner<BqeBaseStateMachine>(machine, kLogModule);
    if (!self) return;
    const unsigned long threshold = self->getWwanThreshold();
    HUX_LOGT("%s:%d WWAN threshold %lu WLAN avg bps %lu", HUX_HERE, threshold, bps);
    switch (type) {
        case RESULT_MEASURED:
            // Equality passes: with a threshold of 400000, a bitrate of 400000 passes and 399999
            // fails. A threshold of 0 lets any bitrate pass.
            return bps >= threshold ? self->BqePassInd() : self->BqeFailInd();
        case RESULT_FORCE_STOPPED_AND_PASSED:
            return self->BqePassInd();
        case RESULT_FORCE_STOPPED_AND_FAILED:
            return self->BqeFailInd();
        default:
            HUX_LOGW("Unknown BQE result type:[%d]", type);
            return self->BqeFailInd();
    }
}

void BqeBaseStateMachine::BqeResetInd(unsigned deviceId) {
    HUX_TRACE();
    mDeviceId = deviceId;
    if (mState != BQE_DISABLE && mState != BQE_FAIL) return;
    HUX_LOGD("WWAN current status %d RAT subtype %d", mWwanNetState, mWwanSubtype);
    HUX_LOGT("WWAN info status %d, ignoreWwanStatus %d", mWwanNetState, mIgnoreWwanStatus);
    if (mEngine.sampling()) startMeasurement();
}

void BqeBaseStateMachine::startMeasurement() {
    // A client that asks for no particular bitrate does not need its connectivity checked either.
    const unsigned resetIcd = getWwanThreshold();
    switch (
        mEngine.sampling()->startBPSMeasurementWithActiveProbe(&mEngine, mParameters, resetIcd)) {
        case BQE_START_OK:
        case BQE_START_JOINED:
            return BqeStateTransition(BQE_ENABLE);
        case BQE_START_DISABLED:
            // The pass is concluded right here rather than through BqeUpdate, so the verdict
            // machine is called before BqeResetInd returns.
            return conclude(BQE_PASS);
        default:
            HUX_LOGT("Not restarting BQE, in state %d", mState);
            // A result follows even so, which any other state might discard.
            BqeStateTransition(BQE_ENABLE);
    }
}

void BqeBaseStateMachine::BqePassInd() {
    HUX_TRACE();
    // A pass counts even in BQE_DISABLE, whereas BqeFailInd accepts a fail only in BQE_ENABLE.
    // After BQE_FAIL a pass leaves the state as it is, and it takes a BqeResetInd to start over.
    if (mState == BQE_DISABLE || mState == BQE_ENABLE) return conclude(BQE_PASS);
    HUX_LOGW("Ignoring duplicate pass/fail indication.");
    mPassedIgnoringWwan = mIgnoreWwanStatus;
}

void BqeBaseStateMachine::BqeFailInd() {
    HUX_TRACE();
    if (mState == BQE_ENABLE) return conclude(BQE_FAIL);
    HUX_LOGE("Unexpected fail obtained during state %d", mState);
}

void BqeBaseStateMachine::conclude(BaseBqeStateEnum_e state) {
    // Before the verdict machine hears: a disable made from there must leave the flag clear.
    if (state == BQE_PASS) mPassedIgnoringWwan = mIgnoreWwanStatus;
    // judgeDetectors reads the state back through the controller, so it has to be stored before
    // the call below.
    BqeStateTransition(state);
    mVerdict->DetectorChangeInd();
}

void BqeBaseStateMachine::BqeDisableInd() {
    HUX_TRACE();
    mPassedIgnoringWwan = false;
    // The verdict machine is not notified of a disable, which it requests itself in stopDetectors.
    BqeStateTransition(BQE_DISABLE);
    withdraw();
}

void BqeBaseStateMachine::withdraw() {
    if (BQSampling* sampling = mEngine.sampling()) sampling->withdraw(&mEngine);
}

void BqeBaseStateMachine::BqeStateTransition(BaseBqeStateEnum_e state) {
    HUX_LOGI("[BQE STATE MACHINE] transition %s -> %s for profile %s", nameIn(BQE_STATES, mState),
             nameIn(BQE_STATES, state), mProfile.c_str());
    mState = state;
}
