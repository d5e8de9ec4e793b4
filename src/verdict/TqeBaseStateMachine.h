#pragma once

#include <ctime>
#include <memory>
#include <string>

#include "OrvEvents.h"
#include "base/ControllerStateView.h"
#include "base/Export.h"
#include "base/Subscription.h"
#include "verdict/ControllerEvents.h"

class BrelByteCounter;
class HuxBaseController;
class HuxBaseStateMachine;
class HuxConfigParameters;
class OrvPolicyConfig;
class TQEngine;
class TQSampling;

enum BaseTqeStateEnum_e : uint32_t { TQE_RUNNING, TQE_STOPPED, TQE_SUSPENDED, TQE_FAIL, TQE_PASS };
using BaseTqeStateEnum_t = BaseTqeStateEnum_e;

// Which detection found the transport bad: the connect test (BBD) or the sampled sockets (DBD).
enum BaseTqeModuleEnum_e : uint32_t { NONE, BROKEN_BACKHAUL_DETECTOR, DEGRADED_BACKHAUL_DETECTOR };
using BaseTqeModuleEnum_t = BaseTqeModuleEnum_e;

// Watches the transport of a Wi-Fi that was judged good. It owns one estimator, which the shared
// sampler feeds only while a failure could change the verdict. Its controller owns it.
class HUX_EXPORT TqeBaseStateMachine {
public:
    static const char* const TQE_STATES[TQE_PASS + 1];
    static const char* const TQE_MODULES[DEGRADED_BACKHAUL_DETECTOR + 1];
    static const char* const (&HUX_STATES)[WLAN_GOOD + 1];
    static const char* const WWAN_NET_STATES[NETWORK_UNKNOWN + 1];

    TqeBaseStateMachine(const TqeBaseStateMachine&) = delete;
    TqeBaseStateMachine& operator=(const TqeBaseStateMachine&) = delete;
    virtual ~TqeBaseStateMachine();

    virtual void InitializeLinks(HuxBaseController* controller, HuxBaseStateMachine* verdict) = 0;
    virtual void handleScreenStateChange(const OrvSrmBackgroundEventData* data);
    virtual void handleMobileDataEnabled(const _SrmMobileDataState* data);
    // Called after any of the machine's inputs has changed.
    virtual void DetectorChangeInd() = 0;
    virtual void handleDefSelectorStateChange(BaseDefaultStateEnum_e state);
    virtual bool TqeVerifyFailReady(BaseTqeModuleEnum_e module);

    // The engine's two callbacks. The second returns whether a failure was declared.
    static void TqeUpdate(bool pass, void* machine);
    static bool connectTestFailedCb(void* machine);
    static void defselEventHandler(BrelDefaultInterfaceSelectorEvent_e event, const void* data,
                                   void* machine);

    bool connectTestFailedHandler();
    // Returns whether the failure was declared.
    bool fireTqeFail(BaseTqeModuleEnum_e module);
    // Takes the two switches from the policy, for a machine that holds it.
    void handleTqeConfigChange();

    void TqeResetInd();
    void TqePauseInd();
    void TqeDisableInd();
    void TqeFailInd();
    void TqePassInd();
    void TqeStateTransition(BaseTqeStateEnum_e state);

    BaseTqeStateEnum_e State() const;
    // The module of the declared failure, which is then forgotten.
    BaseTqeModuleEnum_e takeFailModule();

    static int64_t timediff_ms(const timespec& later, const timespec& earlier);

protected:
    // Makes the engine, and takes the two switches from `parameters`.
    TqeBaseStateMachine(TQSampling& sampling, const HuxConfigParameters& parameters,
                        BrelByteCounter& byteCounter);

    // Keeps the links, follows the verdict's state and, if there is an OrvSrm, gives `hostEvents`
    // to `handler` with this TqeBaseStateMachine as its user.
    void link(HuxBaseController* controller, HuxBaseStateMachine* verdict,
              std::initializer_list<SrmEvent> hostEvents, Subscription<SrmEvent>::Callback handler);
    // Returns whether either switch changed.
    bool setDetections(bool dbdDisabled, bool bbdDisabled);
    // The bodies of DetectorChangeInd and TqeVerifyFailReady. `cellularUsable` is whether traffic
    // has somewhere else to go.
    void applyRules(bool cellularUsable);
    bool verifyFailure(BaseTqeModuleEnum_e module, bool cellularUsable) const;

    // The host's present setting.
    static bool isMobileDataEnabled();

    BaseTqeStateEnum_e mState = TQE_STOPPED;
    BaseTqeModuleEnum_e mTqeFailModule = NONE;
    BaseDefaultStateEnum_e mHuxState = WLAN_DOWN;
    bool mScreenOn = true;
    bool mDbdDisabled = true;
    bool mBbdDisabled = true;
    std::shared_ptr<OrvPolicyConfig> mPolicy;

private:
    // Null when there is none.
    const char* obstacleToFailure(BaseTqeModuleEnum_e module, bool cellularUsable) const;
    void detachEngine(bool erase);
    void dropSamplesOfPause();

    TQSampling& mSampling;
    std::unique_ptr<TQEngine> mEngine;
    HuxBaseController* mController = nullptr;
    HuxBaseStateMachine* mVerdict = nullptr;
    bool mMobileDataEnabled;  // only to tell whether an event is a change
    timespec mPauseTime{};
    Subscription<SrmEvent> mHostEvents;
    Subscription<BrelDefaultInterfaceSelectorEvent_e> mControllerEvents;
};
