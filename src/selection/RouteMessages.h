#pragma once

#include <tuple>

#include "base/BrelVeshSockAddrUnion.h"
#include "base/Netlink.h"
#include "selection/BrelRoute.h"

// Readers of the kernel's address and route messages. Each logs why it refuses one.

// The address of an RTM_NEWADDR or RTM_DELADDR of an IP family, unless it is a loopback address.
std::optional<BrelVeshSockAddrUnion> parseAddress(const NetlinkMessage& message, int family);

// An IPv4 address as the kernel tells it from the others of its link. Every message about one
// address gives the same values.
struct KernelIpv4Address {
    uint32_t index = 0;
    uint8_t prefix = 0;
    // Each is INADDR_ANY when the message gives none. On a point-to-point link `address` is the
    // peer's.
    in_addr_t local = INADDR_ANY;
    in_addr_t address = INADDR_ANY;

    bool operator<(const KernelIpv4Address& other) const {
        return std::tie(index, prefix, local, address) <
               std::tie(other.index, other.prefix, other.local, other.address);
    }
};

// Reads an RTM_NEWADDR or RTM_DELADDR of the IPv4 family, loopback addresses included.
std::optional<KernelIpv4Address> parseIpv4Address(const NetlinkMessage& message);

// Fills `route` from an RTM_NEWROUTE or RTM_DELROUTE of the local-network or a legacy table, and
// returns the message's fixed part.
std::optional<rtmsg> parseRoute(const NetlinkMessage& message, BrelRoute& route);

// The route's priority, which tells apart routes of one table to one destination; 0 when the
// message gives none, as the kernel's IPv4 messages do for priority 0.
uint32_t routePriority(const NetlinkMessage& message);
