#pragma once

#include <string>

#include "OrvTypes.h"
#include "base/Export.h"
#include "bitrate/BQEngine.h"

class BQSampling;
class HuxBaseController;
class HuxBaseStateMachine;
class HuxConfigParameters;
class OrvTimer;

enum BaseBqeStateEnum_e : uint32_t { BQE_DISABLE, BQE_ENABLE, BQE_FAIL, BQE_PASS };
using BaseBqeStateEnum_t = BaseBqeStateEnum_e;

// The verdict machine's view of the backhaul: it passes when the Wi-Fi is at least as fast as the
// profile expects the cellular network to be. Its controller owns it.
class HUX_EXPORT BqeBaseStateMachine {
public:
    static const char* const BQE_STATES[BQE_PASS + 1];

    BqeBaseStateMachine(const BqeBaseStateMachine&) = delete;
    BqeBaseStateMachine& operator=(const BqeBaseStateMachine&) = delete;
    virtual ~BqeBaseStateMachine();

    virtual void InitializeLinks(HuxBaseController* controller, HuxBaseStateMachine* verdict) = 0;
    virtual unsigned getDefaultWwanBps();

    static void BqeUpdate(int type, unsigned long bps, void* machine);
    // Starts a measurement, unless one runs or has passed. With BQE disabled it passes at once.
    void BqeResetInd(unsigned deviceId);
    void BqePassInd();
    void BqeFailInd();
    // Withdraws from the estimation, which goes on for any other client.
    void BqeDisableInd();

    // In bits per second.
    unsigned getWwanThreshold();
    BaseBqeStateEnum_e State() const { return mState; }
    void BqeStateTransition(BaseBqeStateEnum_e state);

protected:
    // Without `sampling` nothing is ever measured.
    BqeBaseStateMachine(const std::string& profile, BQSampling* sampling, OrvTimer& timer,
                        HuxConfigParameters& parameters);

    // Keeps the links and initialises the engine.
    void link(HuxBaseController* controller, HuxBaseStateMachine* verdict);

    unsigned mDeviceId = 0;  // of the last reset
    OrvNetworkStatus mWwanNetState = NETWORK_UNKNOWN;
    orv_rat_subtype mWwanSubtype = SUBTYPE_UNKNOWN;
    bool mIgnoreWwanStatus = true;
    bool mPassedIgnoringWwan = false;

private:
    void startMeasurement();
    void withdraw();
    void conclude(BaseBqeStateEnum_e state);

    const std::string mProfile;
    BQSampling* mSampling;  // until the engine has it, which notices when it goes
    HuxConfigParameters& mParameters;
    BQEngine mEngine;
    HuxBaseStateMachine* mVerdict = nullptr;
    BaseBqeStateEnum_e mState = BQE_DISABLE;
};
