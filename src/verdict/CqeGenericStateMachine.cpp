#include "verdict/CqeGenericStateMachine.h"

#include "base/Log.h"
#include "channel/CQSampling.h"

namespace {

constexpr LogModule kLogModule = LogModule::kChannel;

constexpr std::chrono::seconds kAttachRetryDelay{5};

}  // namespace

bool CqeGenericStateMachine::sWlanAvailabilitySent = false;

CqeGenericStateMachine::CqeGenericStateMachine(const std::string& profile, OrvTimer& timer,
                                               OrvCom& com, CQSampling& sampling,
                                               BrelByteCounter& byteCounter,
                                               HuxConfigParameters& parameters, OrvSrm& srm)
    : CqeBaseStateMachine(profile, timer, com, sampling, byteCounter, parameters, srm),
      mRetryTimer(timer) {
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
    if (!available) {
        mRetryTimer.cancel();
    } else if (!sWlanAvailabilitySent) {
        HUX_LOGD(" setting cqe state to WLAN_CQE_READY ");
        mSampling.setCQEState(WLAN_CQE_READY);
    }
    sWlanAvailabilitySent = available;
}

// Nothing else resets the detector during a test, so a driver that was late would otherwise leave
// the whole connection without a verdict.
void CqeGenericStateMachine::onAttachRefused() {
    mRetryTimer.startOnce(kAttachRetryDelay, retryAttachCb, this);
}

int CqeGenericStateMachine::retryAttachCb(void* machine) {
    auto& self = *static_cast<CqeGenericStateMachine*>(machine);
    if (self.State() == CQE_DISABLE) self.CqeResetInd();
    return OrvTimer::kDone;
}
