#pragma once

#include <map>

#include "base/ScopedTimer.h"

// The timers of BQSampling's estimation, one for each role, so that they can all end with it.
class BitrateTimers {
public:
    enum class Role {
        kStart,
        kIcdParams,
        kCrowd,
        kPassiveFailure,
        kActiveStart,
        kSamplingStart,
        kPoll,
        kJrtt,
        kEvaluation,
        kReport,
    };

    explicit BitrateTimers(OrvTimer& service) : mService(service) {}

    ScopedTimer& operator[](Role role) { return mTimers.try_emplace(role, mService).first->second; }
    void cancelAll();

private:
    OrvTimer& mService;
    std::map<Role, ScopedTimer> mTimers;
};
