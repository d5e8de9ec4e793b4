/*
 * Combines the states of the channel, bitrate and TQE detectors into one Wi-Fi verdict.
 * judgeDetectors reads them through the controller, looks up the first matching rule for the
 * current verdict, and runs the handler for its action. link must come first, as it sets the
 * pointers that everything else uses. Starting a detector can call back into this machine before
 * the call returns, so code that starts detectors compares mState afterwards instead of assuming
 * that it is unchanged.
 */
#include "verdict/HuxBaseStateMachine.h"

#include <optional>

#include "base/Text.h"
#include "verdict/HuxBaseController.h"

namespace {

constexpr LogModule kLogModule = LogModule::kUtilities;

enum class Action {
    kNothing,
    kIgnoreWhileDown,
    kAwaitDetectors,
    kWarnOfCqeReset,
    kCqeFailed,
    kBqeFailed,
    kTqeFailed,
    kGood,
    kBackToTest,
};

constexpr std::nullopt_t kAny = std::nullopt;

// A row of the decision table. The verdict state must match exactly, while a detector column may
// be kAny, which accepts whatever that detector reports.
struct Rule {
    BaseDefaultStateEnum_e state;
    std::optional<BaseCqeStateEnum_e> cqe;
    std::optional<BaseBqeStateEnum_e> bqe;
    std::optional<BaseTqeStateEnum_e> tqe;
    Action action;
};

// The first that matches applies.
// clang-format off
constexpr Rule kRules[] = {
    {WLAN_DOWN, kAny,       kAny,       kAny,     Action::kIgnoreWhileDown},

    {WLAN_TEST, CQE_ENABLE, kAny,       kAny,     Action::kAwaitDetectors},
    {WLAN_TEST, kAny,       BQE_ENABLE, kAny,     Action::kAwaitDetectors},
    {WLAN_TEST, CQE_FAIL,   kAny,       kAny,     Action::kCqeFailed},
    {WLAN_TEST, CQE_PASS,   BQE_FAIL,   kAny,     Action::kBqeFailed},
    {WLAN_TEST, CQE_PASS,   BQE_PASS,   kAny,     Action::kGood},

    {CQE_BAN,   CQE_FAIL,   kAny,       kAny,     Action::kCqeFailed},
    {CQE_BAN,   CQE_PASS,   BQE_PASS,   kAny,     Action::kGood},
    {CQE_BAN,   CQE_PASS,   kAny,       kAny,     Action::kBackToTest},
    {CQE_BAN,   kAny,       kAny,       kAny,     Action::kWarnOfCqeReset},

    {WLAN_GOOD, CQE_FAIL,   kAny,       kAny,     Action::kCqeFailed},
    {WLAN_GOOD, kAny,       BQE_FAIL,   kAny,     Action::kBqeFailed},
    {WLAN_GOOD, kAny,       kAny,       TQE_FAIL, Action::kTqeFailed},
};
// clang-format on

Action actionFor(BaseDefaultStateEnum_e state, BaseCqeStateEnum_e cqe, BaseBqeStateEnum_e bqe,
                 BaseTqeStateEnum_e tqe) {
    // The order of the rows decides. In WLAN_TEST with CQE_FAIL and BQE_ENABLE, the row that
    // awaits the bitrate comes before the one for a failed channel, so the result is
    // kAwaitDetectors. Once the bitrate is no longer BQE_ENABLE, the same channel state gives
    // kCqeFailed.
    for (const Rule& rule : kRules) {
        // An empty column is replaced by the current value and so equals it.
        if (rule.state == state && rule.cqe.value_or(cqe) == cqe && rule.bqe.value_or(bqe) == bqe &&
            rule.tqe.value_or(tqe) == tqe) {
            return rule.action;
        }
    }
    // Reached, for example, in WLAN_GOOD when no detector has failed, in WLAN_TEST with CQE_PASS
    // and BQE_DISABLE, and in ICD_BAN, which has no row.
    return Action::kNothing;
}

}  // namespace

const char* const HuxBaseStateMachine::HUX_STATES[] = {"WLAN_DOWN", "WLAN_TEST", "CQE_BAN",
                                                       "ICD_BAN", "WLAN_GOOD"};

HuxBaseStateMachine::HuxBaseStateMachine(const std::string& profile, LogStyle logStyle)
    : mProfile(profile), mLogStyle(logStyle) {}

HuxBaseStateMachine::~HuxBaseStateMachine() = default;

BaseDefaultStateEnum_e HuxBaseStateMachine::State() const {
    HUX_LOGD("state()");
    return mState;
}

void HuxBaseStateMachine::LogHuxStateTransition(BaseDefaultStateEnum_e from,
                                                BaseDefaultStateEnum_e to,
                                                const char* reason) const {
    HUX_LOGI("[HUX STATE MACHINE] transition %s -> %s, reason = %s, profile = %s",
             nameIn(HUX_STATES, from), nameIn(HUX_STATES, to), textOr(reason, "NO REASON"),
             mProfile.c_str());
}

void HuxBaseStateMachine::link(HuxBaseController* controller, CqeBaseStateMachine* cqe,
                               BqeBaseStateMachine* bqe, TqeBaseStateMachine* tqe) {
    mController = controller;
    mCqe = cqe;
    mBqe = bqe;
    mTqe = tqe;
    // Listeners get the starting state without waiting for a change. This needs mController, which
    // is set above.
    publish();
}

// Stores and logs only. The caller publishes afterwards, because the event reads the state again
// and would otherwise carry the old one.
void HuxBaseStateMachine::changeState(BaseDefaultStateEnum_e state, const char* reason) {
    LogHuxStateTransition(mState, state, reason);
    mState = state;
}

void HuxBaseStateMachine::publish() {
    mController->fireWlanStateChangeEvent();
}

void HuxBaseStateMachine::judgeDetectors() {
    const auto [module, lead] = mLogStyle;
    const auto cqe = mController->CqeState();
    const auto bqe = mController->BqeState();
    // This only logs; the rules below are applied all the same.
    if (mState == WLAN_GOOD) warnOfIdleDetectors(cqe, bqe == BQE_DISABLE || bqe == BQE_ENABLE);

    switch (actionFor(mState, cqe, bqe, mController->TqeState())) {
        case Action::kNothing:
            return;
        case Action::kIgnoreWhileDown:
            return HUX_LOG_AS(module, ORV_LOG_TRACE, "%sDetector change, ignored in DOWN state.",
                              lead);
        case Action::kAwaitDetectors:
            return HUX_LOG_AS(module, ORV_LOG_TRACE,
                              "%s%s:%d ignore detectors until all detectors report", lead,
                              HUX_HERE);
        case Action::kWarnOfCqeReset:
            return HUX_LOG_AS(module, ORV_LOG_ERROR, "%s%s:%d CQE shouldn't reset during CQE_BAN",
                              lead, HUX_HERE);
        case Action::kCqeFailed:
            return handleCqeFail();
        case Action::kBqeFailed:
            return handleBqeFail();
        case Action::kTqeFailed:
            return handleTqeFail();
        case Action::kGood:
            return goGood();
        case Action::kBackToTest:
            // The location is passed along so that the trace line names this place as the cause,
            // not BackToTest.
            return BackToTest(__PRETTY_FUNCTION__, __LINE__);
    }
}

void HuxBaseStateMachine::warnOfIdleDetectors(BaseCqeStateEnum_e cqe, bool bqeIdle) const {
    // In WLAN_GOOD a failed channel matches the first row, so it is about to be handled as a
    // failure and the bitrate no longer matters.
    if (cqe == CQE_FAIL) return;
    if (cqe != CQE_PASS) {
        HUX_LOG_AS(mLogStyle.module, ORV_LOG_ERROR,
                   "%s%s:%d CQE shouldn't disable during WLAN_GOOD", mLogStyle.lead, HUX_HERE);
    }
    if (bqeIdle) {
        HUX_LOG_AS(mLogStyle.module, ORV_LOG_ERROR, "%s:%d BQE shouldn't disable during WLAN_GOOD",
                   HUX_HERE);
    }
}

void HuxBaseStateMachine::goGood() {
    GoToWLANGood();
    HUX_LOG_AS(mLogStyle.module, ORV_LOG_TRACE, "%s%s:%d ORV_VESH_DEF_SEL_WLAN_GOOD",
               mLogStyle.lead, HUX_HERE);
}

void HuxBaseStateMachine::BackToTest(const char* caller, int line) {
    HUX_LOG_AS(mLogStyle.module, ORV_LOG_DEBUG, "Back to test");
    // When judgeDetectors leads here, the channel has already passed and its reset returns at
    // once. The bitrate is what restarts: from BQE_DISABLE or BQE_FAIL a measurement begins, and
    // from BQE_ENABLE the running one goes on. If measuring is disabled, the pass arrives during
    // this call.
    startDetectors();
    // A detector that answered at once has already led to a verdict.
    if (mState != CQE_BAN) return;
    changeState(WLAN_TEST);
    publish();
    HUX_LOG_AS(mLogStyle.module, ORV_LOG_TRACE, "%s:%d ORV_VESH_DEF_SEL_WLAN_TEST", textOr(caller),
               line);
}

void HuxBaseStateMachine::startDetectors() {
    // Kept for the comparison below, since the channel's reset may replay a cached sample and
    // change mState, for example from WLAN_TEST to CQE_BAN.
    const auto stateAtStart = mState;
    mCqe->CqeResetInd();
    // A cached sample can ban the channel at once. The bitrate is then measured when the ban ends:
    // joining now would make the estimation's other clients wait for this channel's next outcome.
    if (mState == stateAtStart) mBqe->BqeResetInd(mDeviceId);
}

// Neither call sends a DetectorChangeInd of its own, so stopping does not ask for a new judgement.
// The TQE detector is left alone here, as it is in startDetectors.
void HuxBaseStateMachine::stopDetectors() {
    mCqe->CqeDisableInd();
    mBqe->BqeDisableInd();
}

// Returns whether the failure came from one of the two modules known here, so that the caller can
// disregard any other. Both known modules give true, but only BROKEN_BACKHAUL_DETECTOR also makes
// the controller publish that the ICD history is invalid.
bool HuxBaseStateMachine::takeTqeFailure() {
    const BaseTqeModuleEnum_e module = mTqe->takeFailModule();
    if (module == BROKEN_BACKHAUL_DETECTOR) {
        mController->ICDInvalidateHistory();
    } else if (module != DEGRADED_BACKHAUL_DETECTOR) {
        HUX_LOG_AS(mLogStyle.module, ORV_LOG_WARNING, "handleTqeFail: unexpected TQE module %d",
                   module);
        return false;
    }
    return true;
}
