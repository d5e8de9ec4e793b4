#include "connectivity/BrelDefaultInterfaceSelectorIcdState.h"

#include "base/Callback.h"
#include "base/Text.h"
#include "policy/OrvPolicyConfig.h"

using std::chrono::seconds;

namespace {

constexpr LogModule kLogModule = LogModule::kDefaultSelector;

using Machine = BrelDefaultInterfaceSelectorIcdState;

constexpr seconds kBlacklistTime{60};

enum class Action {
    kUnexpected,
    kDuplicate,
    kReset,
    kKeepPass,
    kDisable,
    kPass,
    kFail,
    kBlacklist,
    kGiveUp,
    kRetest,
};

struct Rule {
    BrelDefaultInterfaceSelectorIcdStateEnum_e state;
    Machine::IcdStateTransitionReasonEnum_e event;
    Action action;
};

// Any other pair is unexpected.
constexpr Rule kRules[] = {
    {ICD_DISABLE, Machine::REQUEST_RESET, Action::kReset},
    {ICD_DISABLE, Machine::REQUEST_DISABLE, Action::kDuplicate},

    {ICD_ENABLE, Machine::REQUEST_RESET, Action::kDuplicate},
    {ICD_ENABLE, Machine::REQUEST_DISABLE, Action::kDisable},
    {ICD_ENABLE, Machine::OUTCOME_RCVD_PASS, Action::kPass},
    {ICD_ENABLE, Machine::OUTCOME_RCVD_FAIL, Action::kFail},
    {ICD_ENABLE, Machine::OUTCOME_RCVD_BLACKLIST, Action::kBlacklist},
    {ICD_ENABLE, Machine::TIMER_EXPIRED_MAX_AUTH_TIME, Action::kGiveUp},
    {ICD_ENABLE, Machine::TIMER_EXPIRED_MAX_RETEST, Action::kRetest},

    {ICD_FAIL, Machine::REQUEST_RESET, Action::kReset},
    {ICD_FAIL, Machine::REQUEST_DISABLE, Action::kDisable},
    {ICD_FAIL, Machine::TIMER_EXPIRED_MAX_BLACKLIST, Action::kReset},

    {ICD_BLACKLIST, Machine::REQUEST_RESET, Action::kReset},
    {ICD_BLACKLIST, Machine::REQUEST_DISABLE, Action::kDisable},

    {ICD_PASS, Machine::REQUEST_RESET, Action::kKeepPass},
    {ICD_PASS, Machine::REQUEST_DISABLE, Action::kDisable},
};

Action actionFor(BrelDefaultInterfaceSelectorIcdStateEnum_e state,
                 Machine::IcdStateTransitionReasonEnum_e event) {
    for (const Rule& rule : kRules) {
        if (rule.state == state && rule.event == event) return rule.action;
    }
    return Action::kUnexpected;
}

bool canStart(const ScopedTimer& timer, const char* name) {
    if (timer.isArmed()) HUX_LOGE("failed to start %s timer because it's already started.", name);
    return !timer.isArmed();
}

bool checkStarted(BrelIcdRetCodeType_t result) {
    if (result == ICD_RET_ALREADY_STARTED) {
        HUX_LOGE("ICD restarted before completing");
    } else if (result == ICD_RET_ERROR) {
        HUX_LOGE("failed to enable ICD");
    } else if (result != ICD_RET_OK) {
        HUX_LOGE("unexpected return code from icdEnable=%d", result);
    }
    return result == ICD_RET_OK;
}

}  // namespace

struct Machine::Links {
    Links(OrvTimer& timer, OutcomeCallback outcomeCallback, void* data)
        : detector(&timer),
          maxAuthTimer(timer),
          retestTimer(timer),
          blacklistTimer(timer),
          callback(outcomeCallback),
          callbackData(data) {}

    BrelInetConnectivityDetector detector;
    ScopedTimer maxAuthTimer;    // in ICD_ENABLE, from the first failed check
    ScopedTimer retestTimer;     // likewise
    ScopedTimer blacklistTimer;  // in ICD_FAIL
    OutcomeCallback callback;
    void* callbackData;
};

const char* const Machine::ICD_STATES[] = {
    "ICD_DISABLE", "ICD_ENABLE", "ICD_FAIL", "ICD_BLACKLIST", "ICD_PASS",
};

const char* const Machine::ICD_EVENTS[] = {
    "REQUEST_RESET",
    "REQUEST_DISABLE",
    "OUTCOME_RCVD_PASS",
    "OUTCOME_RCVD_FAIL",
    "OUTCOME_RCVD_BLACKLIST",
    "TIMER_EXPIRED_MAX_AUTH_TIME",
    "TIMER_EXPIRED_MAX_RETEST",
    "TIMER_EXPIRED_MAX_BLACKLIST",
};

Machine* Machine::instancePtr = nullptr;

Machine::BrelDefaultInterfaceSelectorIcdState(const ControllerStateView* controller)
    : mController(controller) {
    instancePtr = this;
}

BrelDefaultInterfaceSelectorIcdState::~BrelDefaultInterfaceSelectorIcdState() {
    if (instancePtr == this) instancePtr = nullptr;
}

Machine* Machine::getInstance() {
    if (!instancePtr) HUX_LOGW("Null icd state");
    return instancePtr;
}

void Machine::InitializeLinks(OrvTimer* timer, OutcomeCallback callback, void* data) {
    // An earlier detector must first give up its check, and its place as the instance.
    if (mState != ICD_DISABLE) IcdDisableInd();
    mLinks.reset();
    mLinks = std::make_unique<Links>(*timer, callback, data);
    if (mLinks->detector.init()) return;
    HUX_LOGE("Failed to initialize BrelInetConnectivityDetector,  disabling ICD");
    IcdHandlePassInd();
}

BrelDefaultInterfaceSelectorIcdStateEnum_e Machine::State() const {
    return mState;
}

bool Machine::ICDRetestInProgress() const {
    return mRetestInProgress;
}

void Machine::IcdResetInd() {
    HUX_TRACE();
    IcdHandleStatusChange(REQUEST_RESET);
}

void Machine::IcdDisableInd() {
    HUX_TRACE();
    IcdHandleStatusChange(REQUEST_DISABLE);
}

void Machine::IcdInsertFailRecord() {
    if (mLinks) mLinks->detector.icdInsertFailRecord();
}

void Machine::IcdUpdate(BrelIcdOutcome_t outcome, void* machine) {
    HUX_TRACE();
    if (outcome == ICD_OUTCOME_SUCCESS) {
        raise(machine, OUTCOME_RCVD_PASS);
    } else if (outcome == ICD_OUTCOME_FAIL) {
        raise(machine, OUTCOME_RCVD_FAIL);
    } else if (outcome == ICD_OUTCOME_BLACKLIST) {
        raise(machine, OUTCOME_RCVD_BLACKLIST);
    }
}

int Machine::IcdRetestTimerExpiredCb(void* machine) {
    HUX_TRACE();
    return raise(machine, TIMER_EXPIRED_MAX_RETEST);
}

int Machine::IcdBlacklistTimerExpiredCb(void* machine) {
    HUX_TRACE();
    return raise(machine, TIMER_EXPIRED_MAX_BLACKLIST);
}

int Machine::IcdMaxAuthTimerExpiredCb(void* machine) {
    HUX_TRACE();
    return raise(machine, TIMER_EXPIRED_MAX_AUTH_TIME);
}

int Machine::raise(void* machine, IcdStateTransitionReasonEnum_e event) {
    if (auto* self = callbackOwner<Machine>(machine, kLogModule)) {
        self->IcdHandleStatusChange(event);
    }
    return OrvTimer::kDone;
}

void Machine::IcdHandleStatusChange(IcdStateTransitionReasonEnum_e event) {
    if (mState >= std::size(ICD_STATES)) {
        HUX_LOGE("ICD is in an undefined state=%u", mState);
        return;
    }
    switch (mLinks ? actionFor(mState, event) : Action::kUnexpected) {
        case Action::kUnexpected:
            return IcdLogUnexpectedEventReceived(event);
        case Action::kDuplicate:
            return IcdLogDuplicateEventReceived(event);
        case Action::kReset:
            return IcdHandleResetInd();
        case Action::kKeepPass:
            return HUX_LOGT("Ignoring ICD enable, retaining ICD pass");
        case Action::kDisable:
            return IcdHandleDisableInd();
        case Action::kPass:
            return IcdHandlePassInd();
        case Action::kFail:
            return IcdHandleFailInd();
        case Action::kBlacklist:
            return handleBlacklist();
        case Action::kGiveUp:
            return handleMaxAuthExpiry();
        case Action::kRetest:
            return handleRetestExpiry();
    }
}

void Machine::IcdStateTransition(BrelDefaultInterfaceSelectorIcdStateEnum_e next) {
    HUX_LOGI("[ICD STATE MACHINE] transition %s -> %s", nameIn(ICD_STATES, mState),
             nameIn(ICD_STATES, next));
    mState = next;
}

// No timer outlives the state that started it.
void Machine::enter(BrelDefaultInterfaceSelectorIcdStateEnum_e next) {
    IcdStateTransition(next);
    mRetestInProgress = false;
    IcdRetestTimerCancel();
    IcdMaxAuthTimerCancel();
    IcdBlacklistTimerCancel();
}

void Machine::report(bool passed) const {
    if (mLinks->callback) mLinks->callback(passed, mLinks->callbackData);
}

void Machine::IcdHandleResetInd() {
    // After a failure neither history nor load control may pass the access point unchecked.
    const bool force = mState == ICD_FAIL;
    if (!checkStarted(mLinks->detector.icdEnable(force, IcdUpdate, this))) return;
    if (mState != ICD_ENABLE) enter(ICD_ENABLE);
}

void Machine::IcdHandleDisableInd() {
    mLinks->detector.icdCancel();
    IcdStateTransition(ICD_DISABLE);
    mRetestInProgress = false;
    IcdMaxAuthTimerCancel();
    IcdBlacklistTimerCancel();
    IcdRetestTimerCancel();
}

void Machine::IcdHandlePassInd() {
    enter(ICD_PASS);
    report(true);
}

void Machine::IcdHandleFailInd() {
    if (!mRetestInProgress) {
        mRetestInProgress = true;
        if (!policyOrDefaults().icd.ICD_Disabled) IcdMaxAuthTimerStart();
        IcdRetestTimerStart();
    }
    HUX_LOGI("received fail indication, waiting for authentication apps to process");
}

void Machine::handleBlacklist() {
    enter(ICD_BLACKLIST);
    report(false);
}

void Machine::handleMaxAuthExpiry() {
    enter(ICD_FAIL);
    IcdBlacklistTimerStart();
    report(false);
}

void Machine::handleRetestExpiry() {
    IcdRetestTimerStart();
    IcdHandleResetInd();
}

void Machine::IcdBlacklistTimerStart() {
    HUX_TRACE();
    if (!canStart(mLinks->blacklistTimer, "blacklist")) return;
    mLinks->blacklistTimer.startOnce(kBlacklistTime, IcdBlacklistTimerExpiredCb, this);
}

void Machine::IcdRetestTimerStart() {
    HUX_TRACE();
    if (!canStart(mLinks->retestTimer, "retest")) return;
    const BrelIcdMgrConfigType config = policyOrDefaults().icd;
    if (config.MaxAuthTime == 0 || config.IcdBanRetest == 0) {
        HUX_LOGE(
            "failed to start retest timer because either MAX_AUTH_TIME (%u) or ICD_BAN_RETEST (%u) "
            "is configured to a non-positive number",
            config.MaxAuthTime, config.IcdBanRetest);
        return;
    }
    mLinks->retestTimer.startOnce(seconds(config.IcdBanRetest), IcdRetestTimerExpiredCb, this);
}

void Machine::IcdMaxAuthTimerStart() {
    HUX_TRACE();
    if (!canStart(mLinks->maxAuthTimer, "max auth")) return;
    const bool banned = mController && mController->DefaultState() == ICD_BAN;
    mLinks->maxAuthTimer.startOnce(seconds(banned ? 0 : policyOrDefaults().icd.MaxAuthTime),
                                   IcdMaxAuthTimerExpiredCb, this);
}

void Machine::IcdBlacklistTimerCancel() {
    HUX_TRACE();
    mLinks->blacklistTimer.cancel();
}

void Machine::IcdRetestTimerCancel() {
    HUX_TRACE();
    mLinks->retestTimer.cancel();
}

void Machine::IcdMaxAuthTimerCancel() {
    HUX_TRACE();
    mLinks->maxAuthTimer.cancel();
}

void Machine::IcdLogDuplicateEventReceived(IcdStateTransitionReasonEnum_e event) const {
    HUX_LOGW("duplicate ICD event received=%u in state=%s", event, nameIn(ICD_STATES, mState));
}

void Machine::IcdLogUnexpectedEventReceived(IcdStateTransitionReasonEnum_e event) const {
    HUX_LOGE("unexpected ICD event received=%u in state=%s", event, nameIn(ICD_STATES, mState));
}
