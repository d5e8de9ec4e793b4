#pragma once

#include <string>

#include "HuxObserver.h"
#include "base/ControllerStateView.h"
#include "base/Export.h"
#include "base/Log.h"

class BqeBaseStateMachine;
class CqeBaseStateMachine;
class HuxBaseController;
class TqeBaseStateMachine;

// For WlanUpInd in the agents' family, which does not care which interface the Wi-Fi is on.
inline constexpr unsigned kAnyDeviceId = 0;

// Turns the states of the three detectors into one state of the Wi-Fi. This class decides what a
// change of theirs means, and a derived one what is then done. Its controller owns it.
//
// It is re-entered: resetting a detector, publishing and reporting may each change the state.
class HUX_EXPORT HuxBaseStateMachine {
public:
    static const char* const HUX_STATES[WLAN_GOOD + 1];

    HuxBaseStateMachine(const HuxBaseStateMachine&) = delete;
    HuxBaseStateMachine& operator=(const HuxBaseStateMachine&) = delete;
    virtual ~HuxBaseStateMachine();

    virtual void InitializeLinks(HuxBaseController* controller, CqeBaseStateMachine* cqe,
                                 BqeBaseStateMachine* bqe, TqeBaseStateMachine* tqe) = 0;
    virtual void WlanUpInd(unsigned deviceId) = 0;
    virtual void WlanDownInd(OrvHUXResultReason reason) = 0;
    // A detector calls this after its own state has changed.
    virtual void DetectorChangeInd() = 0;
    virtual void GoToWLANGood() = 0;
    virtual void handleTqeFail() = 0;

    // Leaves CQE_BAN when the channel has recovered but the bitrate has not passed.
    void BackToTest(const char* caller, int line);

    BaseDefaultStateEnum_e State() const;
    void LogHuxStateTransition(BaseDefaultStateEnum_e from, BaseDefaultStateEnum_e to,
                               const char* reason) const;

protected:
    // How a family writes the lines that both have: under which module, and led by what.
    struct LogStyle {
        LogModule module;
        const char* lead;
    };

    HuxBaseStateMachine(const std::string& profile, LogStyle logStyle);

    // What judgeDetectors asks of a family. The channel can fail in WLAN_TEST, in WLAN_GOOD and
    // again in CQE_BAN.
    virtual void handleCqeFail() = 0;
    virtual void handleBqeFail() = 0;

    // Keeps the links and publishes the first state.
    void link(HuxBaseController* controller, CqeBaseStateMachine* cqe, BqeBaseStateMachine* bqe,
              TqeBaseStateMachine* tqe);
    // The body of DetectorChangeInd.
    void judgeDetectors();
    // Logs and stores, but does not publish.
    void changeState(BaseDefaultStateEnum_e state, const char* reason = nullptr);
    void publish();
    // Resets the channel detector and then, unless that has changed the state, the bitrate detector
    // with mDeviceId.
    void startDetectors();
    void stopDetectors();
    // The start of handleTqeFail: clears the transport detector's failure, and invalidates the ICD
    // history after a broken backhaul. False when there was no failure.
    bool takeTqeFailure();

    const std::string mProfile;
    BaseDefaultStateEnum_e mState = WLAN_DOWN;
    unsigned mDeviceId = kAnyDeviceId;
    HuxBaseController* mController = nullptr;
    CqeBaseStateMachine* mCqe = nullptr;
    BqeBaseStateMachine* mBqe = nullptr;
    TqeBaseStateMachine* mTqe = nullptr;

private:
    void goGood();
    void warnOfIdleDetectors(BaseCqeStateEnum_e cqe, bool bqeIdle) const;

    LogStyle mLogStyle;
};
