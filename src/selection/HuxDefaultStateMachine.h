#pragma once

#include "OrvMessages.h"
#include "verdict/HuxBaseStateMachine.h"

class BrelInterfaceManager;
class BrelInterfaceSelection;
class BrelSocketManager;
class HuxDefaultController;

// The verdict machine of the default controller, which owns it. It reports to nobody: a good Wi-Fi
// becomes the default network, a bad channel moves traffic away, and a bad backhaul has its access
// point disabled.
class HUX_EXPORT HuxDefaultStateMachine : public HuxBaseStateMachine {
public:
    // All four must outlive it.
    HuxDefaultStateMachine(const std::string& profile, BrelInterfaceManager* interfaces,
                           BrelSocketManager* sockets, BrelInterfaceSelection* selection);

    // `controller` is a HuxDefaultController.
    void InitializeLinks(HuxBaseController* controller, CqeBaseStateMachine* cqe,
                         BqeBaseStateMachine* bqe, TqeBaseStateMachine* tqe) override;
    // These two do nothing before InitializeLinks.
    void WlanUpInd(unsigned deviceId) override;
    void WlanDownInd(OrvHUXResultReason reason) override;
    void DetectorChangeInd() override;
    void GoToWLANGood() override;
    void handleTqeFail() override;

private:
    void handleCqeFail() override;
    void handleBqeFail() override;

    void startTest(unsigned deviceId);
    void abandonAccessPoint(BrelInterfaceManagerWifiDisableCause cause);
    std::string bssidOf(unsigned deviceId) const;
    std::string describe(const char* change, const std::string& bssid) const;
    HuxDefaultController& controller() const;

    BrelInterfaceManager& mInterfaces;
    BrelSocketManager& mSockets;
    BrelInterfaceSelection& mSelection;
};
