/*
 * Keeps local tables of addresses and routes in step with the kernel by reading rtnetlink
 * messages. Dumps and later notifications are both received through
 * BrelInterfaceManager::HandleNlMsg, and handle() sorts a message by its type. Default routes of
 * the Wi-Fi are also held in a map of their own, from which recount() sets the two counters that
 * hasWlanDefaultRoute reads. The kernel does not announce every route that it drops, so link and
 * address messages remove routes here as well.
 */
#include "selection/KernelMirror.h"

#include <linux/if.h>

#include <algorithm>

#include "base/Log.h"
#include "base/Text.h"
#include "selection/BrelInterfaceManager.h"
#include "selection/RouteMessages.h"

namespace {

constexpr LogModule kLogModule = LogModule::kCore;

// Of a dump request's body the kernel reads only the family.
constexpr ifaddrmsg kEveryFamily = {.ifa_family = AF_UNSPEC,
                                    .ifa_flags = IFA_F_PERMANENT | IFA_F_SECONDARY,
                                    .ifa_index = UINT32_MAX};

template <typename Body>
std::optional<Body> bodyOf(const NetlinkMessage& message) {
    const auto body = message.body<Body>();
    if (!body) HUX_LOGW("Message length wrong");
    return body;
}

bool namesItsLink(const NetlinkMessage& message) {
    for (const NetlinkAttribute& attribute : message.attributesAfter<ifinfomsg>()) {
        if (attribute.type == IFLA_IFNAME) return true;
    }
    return false;
}

}  // namespace

KernelMirror::KernelMirror(BrelInterfaceManager& manager, InterfaceTable& interfaces,
                           BrelNetlinkSocket& socket, const OrvSrm* srm)
    : mManager(manager), mInterfaces(interfaces), mSocket(socket), mSrm(srm) {}

void KernelMirror::readEverything() {
    dump(RTM_GETADDR, "GETADDR");
    dump(RTM_GETROUTE, "GETROUTE");
}

void KernelMirror::readNotifications() {
    mSocket.NetlinkRecv(BrelNetlinkSocket::kPending, BrelInterfaceManager::HandleNlMsg, &mManager);
}

void KernelMirror::handle(const NetlinkMessage& message) {
    switch (message.type()) {
        case RTM_NEWLINK:
            return handleLink(message);
        case RTM_DELLINK:
            return handleDeletedLink(message);
        case RTM_NEWADDR:
        case RTM_DELADDR:
            return handleAddress(message);
        case RTM_NEWROUTE:
        case RTM_DELROUTE:
            return handleRoute(message);
        default:
            return;
    }
}

bool KernelMirror::acceptRoute(const NetlinkMessage& message, BrelRoute& route) {
    const auto body = parseRoute(message, route);
    if (!body) return false;
    if (body->rtm_dst_len != 0) return true;

    if (!isWlan(route.devid)) {
        forgetReplacedDefaultRoute(message, *body);
        HUX_LOGD("Ignoring default route, v4Count:%d v6Count:%d", mWlanDefaultRoutesV4.load(),
                 mWlanDefaultRoutesV6.load());
        return false;
    }
    countDefaultRoute(message, *body, route.devid);
    // Done for additions and deletions alike, so that handleRoute uses the same destination for
    // both.
    route.dest = {};
    return true;
}

bool KernelMirror::hasWlanDefaultRoute(int family) const {
    // Reads the atomics and not the map, so the answer does not touch a container that message
    // handling may be changing. Any family but the two IP ones gives false.
    if (family == AF_INET) return mWlanDefaultRoutesV4 > 0;
    return family == AF_INET6 && mWlanDefaultRoutesV6 > 0;
}

void KernelMirror::dump(uint16_t request, const char* name) {
    const uint32_t sequence = sendDumpRequest(mSocket, request, kEveryFamily);
    HUX_LOGD("NetlinkSend %s %d", name, sequence);
    mSocket.NetlinkRecv(sequence, BrelInterfaceManager::HandleNlMsg, &mManager);
}

void KernelMirror::handleLink(const NetlinkMessage& message) {
    const auto link = bodyOf<ifinfomsg>(message);
    if (!link) return;
    // The message may announce a rename, so the next nameOf has to ask the kernel again.
    mInterfaces.forgetName(link->ifi_index);
    // A link that is set down holds no route. The kernel drops them all, and announces only the
    // IPv6 ones.
    if (!(link->ifi_flags & IFF_UP)) forgetRoutesOf(link->ifi_index);

    // Without its carrier the Wi-Fi carries nothing, so it counts as having no default route,
    // though the kernel keeps its routes.
    const bool hasCarrier = link->ifi_flags & IFF_LOWER_UP;
    if (hasCarrier || !namesItsLink(message) || !isWlan(link->ifi_index)) return;

    // The map holds nothing but the Wi-Fi's default routes, so it can be emptied whole. The
    // entries in mRoutes stay.
    mWlanDefaultRoutes.clear();
    recount();
    HUX_LOGD("BrelInterfaceManager::purgeWlanDefRTRefCount v4:%d v6:%d",
             mWlanDefaultRoutesV4.load(), mWlanDefaultRoutesV6.load());
}

// Every tunnel gets a new index, so the tables would grow for as long as the host runs.
void KernelMirror::handleDeletedLink(const NetlinkMessage& message) {
    const auto link = bodyOf<ifinfomsg>(message);
    // With a family, the message only says that the link has left a bridge.
    if (!link || link->ifi_family != AF_UNSPEC) return;
    const uint32_t index = link->ifi_index;
    mInterfaces.remove(index);
    std::erase_if(mIpv4Addresses, [=](const auto& address) { return address.index == index; });
    forgetRoutesOf(index);
}

void KernelMirror::handleAddress(const NetlinkMessage& message) {
    const auto body = bodyOf<ifaddrmsg>(message);
    if (!body) return;
    const bool isNew = message.type() == RTM_NEWADDR;
    const int family = body->ifa_family;
    if (isNew) HUX_LOGD("new addr");
    HUX_LOGD("%sif : %d , family : %d", isNew ? "" : "del addr ", body->ifa_index, family);

    const bool isIp = family == AF_INET || family == AF_INET6;
    const auto address = isIp ? parseAddress(message, family) : BrelVeshSockAddrUnion();
    mInterfaces.dump();
    // Comes before the check on the parsed address and parses the message itself, so an IPv4
    // address that yields nothing for the interface table still counts as one that the link holds.
    if (family == AF_INET) followIpv4Address(message);
    if (!address) return;
    if (isNew) {
        addAddress({*address, body->ifa_index});
    } else {
        removeAddress({*address, body->ifa_index});
    }
}

void KernelMirror::handleRoute(const NetlinkMessage& message) {
    BrelRoute route;
    if (!acceptRoute(message, route)) return;
    if (message.type() == RTM_NEWROUTE) {
        route.Dump();
        mRoutes.AddRoute(route.dest, route.prefix, route.devid);
    } else {
        mRoutes.DelRoute(route.dest, route.prefix);
    }
    mRoutes.Dump();
}

KernelMirror::DefaultRoute KernelMirror::defaultRouteOf(const NetlinkMessage& message,
                                                        const rtmsg& body) {
    // The device is left out of the key. Defaults with priorities 100 and 600 make two entries;
    // announcing the one with 600 again, even on a new Wi-Fi index, overwrites its entry and the
    // count stays 2.
    return {.family = body.rtm_family,
            .table = body.rtm_table,
            .tos = body.rtm_tos,
            .priority = routePriority(message)};
}

void KernelMirror::countDefaultRoute(const NetlinkMessage& message, const rtmsg& body,
                                     uint32_t device) {
    const DefaultRoute route = defaultRouteOf(message, body);
    if (message.type() == RTM_NEWROUTE) mWlanDefaultRoutes.insert_or_assign(route, device);
    if (message.type() == RTM_DELROUTE) mWlanDefaultRoutes.erase(route);
    // The counts are taken anew from the map and not stepped up and down. A deletion that arrives
    // after the entry was already purged therefore changes nothing, and no counter can wrap below
    // 0.
    recount();
}

// A change that moves the Wi-Fi's default route to another device announces only the new one.
void KernelMirror::forgetReplacedDefaultRoute(const NetlinkMessage& message, const rtmsg& body) {
    if (message.type() != RTM_NEWROUTE || !(message.flags() & NLM_F_REPLACE)) return;
    // The key decides whether the Wi-Fi's route was the one replaced. If it holds an IPv4 default
    // with priority 600, a replacement with 600 on another device takes the count from 1 to 0,
    // while one with priority 100 leaves it at 1.
    if (mWlanDefaultRoutes.erase(defaultRouteOf(message, body)) != 0) recount();
}

void KernelMirror::forgetRoutesOf(uint32_t index, int family) {
    // Routes that name no device are not any link's.
    if (index == BrelRouteTable::kNoDevice) return;
    mRoutes.delRouteForDevId(index, family);
    std::erase_if(mWlanDefaultRoutes, [=](const auto& route) {
        return route.second == index && (family == AF_UNSPEC || route.first.family == family);
    });
    recount();
}

void KernelMirror::recount() {
    const auto ofFamily = [&](int family) {
        return static_cast<uint32_t>(std::ranges::count_if(
            mWlanDefaultRoutes, [=](const auto& route) { return route.first.family == family; }));
    };
    // The two stores are separate, so a reader on another thread may see one family updated before
    // the other.
    mWlanDefaultRoutesV4 = ofFamily(AF_INET);
    mWlanDefaultRoutesV6 = ofFamily(AF_INET6);
}

void KernelMirror::addAddress(const BrelInterfaceAddress& address) {
    const bool inserted = mInterfaces.addresses[address.ifindex].insert(address).second;
    HUX_LOGD("Attempting to insert addr %s %sin configured, ifindex: %d",
             address.addr.toString().c_str(), inserted ? "" : "twice ", address.ifindex);
    // Only an address that is new to the table makes the manager claim interfaces, so a dump that
    // repeats what a notification has told sets off nothing. The address is in the table before
    // the claim starts.
    if (!inserted) return;
    HUX_LOGD("Ifindex %d ", address.ifindex);
    mManager.claimAllInterfaces();
}

void KernelMirror::removeAddress(const BrelInterfaceAddress& address) {
    if (mInterfaces.addresses[address.ifindex].erase(address) == 0) {
        mInterfaces.dump();
        return;
    }
    HUX_LOGD("Found %s , ifindex: %d, erasing...", address.addr.toString().c_str(),
             address.ifindex);
}

// A link that loses its last IPv4 address loses its IPv4 routes too. The kernel announces the
// deletion of none of them but the address's own.
void KernelMirror::followIpv4Address(const NetlinkMessage& message) {
    const auto address = parseIpv4Address(message);
    if (!address) return;
    if (message.type() == RTM_NEWADDR) {
        mIpv4Addresses.insert(*address);
        return;
    }
    mIpv4Addresses.erase(*address);
    // Checked after the erase, so the address just deleted no longer counts. If link 3 holds two
    // addresses, deleting the first keeps its routes, and deleting the second drops the IPv4 ones
    // but leaves the IPv6 ones.
    if (!hasIpv4Address(address->index)) forgetRoutesOf(address->index, AF_INET);
}

bool KernelMirror::hasIpv4Address(uint32_t index) const {
    // Relies on the set being sorted by index first, with the defaults of the other fields sorting
    // lowest. With entries for links 2 and 5, a search for 3 lands on 5, and the comparison below
    // gives false.
    const auto first = mIpv4Addresses.lower_bound({.index = index});
    return first != mIpv4Addresses.end() && first->index == index;
}

bool KernelMirror::isWlan(uint32_t index) const {
    // The index is looked up on each call, because the Wi-Fi interface may come back with another
    // one. kernelIndexOf gives 0 for an absent interface, so without the test for 0 an index of 0
    // would pass as the Wi-Fi's.
    return mSrm && index != 0 && index == kernelIndexOf(textOr(mSrm->getWifiIfaceDefName()));
}
