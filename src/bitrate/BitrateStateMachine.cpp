#include "bitrate/BitrateStateMachine.h"

#include <algorithm>

#include "base/Log.h"

namespace {

constexpr LogModule kLogModule = LogModule::kBitrate;

using Event = BitrateStateMachine::StatusChangeEventEnum_e;
using State = BrelBitrateEstimatorStateEnum_e;
using enum BitrateStateMachine::StatusChangeEventEnum_e;
using enum BitrateStateMachine::BrelBitrateEstimatorStateEnum_e;

struct Transition {
    State from;
    Event event;
    State to;
    const char* reason = "";
};

// The reason is the one that came with the event.
constexpr const char* kGiven = nullptr;
constexpr const char* kNoConnectivity =
    "BQE process skipped because ICD determined there was no connectivity.";
constexpr const char* kCrowdGood = "high confidence in crowd source info being good";
constexpr const char* kCqeFailed = "Aborting active BQE due to CQE failure";

// Besides these, BQE_EVENT_STOP leads to STOPPED from every state but STOPPED_POST_PENDING.
constexpr Transition kTransitions[] = {
    {STOPPED, BQE_EVENT_START, STARTED},
    {STARTED, BQE_EVENT_CONFIG_ERROR, STOPPED, kGiven},
    {STARTED, BQE_EVENT_DISABLED, GOOD, "BQE is disabled"},
    {STARTED, BQE_EVENT_CHECK_HISTORY, CHECK_SHORT_HIST_GOOD},
    {CHECK_SHORT_HIST_GOOD, BQE_EVENT_HISTORY_GOOD, GOOD, "short term history is good"},
    {CHECK_SHORT_HIST_GOOD, BQE_EVENT_HISTORY_INCONCLUSIVE, CHECK_LONG_HIST_GOOD,
     "don't have a high confidence in short term history being good"},
    {CHECK_SHORT_HIST_GOOD, BQE_EVENT_NO_HISTORY, PASSIVE_SAMPLING_PENDING_CROWD_PENDING, kGiven},
    {CHECK_LONG_HIST_GOOD, BQE_EVENT_HISTORY_GOOD, GOOD, "long term history is good"},
    {CHECK_LONG_HIST_GOOD, BQE_EVENT_HISTORY_INCONCLUSIVE, PASSIVE_SAMPLING_PENDING_CROWD_PENDING,
     "don't have a high confidence in long term history being good"},
    {PASSIVE_SAMPLING_PENDING_CROWD_PENDING, BQE_EVENT_PASSIVE_STARTED,
     PASSIVE_SAMPLING_STARTED_CROWD_PENDING},
    {PASSIVE_SAMPLING_PENDING_CROWD_PENDING, BQE_EVENT_PASSIVE_SKIPPED,
     PASSIVE_SAMPLING_FAILED_CROWD_PENDING},
    {PASSIVE_SAMPLING_PENDING_CROWD_PENDING, BQE_EVENT_ICD_FAILED, BAD, kNoConnectivity},
    {PASSIVE_SAMPLING_PENDING_CROWD_PENDING, BQE_EVENT_ICD_PASSED,
     PASSIVE_SAMPLING_PENDING_CROWD_STARTED, "icd already in pass state"},
    {PASSIVE_SAMPLING_PENDING_CROWD_STARTED, BQE_EVENT_PASSIVE_STARTED,
     PASSIVE_SAMPLING_STARTED_CROWD_STARTED},
    {PASSIVE_SAMPLING_PENDING_CROWD_STARTED, BQE_EVENT_PASSIVE_SKIPPED,
     PASSIVE_SAMPLING_FAILED_CROWD_STARTED},
    {PASSIVE_SAMPLING_STARTED_CROWD_PENDING, BQE_EVENT_PASSIVE_FAILED,
     PASSIVE_SAMPLING_FAILED_CROWD_PENDING, kGiven},
    {PASSIVE_SAMPLING_STARTED_CROWD_PENDING, BQE_EVENT_PASSIVE_PASSED, GOOD, kGiven},
    {PASSIVE_SAMPLING_STARTED_CROWD_PENDING, BQE_EVENT_ICD_FAILED, BAD, kNoConnectivity},
    {PASSIVE_SAMPLING_STARTED_CROWD_PENDING, BQE_EVENT_ICD_PASSED,
     PASSIVE_SAMPLING_STARTED_CROWD_STARTED},
    {PASSIVE_SAMPLING_STARTED_CROWD_STARTED, BQE_EVENT_PASSIVE_FAILED,
     PASSIVE_SAMPLING_FAILED_CROWD_STARTED, kGiven},
    {PASSIVE_SAMPLING_STARTED_CROWD_STARTED, BQE_EVENT_PASSIVE_PASSED, GOOD, kGiven},
    {PASSIVE_SAMPLING_STARTED_CROWD_STARTED, BQE_EVENT_CROWD_GOOD, GOOD, kCrowdGood},
    {PASSIVE_SAMPLING_STARTED_CROWD_STARTED, BQE_EVENT_CROWD_INCONCLUSIVE,
     PASSIVE_SAMPLING_STARTED_CROWD_INCONCL, kGiven},
    {PASSIVE_SAMPLING_STARTED_CROWD_INCONCL, BQE_EVENT_PASSIVE_FAILED, CHECK_LONG_HIST_BAD, kGiven},
    {PASSIVE_SAMPLING_STARTED_CROWD_INCONCL, BQE_EVENT_PASSIVE_PASSED, GOOD, kGiven},
    {PASSIVE_SAMPLING_FAILED_CROWD_PENDING, BQE_EVENT_ICD_FAILED, BAD, kNoConnectivity},
    {PASSIVE_SAMPLING_FAILED_CROWD_PENDING, BQE_EVENT_ICD_PASSED,
     PASSIVE_SAMPLING_FAILED_CROWD_STARTED},
    {PASSIVE_SAMPLING_FAILED_CROWD_STARTED, BQE_EVENT_CROWD_GOOD, GOOD, kCrowdGood},
    {PASSIVE_SAMPLING_FAILED_CROWD_STARTED, BQE_EVENT_CROWD_INCONCLUSIVE, CHECK_LONG_HIST_BAD},
    {CHECK_LONG_HIST_BAD, BQE_EVENT_HISTORY_INCONCLUSIVE, CROWD_CHECK_BAD,
     "don't have a high confidence in long term history being bad"},
    {CHECK_LONG_HIST_BAD, BQE_EVENT_HISTORY_BAD, BAD, "long term history is bad"},
    {CHECK_LONG_HIST_BAD, BQE_EVENT_NO_HISTORY, CROWD_CHECK_BAD, "no history for ssid"},
    {CROWD_CHECK_BAD, BQE_EVENT_CROWD_INCONCLUSIVE, LOAD_CONTROL_CHECK},
    {CROWD_CHECK_BAD, BQE_EVENT_CROWD_BAD, BAD, "high confidence in crowd source info being bad"},
    {LOAD_CONTROL_CHECK, BQE_EVENT_ACTIVE_ALLOWED, ACTIVE_STARTED},
    {LOAD_CONTROL_CHECK, BQE_EVENT_ACTIVE_NOT_ALLOWED, GOOD, "active bqe not allowed"},
    {LOAD_CONTROL_CHECK, BQE_EVENT_CQE_FAILED, BAD, kCqeFailed},
    {ACTIVE_STARTED, BQE_EVENT_ACTIVE_PASSED, GOOD, kGiven},
    {ACTIVE_STARTED, BQE_EVENT_ACTIVE_FAILED, BAD, kGiven},
    {ACTIVE_STARTED, BQE_EVENT_STOP_POST_PENDING, STOPPED_POST_PENDING},
    {ACTIVE_STARTED, BQE_EVENT_CQE_FAILED, BAD, kCqeFailed},
    {STOPPED_POST_PENDING, BQE_EVENT_ACTIVE_PASSED, GOOD, kGiven},
    {STOPPED_POST_PENDING, BQE_EVENT_ACTIVE_FAILED, BAD, kGiven},
    {BAD, BQE_EVENT_START, STARTED},
    {GOOD, BQE_EVENT_START, STARTED},
};

}  // namespace

const char* const BitrateStateMachine::BITRATE_STATES[] = {
    "STOPPED",
    "STARTED",
    "CHECK_SHORT_HIST_GOOD",
    "CHECK_LONG_HIST_GOOD",
    "PASSIVE_SAMPLING_PENDING_CROWD_PENDING",
    "PASSIVE_SAMPLING_PENDING_CROWD_STARTED",
    "PASSIVE_SAMPLING_STARTED_CROWD_PENDING",
    "PASSIVE_SAMPLING_STARTED_CROWD_STARTED",
    "PASSIVE_SAMPLING_STARTED_CROWD_INCONCL",
    "PASSIVE_SAMPLING_FAILED_CROWD_PENDING",
    "PASSIVE_SAMPLING_FAILED_CROWD_STARTED",
    "CHECK_LONG_HIST_BAD",
    "CROWD_CHECK_BAD",
    "LOAD_CONTROL_CHECK",
    "ACTIVE_STARTED",
    "STOPPED_POST_PENDING",
    "BAD",
    "GOOD",
};

void BitrateStateMachine::raise(Event event, const std::string& reason) {
    const bool postPending = mState == STOPPED_POST_PENDING;
    if (event == BQE_EVENT_STOP && !postPending) return enter(STOPPED, true, "");

    const auto* row = std::ranges::find_if(kTransitions, [&](const Transition& candidate) {
        return candidate.from == mState && candidate.event == event;
    });
    if (row == std::end(kTransitions)) {
        HUX_LOGE("unexpected event received=%d in state=%s", event, BITRATE_STATES[mState]);
        return;
    }
    enter(row->to, event != BQE_EVENT_CONFIG_ERROR, row->reason == kGiven ? reason : row->reason);
    if (postPending) enter(STOPPED, true, "");
}

void BitrateStateMachine::enter(State next, bool expected, const std::string& reason) {
    HUX_LOG(expected ? ORV_LOG_INFO : ORV_LOG_ERROR,
            "[BITRATE STATE MACHINE] transition %s -> %s %s", BITRATE_STATES[mState],
            BITRATE_STATES[next], reason.empty() ? "" : ("reason=" + reason).c_str());
    mState = next;
}
