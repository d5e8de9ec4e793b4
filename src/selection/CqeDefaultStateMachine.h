#pragma once

#include "base/Subscription.h"
#include "verdict/ControllerEvents.h"
#include "verdict/CqeBaseStateMachine.h"

// The channel detector of the default controller, which owns it. It runs while the Wi-Fi has an
// address.
class HUX_EXPORT CqeDefaultStateMachine : public CqeBaseStateMachine {
public:
    CqeDefaultStateMachine(const std::string& profile, OrvTimer& timer, OrvCom& com,
                           CQSampling& sampling, BrelByteCounter& byteCounter,
                           HuxConfigParameters& parameters, OrvSrm& srm);
    ~CqeDefaultStateMachine() override;

    void InitializeLinks(HuxBaseController* controller, HuxBaseStateMachine* verdict) override;

    static void setCQEState(BrelDefaultInterfaceSelectorEvent_e event, const void* data,
                            void* machine);

private:
    Subscription<BrelDefaultInterfaceSelectorEvent_e> mAddressEvent;
};
