#pragma once

#include "OrvEvents.h"
#include "base/Subscription.h"
#include "verdict/BqeBaseStateMachine.h"
#include "verdict/ControllerEvents.h"

// The bitrate detector of the default controller, which owns it. A pass that it gave while there
// was no cellular link to compare with is measured again once there is one.
class HUX_EXPORT BqeDefaultStateMachine : public BqeBaseStateMachine {
public:
    BqeDefaultStateMachine(const std::string& profile, BQSampling* sampling, OrvTimer& timer,
                           HuxConfigParameters& parameters);
    ~BqeDefaultStateMachine() override;

    void InitializeLinks(HuxBaseController* controller, HuxBaseStateMachine* verdict) override;
    unsigned getDefaultWwanBps() override { return 0; }

    static void SrmEventHandler(SrmEvent event, const void* data, void* machine);
    static void DefIfSelectorEventHandler(BrelDefaultInterfaceSelectorEvent_e event,
                                          const void* data, void* machine);

private:
    void setWwanState(OrvNetworkStatus status);

    Subscription<SrmEvent> mLinkEvent;
    Subscription<BrelDefaultInterfaceSelectorEvent_e> mAddressEvent;
};
