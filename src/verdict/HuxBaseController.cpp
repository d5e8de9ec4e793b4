/*
 * Holds the machines of one profile together and passes signals between them and the outside.
 * InitializeLinks gives each machine plain pointers to the others, detectors first; later the
 * verdict machine reads the detectors' states through the getters here, and its own state goes out
 * as an event. The getters also work while there are no machines.
 */
#include "verdict/HuxBaseController.h"

#include "base/Log.h"
#include "bitrate/BQSampling.h"

namespace {

constexpr LogModule kLogModule = LogModule::kCore;

}  // namespace

HuxBaseController::HuxBaseController(const std::string& profile, OrvTimer& timer,
                                     BQSampling& bqSampling)
    : mProfile(profile), mTimer(timer), mBqSampling(bqSampling) {}

HuxBaseController::~HuxBaseController() {
    destroyMachines();
}

// The detectors hold a plain pointer to the verdict machine, so it goes last, and its destructor
// must not call them. A second call does nothing, which lets a derived class call this before the
// base destructor does.
void HuxBaseController::destroyMachines() {
    mCqe.reset();
    mBqe.reset();
    mTqe.reset();
    mVerdict.reset();
}

void HuxBaseController::InitializeLinks() {
    // One check is enough, because the four machines exist together or not at all.
    if (!mVerdict) return;
    mCqe->InitializeLinks(this, mVerdict.get());
    mBqe->InitializeLinks(this, mVerdict.get());
    mTqe->InitializeLinks(this, mVerdict.get());
    mVerdict->InitializeLinks(this, mCqe.get(), mBqe.get(), mTqe.get());
    HUX_LOGD(" Initializelinks done in HuxBaseController, profile = %s", mProfile.c_str());
}

BaseDefaultStateEnum_e HuxBaseController::DefaultState() const {
    if (!mVerdict) return WLAN_DOWN;
    HUX_LOGT("%s:%d _defState: %d", HUX_HERE, mVerdict->State());
    return mVerdict->State();
}

BaseCqeStateEnum_e HuxBaseController::CqeState() const {
    const auto state = mCqe ? mCqe->State() : CQE_DISABLE;
    HUX_LOGT("%s:%d cqe state: %d", HUX_HERE, state);
    return state;
}

BaseBqeStateEnum_e HuxBaseController::BqeState() const {
    const auto state = mBqe ? mBqe->State() : BQE_DISABLE;
    HUX_LOGT("%s:%d bqe state: %d", HUX_HERE, state);
    return state;
}

BaseTqeStateEnum_e HuxBaseController::TqeState() const {
    const auto state = mTqe ? mTqe->State() : TQE_STOPPED;
    HUX_LOGT("%s:%d tqe state: %d", HUX_HERE, state);
    return state;
}

BaseCqeResultCauseCode_t HuxBaseController::CqeResultReason() const {
    const auto cause = mCqe ? mCqe->ResultReason() : CQ_CC_NONE;
    HUX_LOGT("%s:%d reason: %d", HUX_HERE, cause);
    return cause;
}

BrelDefaultInterfaceSelectorIcdStateEnum_e HuxBaseController::IcdState() const {
    return ICD_PASS;
}

void HuxBaseController::fireWlanStateChangeEvent() {
    HUX_LOGT("fireWlanStateChangeEvent");
    // The event carries a pointer to this local, so a listener that needs the state later must
    // copy it.
    const auto state = mVerdict ? mVerdict->State() : WLAN_DOWN;
    HUX_LOGT("%s:%d _defState changed: %d", HUX_HERE, state);
    dispatchEvent(ORV_VESH_WLAN_STATE_CHANGE_EVENT, &state);
}

void HuxBaseController::fireCqeOutcomeEvent(bool pass) {
    HUX_LOGT("%s:%d: %s", HUX_HERE, pass ? "PASS" : "FAIL");
    // The outcome itself is only logged here. CqeBaseStateMachine::accept has stored the new state
    // and called the verdict machine by this time.
    mBqSampling.handleCqeStateChange();
}

void HuxBaseController::ICDInvalidateHistory() {
    dispatchEvent(ORV_VESH_DEF_SEL_INVALIDATE_ICD_HISTORY, nullptr);
}
