#include "selection/BqeDefaultStateMachine.h"

#include "OrvSrm.h"
#include "base/Callback.h"
#include "verdict/HuxBaseController.h"

namespace {

constexpr LogModule kLogModule = LogModule::kBitrate;

}  // namespace

BqeDefaultStateMachine::BqeDefaultStateMachine(const std::string& profile, BQSampling* sampling,
                                               OrvTimer& timer, HuxConfigParameters& parameters)
    : BqeBaseStateMachine(profile, sampling, timer, parameters) {}

BqeDefaultStateMachine::~BqeDefaultStateMachine() = default;

void BqeDefaultStateMachine::InitializeLinks(HuxBaseController* controller,
                                             HuxBaseStateMachine* verdict) {
    link(controller, verdict);
    OrvSrm* srm = OrvSrm::getInstance();
    if (!srm) {
        HUX_LOGW("srm is NULL");
        return;
    }
    mLinkEvent.subscribe(*srm, {SRM_SQI_CHANGE_EVENT}, SrmEventHandler, this);
    mAddressEvent.subscribe(*controller, {ORV_VESH_DEF_SEL_WWAN_ADDRESS_AVAILABLE},
                            DefIfSelectorEventHandler, this);
}

void BqeDefaultStateMachine::SrmEventHandler(SrmEvent event, const void* data, void* machine) {
    auto* self = callbackOwner<BqeDefaultStateMachine>(machine, kLogModule);
    if (!self || event != SRM_SQI_CHANGE_EVENT) return;
    const auto* change = eventData<OrvSrmLinkQualityEventData>(data, kLogModule);
    if (!change || change->rat != ORV_RAT_WWAN) return;

    HUX_LOGT("SRM_SQI_CHANGE_EVENT, subrat %d, status %d", change->subtype, change->status);
    self->mWwanSubtype = change->subtype;
    if (change->status == NETWORK_CONNECTED || change->status == NETWORK_DISCONNECTED) {
        self->setWwanState(change->status);
    }
}

void BqeDefaultStateMachine::DefIfSelectorEventHandler(BrelDefaultInterfaceSelectorEvent_e event,
                                                       const void* /*data*/, void* machine) {
    auto* self = static_cast<BqeDefaultStateMachine*>(machine);
    if (!self) {
        HUX_LOGE("NULL cbdata received");
        return;
    }
    if (event != ORV_VESH_DEF_SEL_WWAN_ADDRESS_AVAILABLE) return;

    self->setWwanState(NETWORK_CONNECTED);
    HUX_LOGT("ORV_VESH_DEF_SEL_WWAN_ADDRESS_AVAILABLE event, status %d, ignoreWwanStatus %d",
             self->mWwanNetState, self->mIgnoreWwanStatus);
    if (!self->mPassedIgnoringWwan) return;
    self->BqeDisableInd();
    self->BqeResetInd(self->mDeviceId);
}

void BqeDefaultStateMachine::setWwanState(OrvNetworkStatus status) {
    mWwanNetState = status;
    mIgnoreWwanStatus = status != NETWORK_CONNECTED;
}
