/*
 * Builds the three detectors and the verdict machine for one agent, and forwards the agent's
 * connect and disconnect calls to the verdict machine. Verdicts come back through notifyResult,
 * which passes them to the one registered callback. InitializeLinks must have run on the verdict
 * machine before the first indication, because its pointers to the detectors and the controller
 * are null until then.
 */
#include "verdict/HuxGenericController.h"

#include "base/Log.h"
#include "verdict/BqeGenericStateMachine.h"
#include "verdict/CqeGenericStateMachine.h"
#include "verdict/HuxGenericStateMachine.h"
#include "verdict/TqeGenericStateMachine.h"

namespace {

constexpr LogModule kLogModule = LogModule::kCore;

}  // namespace

HuxGenericController::HuxGenericController(const std::string& profile, OrvTimer& timer, OrvCom& com,
                                           CQSampling& cqSampling, TQSampling& tqSampling,
                                           BQSampling& bqSampling, BrelByteCounter& byteCounter,
                                           HuxConfigParameters& parameters, OrvSrm& srm)
    : HuxBaseController(profile, timer, bqSampling) {
    mCqe = std::make_unique<CqeGenericStateMachine>(profile, timer, com, cqSampling, byteCounter,
                                                    parameters, srm);
    mBqe = std::make_unique<BqeGenericStateMachine>(profile, bqSampling, timer, parameters);
    mTqe = std::make_unique<TqeGenericStateMachine>(profile, timer, com, tqSampling, parameters,
                                                    byteCounter);
    mVerdict = std::make_unique<HuxGenericStateMachine>(profile, timer, parameters);
    HUX_LOGD("HuxGenericController Ctor is initialized.");
}

HuxGenericController::~HuxGenericController() {
    // Must run here, while the callback members still exist: they are already gone when the base
    // destructor runs.
    destroyMachines();
    HUX_LOGD("HuxGenericController Dtor is destroyed.");
}

void HuxGenericController::WlanUpInd(unsigned deviceId) {
    mVerdict->WlanUpInd(deviceId);
}

void HuxGenericController::WlanDownInd() {
    mVerdict->WlanDownInd(REASON_NONE);
}

void HuxGenericController::setScreenOn(bool on) {
    // Takes the same path as a host event, so the detector ignores a setting it already has.
    const OrvSrmBackgroundEventData screen{BACKGROUND_SCREEN, on};
    mTqe->handleScreenStateChange(&screen);
}

void HuxGenericController::regResultCallback(ResultCallback callback, void* user) {
    HUX_LOGD("HuxGenericController::regResultCallback()");
    mNotifyResultCb = callback;
    mResultUser = user;
}

void HuxGenericController::notifyResult(HuxResult& result) {
    HUX_LOGD("HuxGenericController::notifyResult(): notifying result %d ", result.quality);
    // Without a callback the verdict is dropped, not kept for a later registration.
    if (!mNotifyResultCb) {
        HUX_LOGE(" ERROR: _notifyResultCb is NULL. return.");
        return;
    }
    // The verdict machine goes on working after this returns: handleTqeFail, for one, still has
    // its timer to start.
    mNotifyResultCb(result, mResultUser);
}
