/*
 * Connects the transport detector to two system events, a change of the screen and a change of the
 * mobile data setting. InitializeLinks registers one static handler for both, which turns the
 * opaque pointer back into the base machine and passes the payload on. DetectorChangeInd logs the
 * state and then applies the rules, with the mobile data setting read once so that the log and the
 * decision agree.
 */
#include "verdict/TqeGenericStateMachine.h"

#include "base/Callback.h"
#include "base/Text.h"

namespace {

constexpr LogModule kLogModule = LogModule::kTransport;

}  // namespace

TqeGenericStateMachine::TqeGenericStateMachine(const std::string& /*profile*/, OrvTimer& /*timer*/,
                                               OrvCom& /*com*/, TQSampling& sampling,
                                               const HuxConfigParameters& parameters,
                                               BrelByteCounter& byteCounter)
    : TqeBaseStateMachine(sampling, parameters, byteCounter) {
    // Nothing is assigned in this constructor, so the line shows the flags as the base class left
    // them.
    HUX_LOGD("mDbdDisabled = %s mBbdDisabled = %s", boolText(mDbdDisabled), boolText(mBbdDisabled));
    HUX_LOGI("GenericTqeState Ctor done");
}

void TqeGenericStateMachine::InitializeLinks(HuxBaseController* controller,
                                             HuxBaseStateMachine* verdict) {
    link(controller, verdict, {SRM_SCREEN_STATE_CHANGE_EVENT, SRM_NOTIFY_MOBILE_DATA_ENABLED},
         srmEventHandler);
}

void TqeGenericStateMachine::DetectorChangeInd() {
    const bool mobileData = isMobileDataEnabled();
    HUX_LOGD(
        "TqeGenericStateMachine DetectorChangeInd TQE state: %s mTqeFailModule %s mHuxState %d "
        "mScreenOn %s mDbdDisabled %s MobileDataEnabled %s",
        nameIn(TQE_STATES, mState), nameIn(TQE_MODULES, mTqeFailModule), mHuxState,
        boolText(mScreenOn), boolText(mDbdDisabled), boolText(mobileData));
    applyRules(mobileData);
}

// The payload's type depends on the event, so each cast must stay under its own event test. Other
// events are ignored.
void TqeGenericStateMachine::srmEventHandler(SrmEvent event, const void* data, void* machine) {
    auto* self = callbackOwner<TqeBaseStateMachine>(machine, kLogModule);
    if (!self) return;
    if (event == SRM_NOTIFY_MOBILE_DATA_ENABLED) {
        HUX_LOGT("TqeGenericStateMachine Received SRM_NOTIFY_MOBILE_DATA_ENABLED");
        self->handleMobileDataEnabled(static_cast<const _SrmMobileDataState*>(data));
    } else if (event == SRM_SCREEN_STATE_CHANGE_EVENT) {
        HUX_LOGT("TqeGenericStateMachine Received SRM_SCREEN_STATE_CHANGE_EVENT");
        self->handleScreenStateChange(static_cast<const OrvSrmBackgroundEventData*>(data));
    }
}
