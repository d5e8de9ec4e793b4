#pragma once

#include "EventDispatcher.h"
#include "OrvEvents.h"
#include "OrvRecords.h"

class OrvWifiMgr;

enum OrvResourceCommand : int32_t { RESOURCE_QUERY = 1 };

enum OrvResourceKind : int32_t {
    RESOURCE_WLAN = 2,       // fills a _Wlan
    RESOURCE_WWAN = 6,       // fills a _Wwan
    RESOURCE_WLAN_BAND = 7,  // fills a _Wlan, of which the band and the BSSID count
};

// The host's resource manager: the state of the device's networks, and the source of its events.
class OrvSrm : public EventDispatcher<SrmEvent> {
public:
    // Null until the host is ready.
    static OrvSrm* getInstance();

    _Wlan getWlanInfo() const;
    _Wwan getWwanInfo() const;
    OrvRetType getListResourceInfo(OrvResourceCommand command, OrvResourceKind kind,
                                   void* record) const;
    const char* getWifiIfaceDefName() const;
    orv_rat_type getDefaultNetwork() const;
    int getNumInterfacesAvailable() const;
    bool isIfaceSelectable(const char* ifName) const;
    bool hasUserEnabledHux() const;
    OrvWifiMgr* getWifiMgr() const;

    void invalidateDefaultNetwork();
    void setFeatureStatus(const OrvFeatureInfoType& status);
    void updateLqaRatioInfo(_OrvLqaRatioInfo& ratio);
    void updateLqsInterfaceInfo(_OrvLqsInterfaceInfo& preferred);

    // Kept current by the host.
    static orv_rat_subtype _wwansubrat;
    bool mobileDataEnabled = true;
    bool mobileDataInService = true;
    bool profileOverrideEnabled = false;

    // Written by the library.
    OrvCqeLogPacket logPkt;
    bool hasLogPkt = false;
};
