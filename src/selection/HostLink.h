#pragma once

#include <string>

#include "OrvSrm.h"

// What the host's records say of the Wi-Fi or the cellular link.
struct HostLink {
    bool connected = false;
    std::string ifName;
    std::string address;
};

// Empty for any other RAT.
HostLink readHostLink(const OrvSrm& srm, orv_rat_type rat);

inline bool isRadio(orv_rat_type rat) {
    return rat == ORV_RAT_WWAN || rat == ORV_RAT_WLAN;
}

// For log lines that name one of the two.
inline const char* radioName(orv_rat_type rat) {
    return rat == ORV_RAT_WLAN ? "WLAN" : "WWAN";
}

inline orv_rat_type otherRadio(orv_rat_type rat) {
    return rat == ORV_RAT_WLAN ? ORV_RAT_WWAN : ORV_RAT_WLAN;
}
