#pragma once

#include "OrvLog.h"
#include "base/ScopedTimer.h"
#include "channel/CQEngineOutcome.h"
#include "policy/BrelModulesConfigType.h"

// Keeps a MAC layer that was bad from counting as good until it has looked good for a while. Each
// estimator owns one.
class MacHysteresis {
public:
    // Where the chipsets' log lines differ.
    struct Wording {
        const char* good;
        const char* goodAfterOtherReason;
        const char* cancelledByRssi;
        OrvLogLevel tooWeakLevel;
    };

    // `onExpiry` is to call expire().
    MacHysteresis(OrvTimer& timer, const BrelCQEConfigType& config, OrvTimer::Callback onExpiry,
                  void* owner);

    // A signal this weak says nothing of a recovery.
    void cancelIfWeak(float avgRssi, const Wording& wording);
    // Whether the MAC layer counts as good, given how this one sample looks.
    bool judge(bool looksGood, float avgRssi, const CQEngineOutcome& last, const Wording& wording);

    // An expiry counts for the next outcome alone.
    void expire() { mExpired = true; }
    void forgetExpiry() { mExpired = false; }
    void reset();

private:
    bool isWeak(float avgRssi) const;
    bool hasRecovered(float avgRssi, const CQEngineOutcome& last, const Wording& wording);

    const BrelCQEConfigType& mConfig;
    const OrvTimer::Callback mOnExpiry;
    void* const mOwner;
    ScopedTimer mTimer;
    bool mExpired = false;
};
