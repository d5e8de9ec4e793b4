#pragma once

#include "verdict/BqeBaseStateMachine.h"

// The bitrate detector of an agent. It takes no notice of the cellular link's state.
class HUX_EXPORT BqeGenericStateMachine : public BqeBaseStateMachine {
public:
    BqeGenericStateMachine(const std::string& profile, BQSampling& sampling, OrvTimer& timer,
                           HuxConfigParameters& parameters);

    void InitializeLinks(HuxBaseController* controller, HuxBaseStateMachine* verdict) override;
};
