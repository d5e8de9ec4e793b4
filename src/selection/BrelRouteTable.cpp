#include "selection/BrelRouteTable.h"

#include "base/Log.h"

namespace {

constexpr LogModule kLogModule = LogModule::kSelection;

}  // namespace

void BrelRouteTable::AddRoute(const in6_addr& dest, int prefix, unsigned devid) {
    const auto [route, inserted] = mRoutes.emplace(dest, prefix, devid);
    HUX_LOGD("insert route to set returned %d", inserted);
    route->Dump();
}

void BrelRouteTable::DelRoute(const in6_addr& dest, int prefix) {
    mRoutes.erase(BrelRoute(dest, prefix, kNoDevice));
}

void BrelRouteTable::delRouteForDevId(unsigned devid) {
    delRouteForDevId(devid, AF_UNSPEC);
}

void BrelRouteTable::delRouteForDevId(unsigned devid, int family) {
    std::erase_if(mRoutes, [=](const BrelRoute& route) {
        return route.devid == devid && (family == AF_UNSPEC || route.family() == family);
    });
}

unsigned BrelRouteTable::DoRoute(const in6_addr& addr) const {
    return firstMatch(addr, /*shortestPrefix=*/0);
}

unsigned BrelRouteTable::DoRoute(const in_addr& addr) const {
    return DoRoute(BrelRoute::mapped(addr));
}

unsigned BrelRouteTable::doSpecificRoute(const in6_addr& addr) const {
    return firstMatch(addr, /*shortestPrefix=*/1);
}

void BrelRouteTable::Dump() const {
    if (!isLogged(ORV_LOG_TRACE)) return;
    for (const BrelRoute& route : mRoutes) route.Dump();
}

unsigned BrelRouteTable::firstMatch(const in6_addr& addr, int shortestPrefix) const {
    for (const BrelRoute& route : mRoutes) {
        HUX_LOGD("Comparing route");
        route.Dump();
        if (route.prefix >= shortestPrefix && route.Match(addr)) return route.devid;
    }
    return kNoDevice;
}
