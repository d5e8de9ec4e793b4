#pragma once

#include "policy/BrelModulesConfigType.h"
#include "verdict/TqeBaseStateMachine.h"

class OrvCom;
class OrvTimer;

// The transport detector of the default controller, which owns it. Its two detections are switched
// by the shared policy, and it declares a failure only while the cellular link is connected.
class HUX_EXPORT TqeDefaultStateMachine : public TqeBaseStateMachine {
public:
    TqeDefaultStateMachine(const std::string& profile, OrvTimer& timer, OrvCom& com,
                           TQSampling& sampling, const HuxConfigParameters& parameters,
                           BrelByteCounter& byteCounter);
    ~TqeDefaultStateMachine() override;

    void InitializeLinks(HuxBaseController* controller, HuxBaseStateMachine* verdict) override;
    void DetectorChangeInd() override;
    bool TqeVerifyFailReady(BaseTqeModuleEnum_e module) override;

    static void PPCUpdateNotificationHandler(BrelPPCUpdCbDataType update);
    // `machine` points to the base class.
    static void srmEventHandler(SrmEvent event, const void* data, void* machine);

private:
    void handleWwanStatus(const OrvSrmNetworkStatusEventData* change);
    bool isWwanConnected() const { return mWwanNetState == NETWORK_CONNECTED; }
    bool mayStart() const;

    OrvNetworkStatus mWwanNetState = NETWORK_DISCONNECTED;
};
