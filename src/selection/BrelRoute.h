#pragma once

#include <netinet/in.h>

#include "base/Export.h"

// One kernel route. IPv4 routes take the 128-bit form that `mapped` gives, so that one table holds
// both families.
struct HUX_EXPORT BrelRoute {
    static constexpr int kAddressBits = 128;
    // How much of a mapped address comes before the IPv4 address.
    static constexpr int kMappedPrefix = 96;

    // Two words of zeroes, one of ones, and the address as a number in host byte order.
    static in6_addr mapped(in_addr address);

    BrelRoute() = default;
    BrelRoute(const in6_addr& destination, int length, unsigned device);
    BrelRoute(const BrelRoute& other);
    BrelRoute& operator=(const BrelRoute& other);

    // By destination, then by prefix.
    bool operator<(const BrelRoute& other) const;
    // Compares the destination alone.
    bool operator==(const BrelRoute& other) const;

    bool Match(const in6_addr& addr) const;
    void Dump() const;

    // AF_INET for a route in the mapped form and for the IPv4 default route, whose destination is
    // all zero; AF_INET6 for every other.
    int family() const;

    in6_addr dest{};
    int prefix = 0;
    uint32_t devid = 0;  // 0 when the route names no device
};
