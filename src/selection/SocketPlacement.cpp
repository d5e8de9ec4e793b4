#include "selection/SocketPlacement.h"

#include "OrvUtils.h"
#include "base/Log.h"
#include "policy/OrvAndsfPolicy.h"
#include "policy/OrvPolicyConfig.h"
#include "selection/HostLink.h"
#include "selection/HuxDefaultController.h"

namespace {

constexpr LogModule kLogModule = LogModule::kSelection;

std::vector<orv_rat_type> accessTypesFor(const BrelSocket::Details& socket,
                                         const BrelVeshSockAddrUnion& local) {
    return OrvAndsfPolicy::getInstance()->getAccessType(local.v4.sin_addr, local.v4.sin_port,
                                                        socket.dest.v4.sin_addr,
                                                        socket.dest.v4.sin_port, socket.appName);
}

bool isForbidden(orv_rat_type rat, const std::vector<orv_rat_type>& accessTypes) {
    const bool hasRule = accessTypes.empty() || accessTypes.front() != ORV_RAT_OTHER;
    if (!hasRule || !isRadio(rat)) return false;
    if (std::ranges::count(accessTypes, rat) == 0) return true;
    HUX_LOGD("Found match for RAT %s in ANDSF's preferred list of RATs and available interfaces",
             OrvUtils::getOrvRatStr(rat));
    return false;
}

orv_rat_type pickRat(orv_rat_type forbidden, BaseDefaultStateEnum_e state) {
    if (isRadio(forbidden)) return otherRadio(forbidden);
    return state == WLAN_TEST || state == WLAN_GOOD ? ORV_RAT_WLAN : ORV_RAT_WWAN;
}

}  // namespace

SocketPlacement::SocketPlacement(const BrelInterfaceManager& interfaces, const OrvSrm* srm,
                                 const OrvPolicyConfig* policy)
    : mInterfaces(interfaces), mSrm(srm), mPolicy(policy) {}

bool SocketPlacement::isPremarked(BrelSocket& socket) const {
    if (!socket.readMark()) {
        HUX_LOGW(" Failed to get mark from socket");
        return false;
    }
    HUX_LOGD("Socket already has mark of %d", socket.getMark());
    if (socket.getMark() & BrelSocket::kExplicitlySelected) {
        HUX_LOGD("socket is explicitly selected");
    } else if (isMarkedFor(socket, ORV_RAT_WLAN) || isMarkedFor(socket, ORV_RAT_WWAN)) {
        socket.setMarkKind(BrelSocket::MarkKind::kDefaultNetwork);
        return false;
    } else {
        HUX_LOGD("Socket has non-default mark");
    }
    socket.setMarkKind(BrelSocket::MarkKind::kPremarked);
    return true;
}

BrelVeshRetCodeType_e SocketPlacement::place(BrelSocket& socket, BrelAddressTable& addresses,
                                             const BrelVeshSockAddrUnion& local) const {
    HUX_LOGT("Select for socket={%s}", socket.toString().c_str());
    if (isRoutedByKernel(socket, local)) return BREL_RET_NOT_SELECTED;
    if (!mSrm || mSrm->getNumInterfacesAvailable() == 0) {
        HUX_LOGE("No radio interfaces are available: address table is empty");
        return BREL_RET_REFUSED;
    }
    const orv_rat_type forbidden =
        removeUnusable(addresses, accessTypesFor(socket.details(), local), nullptr);
    if (addresses.empty()) {
        HUX_LOGI("No interfaces to select after path history. No selection done.");
        return BREL_RET_REFUSED;
    }
    if (addresses.size() > 1) return placeAmong(socket, addresses, forbidden);
    return placeOnOnly(socket, addresses.begin()->first, isRadio(forbidden));
}

orv_rat_type SocketPlacement::removeUnusable(BrelAddressTable& addresses,
                                             const std::vector<orv_rat_type>& accessTypes,
                                             RatLookup ratOf) const {
    orv_rat_type forbidden = ORV_RAT_UNCLAIMED;
    std::erase_if(addresses, [&](const BrelAddressTable::value_type& interface) {
        const uint32_t devid = interface.first;
        orv_rat_type rat = ORV_RAT_UNSET;
        const bool known = ratOf ? ratOf(devid, rat) : mInterfaces.getRATFromDevId(devid, rat);
        if (!known || !isForbidden(rat, accessTypes)) return !isUsable(interface, rat);

        HUX_LOGD("Removing forbidden RAT %s for devid %d", OrvUtils::getOrvRatStr(rat), devid);
        forbidden = rat;
        return true;
    });
    return forbidden;
}

bool SocketPlacement::isRoutedByKernel(const BrelSocket& socket,
                                       const BrelVeshSockAddrUnion& local) const {
    const BrelRouteTable& routes = mInterfaces.getRouteTable();
    const BrelVeshSockAddrUnion& dest = socket.details().dest;
    HUX_LOGD(" Using Routing table ");
    routes.Dump();
    HUX_LOGD(" Destination address family %d", dest.family());

    // The Wi-Fi's default route says that the link is usable, not that traffic belongs there.
    const unsigned devid = routes.doSpecificRoute(
        local.family() == AF_INET ? BrelRoute::mapped(dest.v4.sin_addr) : dest.v6.sin6_addr);
    if (devid == BrelRouteTable::kNoDevice) return false;
    HUX_LOGD(" Found matching devid %d in the routing table", devid);
    return true;
}

bool SocketPlacement::isUsable(const BrelAddressTable::value_type& interface,
                               orv_rat_type rat) const {
    const auto& [devid, held] = interface;
    if (mSrm && !held.empty() &&
        mSrm->isIfaceSelectable(mInterfaces.getInterfaceName(devid).c_str())) {
        return true;
    }
    HUX_LOGD("Removing interface {devid %d RAT %s ifname %s} with no viable address", devid,
             OrvUtils::getOrvRatStr(rat), mInterfaces.getInterfaceName(devid).c_str());
    return false;
}

BrelVeshRetCodeType_e SocketPlacement::placeOnOnly(BrelSocket& socket, uint32_t devid,
                                                   bool byOperator) const {
    orv_rat_type rat = ORV_RAT_WWAN;
    mInterfaces.getRATFromDevId(devid, rat);
    HUX_LOGI(" %s has a single RAT %d available for devid %d",
             mInterfaces.getInterfaceName(devid).c_str(), rat, devid);
    return mark(socket, rat, byOperator);
}

BrelVeshRetCodeType_e SocketPlacement::placeAmong(BrelSocket& socket, BrelAddressTable& addresses,
                                                  orv_rat_type forbidden) const {
    const HuxDefaultController* controller = mInterfaces.getController();
    if (!controller) return BREL_RET_NOT_SELECTED;
    const BaseDefaultStateEnum_e state = controller->DefaultState();

    if (isLockedToWlan(socket, addresses, state)) {
        if (isMarkedFor(socket, ORV_RAT_WLAN)) return BREL_RET_NOT_SELECTED;
        return mark(socket, ORV_RAT_WLAN, false);
    }
    const int family = socket.details().dest.family();
    if (family != AF_INET && (family != AF_INET6 || !mInterfaces.IsWlanDefRouteExist(AF_INET6))) {
        return BREL_RET_NOT_SELECTED;
    }

    const orv_rat_type rat = pickRat(forbidden, state);
    HUX_LOGD("Picking rat of %d", rat);
    if (!mInterfaces.IntersectRatAddresses(rat, addresses)) {
        HUX_LOGE("Trimmed address do not include one of defaultRat");
    }
    HUX_LOGD("Found matching devid %d", addresses.begin()->first);
    if (!isMarkedFor(socket, rat)) return mark(socket, rat, isRadio(forbidden));
    if (!isRadio(forbidden)) socket.setDefIfaceSock();
    return BREL_RET_OK;
}

// An application that signs in to a portal needs the Wi-Fi while that has no internet.
bool SocketPlacement::isLockedToWlan(const BrelSocket& socket, BrelAddressTable& addresses,
                                     BaseDefaultStateEnum_e state) const {
    const std::string& app = socket.details().appName;
    HUX_LOGD("Checking app=%s", app.c_str());
    const BrelModulesConfigType* config = mPolicy ? mPolicy->getModulesConfiguration() : nullptr;
    if (!config || std::ranges::count(config->ifMgr.AuthApps, app) == 0) return false;

    HUX_LOGD("Detected Authentication App %s", app.c_str());
    if (state != ICD_BAN) {
        HUX_LOGD("No need to lock app in state %d", state);
        return false;
    }
    HUX_LOGD("Trying to lock app in state %d, checking wlan", state);
    if (!mInterfaces.IntersectRatAddresses(ORV_RAT_WLAN, addresses)) return false;
    HUX_LOGD("Locking app to wlan");
    return true;
}

bool SocketPlacement::isMarkedFor(const BrelSocket& socket, orv_rat_type rat) const {
    return socket.isMarkedFor(mInterfaces.getFwmark(rat));
}

// A mark that cannot be written leaves the socket on the default network, which is no reason to
// refuse its connection.
BrelVeshRetCodeType_e SocketPlacement::mark(BrelSocket& socket, orv_rat_type rat,
                                            bool byOperator) const {
    const uint32_t netId = mInterfaces.getFwmark(rat);
    if (netId == BrelInterfaceManager::kNoNetId) {
        HUX_LOGI("Refusing connection as network is not tracked by framework");
        return BREL_RET_REFUSED;
    }
    if (!byOperator) socket.setDefIfaceSock();
    socket.updateSocketMark(netId);
    return BREL_RET_OK;
}
