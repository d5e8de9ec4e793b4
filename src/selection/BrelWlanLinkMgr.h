#pragma once

#include <optional>

#include "OrvSrm.h"
#include "OrvWifiMgr.h"
#include "base/Subscription.h"
#include "selection/BrelInterfaceAddress.h"
#include "selection/BrelLinkMgrInterface.h"
#include "selection/BrelLinkNAPIRecord.h"

class BrelInterfaceManager;

// Claims the Wi-Fi interface, follows its association, and tells the supplicant which access points
// are disabled.
class HUX_EXPORT BrelWlanLinkMgr : public BrelLinkMgrInterface {
public:
    BrelWlanLinkMgr(OrvTimer& timer, BrelInterfaceManager* owner);
    ~BrelWlanLinkMgr() override;

    void Initialize() override;
    orv_rat_type GetInterfaceIds(std::set<uint32_t>& ids) override;
    void AddressAvailable(const BrelVeshSockAddr_t& addr) override;
    void AddressUnavailable(const BrelVeshSockAddr_t& addr) override;
    uint32_t GetCurrentThroughput() override { return 0; }

    static void SrmEventHandler(SrmEvent event, const void* data, void* user);
    void HandleNetworkStatusUpEvent(const OrvSrmNetworkStatusEventData* data);
    void HandleNetworkStatusDownEvent(const OrvSrmNetworkStatusEventData* data);

    // Replaces the supplicant's whole list. Returns whether it accepted.
    bool ConfigureDisallowedAccessPoints(const BrelLinkNAPIRecordSet& records);
    static const char* DisallowedReasonToString(int reason);

    // Empty while there is no association.
    const char* getBSSID() const;
    const char* getSSID() const;

private:
    const char* interfaceName() const;
    void associate(std::string_view ssid, std::string_view bssid);

    BrelInterfaceManager* const mOwner;
    OrvSrm* const mSrm;
    uint32_t mClaimedIndex = BrelInterfaceAddress::kNoInterface;
    std::string mSsid;
    BrelLinkNAPIType mAccessPoint;
    std::optional<BrelInterfaceAddress> mSourceAddress;
    Subscription<SrmEvent> mStatusEvent;
};
