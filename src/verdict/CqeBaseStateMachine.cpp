#include "verdict/CqeBaseStateMachine.h"

#include "base/Callback.h"
#include "base/Text.h"
#include "channel/CQEngine.h"
#include "channel/CQSampling.h"
#include "verdict/HuxBaseController.h"

namespace {

constexpr LogModule kLogModule = LogModule::kChannel;

constexpr std::chrono::seconds kAttachRetryDelay{5};

}  // namespace

const char* const CqeBaseStateMachine::CQE_STATES[] = {"CQE_DISABLE", "CQE_ENABLE", "CQE_FAIL",
                                                       "CQE_PASS"};

CqeBaseStateMachine::CqeBaseStateMachine(const std::string& profile, OrvTimer& timer, OrvCom& com,
                                         CQSampling& sampling, BrelByteCounter& byteCounter,
                                         HuxConfigParameters& parameters, OrvSrm& srm)
    : mSampling(sampling),
      mProfile(profile),
      mTimer(timer),
      mCom(com),
      mSrm(OrvSrm::getInstance()),
      mEngine(std::make_unique<CQEngine>(byteCounter, parameters, srm, profile)),
      mRetryTimer(timer) {
    if (!mSrm) HUX_LOGE("Srm cannot be null!");
}

// The engine leaves its sampler by itself.
CqeBaseStateMachine::~CqeBaseStateMachine() = default;

void CqeBaseStateMachine::link(HuxBaseController* controller, HuxBaseStateMachine* verdict) {
    mController = controller;
    mVerdict = verdict;
    mEngine->Initialize(mSampling.getWlanChipsetType(), mTimer, CqeUpdate, this);
    mSampling.Initialize(mTimer, mCom, controller);
}

void CqeBaseStateMachine::CqeUpdate(const CQEngineOutcome& outcome, void* machine) {
    HUX_LOGT("%s:%d cqe is %s ", HUX_HERE, outcome.result == CQE_RESULT_GOOD ? "good" : "bad");
    auto* self = callbackOwner<CqeBaseStateMachine>(machine, kLogModule);
    if (!self) return;
    // An unknown result means that the profile disables CQE, which must not hold up the verdict.
    if (outcome.result > CQE_RESULT_GOOD) {
        self->CqeFailInd(outcome);
    } else {
        self->CqePassInd(outcome);
    }
}

void CqeBaseStateMachine::CqePassInd(const CQEngineOutcome& outcome) {
    // A channel that has failed during a test stays failed until the test is over.
    if (mState == CQE_ENABLE || (mState == CQE_FAIL && mVerdict->State() != WLAN_TEST)) {
        accept(CQE_PASS, outcome);
    }
}

void CqeBaseStateMachine::CqeFailInd(const CQEngineOutcome& outcome) {
    if (mState == CQE_DISABLE || mState == CQE_FAIL) {
        if (outcome.reason == mCause) return;
        HUX_LOGD("Reason updated");
    }
    accept(CQE_FAIL, outcome);
}

void CqeBaseStateMachine::accept(BaseCqeStateEnum_e state, const CQEngineOutcome& outcome) {
    changeState(state);
    mCause = outcome.reason;
    mVerdict->DetectorChangeInd();
    mController->fireCqeOutcomeEvent(state == CQE_PASS);
}

void CqeBaseStateMachine::CqeResetInd() {
    HUX_TRACE();
    if (mState == CQE_PASS) return;
    mEngine->resetCqeResult();
    if (mState == CQE_DISABLE) {
        enable();
    } else {
        changeState(CQE_ENABLE);
    }
}

void CqeBaseStateMachine::enable() {
    if (!mSrm) {
        HUX_LOGE("Srm is NULL, bailing now");
        return;
    }
    // A sampler that already runs for another engine resets nothing, and our averages may be old.
    mEngine->resetCQEData();
    notifyDefaultRat(mSrm->getDefaultNetwork());
    if (mSampling.Attach(mEngine.get()) == ORV_RET_OK) {
        changeState(CQE_ENABLE);
        mCause = CQ_CC_NONE;
    } else {
        HUX_LOGW("cqe observer attach failed. No need to re-enable CQE.");
        mRetryTimer.startOnce(kAttachRetryDelay, retryAttachCb, this);
    }
    if (mSampling.getRawDataCache()) {
        HUX_LOGI("calculating cqe result based on cached raw data.");
        mSampling.replayCachedSample(mEngine.get());
    }
}

// Nothing else resets the detector during a test, so a driver that was late would otherwise leave
// the whole connection without a verdict.
int CqeBaseStateMachine::retryAttachCb(void* machine) {
    auto* self = callbackOwner<CqeBaseStateMachine>(machine, kLogModule);
    if (!self || self->mState != CQE_DISABLE) return OrvTimer::kDone;
    // A refused engine stays attached, and a sampler that now runs for it alone would refuse again.
    self->mSampling.Detach(self->mEngine.get());
    self->CqeResetInd();
    return OrvTimer::kDone;
}

void CqeBaseStateMachine::CqeDisableInd() {
    mRetryTimer.cancel();
    mSampling.Detach(mEngine.get());
    changeState(CQE_DISABLE);
}

void CqeBaseStateMachine::notifyDefaultRat(orv_rat_type rat) {
    mEngine->setDefaultRat(rat);
}

BaseCqeStateEnum_e CqeBaseStateMachine::State() const {
    return mState;
}

BaseCqeResultCauseCode_t CqeBaseStateMachine::ResultReason() const {
    return mCause;
}

void CqeBaseStateMachine::changeState(BaseCqeStateEnum_e state) {
    LogCqeStateTransition(mState, state);
    mState = state;
}

void CqeBaseStateMachine::LogCqeStateTransition(BaseCqeStateEnum_e from,
                                                BaseCqeStateEnum_e to) const {
    HUX_LOGI("[CQE STATE MACHINE] transition %s -> %s for profile %s", nameIn(CQE_STATES, from),
             nameIn(CQE_STATES, to), mProfile.c_str());
}
