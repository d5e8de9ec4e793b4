#pragma once

#include <set>

#include "selection/BrelRoute.h"

// The routes whose traffic is left to the kernel. The interface manager owns it.
class HUX_EXPORT BrelRouteTable {
public:
    static constexpr unsigned kNoDevice = 0;

    // A route with the same destination and prefix stays as it is.
    void AddRoute(const in6_addr& dest, int prefix, unsigned devid);
    void DelRoute(const in6_addr& dest, int prefix);
    void delRouteForDevId(unsigned devid);
    // The same for the routes of one family alone, or of every family for AF_UNSPEC.
    void delRouteForDevId(unsigned devid, int family);

    // The device of the first route that matches, which need not be the longest; or kNoDevice.
    unsigned DoRoute(const in6_addr& addr) const;
    unsigned DoRoute(const in_addr& addr) const;
    // The same, but passes over a route that matches everything.
    unsigned doSpecificRoute(const in6_addr& addr) const;

    void Dump() const;

private:
    unsigned firstMatch(const in6_addr& addr, int shortestPrefix) const;

    std::set<BrelRoute> mRoutes;
};
