#pragma once

#include "base/BrelVeshSockAddrUnion.h"
#include "base/Netlink.h"
#include "selection/BrelRoute.h"

// Readers of the kernel's address and route messages. Each logs why it refuses one.

// The address of an RTM_NEWADDR or RTM_DELADDR of an IP family, unless it is a loopback address.
std::optional<BrelVeshSockAddrUnion> parseAddress(const NetlinkMessage& message, int family);

// Fills `route` from an RTM_NEWROUTE or RTM_DELROUTE of the local-network or a legacy table, and
// returns the message's fixed part.
std::optional<rtmsg> parseRoute(const NetlinkMessage& message, BrelRoute& route);

// The route's priority, which tells apart routes of one table to one destination; 0 when the
// message gives none, as the kernel's IPv4 messages do for priority 0.
uint32_t routePriority(const NetlinkMessage& message);
