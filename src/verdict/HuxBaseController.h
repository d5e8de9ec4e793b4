#pragma once

#include <memory>
#include <string>

#include "EventDispatcher.h"
#include "base/ControllerStateView.h"
#include "base/Export.h"
#include "connectivity/BrelDefaultInterfaceSelectorIcdState.h"
#include "verdict/BqeBaseStateMachine.h"
#include "verdict/ControllerEvents.h"
#include "verdict/CqeBaseStateMachine.h"
#include "verdict/HuxBaseStateMachine.h"
#include "verdict/TqeBaseStateMachine.h"

// How a controller is driven. As its first base, this fixes the start of its virtual table.
class HUX_EXPORT WlanListener {
public:
    virtual ~WlanListener() = default;
    virtual void WlanUpInd(unsigned deviceId) = 0;
    virtual void WlanDownInd() = 0;
};

// Owns one verdict machine and its three detectors, links them and publishes the verdict's state.
// A derived class makes the machines; without them every state reads as the initial one.
class HUX_EXPORT HuxBaseController : public WlanListener,
                                     public EventDispatcher<BrelDefaultInterfaceSelectorEvent_e>,
                                     public ControllerStateView {
public:
    HuxBaseController(const std::string& profile, OrvTimer& timer, BQSampling& bqSampling);
    ~HuxBaseController() override;

    void InitializeLinks();

    BaseDefaultStateEnum_e DefaultState() const override;
    BaseCqeStateEnum_e CqeState() const override;
    BaseBqeStateEnum_e BqeState() const;
    BaseTqeStateEnum_e TqeState() const;
    BaseCqeResultCauseCode_t CqeResultReason() const;
    // Connectivity enters the verdict through the bitrate's, so on its own it always passes.
    BrelDefaultInterfaceSelectorIcdStateEnum_e IcdState() const;

    void fireWlanStateChangeEvent();
    void fireCqeOutcomeEvent(bool pass);
    void ICDInvalidateHistory();

protected:
    // For a derived class whose machines use it; otherwise destruction does it.
    void destroyMachines();

    const std::string mProfile;
    OrvTimer& mTimer;
    BQSampling& mBqSampling;

    // All four or none.
    std::unique_ptr<CqeBaseStateMachine> mCqe;
    std::unique_ptr<BqeBaseStateMachine> mBqe;
    std::unique_ptr<TqeBaseStateMachine> mTqe;
    std::unique_ptr<HuxBaseStateMachine> mVerdict;
};
