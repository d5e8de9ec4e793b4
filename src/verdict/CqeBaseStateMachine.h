#pragma once

#include <memory>
#include <string>

#include "OrvTypes.h"
#include "base/ControllerStateView.h"
#include "base/Export.h"
#include "base/ScopedTimer.h"
#include "channel/CQEngineOutcome.h"

class BrelByteCounter;
class CQEngine;
class CQSampling;
class HuxBaseController;
class HuxBaseStateMachine;
class HuxConfigParameters;
class OrvCom;
class OrvSrm;

// The verdict machine's view of the radio channel. It owns one estimator, and keeps it attached to
// the shared sampler while it is not disabled. Its controller owns it.
class HUX_EXPORT CqeBaseStateMachine {
public:
    static const char* const CQE_STATES[CQE_PASS + 1];

    CqeBaseStateMachine(const CqeBaseStateMachine&) = delete;
    CqeBaseStateMachine& operator=(const CqeBaseStateMachine&) = delete;
    virtual ~CqeBaseStateMachine();

    virtual void InitializeLinks(HuxBaseController* controller, HuxBaseStateMachine* verdict) = 0;

    static void CqeUpdate(const CQEngineOutcome& outcome, void* machine);
    void CqePassInd(const CQEngineOutcome& outcome);
    void CqeFailInd(const CQEngineOutcome& outcome);
    // Asks for a new outcome. It may come before this returns, from the sampler's last sample.
    void CqeResetInd();
    void CqeDisableInd();

    void notifyDefaultRat(orv_rat_type rat);

    BaseCqeStateEnum_e State() const;
    // Of the last outcome that changed the state.
    BaseCqeResultCauseCode_t ResultReason() const;
    void LogCqeStateTransition(BaseCqeStateEnum_e from, BaseCqeStateEnum_e to) const;

protected:
    // Makes the engine.
    CqeBaseStateMachine(const std::string& profile, OrvTimer& timer, OrvCom& com,
                        CQSampling& sampling, BrelByteCounter& byteCounter,
                        HuxConfigParameters& parameters, OrvSrm& srm);

    // Keeps the links, and initialises the engine and the sampler for the device's chipset.
    void link(HuxBaseController* controller, HuxBaseStateMachine* verdict);

    CQSampling& mSampling;

private:
    void enable();
    static int retryAttachCb(void* machine);
    void accept(BaseCqeStateEnum_e state, const CQEngineOutcome& outcome);
    void changeState(BaseCqeStateEnum_e state);

    const std::string mProfile;
    OrvTimer& mTimer;
    OrvCom& mCom;
    OrvSrm* mSrm;
    std::unique_ptr<CQEngine> mEngine;
    HuxBaseController* mController = nullptr;
    HuxBaseStateMachine* mVerdict = nullptr;
    BaseCqeStateEnum_e mState = CQE_DISABLE;
    BaseCqeResultCauseCode_t mCause = CQ_CC_NONE;
    ScopedTimer mRetryTimer;
};
