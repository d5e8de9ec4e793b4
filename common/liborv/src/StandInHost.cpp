#include "StandInHost.h"

#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>

namespace standin {
namespace {

Host* gHost = nullptr;

}  // namespace

Host::Host() {
    gHost = this;
    resources.wwan.roaming = 0;
    setField(resources.wwan.ifName, kCellInterface);
    cellUp(SUBTYPE_LTE);
}

Host::~Host() {
    gHost = nullptr;
}

Host* Host::find() {
    return gHost;
}

Host& Host::current() {
    if (!gHost) {
        std::fputs("a host service was used while no standin::Host exists\n", stderr);
        std::abort();
    }
    return *gHost;
}

void Host::associate(const std::string& ssid, const std::string& bssid) {
    _Wlan& wlan = resources.wlan;
    wlan.status = NETWORK_CONNECTED;
    wlan.netHandle = kWifiNetwork;
    wlan.internetAgentAllowed = 1;
    setField(wlan.ssid, ssid);
    setField(wlan.bssid, bssid);
    setField(wlan.v4Addr, kWifiAddress);
    setField(wlan.v4IfName, resources.wifiInterface);
}

void Host::wifiUp(const std::string& ssid, const std::string& bssid) {
    const bool roamed = resources.wlan.status == NETWORK_CONNECTED && bssid != resources.wlan.bssid;
    associate(ssid, bssid);
    raiseWifiStatus(SRM_WLAN_STATUS_CHANGE_EVENT);
    if (roamed) raise(SRM_BSSID_CHANGE_EVENT, _Wlan(resources.wlan));
    raise(SRM_SQI_CHANGE_EVENT,
          OrvSrmLinkQualityEventData{.rat = ORV_RAT_WLAN, .status = NETWORK_CONNECTED});
    raiseWifiStatus(SRM_WLAN_FAMILY_STATUS_EVENT);
}

void Host::wifiDown() {
    resources.wlan = {.status = NETWORK_DISCONNECTED};
    raiseWifiStatus(SRM_WLAN_STATUS_CHANGE_EVENT);
    raise(SRM_SQI_CHANGE_EVENT,
          OrvSrmLinkQualityEventData{.rat = ORV_RAT_WLAN, .status = NETWORK_DISCONNECTED});
}

void Host::raiseWifiStatus(SrmEvent event) {
    const _Wlan wlan = resources.wlan;
    raise(event, OrvSrmNetworkStatusEventData{.status = wlan.status,
                                              .ssid = wlan.ssid,
                                              .bssid = wlan.bssid,
                                              .ifName = resources.wifiInterface.c_str(),
                                              .family = AF_INET,
                                              .internetAgentAllowed = wlan.internetAgentAllowed});
}

void Host::cellUp(orv_rat_subtype subtype) {
    resources.wwan.status = NETWORK_CONNECTED;
    resources.wwan.subtype = subtype;
    setField(resources.wwan.addr, kCellAddress);
    const bool changed = std::exchange(OrvSrm::_wwansubrat, subtype) != subtype;
    raiseCellChange();
    if (changed) raise(SRM_WWAN_SUBTYPE_CHANGE_EVENT, subtype);
}

// The sub-type stays: it names the last technology that the modem was on.
void Host::cellDown() {
    resources.wwan.status = NETWORK_DISCONNECTED;
    setField(resources.wwan.addr, "");
    raiseCellChange();
}

void Host::raiseCellChange() {
    const _Wwan wwan = resources.wwan;
    raise(SRM_WWAN_STATUS_CHANGE_EVENT,
          OrvSrmNetworkStatusEventData{.status = wwan.status, .ifName = wwan.ifName});
    raise(SRM_SQI_CHANGE_EVENT,
          OrvSrmLinkQualityEventData{
              .rat = ORV_RAT_WWAN, .subtype = wwan.subtype, .status = wwan.status});
}

void Host::setDefaultNetwork(orv_rat_type rat) {
    resources.defaultNetwork = rat;
    raise(SRM_DEFAULT_NETWORK_CHANGE_EVENT, rat);
}

void Host::setScreen(bool on) {
    raise(SRM_SCREEN_STATE_CHANGE_EVENT, OrvSrmBackgroundEventData{BACKGROUND_SCREEN, on});
}

void Host::setMobileData(bool enabled) {
    srm.mobileDataEnabled = enabled;
    raise(SRM_NOTIFY_MOBILE_DATA_ENABLED, _SrmMobileDataState{enabled});
}

void Host::setMobileService(bool inService) {
    srm.mobileDataInService = inService;
    raise(SRM_NOTIFY_MOBILE_DATA_SVC_CHANGED, uint8_t{inService});
}

}  // namespace standin
