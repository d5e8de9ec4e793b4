#pragma once

#include "selection/Lifetime.h"
#include "verdict/HuxBaseController.h"

class BrelInterfaceManager;
class BrelInterfaceSelection;
class BrelSocketManager;

enum HuxStateManagerStateEnum_t : uint32_t { HUX_STATE_MANAGER_INITIAL = 0 };

// The controller that acts on its verdicts itself: it chooses the default network, has sockets
// re-selected and disables access points. The host makes and owns it, calls InitializeLinks, hands
// it to BrelInterfaceManager::InitializeLinks, and calls WlanUpInd for each association.
//
// It may outlive the selection side, and the samplers with it. It then has no machines, and a
// controller without machines ignores its calls. It must not be destroyed from inside a call that
// the library is making.
class HUX_EXPORT HuxDefaultController : public HuxBaseController {
public:
    // `parameters` must outlive it. It makes no machines if any pointer is null.
    HuxDefaultController(const std::string& profile, BrelSocketManager* sockets, OrvTimer& timer,
                         BrelInterfaceManager* interfaces, BrelInterfaceSelection* selection,
                         OrvCom& com, BQSampling& bqSampling, CQSampling& cqSampling,
                         TQSampling& tqSampling, BrelByteCounter& byteCounter, OrvSrm& srm,
                         HuxConfigParameters* parameters);
    ~HuxDefaultController() override;

    // `deviceId` is the kernel index of the Wi-Fi interface.
    void WlanUpInd(unsigned deviceId) override;
    void WlanDownInd() override;

    // These ask the host for a default network.
    void WlanDefaultInd();
    void WwanDefaultInd();
    bool SwitchToWWANIfInterfaceAvailable();

    // What the interface manager reports.
    void notifyDefaultRAT(orv_rat_type rat);
    void WwanAddressAvailable();
    void setWlanAddressAvailability(bool available);

    HuxStateManagerStateEnum_t State() const;
    bool ICDRetestInProgress() const;

    Lifetime& lifetime() { return mLifetime; }

private:
    bool hasMachines() const { return mVerdict != nullptr; }

    BrelInterfaceManager* const mInterfaces;  // alive while there are machines
    bool mWlanAddressAnnounced = false;
    LifetimeWatch mSocketsWatch;
    LifetimeWatch mInterfacesWatch;
    LifetimeWatch mSelectionWatch;
    Lifetime mLifetime;
};
