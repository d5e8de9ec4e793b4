#include "selection/HostLink.h"

#include "base/Text.h"

HostLink readHostLink(const OrvSrm& srm, orv_rat_type rat) {
    if (rat == ORV_RAT_WLAN) {
        _Wlan wlan;
        srm.getListResourceInfo(RESOURCE_QUERY, RESOURCE_WLAN, &wlan);
        return {wlan.status == NETWORK_CONNECTED, fieldText(wlan.v4IfName), fieldText(wlan.v4Addr)};
    }
    if (rat == ORV_RAT_WWAN) {
        _Wwan wwan;
        srm.getListResourceInfo(RESOURCE_QUERY, RESOURCE_WWAN, &wwan);
        return {wwan.status == NETWORK_CONNECTED, fieldText(wwan.ifName), fieldText(wwan.addr)};
    }
    return {};
}
