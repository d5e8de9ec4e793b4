/*
 * Adds to the base channel detector a way to mark the shared sampler as ready when the Wi-Fi
 * appears. One static flag remembers the last availability reported by any instance, so that
 * repeated reports cost no further request.
 */
#include "verdict/CqeGenericStateMachine.h"

#include "base/Log.h"
#include "channel/CQSampling.h"

namespace {

constexpr LogModule kLogModule = LogModule::kChannel;

}  // namespace

bool CqeGenericStateMachine::sWlanAvailabilitySent = false;

CqeGenericStateMachine::CqeGenericStateMachine(const std::string& profile, OrvTimer& timer,
                                               OrvCom& com, CQSampling& sampling,
                                               BrelByteCounter& byteCounter,
                                               HuxConfigParameters& parameters, OrvSrm& srm)
    : CqeBaseStateMachine(profile, timer, com, sampling, byteCounter, parameters, srm) {
    HUX_LOGD("CqeGenericStateMachine is initialized.");
}

CqeGenericStateMachine::~CqeGenericStateMachine() {
    HUX_LOGD("CqeGenericStateMachine is destroyed");
}

void CqeGenericStateMachine::InitializeLinks(HuxBaseController* controller,
                                             HuxBaseStateMachine* verdict) {
    link(controller, verdict);
}

void CqeGenericStateMachine::setWlanAvailability(bool available) {
    // Only a change from false to true reaches the sampler: the reports true, true, false, true
    // make two requests, at the first and the last.
    if (available && !sWlanAvailabilitySent) {
        HUX_LOGD(" setting cqe state to WLAN_CQE_READY ");
        mSampling.setCQEState(WLAN_CQE_READY);
    }
    sWlanAvailabilitySent = available;
}
