#pragma once

#include <sys/epoll.h>

#include "policy/OrvPolicyConfig.h"
#include "selection/BrelSocketManager.h"
#include "selection/SocketPlacement.h"

class BQSampling;
class BrelByteCounter;
class CQSampling;
class TQSampling;

// Chooses the network of each TCP socket that the host hands over, and tears down those that follow
// the default network when that or the policy changes. The factory owns it at feature level 3.
//
// Results are BrelVeshRetCodeType_e: BREL_RET_OK for a socket that is now tracked,
// BREL_RET_NOT_SELECTED for one that is left as it is, and BREL_RET_REFUSED for one that should not
// connect.
class HUX_EXPORT BrelInterfaceSelection {
public:
    BrelInterfaceSelection(OrvCom& com, OrvTimer& timer, BrelByteCounter& byteCounter,
                           std::shared_ptr<OrvPolicyConfig> policy);
    ~BrelInterfaceSelection();

    // Makes the interface manager, without which no socket is selected. It needs only `netlink`.
    void InitializeLinks(std::shared_ptr<OrvPolicyConfig> policy, OrvCom& com,
                         BQSampling& bqSampling, BrelNetlinkSocket& netlink, CQSampling& cqSampling,
                         TQSampling& tqSampling);

    BrelInterfaceManager* getInterfaceManager() const;
    BrelSocketManager* getBrelSocketManager();
    // The controller that the host has given to the interface manager, if any.
    HuxDefaultController* getInterfaceSelector() const;

    // Takes over `fd`, whatever the result. An IPv6 `local` becomes IPv4 if `dest` is.
    int Select(int fd, BrelVeshSockAddrUnion& local, BrelVeshSockAddrUnion& dest, int comfd,
               int app_fd, int uid, int pid);
    // Takes `socket` if it is selected.
    int SelectInterface(std::unique_ptr<BrelSocket>& socket, const BrelVeshSockAddrUnion& local,
                        int comfd);
    int SelectCommon(BrelSocket* socket, BrelAddressTable& addresses,
                     const BrelVeshSockAddrUnion& local);
    // Without `ratOf` the interface manager is asked.
    orv_rat_type RemoveUnusableInterfaces(BrelAddressTable& addresses,
                                          const std::vector<orv_rat_type>& accessTypes,
                                          SocketPlacement::RatLookup ratOf);
    int TrackBrelSocket(std::unique_ptr<BrelSocket> socket, int comfd);

    // Ends and releases a tracked socket, unless an operator's rule placed it.
    void Reselect(BrelSocket* socket);
    void UpdateConfig();
    static void srmEventHandler(SrmEvent event, const void* data, void* selection);
    static void OrvPolicyUpdateCb(OrvPolicyUpdateEvent_e event, const void* data, void* selection);

    // `name` has room for ORV_IFNAME_SIZE characters.
    int getPrevDefIfaceName(orv_rat_type rat, char* name) const;
    // Kernels can no longer do this, so it logs the addresses concerned and returns -1.
    int reset_connections_ipv6(const char* ifname);
    int init_ioctl_sock();
    int close_ioctl_sock();

    // For a socket in the host's poll loop: closes it on any event but a hang-up.
    static void DataSockEv(const epoll_event* event, void* selection);

    Lifetime& lifetime() { return mLifetime; }

private:
    void handleDefaultNetworkChange(orv_rat_type previous);

    OrvCom& mCom;
    OrvTimer& mTimer;
    OrvSrm* const mSrm;
    const std::shared_ptr<OrvPolicyConfig> mPolicy;
    orv_rat_type mPreviousDefault = ORV_RAT_UNSET;
    UniqueFd mIoctlSocket;

    BrelSocketManager mSockets;
    // Both or neither.
    std::unique_ptr<BrelInterfaceManager> mInterfaces;
    std::optional<SocketPlacement> mPlacement;

    Subscription<SrmEvent> mDefaultNetworkEvent;
    Subscription<OrvPolicyUpdateEvent_e> mPolicyEvent;
    Lifetime mLifetime;
};

// Whether this is a VPN agent's TLS socket, which is refused for a while after a re-selection.
HUX_EXPORT bool checkAnyConnect(const BrelSocket* socket);
// Starts refusing such sockets, for the manager's deny time.
HUX_EXPORT void setAnyConnectTimer(BrelSocketManager* manager);
