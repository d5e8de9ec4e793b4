#pragma once

#include <atomic>
#include <map>
#include <set>
#include <tuple>

#include "OrvSrm.h"
#include "base/Netlink.h"
#include "selection/BrelRouteTable.h"
#include "selection/InterfaceTable.h"
#include "selection/RouteMessages.h"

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
    // A default route as the kernel tells one from another. A route that is changed or replaced
    // keeps it, and so is counted once however often it is announced.
    struct DefaultRoute {
        uint8_t family = AF_UNSPEC;
        uint8_t table = 0;
        uint8_t tos = 0;
        uint32_t priority = 0;

        bool operator<(const DefaultRoute& other) const {
            return std::tie(family, table, tos, priority) <
                   std::tie(other.family, other.table, other.tos, other.priority);
        }
    };

    void dump(uint16_t request, const char* name);
    void handleLink(const NetlinkMessage& message);
    void handleDeletedLink(const NetlinkMessage& message);
    void handleAddress(const NetlinkMessage& message);
    void handleRoute(const NetlinkMessage& message);
    void addAddress(const BrelInterfaceAddress& address);
    void removeAddress(const BrelInterfaceAddress& address);
    void followIpv4Address(const NetlinkMessage& message);
    bool hasIpv4Address(uint32_t index) const;
    static DefaultRoute defaultRouteOf(const NetlinkMessage& message, const rtmsg& body);
    void countDefaultRoute(const NetlinkMessage& message, const rtmsg& body, uint32_t device);
    void forgetReplacedDefaultRoute(const NetlinkMessage& message, const rtmsg& body);
    // Of every family when `family` is AF_UNSPEC.
    void forgetRoutesOf(uint32_t index, int family = AF_UNSPEC);
    void recount();
    bool isWlan(uint32_t index) const;

    BrelInterfaceManager& mManager;
    InterfaceTable& mInterfaces;
    BrelNetlinkSocket& mSocket;
    const OrvSrm* mSrm;

    BrelRouteTable mRoutes;
    // The Wi-Fi's default routes that the kernel holds, each with its device. The counters give
    // how many of each family there are.
    std::map<DefaultRoute, uint32_t> mWlanDefaultRoutes;
    std::atomic<uint32_t> mWlanDefaultRoutesV4 = 0;
    std::atomic<uint32_t> mWlanDefaultRoutesV6 = 0;
    // The IPv4 addresses that the kernel has announced, loopback ones too: it drops a link's IPv4
    // routes with the last of them, whatever addresses the host has named.
    std::set<KernelIpv4Address> mIpv4Addresses;
};
