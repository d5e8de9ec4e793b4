#pragma once

#include <cstdint>
#include <string>

#include "base/Export.h"

// Records where BQSampling's estimation stands. It only follows the work and starts none.
class BitrateStateMachine {
public:
    enum BrelBitrateEstimatorStateEnum_e : uint32_t {
        STOPPED,
        STARTED,
        CHECK_SHORT_HIST_GOOD,
        CHECK_LONG_HIST_GOOD,
        PASSIVE_SAMPLING_PENDING_CROWD_PENDING,
        PASSIVE_SAMPLING_PENDING_CROWD_STARTED,
        PASSIVE_SAMPLING_STARTED_CROWD_PENDING,
        PASSIVE_SAMPLING_STARTED_CROWD_STARTED,
        PASSIVE_SAMPLING_STARTED_CROWD_INCONCL,
        PASSIVE_SAMPLING_FAILED_CROWD_PENDING,
        PASSIVE_SAMPLING_FAILED_CROWD_STARTED,
        CHECK_LONG_HIST_BAD,
        CROWD_CHECK_BAD,
        LOAD_CONTROL_CHECK,
        ACTIVE_STARTED,
        STOPPED_POST_PENDING,
        BAD,
        GOOD,
    };

    enum StatusChangeEventEnum_e : uint32_t {
        BQE_EVENT_START,
        BQE_EVENT_CONFIG_ERROR,
        BQE_EVENT_DISABLED,
        BQE_EVENT_CHECK_HISTORY,
        BQE_EVENT_HISTORY_GOOD,
        BQE_EVENT_HISTORY_INCONCLUSIVE,
        BQE_EVENT_HISTORY_BAD,
        BQE_EVENT_NO_HISTORY,
        BQE_EVENT_PASSIVE_STARTED,
        BQE_EVENT_PASSIVE_SKIPPED,
        BQE_EVENT_PASSIVE_FAILED,
        BQE_EVENT_PASSIVE_PASSED,
        BQE_EVENT_ICD_FAILED,
        BQE_EVENT_ICD_PASSED,
        BQE_EVENT_CROWD_GOOD,
        BQE_EVENT_CROWD_INCONCLUSIVE,
        BQE_EVENT_CROWD_BAD,
        BQE_EVENT_ACTIVE_ALLOWED,
        BQE_EVENT_ACTIVE_NOT_ALLOWED,
        BQE_EVENT_ACTIVE_PASSED,
        BQE_EVENT_ACTIVE_FAILED,
        BQE_EVENT_STOP_POST_PENDING,
        BQE_EVENT_STOP,
        BQE_EVENT_CQE_FAILED,
    };

    HUX_EXPORT static const char* const BITRATE_STATES[GOOD + 1];

    BrelBitrateEstimatorStateEnum_e state() const { return mState; }

    // An event that the current state does not expect is logged and changes nothing.
    void raise(StatusChangeEventEnum_e event, const std::string& reason);
    void reset() { mState = STOPPED; }

private:
    void enter(BrelBitrateEstimatorStateEnum_e next, bool expected, const std::string& reason);

    BrelBitrateEstimatorStateEnum_e mState = STOPPED;
};

using BrelBitrateEstimatorStateEnum_e = BitrateStateMachine::BrelBitrateEstimatorStateEnum_e;
