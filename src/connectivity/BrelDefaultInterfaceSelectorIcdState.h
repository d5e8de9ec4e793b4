#pragma once

#include <memory>

#include "OrvTimer.h"
#include "base/ControllerStateView.h"
#include "base/Export.h"
#include "connectivity/BrelInetConnectivityDetector.h"

enum BrelDefaultInterfaceSelectorIcdStateEnum_e : uint32_t {
    ICD_DISABLE,
    ICD_ENABLE,     // checking, perhaps again and again while the user signs in to a portal
    ICD_FAIL,       // the time for signing in ran out; checked again after a minute
    ICD_BLACKLIST,  // not checked again until a reset
    ICD_PASS,
};

// Decides when the connectivity detector checks, and turns its outcomes into a pass or a failure
// for the bitrate estimator, which owns the one machine of the process.
class HUX_EXPORT BrelDefaultInterfaceSelectorIcdState {
public:
    enum IcdStateTransitionReasonEnum_e : uint32_t {
        REQUEST_RESET,
        REQUEST_DISABLE,
        OUTCOME_RCVD_PASS,
        OUTCOME_RCVD_FAIL,
        OUTCOME_RCVD_BLACKLIST,
        TIMER_EXPIRED_MAX_AUTH_TIME,
        TIMER_EXPIRED_MAX_RETEST,
        TIMER_EXPIRED_MAX_BLACKLIST,
    };

    // Always the last thing that a transition does, so it may reset or disable the machine.
    using OutcomeCallback = void (*)(bool passed, void* data);

    static const char* const ICD_STATES[ICD_PASS + 1];
    static const char* const ICD_EVENTS[TIMER_EXPIRED_MAX_BLACKLIST + 1];

    // While `controller`, which must outlive the machine, is in ICD_BAN, no time is given for
    // signing in.
    explicit BrelDefaultInterfaceSelectorIcdState(const ControllerStateView* controller = nullptr);
    ~BrelDefaultInterfaceSelectorIcdState();

    // Null, which is logged, while there is none.
    static BrelDefaultInterfaceSelectorIcdState* getInstance();

    // Creates the detector. If that cannot be initialised, a pass is reported before this returns.
    void InitializeLinks(OrvTimer* timer, OutcomeCallback callback, void* data);

    BrelDefaultInterfaceSelectorIcdStateEnum_e State() const;
    bool ICDRetestInProgress() const;

    // Asks for a check, unless one is under way or has passed.
    void IcdResetInd();
    void IcdDisableInd();
    void IcdInsertFailRecord();

    static void IcdUpdate(BrelIcdOutcome_t outcome, void* machine);
    static int IcdRetestTimerExpiredCb(void* machine);
    static int IcdBlacklistTimerExpiredCb(void* machine);
    static int IcdMaxAuthTimerExpiredCb(void* machine);

    void IcdHandleStatusChange(IcdStateTransitionReasonEnum_e event);
    void IcdStateTransition(BrelDefaultInterfaceSelectorIcdStateEnum_e next);

private:
    struct Links;

    static int raise(void* machine, IcdStateTransitionReasonEnum_e event);

    void IcdHandleResetInd();
    void IcdHandleDisableInd();
    void IcdHandlePassInd();
    void IcdHandleFailInd();
    void handleBlacklist();
    void handleMaxAuthExpiry();
    void handleRetestExpiry();
    void enter(BrelDefaultInterfaceSelectorIcdStateEnum_e next);
    void report(bool passed) const;

    void IcdBlacklistTimerStart();
    void IcdRetestTimerStart();
    void IcdMaxAuthTimerStart();
    void IcdBlacklistTimerCancel();
    void IcdRetestTimerCancel();
    void IcdMaxAuthTimerCancel();

    void IcdLogDuplicateEventReceived(IcdStateTransitionReasonEnum_e event) const;
    void IcdLogUnexpectedEventReceived(IcdStateTransitionReasonEnum_e event) const;

    static BrelDefaultInterfaceSelectorIcdState* instancePtr;

    BrelDefaultInterfaceSelectorIcdStateEnum_e mState = ICD_DISABLE;
    const ControllerStateView* mController;
    bool mRetestInProgress = false;
    std::unique_ptr<Links> mLinks;  // what InitializeLinks brings
};
