#pragma once

#include <netinet/in.h>

#include <string>

#include "base/Export.h"

// An IPv4 or IPv6 socket address. With any other family it holds no address.
union HUX_EXPORT BrelVeshSockAddrUnion {
    sockaddr_in6 v6 = {};
    sockaddr_in v4;

    sa_family_t family() const { return v6.sin6_family; }
    // In host byte order.
    uint16_t port() const { return ntohs(v6.sin6_port); }

    // As "192.0.2.1:443" or "fe80::1:80"; empty when there is no address.
    std::string toString() const;
};
using BrelVeshSockAddr_t = BrelVeshSockAddrUnion;
static_assert(sizeof(BrelVeshSockAddrUnion) == 28);

// The IPv4 address that an IPv4-mapped IPv6 address ends with.
inline in_addr embeddedIpv4(const in6_addr& address) {
    return {address.s6_addr32[std::size(address.s6_addr32) - 1]};
}

// Both in network byte order.
inline void setIpv4SockAddr(BrelVeshSockAddrUnion& out, in_addr_t address, uint16_t port) {
    out = {};
    out.v4.sin_family = AF_INET;
    out.v4.sin_port = port;
    out.v4.sin_addr.s_addr = address;
}

// `address` is an in_addr or an in6_addr, as `family` says, and `port` is in network byte order.
// Any other family leaves `out` as it is.
HUX_EXPORT void BrelSetupVeshSockAddr(BrelVeshSockAddrUnion& out, int family, const void* address,
                                      uint16_t port);
