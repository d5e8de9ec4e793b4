#include "selection/TqeDefaultStateMachine.h"

#include "base/Callback.h"
#include "base/Text.h"
#include "connectivity/BrelDefaultInterfaceSelectorIcdState.h"
#include "policy/OrvPolicyConfig.h"
#include "selection/HostLink.h"

namespace {

constexpr LogModule kLogModule = LogModule::kTransport;

}  // namespace

TqeDefaultStateMachine::TqeDefaultStateMachine(const std::string& /*profile*/, OrvTimer& /*timer*/,
                                               OrvCom& /*com*/, TQSampling& sampling,
                                               const HuxConfigParameters& parameters,
                                               BrelByteCounter& byteCounter)
    : TqeBaseStateMachine(sampling, parameters, byteCounter) {
    HUX_TRACE();
    mPolicy = OrvPolicyConfig::getSharedInstance();
    mPolicy->subscribeUpdateNotificationHdlr(PPCUpdateNotificationHandler, this);
    const BrelTqeConfigType& switches = policyOrDefaults().tqe;
    setDetections(switches.DBD_Disabled, switches.BBD_Disabled);
    HUX_LOGI(" HuxTqeState Ctor.");
}

TqeDefaultStateMachine::~TqeDefaultStateMachine() {
    mPolicy->unSubscribeUpdateNotificationHdlr(PPCUpdateNotificationHandler, this);
    HUX_TRACE();
}

void TqeDefaultStateMachine::InitializeLinks(HuxBaseController* controller,
                                             HuxBaseStateMachine* verdict) {
    link(controller, verdict, {SRM_SCREEN_STATE_CHANGE_EVENT, SRM_WWAN_STATUS_CHANGE_EVENT},
         srmEventHandler);
    // A link that is up already raises no event.
    const OrvSrm* srm = OrvSrm::getInstance();
    if (srm && readHostLink(*srm, ORV_RAT_WWAN).connected) mWwanNetState = NETWORK_CONNECTED;
}

void TqeDefaultStateMachine::DetectorChangeInd() {
    HUX_LOGD(
        "HuxTqeState DetectorChangeInd TQE state: %s mTqeFailModule %s mHuxState %d mScreenOn %s "
        "mDbdDisabled %s mWwanNetState %d",
        nameIn(TQE_STATES, mState), nameIn(TQE_MODULES, mTqeFailModule), mHuxState,
        boolText(mScreenOn), boolText(mDbdDisabled), mWwanNetState);
    if (mState != TQE_STOPPED || mayStart()) applyRules(isWwanConnected());
}

bool TqeDefaultStateMachine::TqeVerifyFailReady(BaseTqeModuleEnum_e module) {
    return verifyFailure(module, isWwanConnected());
}

void TqeDefaultStateMachine::PPCUpdateNotificationHandler(BrelPPCUpdCbDataType update) {
    auto* self = callbackOwner<TqeDefaultStateMachine>(update.context, kLogModule);
    if (self && update.mask & POLICY_TQE_CHANGED) self->handleTqeConfigChange();
}

void TqeDefaultStateMachine::srmEventHandler(SrmEvent event, const void* data, void* machine) {
    auto* self = static_cast<TqeDefaultStateMachine*>(
        callbackOwner<TqeBaseStateMachine>(machine, kLogModule));
    if (!self) return;
    if (event == SRM_SCREEN_STATE_CHANGE_EVENT) {
        HUX_LOGT("Received SRM_SCREEN_STATE_CHANGE_EVENT");
        self->handleScreenStateChange(static_cast<const OrvSrmBackgroundEventData*>(data));
    } else if (event == SRM_WWAN_STATUS_CHANGE_EVENT) {
        self->handleWwanStatus(eventData<OrvSrmNetworkStatusEventData>(data, kLogModule));
    }
}

void TqeDefaultStateMachine::handleWwanStatus(const OrvSrmNetworkStatusEventData* change) {
    if (!change || std::exchange(mWwanNetState, change->status) == change->status) return;
    if (mState == TQE_RUNNING || mState == TQE_SUSPENDED) DetectorChangeInd();
}

bool TqeDefaultStateMachine::mayStart() const {
    const auto* icd = BrelDefaultInterfaceSelectorIcdState::getInstance();
    if (!icd) {
        HUX_LOGW("Null icd state");
        HUX_LOGT("No ICD State Machine Instance");
        return false;
    }
    const BrelModulesConfigType* config = mPolicy->getModulesConfiguration();
    if (icd->State() != ICD_BLACKLIST || !config || !config->icd.ICD_Disabled) return true;
    HUX_LOGT("%s:%d Not performing DBQE since ICD detected no backhaul for this AP.", HUX_HERE);
    return false;
}
