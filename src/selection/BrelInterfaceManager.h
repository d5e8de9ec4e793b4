#pragma once

#include <array>
#include <memory>
#include <vector>

#include "selection/BrelWlanLinkMgr.h"
#include "selection/DisabledAccessPoints.h"
#include "selection/HostWiring.h"
#include "selection/KernelMirror.h"

class OrvPolicyConfig;

enum BrelInterfaceManagerEvent_e : int32_t {
    // With the address family of the Wi-Fi network as a uint32_t; 0 once it is down.
    BREL_IF_MGR_CONNECTED_FAM_UPDATE = 1,
};

// Knows the device's network interfaces: their addresses, routes, RATs and network identifiers, and
// which access points are disabled. The selection owns the one instance.
//
// It reads the kernel once when it is made, and hears of no change until the host has called
// InitializeLinks.
class HUX_EXPORT BrelInterfaceManager : public EventDispatcher<BrelInterfaceManagerEvent_e> {
public:
    static constexpr uint32_t kNoNetId = UINT32_MAX;

    // Null, which is logged, while there is none.
    static BrelInterfaceManager* getInstance();

    // `netlink` must outlive it. It stays empty beside another instance, or without an OrvSrm.
    BrelInterfaceManager(OrvTimer& timer, OrvCom& com, BrelNetlinkSocket& netlink);
    ~BrelInterfaceManager();

    // `controller` remains the host's, and may be destroyed before or after the manager.
    void InitializeLinks(HuxDefaultController* controller, std::shared_ptr<OrvPolicyConfig> policy);
    // Null before InitializeLinks, and again once the controller is gone.
    HuxDefaultController* getController() const { return mHost.controller(); }
    bool isWlanGood() const;
    // Null in a manager that stayed empty.
    BrelWlanLinkMgr* getWlanLinkManager() const { return mWlan; }

    // Interfaces, by their kernel index.
    const BrelAddressTable& getInterfaceAddrs() const;
    void getInterfaceDevids(std::set<uint32_t>& ids) const;
    const std::string& getInterfaceName(uint32_t devid) const;
    bool getRATFromDevId(uint32_t devid, orv_rat_type& rat) const;
    bool getDevIdForRat(orv_rat_type rat, uint32_t& devid) const;
    bool getBSSIDFromDevId(uint32_t devid, std::string& bssid) const;
    std::string getSSID() const;
    // The RATs of those that have an address.
    void GetAvailableInterfaces(std::set<orv_rat_type>& rats) const;
    // Both return 0 when there is none.
    uint32_t getDevidxForAddr(const BrelVeshSockAddrUnion& addr) const;
    uint32_t FindFirstDevidExcluding(uint32_t devid) const;
    // Drops from `addresses` the interfaces of other RATs, unless no address would be left.
    bool IntersectRatAddresses(orv_rat_type rat, BrelAddressTable& addresses) const;
    // The address and interface of the link that should carry traffic; 0 when there is none.
    in_addr_t getDefaultAddrV4(uint32_t& devid) const;
    void Dump() const;

    // Lets the link managers claim `ids`, which ends up empty.
    void IssueGetInterfaceIds(std::set<uint32_t>& ids);
    void claimAllInterfaces();
    // Ignored for an interface that has not been claimed.
    void NotifyNAPIUpdate(uint32_t devid, BrelLinkNAPIType accessPoint);

    // The framework's network identifiers.
    void computeFwmark(const _FwmarkInfo* network);
    uint32_t getFwmark(orv_rat_type rat) const;

    // The kernel.
    static void PollEventHandler(int fd, void* manager);
    static void HandleNlMsg(void* manager, nlmsghdr* message, unsigned length);
    static bool ParseNetlinkAddress(BrelVeshSockAddrUnion& addr, const nlmsghdr* message);
    static bool ParseNetlinkAddress6(BrelVeshSockAddrUnion& addr, const nlmsghdr* message);
    // Returns whether the route is one to keep, and counts the Wi-Fi's default routes.
    bool ParseNetlinkRoute(in6_addr& dest, int& prefix, unsigned& devid, const nlmsghdr* message);
    const BrelRouteTable& getRouteTable() const { return mKernel.routes(); }
    bool IsWlanDefRouteExist(uint8_t family) const;

    // The host's links.
    static void SrmEventHandler(SrmEvent event, const void* data, void* manager);
    // `out` has room for ORV_ADDRESS_SIZE characters.
    int getIPAddr(orv_rat_type rat, char* out) const;
    void UpdateInterfaceAddress(int devid, orv_rat_type rat);
    void InterfaceAvailable(uint32_t devid);
    void InterfaceUnAvailable(BrelVeshSockAddrUnion addr, int devid);
    void NotifyInterfaceUnavailability(const BrelInterfaceAddress& address);

    // Disabled access points.
    void WlanBssidDisable(uint32_t devid, BrelInterfaceManagerWifiDisableCause cause);
    static int WlanBssidDisableTimeout(void* manager);
    void clearBlacklistedAPs(bool force);
    void setPendingUnblacklist();
    static void defselEventHandler(BrelDefaultInterfaceSelectorEvent_e event, const void* data,
                                   void* manager);
    void handleDefSelectorStateChange(BaseDefaultStateEnum_e state);
    bool isBssidBlacklisted(const std::string& bssid) const;
    // The same, but reminds the supplicant, which has evidently joined it.
    bool detectBlacklistedBssid(const std::string& bssid) const;
    void notifyDisallowedAP(const std::string& bssid, BrelInterfaceManagerWifiDisableCause cause);

    Lifetime& lifetime() { return mLifetime; }

private:
    OrvSrm* becomeInstance();
    void createLinkManagers(OrvTimer& timer);
    void offerInterfaces(BrelLinkMgrInterface& manager, std::set<uint32_t>& ids);
    const BrelInterfaceStateStruct* requireState(uint32_t devid) const;
    bool hasAddressOf(const BrelLinkMgrInterface* owner, const BrelAddressTable& addresses) const;
    std::chrono::seconds disableTimeFor(BrelInterfaceManagerWifiDisableCause cause) const;

    static BrelInterfaceManager* instancePtr;

    OrvSrm* const mSrm;  // null in a manager that stayed empty
    std::shared_ptr<OrvPolicyConfig> mPolicy;
    std::array<uint32_t, ORV_RAT_UNSET> mNetIds;  // by RAT

    std::vector<std::unique_ptr<BrelLinkMgrInterface>> mLinkManagers;  // in the order of asking
    BrelWlanLinkMgr* mWlan = nullptr;                                  // the first of them
    std::unordered_map<orv_rat_type, BrelLinkMgrInterface*> mRatManagers;
    InterfaceTable mInterfaces;

    KernelMirror mKernel;
    DisabledAccessPoints mDisabled;
    HostWiring mHost;
    Lifetime mLifetime;
};
