#pragma once

#include "base/ScopedTimer.h"
#include "verdict/HuxBaseStateMachine.h"

class HuxConfigParameters;

// The failure after which the Wi-Fi is left alone for a while.
enum HuxBlacklistTimerType_t : uint32_t {
    BLACKLIST_TIMER_BQE,
    BLACKLIST_TIMER_ICD,
    BLACKLIST_TIMER_TQE,
};

// The verdict machine of an agent. It reports each verdict through its controller, and tests again
// some time after the backhaul has failed.
class HUX_EXPORT HuxGenericStateMachine : public HuxBaseStateMachine {
public:
    HuxGenericStateMachine(const std::string& profile, OrvTimer& timer,
                           HuxConfigParameters& parameters);
    ~HuxGenericStateMachine() override;

    // `controller` is a HuxGenericController and `cqe` a CqeGenericStateMachine.
    void InitializeLinks(HuxBaseController* controller, CqeBaseStateMachine* cqe,
                         BqeBaseStateMachine* bqe, TqeBaseStateMachine* tqe) override;
    // The Wi-Fi has connected, or a new test is due.
    void WlanUpInd(unsigned deviceId) override;
    void WlanDownInd(OrvHUXResultReason reason) override;
    void DetectorChangeInd() override;
    void GoToWLANGood() override;
    void handleTqeFail() override;

    // Replaces a timer that is running.
    void SetBlacklistTimer(HuxBlacklistTimerType_t type);
    static int BssidTimeoutCb(void* machine);

private:
    void handleCqeFail() override;
    void handleBqeFail() override;

    std::chrono::seconds blacklistDuration(HuxBlacklistTimerType_t type) const;
    void setWlanAvailability(bool available);
    void report(HuxResult result);

    HuxConfigParameters& mParameters;
    ScopedTimer mBlacklistTimer;
};
