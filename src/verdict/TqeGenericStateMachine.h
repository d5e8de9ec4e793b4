#pragma once

#include <string>

#include "verdict/TqeBaseStateMachine.h"

class OrvCom;
class OrvTimer;

// The transport detector of an agent. Its profile says which detections are on, and it pauses while
// the screen or mobile data is off.
class HUX_EXPORT TqeGenericStateMachine : public TqeBaseStateMachine {
public:
    TqeGenericStateMachine(const std::string& profile, OrvTimer& timer, OrvCom& com,
                           TQSampling& sampling, const HuxConfigParameters& parameters,
                           BrelByteCounter& byteCounter);

    void InitializeLinks(HuxBaseController* controller, HuxBaseStateMachine* verdict) override;
    void DetectorChangeInd() override;

    static void srmEventHandler(SrmEvent event, const void* data, void* machine);
};
