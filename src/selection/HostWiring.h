#pragma once

#include "OrvSrm.h"
#include "base/DescriptorWatch.h"
#include "base/Subscription.h"
#include "selection/InterfaceTable.h"
#include "selection/Lifetime.h"
#include "verdict/ControllerEvents.h"

class BrelInterfaceManager;
class HuxDefaultController;

// The interface manager's side of the host. It holds the registrations, and turns a link's coming
// and going into addresses, calls on the controller and a choice of the default network.
class HostWiring {
public:
    HostWiring(BrelInterfaceManager& manager, InterfaceTable& interfaces, OrvCom& com, OrvSrm* srm);

    // `controller` is borrowed for as long as it lives, and may be null.
    void connect(int netlinkFd, HuxDefaultController* controller);
    HuxDefaultController* controller() const { return mController; }

    void handleEvent(SrmEvent event, const void* data);

    // The address that the host's record gives for a link; empty when there is none.
    std::string addressText(orv_rat_type rat) const;
    void addHostAddress(uint32_t index, orv_rat_type rat);
    void linkCame(uint32_t index);
    void addressWent(const BrelInterfaceAddress& address);

private:
    bool removeAddress(const BrelInterfaceAddress& address);
    void fallBackFrom(orv_rat_type lost);
    void attach(HuxDefaultController* controller);

    void handleNetworkId(const _FwmarkInfo* network);
    void handleStatus(SrmEvent event, const OrvSrmNetworkStatusEventData* change);
    void handleConnect(SrmEvent event, uint32_t index, const OrvSrmNetworkStatusEventData& change);
    void handleLoss(SrmEvent event, uint32_t index, bool disconnected);
    void announceDisconnection(orv_rat_type rat);

    void tellControllerOfArrival(orv_rat_type rat, int available);
    void tellControllerOfLoss(orv_rat_type rat);
    orv_rat_type chooseDefault(orv_rat_type arrived, int available) const;
    void prefer(orv_rat_type rat);
    int availableCount() const { return mSrm ? mSrm->getNumInterfacesAvailable() : 0; }

    BrelInterfaceManager& mManager;
    InterfaceTable& mInterfaces;
    OrvCom& mCom;
    OrvSrm* const mSrm;
    HuxDefaultController* mController = nullptr;
    uint32_t mFamily = AF_UNSPEC;  // of the connected Wi-Fi network

    DescriptorWatch mNetlinkWatch;
    Subscription<SrmEvent> mHostEvents;
    Subscription<BrelDefaultInterfaceSelectorEvent_e> mControllerEvents;
    LifetimeWatch mControllerWatch;
};
