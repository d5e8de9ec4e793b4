#include "selection/CqeDefaultStateMachine.h"

#include "base/Callback.h"
#include "channel/CQSampling.h"
#include "verdict/HuxBaseController.h"

namespace {

constexpr LogModule kLogModule = LogModule::kChannel;

}  // namespace

CqeDefaultStateMachine::CqeDefaultStateMachine(const std::string& profile, OrvTimer& timer,
                                               OrvCom& com, CQSampling& sampling,
                                               BrelByteCounter& byteCounter,
                                               HuxConfigParameters& parameters, OrvSrm& srm)
    : CqeBaseStateMachine(profile, timer, com, sampling, byteCounter, parameters, srm) {
    HUX_LOGI("CqeDefaultStateMachine is initialized.");
}

CqeDefaultStateMachine::~CqeDefaultStateMachine() {
    HUX_LOGI("CqeDefaultStateMachine is destroyed.");
}

void CqeDefaultStateMachine::InitializeLinks(HuxBaseController* controller,
                                             HuxBaseStateMachine* verdict) {
    link(controller, verdict);
    mAddressEvent.subscribe(*controller, {ORV_VESH_DEF_SEL_WLAN_ADDRESS_AVAILABILITY}, setCQEState,
                            this);
}

void CqeDefaultStateMachine::setCQEState(BrelDefaultInterfaceSelectorEvent_e event,
                                         const void* data, void* machine) {
    auto* self = static_cast<CqeDefaultStateMachine*>(machine);
    if (!self) {
        HUX_LOGE("NULL cbdata received");
        return;
    }
    if (event != ORV_VESH_DEF_SEL_WLAN_ADDRESS_AVAILABILITY) return;
    const auto* available = eventData<bool>(data, kLogModule);
    if (!available) return;

    HUX_LOGT("%s:%d, ipavailable = %d", HUX_HERE, *available);
    if (*available) {
        self->mSampling.setCQEState(WLAN_CQE_READY);
        self->CqeResetInd();
    } else {
        self->CqeDisableInd();
    }
}
