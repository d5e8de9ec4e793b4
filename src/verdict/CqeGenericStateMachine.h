#pragma once

#include "verdict/CqeBaseStateMachine.h"

// The channel detector of an agent, which its verdict machine tells when the Wi-Fi is there.
class HUX_EXPORT CqeGenericStateMachine : public CqeBaseStateMachine {
public:
    CqeGenericStateMachine(const std::string& profile, OrvTimer& timer, OrvCom& com,
                           CQSampling& sampling, BrelByteCounter& byteCounter,
                           HuxConfigParameters& parameters, OrvSrm& srm);
    ~CqeGenericStateMachine() override;

    void InitializeLinks(HuxBaseController* controller, HuxBaseStateMachine* verdict) override;

    void setWlanAvailability(bool available);

private:
    // Spares the shared sampler a request from every agent. It may be stale, which does no harm:
    // attaching starts a sampler that is not ready.
    static bool sWlanAvailabilitySent;
};
