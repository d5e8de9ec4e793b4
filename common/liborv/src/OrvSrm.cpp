#include "OrvSrm.h"

#include "StandInHost.h"

using standin::Host;

orv_rat_subtype OrvSrm::_wwansubrat = SUBTYPE_UNKNOWN;

OrvSrm* OrvSrm::getInstance() {
    Host* host = Host::find();
    return host && host->resources.ready ? &host->srm : nullptr;
}

_Wlan OrvSrm::getWlanInfo() const {
    return Host::current().resources.wlan;
}

_Wwan OrvSrm::getWwanInfo() const {
    return Host::current().resources.wwan;
}

OrvRetType OrvSrm::getListResourceInfo(OrvResourceCommand command, OrvResourceKind kind,
                                       void* record) const {
    if (command != RESOURCE_QUERY || !record) return ORV_RET_INVALID;
    switch (kind) {
        case RESOURCE_WLAN:
        case RESOURCE_WLAN_BAND:
            *static_cast<_Wlan*>(record) = getWlanInfo();
            return ORV_RET_OK;
        case RESOURCE_WWAN:
            *static_cast<_Wwan*>(record) = getWwanInfo();
            return ORV_RET_OK;
    }
    return ORV_RET_INVALID;
}

const char* OrvSrm::getWifiIfaceDefName() const {
    return Host::current().resources.wifiInterface.c_str();
}

orv_rat_type OrvSrm::getDefaultNetwork() const {
    return Host::current().resources.defaultNetwork;
}

int OrvSrm::getNumInterfacesAvailable() const {
    const Host::Resources& resources = Host::current().resources;
    return resources.interfacesAvailable.value_or((resources.wlan.status == NETWORK_CONNECTED) +
                                                  (resources.wwan.status == NETWORK_CONNECTED));
}

bool OrvSrm::isIfaceSelectable(const char* ifName) const {
    const Host::Resources& resources = Host::current().resources;
    if (!ifName || resources.unselectableInterfaces.contains(ifName)) return false;
    return ifName == resources.wifiInterface || std::string_view(ifName) == resources.wwan.ifName;
}

bool OrvSrm::hasUserEnabledHux() const {
    return Host::current().resources.userEnabledHux;
}

OrvWifiMgr* OrvSrm::getWifiMgr() const {
    return &Host::current().wifiMgr;
}

void OrvSrm::invalidateDefaultNetwork() {
    Host::current().resources.defaultNetwork = ORV_RAT_UNSET;
    ++Host::current().reports.defaultNetworkInvalidations;
}

void OrvSrm::setFeatureStatus(const OrvFeatureInfoType& status) {
    Host& host = Host::current();
    host.reports.featureStates.push_back(status);
    if (host.onFeatureState) host.onFeatureState(status);
}

void OrvSrm::updateLqaRatioInfo(_OrvLqaRatioInfo& ratio) {
    Host::current().reports.ratios.push_back(ratio);
}

void OrvSrm::updateLqsInterfaceInfo(_OrvLqsInterfaceInfo& preferred) {
    Host::current().reports.preferredInterfaces.emplace_back(preferred.ifName);
}
