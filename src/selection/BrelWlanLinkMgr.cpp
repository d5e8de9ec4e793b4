#include "selection/BrelWlanLinkMgr.h"

#include "base/Callback.h"
#include "base/Text.h"
#include "selection/BrelInterfaceManager.h"

namespace {

constexpr LogModule kLogModule = LogModule::kChannel;

// As much of an event's text as a field of `size` bytes holds.
std::string_view boundedText(const char* text, size_t size) {
    return text ? std::string_view(text, strnlen(text, size - 1)) : std::string_view();
}

}  // namespace

BrelWlanLinkMgr::BrelWlanLinkMgr(OrvTimer& /*timer*/, BrelInterfaceManager* owner)
    : mOwner(owner), mSrm(OrvSrm::getInstance()) {
    HUX_LOGD(" BrelWlanLinkMgr constructor successfully called.");
    if (!mSrm) HUX_LOGE("srm is NULL");
}

BrelWlanLinkMgr::~BrelWlanLinkMgr() {
    HUX_LOGD(" BrelWlanLinkMgr destructor successfully called.");
}

void BrelWlanLinkMgr::Initialize() {
    if (mSrm) mStatusEvent.subscribe(*mSrm, {SRM_WLAN_STATUS_CHANGE_EVENT}, SrmEventHandler, this);
}

orv_rat_type BrelWlanLinkMgr::GetInterfaceIds(std::set<uint32_t>& ids) {
    const char* name = interfaceName();
    if (!isNamed(name, kLogModule)) return ORV_RAT_UNCLAIMED;

    const uint32_t index = kernelIndexOf(name);
    HUX_LOGD("Interface Index %d for ifname(%s)", index, name);
    if (index == 0) return ORV_RAT_UNCLAIMED;
    if (ids.erase(index) == 0) {
        HUX_LOGD("Interface Index %d doesnt exist in the argument list", index);
        return ORV_RAT_UNCLAIMED;
    }
    mClaimedIndex = index;
    HUX_LOGD("Interface Index %d ownership claimed by WlanLinkMgr rat %d", index, ORV_RAT_WLAN);
    return ORV_RAT_WLAN;
}

void BrelWlanLinkMgr::AddressAvailable(const BrelVeshSockAddr_t& addr) {
    const uint32_t word = addr.v4.sin_addr.s_addr;
    HUX_LOGT("%s:%d %x", HUX_HERE, word);
    if (mSourceAddress) {
        HUX_LOGE("BrelWlanLinkMgr::AddressAvailable - Multiple addresses are not supported");
        return;
    }
    mSourceAddress = {addr, kernelIndexOf(textOr(interfaceName()))};
    HUX_LOGD("Current Wlan ifindex %d Src address %x", mSourceAddress->ifindex, word);
}

void BrelWlanLinkMgr::AddressUnavailable(const BrelVeshSockAddr_t& /*addr*/) {
    if (!mSourceAddress) {
        HUX_LOGD("BrelWlanLinkMgr::AddressUnavailable - Multiple addresses are not supported");
    }
    mSourceAddress.reset();
}

void BrelWlanLinkMgr::SrmEventHandler(SrmEvent event, const void* data, void* user) {
    auto* self = callbackOwner<BrelWlanLinkMgr>(user, kLogModule);
    if (!self || event != SRM_WLAN_STATUS_CHANGE_EVENT) return;
    const auto* change = eventData<OrvSrmNetworkStatusEventData>(data, kLogModule);
    if (!change) return;
    if (change->status == NETWORK_CONNECTED) self->HandleNetworkStatusUpEvent(change);
    if (change->status == NETWORK_DISCONNECTED) self->HandleNetworkStatusDownEvent(change);
}

void BrelWlanLinkMgr::HandleNetworkStatusUpEvent(const OrvSrmNetworkStatusEventData* data) {
    // An empty text names no access point: taking it for a roam would forget the current one.
    const std::string_view bssid = boundedText(data ? data->bssid : nullptr, ORV_BSSID_SIZE);
    if (bssid.empty()) {
        HUX_LOGW("Calling BrelWlanLinkMgr::HandleNetworkStatusUpEvent. BSSID can't be empty ");
        return;
    }
    const std::string_view previous = getBSSID();
    if (!previous.empty() && previous != bssid) {
        const OrvSrmNetworkStatusEventData roamedAway{.status = NETWORK_DISCONNECTED};
        HandleNetworkStatusDownEvent(&roamedAway);
    }
    HUX_LOGD("Associated with AP %s", std::string(bssid).c_str());
    associate(boundedText(data->ssid, ORV_SSID_SIZE), bssid);
}

void BrelWlanLinkMgr::HandleNetworkStatusDownEvent(const OrvSrmNetworkStatusEventData* data) {
    if (boundedText(data ? data->bssid : nullptr, ORV_BSSID_SIZE).empty()) {
        HUX_LOGD("BrelWlanLinkMgr::HandleNetworkStatusDownEvent. BSSID is empty ");
    }
    associate("", "");
}

bool BrelWlanLinkMgr::ConfigureDisallowedAccessPoints(const BrelLinkNAPIRecordSet& records) {
    if (!records.empty()) {
        HUX_LOGD("%s:%d At present, the following list of aps is blacklisted.", HUX_HERE);
    }
    OrvBssidSet disallowed;
    for (const BrelLinkNAPIRecord& record : records) {
        const std::string bssid = fieldText(record.bssid);
        HUX_LOGE("BSSID: %s", bssid.c_str());
        disallowed.insert(bssid);
    }
    OrvWifiMgr* supplicant = mSrm ? mSrm->getWifiMgr() : nullptr;
    return supplicant && supplicant->blacklistBSSIDs(disallowed);
}

const char* BrelWlanLinkMgr::DisallowedReasonToString(int /*reason*/) {
    return "Disallowed (unknown)";
}

const char* BrelWlanLinkMgr::getBSSID() const {
    return mAccessPoint.bssid;
}

const char* BrelWlanLinkMgr::getSSID() const {
    return mSsid.c_str();
}

const char* BrelWlanLinkMgr::interfaceName() const {
    return mSrm ? textOr(mSrm->getWifiIfaceDefName()) : "";
}

void BrelWlanLinkMgr::associate(std::string_view ssid, std::string_view bssid) {
    mSsid = ssid;
    copyText(mAccessPoint.bssid, bssid);
    if (mOwner) mOwner->NotifyNAPIUpdate(mClaimedIndex, mAccessPoint);
}
