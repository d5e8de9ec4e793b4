#pragma once

#include <atomic>

#include "OrvSrm.h"
#include "base/Netlink.h"
#include "selection/BrelRouteTable.h"
#include "selection/InterfaceTable.h"

class BrelInterfaceManager;

// The interface manager's side of rtnetlink. It keeps the manager's addresses up with the kernel's,
// and holds the routes that selection cares about.
class KernelMirror {
public:
    // `srm` may be null, and then no interface is the Wi-Fi's.
    KernelMirror(BrelInterfaceManager& manager, InterfaceTable& interfaces,
                 BrelNetlinkSocket& socket, const OrvSrm* srm);

    // Reads all addresses and all routes before it returns.
    void readEverything();
    void readNotifications();
    int notificationFd() const { return mSocket.fd; }

    void handle(const NetlinkMessage& message);
    // Returns whether the route is one to keep. Counts it if it is a default route of the Wi-Fi.
    bool acceptRoute(const NetlinkMessage& message, BrelRoute& route);

    const BrelRouteTable& routes() const { return mRoutes; }
    bool hasWlanDefaultRoute(int family) const;

private:
    void dump(uint16_t request, const char* name);
    void handleLink(const NetlinkMessage& message);
    void handleDeletedLink(const NetlinkMessage& message);
    void handleAddress(const NetlinkMessage& message);
    void handleRoute(const NetlinkMessage& message);
    void addAddress(const BrelInterfaceAddress& address);
    void removeAddress(const BrelInterfaceAddress& address);
    bool isWlan(uint32_t index) const;

    BrelInterfaceManager& mManager;
    InterfaceTable& mInterfaces;
    BrelNetlinkSocket& mSocket;
    const OrvSrm* mSrm;

    BrelRouteTable mRoutes;
    std::atomic<uint32_t> mWlanDefaultRoutesV4 = 0;
    std::atomic<uint32_t> mWlanDefaultRoutesV6 = 0;
};
