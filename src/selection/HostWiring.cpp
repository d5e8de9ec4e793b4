#include "selection/HostWiring.h"

#include <arpa/inet.h>

#include "OrvUtils.h"
#include "base/HostMessage.h"
#include "base/Log.h"
#include "selection/BrelInterfaceManager.h"
#include "selection/HostLink.h"
#include "selection/HuxDefaultController.h"

namespace {

constexpr LogModule kLogModule = LogModule::kCore;

orv_rat_type ratOf(SrmEvent event) {
    return event == SRM_WWAN_STATUS_CHANGE_EVENT ? ORV_RAT_WWAN : ORV_RAT_WLAN;
}

bool isGiven(const void* eventData) {
    if (!eventData) HUX_LOGE("Invalid event_data received=%p", eventData);
    return eventData != nullptr;
}

std::optional<BrelVeshSockAddrUnion> parseAddressText(const char* text) {
    for (const auto& [family, version] : {std::pair(AF_INET, 4), std::pair(AF_INET6, 6)}) {
        in6_addr bytes{};
        if (inet_pton(family, text, &bytes) != 1) continue;
        HUX_LOGD("UpdateInterfaceAddress: valid Ipv%d address: %s", version, text);
        HUX_LOGD("UpdateInterfaceAddress: v%d", version);
        BrelVeshSockAddrUnion address;
        BrelSetupVeshSockAddr(address, family, &bytes, 0);
        return address;
    }
    HUX_LOGD("UpdateInterfaceAddress: Invalid address");
    return std::nullopt;
}

}  // namespace

HostWiring::HostWiring(BrelInterfaceManager& manager, InterfaceTable& interfaces, OrvCom& com,
                       OrvSrm* srm)
    : mManager(manager), mInterfaces(interfaces), mCom(com), mSrm(srm) {}

void HostWiring::connect(int netlinkFd, HuxDefaultController* controller) {
    if (!mSrm) {
        HUX_LOGE("SRM is null...");
        return;
    }
    mNetlinkWatch.watch(mCom, netlinkFd, BrelInterfaceManager::PollEventHandler, &mManager);
    attach(controller);
    mHostEvents.subscribe(*mSrm,
                          {SRM_WLAN_STATUS_CHANGE_EVENT, SRM_WWAN_STATUS_CHANGE_EVENT,
                           SRM_WLAN_FAMILY_STATUS_EVENT, SRM_NOTIFY_USER_HUX_DISABLE_EVENT,
                           SRM_INTERFACE_NOTICE_EVENT, SRM_NOTIFY_FWMARK_INFO_EVENT},
                          BrelInterfaceManager::SrmEventHandler, &mManager);
}

void HostWiring::handleEvent(SrmEvent event, const void* data) {
    switch (event) {
        case SRM_NOTIFY_USER_HUX_DISABLE_EVENT:
            HUX_LOGI("SRM_NOTIFY_USER_HUX_DISABLE_EVENT");
            return mManager.clearBlacklistedAPs(/*force=*/true);
        case SRM_NOTIFY_FWMARK_INFO_EVENT:
            return handleNetworkId(static_cast<const _FwmarkInfo*>(data));
        case SRM_WLAN_STATUS_CHANGE_EVENT:
        case SRM_WWAN_STATUS_CHANGE_EVENT:
        case SRM_WLAN_FAMILY_STATUS_EVENT:
            return handleStatus(event, static_cast<const OrvSrmNetworkStatusEventData*>(data));
        default:
            HUX_LOGT("BrelInterfaceMgr::SrmEventHandler for event id %d", event);
    }
}

std::string HostWiring::addressText(orv_rat_type rat) const {
    if (!mSrm) return {};
    if (!isRadio(rat)) HUX_LOGW("Unexpected Rat Type =%s", OrvUtils::getOrvRatStr(rat));
    return readHostLink(*mSrm, rat).address;
}

void HostWiring::addHostAddress(uint32_t index, orv_rat_type rat) {
    HUX_LOGD("UpdateInterfaceAddress: devid: %d, rat: %d", index, rat);
    const std::string text = addressText(rat);
    HUX_LOGD("UpdateInterfaceAddress: rat: %d, ipAddr:%s", rat, text.c_str());
    const auto address = parseAddressText(text.c_str());
    if (!address) return;

    if (mInterfaces.addresses[index].insert({*address, index}).second) {
        HUX_LOGD("Attempting to insert addr %s in configured, devid %d", text.c_str(), index);
    } else {
        HUX_LOGD("Attempting to insert addr %s twice in configured in devid %d ...continue",
                 text.c_str(), index);
    }
    mManager.claimAllInterfaces();
}

void HostWiring::linkCame(uint32_t index) {
    const BrelInterfaceStateStruct* state = mInterfaces.stateOf(index);
    BrelLinkMgrInterface* owner = state ? state->manager : nullptr;
    HUX_LOGD("AddressAvailable %d %p", index, owner);
    if (owner) {
        for (const auto& address : mInterfaces.addresses[index]) {
            owner->AddressAvailable(address.addr);
        }
    }
    if (!mController) return;

    const int available = availableCount();
    orv_rat_type rat = ORV_RAT_WWAN;
    if (mManager.getRATFromDevId(index, rat)) tellControllerOfArrival(rat, available);
    prefer(chooseDefault(rat, available));
}

void HostWiring::addressWent(const BrelInterfaceAddress& address) {
    const BrelInterfaceStateStruct* state = mInterfaces.stateOf(address.ifindex);
    const orv_rat_type rat = state ? state->rat : ORV_RAT_UNSET;
    if (removeAddress(address)) fallBackFrom(rat);
}

// Returns whether that was the interface's last address.
bool HostWiring::removeAddress(const BrelInterfaceAddress& address) {
    const uint32_t index = address.ifindex;
    orv_rat_type rat = ORV_RAT_UNSET;
    if (mManager.getRATFromDevId(index, rat)) tellControllerOfLoss(rat);

    std::set<BrelInterfaceAddress>& held = mInterfaces.addresses[index];
    if (held.erase(address) == 0) {
        HUX_LOGD("Attempting to remove addr %x twice in configured",
                 address.addr.v4.sin_addr.s_addr);
        return false;
    }
    if (const auto* state = mInterfaces.stateOf(index)) {
        state->manager->AddressUnavailable(address.addr);
    }
    if (!held.empty()) return false;

    HUX_LOGD("No viable addresses for the interface idx %d, removing from the map", index);
    mInterfaces.remove(index);
    return true;
}

void HostWiring::fallBackFrom(orv_rat_type lost) {
    const int available = availableCount();
    if (available == 0 && mSrm) {
        mSrm->invalidateDefaultNetwork();
        HUX_LOGD("No interfaces available");
    }
    if (available != 1) return;
    if (!isRadio(lost)) return prefer(ORV_RAT_WWAN);

    HUX_LOGD("%s unavailable, switching default to %s and Interfaces available=%d", radioName(lost),
             radioName(otherRadio(lost)), available);
    prefer(otherRadio(lost));
}

void HostWiring::attach(HuxDefaultController* controller) {
    mControllerEvents.reset();
    mControllerWatch.reset();
    mController = controller;
    mManager.handleDefSelectorStateChange(controller ? controller->DefaultState() : WLAN_DOWN);
    if (!controller) return;

    mControllerEvents.subscribe(*controller, {ORV_VESH_WLAN_STATE_CHANGE_EVENT},
                                BrelInterfaceManager::defselEventHandler, &mManager);
    mControllerWatch.watch(controller->lifetime(), [this] { attach(nullptr); });
}

void HostWiring::handleNetworkId(const _FwmarkInfo* network) {
    if (!isGiven(network)) return;
    HUX_LOGD("SRM_NOTIFY_FWMARK_INFO_EVENT rat=%d netid=%d", network->rat, network->netId);
    mManager.computeFwmark(network);
}

void HostWiring::handleStatus(SrmEvent event, const OrvSrmNetworkStatusEventData* change) {
    if (!isGiven(change)) return;
    const uint32_t index = change->ifName ? kernelIndexOf(change->ifName) : 0;
    if (!change->ifName) {
        HUX_LOGE("iface is null");
    } else if (index == 0) {
        HUX_LOGI("Interface change on an invalid interface");
    } else if (!mSrm) {
        HUX_LOGE("SRM is null...");
    } else if (change->status == NETWORK_CONNECTED) {
        handleConnect(event, index, *change);
    } else {
        handleLoss(event, index, change->status == NETWORK_DISCONNECTED);
    }
}

void HostWiring::handleConnect(SrmEvent event, uint32_t index,
                               const OrvSrmNetworkStatusEventData& change) {
    addHostAddress(index, ratOf(event));
    if (!mSrm->hasUserEnabledHux()) {
        HUX_LOGD("Interface manager ignoring %d connect event - disabled by user", ratOf(event));
        return;
    }
    // The Wi-Fi is not usable until the event that tells its address family.
    if (event == SRM_WLAN_STATUS_CHANGE_EVENT) return;
    if (event == SRM_WLAN_FAMILY_STATUS_EVENT) mFamily = change.family;

    HUX_LOGD("sending BREL_IF_MGR_CONNECTED_FAM_UPDATE = %d", mFamily);
    mManager.dispatchEvent(BREL_IF_MGR_CONNECTED_FAM_UPDATE, &mFamily);
    linkCame(index);
}

void HostWiring::handleLoss(SrmEvent event, uint32_t index, bool disconnected) {
    if (disconnected) announceDisconnection(ratOf(event));

    const std::set<BrelInterfaceAddress>& held = mInterfaces.addresses[index];
    const BrelInterfaceAddress first = {held.empty() ? BrelVeshSockAddrUnion() : held.begin()->addr,
                                        index};
    if (disconnected && event != SRM_WLAN_FAMILY_STATUS_EVENT) {
        // The link is gone, whether or not the kernel has taken its addresses yet.
        removeAddress(first);
        fallBackFrom(ratOf(event));
    } else {
        addressWent(first);
    }
}

void HostWiring::announceDisconnection(orv_rat_type rat) {
    if (rat == ORV_RAT_WLAN) {
        mFamily = AF_UNSPEC;
        HUX_LOGD("sending SRM_FAM_NONE");
        mManager.dispatchEvent(BREL_IF_MGR_CONNECTED_FAM_UPDATE, &mFamily);
    } else if (mSrm->hasUserEnabledHux()) {
        mManager.setPendingUnblacklist();
    }
}

void HostWiring::tellControllerOfArrival(orv_rat_type rat, int available) {
    if (!isRadio(rat)) return;
    if (rat == ORV_RAT_WLAN) {
        mController->setWlanAddressAvailability(true);
    } else {
        mController->WwanAddressAvailable();
    }
    HUX_LOGD("Interface available on RAT_%s. Interfaces available=%d", radioName(rat), available);
}

void HostWiring::tellControllerOfLoss(orv_rat_type rat) {
    if (!mController || !isRadio(rat)) return;
    HUX_LOGD("InterfaceUnAvailable on RAT_%s. Interfaces left = %d", radioName(rat),
             availableCount());
    if (rat != ORV_RAT_WLAN) return;
    mController->WlanDownInd();
    mController->setWlanAddressAvailability(false);
}

orv_rat_type HostWiring::chooseDefault(orv_rat_type arrived, int available) const {
    if (available > 1) {
        const orv_rat_type rat = mManager.isWlanGood() ? ORV_RAT_WLAN : ORV_RAT_WWAN;
        HUX_LOGD("Setting default route as %s based on internal state", radioName(rat));
        return rat;
    }
    if (available < 1) {
        HUX_LOGE("Zero interfaces available");
    } else if (!isRadio(arrived)) {
        HUX_LOGE("Failed to set default route, rat requested is %d", arrived);
    } else {
        HUX_LOGD("Setting default route as %s because it's the only rat", radioName(arrived));
        return arrived;
    }
    return ORV_RAT_WWAN;
}

void HostWiring::prefer(orv_rat_type rat) {
    sendHostMessage(PreferNetworkRequest{rat});
    if (mController) mController->notifyDefaultRAT(rat);
}
