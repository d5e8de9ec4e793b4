#include "selection/BrelInterfaceManager.h"

#include <arpa/inet.h>

#include "OrvUtils.h"
#include "base/Callback.h"
#include "base/Text.h"
#include "policy/OrvPolicyConfig.h"
#include "selection/BrelCellularLinkMgr.h"
#include "selection/BrelReferenceLinkMgr.h"
#include "selection/HostLink.h"
#include "selection/HuxDefaultController.h"
#include "selection/RouteMessages.h"

namespace {

constexpr LogModule kLogModule = LogModule::kCore;

constexpr std::chrono::seconds kDisableTimeForUnknownCause{1};

bool parseAddressInto(BrelVeshSockAddrUnion& out, const nlmsghdr* message, int family) {
    const auto address = parseAddress(NetlinkMessage(message), family);
    if (address) out = *address;
    return address.has_value();
}

}  // namespace

BrelInterfaceManager* BrelInterfaceManager::instancePtr = nullptr;

BrelInterfaceManager* BrelInterfaceManager::getInstance() {
    if (!instancePtr) {
        HUX_LOGE("BrelInterfaceManager is not initialzed. Cannot get instance pointer");
    }
    return instancePtr;
}

BrelInterfaceManager::BrelInterfaceManager(OrvTimer& timer, OrvCom& com, BrelNetlinkSocket& netlink)
    : mSrm(becomeInstance()),
      mKernel(*this, mInterfaces, netlink, mSrm),
      mDisabled(*this, timer),
      mHost(*this, mInterfaces, com, mSrm) {
    mNetIds.fill(kNoNetId);
    if (!mSrm) return;
    createLinkManagers(timer);
    mKernel.readEverything();
    claimAllInterfaces();
}

BrelInterfaceManager::~BrelInterfaceManager() {
    if (instancePtr == this) instancePtr = nullptr;
}

void BrelInterfaceManager::InitializeLinks(HuxDefaultController* controller,
                                           std::shared_ptr<OrvPolicyConfig> policy) {
    mPolicy = std::move(policy);
    // First, so that the association is known by the time that the manager hears of it.
    for (const auto& manager : mLinkManagers) manager->Initialize();
    mHost.connect(mKernel.notificationFd(), controller);
    clearBlacklistedAPs(/*force=*/true);
}

bool BrelInterfaceManager::isWlanGood() const {
    return getController() && getController()->DefaultState() == WLAN_GOOD;
}

const BrelAddressTable& BrelInterfaceManager::getInterfaceAddrs() const {
    return mInterfaces.addresses;
}

void BrelInterfaceManager::getInterfaceDevids(std::set<uint32_t>& ids) const {
    ids.merge(mInterfaces.indexes());
}

const std::string& BrelInterfaceManager::getInterfaceName(uint32_t devid) const {
    return mInterfaces.nameOf(devid);
}

bool BrelInterfaceManager::getRATFromDevId(uint32_t devid, orv_rat_type& rat) const {
    const BrelInterfaceStateStruct* state = requireState(devid);
    if (state) rat = state->rat;
    return state != nullptr;
}

bool BrelInterfaceManager::getDevIdForRat(orv_rat_type rat, uint32_t& devid) const {
    const std::optional<uint32_t> index = mInterfaces.indexOf(rat);
    if (!index) {
        HUX_LOGE("Unable to find device id for rat %d", rat);
        return false;
    }
    devid = *index;
    HUX_LOGD("Found devid %d for rat %d", devid, rat);
    return true;
}

bool BrelInterfaceManager::getBSSIDFromDevId(uint32_t devid, std::string& bssid) const {
    const BrelInterfaceStateStruct* state = requireState(devid);
    if (state) bssid = state->accessPoint.bssid;
    return state != nullptr;
}

std::string BrelInterfaceManager::getSSID() const {
    return mWlan ? mWlan->getSSID() : "";
}

void BrelInterfaceManager::GetAvailableInterfaces(std::set<orv_rat_type>& rats) const {
    for (const auto& [index, held] : mInterfaces.addresses) {
        const BrelInterfaceStateStruct* state = mInterfaces.stateOf(index);
        if (state && !held.empty()) rats.insert(state->rat);
    }
}

uint32_t BrelInterfaceManager::getDevidxForAddr(const BrelVeshSockAddrUnion& addr) const {
    for (const auto& [index, held] : mInterfaces.addresses) {
        for (const BrelInterfaceAddress& address : held) {
            if (isSameHost(address.addr, addr)) return index;
        }
    }
    return 0;
}

uint32_t BrelInterfaceManager::FindFirstDevidExcluding(uint32_t devid) const {
    for (const auto& [index, held] : mInterfaces.addresses) {
        if (index != devid) return index;
    }
    HUX_LOGD("%s:%d no interface addresses", HUX_HERE);
    return 0;
}

bool BrelInterfaceManager::IntersectRatAddresses(orv_rat_type rat,
                                                 BrelAddressTable& addresses) const {
    HUX_LOGD("IntersectRatAddrsses devs %zu", addresses.size());
    const auto entry = mRatManagers.find(rat);
    if (entry == mRatManagers.end()) {
        HUX_LOGD("No manager defined for RAT %d", rat);
        return false;
    }
    if (!hasAddressOf(entry->second, addresses)) {
        HUX_LOGD("No path manager approved addresses for RAT %d", rat);
        return false;
    }
    std::erase_if(addresses, [&](const auto& interface) {
        const BrelInterfaceStateStruct* state = mInterfaces.stateOf(interface.first);
        return state && state->manager != entry->second;
    });
    return true;
}

in_addr_t BrelInterfaceManager::getDefaultAddrV4(uint32_t& devid) const {
    if (!mSrm) return INADDR_ANY;
    const HostLink wlan = readHostLink(*mSrm, ORV_RAT_WLAN);
    const HostLink wwan = readHostLink(*mSrm, ORV_RAT_WWAN);
    const bool isWlan = wlan.connected && (!wwan.connected || isWlanGood());
    const HostLink& link = isWlan ? wlan : wwan;
    if (!link.connected) return INADDR_ANY;

    devid = kernelIndexOf(link.ifName);
    in_addr address{};
    if (inet_pton(AF_INET, link.address.c_str(), &address) == 1) return address.s_addr;
    HUX_LOGE("Unable to parse %s address %s", isWlan ? "WLAN" : "WWAN", link.address.c_str());
    return INADDR_ANY;
}

void BrelInterfaceManager::Dump() const {
    mInterfaces.dump();
}

void BrelInterfaceManager::IssueGetInterfaceIds(std::set<uint32_t>& ids) {
    for (const auto& manager : mLinkManagers) offerInterfaces(*manager, ids);
}

void BrelInterfaceManager::claimAllInterfaces() {
    std::set<uint32_t> ids = mInterfaces.indexes();
    for (const uint32_t index : ids) {
        HUX_LOGD("Transformed DevId#: %d ", index);
        mInterfaces.forgetName(index);
    }
    IssueGetInterfaceIds(ids);
}

void BrelInterfaceManager::NotifyNAPIUpdate(uint32_t devid, BrelLinkNAPIType accessPoint) {
    const auto entry = mInterfaces.states.find(devid);
    if (entry == mInterfaces.states.end()) return;
    BrelInterfaceStateStruct& state = entry->second;
    copyText(state.accessPoint.bssid, fieldText(accessPoint.bssid));
    if (state.rat == ORV_RAT_WLAN) {
        HUX_LOGD(" BrelInterfaceManager::NotifyNAPIUpdate bssid=%s", state.accessPoint.bssid);
    } else {
        HUX_LOGD(" BrelInterfaceManager::NotifyNAPIUpdate wrong rat type");
    }
}

void BrelInterfaceManager::computeFwmark(const _FwmarkInfo* network) {
    if (!network || network->rat >= mNetIds.size()) return;
    mNetIds[network->rat] = network->netId;
    HUX_LOGD("computeFwmark:%d for rat%d", network->netId, network->rat);
}

uint32_t BrelInterfaceManager::getFwmark(orv_rat_type rat) const {
    return rat < mNetIds.size() ? mNetIds[rat] : kNoNetId;
}

void BrelInterfaceManager::PollEventHandler(int /*fd*/, void* manager) {
    HUX_LOGD("BrelInterfaceManager::PollEventHandler");
    auto* self = callbackOwner<BrelInterfaceManager>(manager, kLogModule);
    if (self) self->mKernel.readNotifications();
}

void BrelInterfaceManager::HandleNlMsg(void* manager, nlmsghdr* message, unsigned length) {
    const NetlinkMessage received(message, length);
    HUX_LOGD("BrelInterfaceManager::HandleNlMsg %p type %d", message, received.type());
    auto* self = callbackOwner<BrelInterfaceManager>(manager, kLogModule);
    if (self) self->mKernel.handle(received);
}

bool BrelInterfaceManager::ParseNetlinkAddress(BrelVeshSockAddrUnion& addr,
                                               const nlmsghdr* message) {
    return parseAddressInto(addr, message, AF_INET);
}

bool BrelInterfaceManager::ParseNetlinkAddress6(BrelVeshSockAddrUnion& addr,
                                                const nlmsghdr* message) {
    return parseAddressInto(addr, message, AF_INET6);
}

bool BrelInterfaceManager::ParseNetlinkRoute(in6_addr& dest, int& prefix, unsigned& devid,
                                             const nlmsghdr* message) {
    BrelRoute route;
    if (!mKernel.acceptRoute(NetlinkMessage(message), route)) return false;
    dest = route.dest;
    prefix = route.prefix;
    devid = route.devid;
    return true;
}

bool BrelInterfaceManager::IsWlanDefRouteExist(uint8_t family) const {
    return mKernel.hasWlanDefaultRoute(family);
}

void BrelInterfaceManager::SrmEventHandler(SrmEvent event, const void* data, void* manager) {
    HUX_TRACE();
    auto* self = callbackOwner<BrelInterfaceManager>(manager, kLogModule);
    if (self) self->mHost.handleEvent(event, data);
}

int BrelInterfaceManager::getIPAddr(orv_rat_type rat, char* out) const {
    if (!mSrm || !out) return ORV_RET_ERROR;
    copyText({out, ORV_ADDRESS_SIZE}, mHost.addressText(rat));
    return isRadio(rat) ? ORV_RET_OK : ORV_RET_ERROR;
}

void BrelInterfaceManager::UpdateInterfaceAddress(int devid, orv_rat_type rat) {
    mHost.addHostAddress(devid, rat);
}

void BrelInterfaceManager::InterfaceAvailable(uint32_t devid) {
    mHost.linkCame(devid);
}

void BrelInterfaceManager::InterfaceUnAvailable(BrelVeshSockAddrUnion addr, int devid) {
    mHost.addressWent({addr, static_cast<uint32_t>(devid)});
}

void BrelInterfaceManager::NotifyInterfaceUnavailability(const BrelInterfaceAddress& address) {
    mHost.addressWent(address);
}

void BrelInterfaceManager::WlanBssidDisable(uint32_t devid,
                                            BrelInterfaceManagerWifiDisableCause cause) {
    const BrelInterfaceStateStruct* state = mInterfaces.stateOf(devid);
    const std::string bssid = state ? state->accessPoint.bssid : "";
    HUX_LOGD("%s:%d disabling napi %s for dev %d", HUX_HERE, bssid.c_str(), devid);
    if (!bssid.empty()) mDisabled.disable(bssid, devid, disableTimeFor(cause));
}

int BrelInterfaceManager::WlanBssidDisableTimeout(void* manager) {
    HUX_TRACE();
    auto* self = callbackOwner<BrelInterfaceManager>(manager, kLogModule);
    if (self) self->clearBlacklistedAPs(/*force=*/false);
    return OrvTimer::kDone;
}

void BrelInterfaceManager::clearBlacklistedAPs(bool force) {
    mDisabled.sweep(force);
}

void BrelInterfaceManager::setPendingUnblacklist() {
    HUX_LOGD("%s:%d, Cellular Interface went down, setting the BSSIDs pending unblacklist flag ",
             HUX_HERE);
    mDisabled.releaseWhenNotGood();
}

void BrelInterfaceManager::defselEventHandler(BrelDefaultInterfaceSelectorEvent_e event,
                                              const void* data, void* manager) {
    auto* self = callbackOwner<BrelInterfaceManager>(manager, kLogModule);
    if (!self || event != ORV_VESH_WLAN_STATE_CHANGE_EVENT) return;
    HUX_LOGT("Received ORV_VESH_WLAN_STATE_CHANGE_EVENT");
    const auto* state = eventData<BaseDefaultStateEnum_e>(data, kLogModule);
    if (state) self->handleDefSelectorStateChange(*state);
}

void BrelInterfaceManager::handleDefSelectorStateChange(BaseDefaultStateEnum_e state) {
    mDisabled.setVerdictState(state);
}

bool BrelInterfaceManager::isBssidBlacklisted(const std::string& bssid) const {
    return mDisabled.contains(bssid);
}

bool BrelInterfaceManager::detectBlacklistedBssid(const std::string& bssid) const {
    HUX_LOGT("%s:%d ", HUX_HERE);
    if (!isBssidBlacklisted(bssid)) return false;
    HUX_LOGE("%s:%d Detected connection of blacklisted BSSID %s. Blacklisting again.", HUX_HERE,
             bssid.c_str());
    mDisabled.publish();
    return true;
}

void BrelInterfaceManager::notifyDisallowedAP(const std::string& /*bssid*/,
                                              BrelInterfaceManagerWifiDisableCause /*cause*/) {}

// Returns the host's resource manager, unless this object is to stay empty.
OrvSrm* BrelInterfaceManager::becomeInstance() {
    HUX_LOGD("BrelInterfaceManager initialization %p", this);
    if (instancePtr) {
        HUX_LOGE(
            "Trying to create another instance of BrelInterfaceManager when one already exists");
        return nullptr;
    }
    instancePtr = this;
    OrvSrm* srm = OrvSrm::getInstance();
    if (!srm) HUX_LOGE("IFMGR: srm is NULL");
    return srm;
}

void BrelInterfaceManager::createLinkManagers(OrvTimer& timer) {
    auto wlan = std::make_unique<BrelWlanLinkMgr>(timer, this);
    mWlan = wlan.get();
    mLinkManagers.push_back(std::move(wlan));
    mLinkManagers.push_back(std::make_unique<BrelCellularLinkMgr>());
    mLinkManagers.push_back(std::make_unique<BrelReferenceLinkMgr>());
}

void BrelInterfaceManager::offerInterfaces(BrelLinkMgrInterface& manager, std::set<uint32_t>& ids) {
    const std::set<uint32_t> offered = ids;
    HUX_LOGD("IssueGetInterfaceIds Size %zu", offered.size());
    for (const uint32_t index : offered) HUX_LOGD("IssueGetInterfaceIds  DevId#: %d ", index);
    const orv_rat_type rat = manager.GetInterfaceIds(ids);
    if (rat == ORV_RAT_UNCLAIMED) return;

    const BrelLinkMgrInterface* registered = mRatManagers.emplace(rat, &manager).first->second;
    if (registered != &manager) {
        HUX_LOGW("Attempt to update manager for rat %s from %p to %p", OrvUtils::getOrvRatStr(rat),
                 registered, &manager);
    }
    BrelInterfaceStateStruct claim{rat, &manager};
    if (&manager == mWlan) copyText(claim.accessPoint.bssid, mWlan->getBSSID());
    for (const uint32_t index : offered) {
        if (!ids.contains(index)) mInterfaces.states[index] = claim;
    }
}

const BrelInterfaceStateStruct* BrelInterfaceManager::requireState(uint32_t devid) const {
    const BrelInterfaceStateStruct* state = mInterfaces.stateOf(devid);
    if (!state) HUX_LOGE("Unable to find manager for device id %d", devid);
    return state;
}

bool BrelInterfaceManager::hasAddressOf(const BrelLinkMgrInterface* owner,
                                        const BrelAddressTable& addresses) const {
    int owned = 0;
    int listed = 0;
    bool found = false;
    for (const auto& [index, state] : mInterfaces.states) {
        if (state.manager != owner) continue;
        ++owned;
        const auto entry = addresses.find(index);
        if (entry == addresses.end()) continue;
        ++listed;
        found |= !entry->second.empty();
    }
    HUX_LOGD("Devs managed by link manager %d", owned);
    HUX_LOGD("Devs with address %zu", addresses.size());
    HUX_LOGD("Devs with address and managed %d", listed);
    return found;
}

std::chrono::seconds BrelInterfaceManager::disableTimeFor(
    BrelInterfaceManagerWifiDisableCause cause) const {
    const BrelModulesConfigType defaults{};
    const BrelModulesConfigType* active = mPolicy ? mPolicy->getModulesConfiguration() : nullptr;
    const BrelModulesConfigType& policy = active ? *active : defaults;
    switch (cause) {
        case WIFI_DISABLE_BQE:
            return std::chrono::seconds(policy.ifMgr.T_BLACKLIST_BQE);
        case WIFI_DISABLE_ICD:
            return std::chrono::seconds(policy.ifMgr.T_BLACKLIST_ICD);
        case WIFI_DISABLE_TQE:
            return std::chrono::seconds(policy.tqe.T_BLACKLIST_TQE);
        default:
            HUX_LOGE("no handler for case:%d", cause);
            return kDisableTimeForUnknownCause;
    }
}
