#pragma once

#include <string>

#include "OrvSrm.h"
#include "base/Text.h"

// The host's Wi-Fi record, or an empty one while there is no resource manager to ask.
inline _Wlan currentWlan() {
    const OrvSrm* srm = OrvSrm::getInstance();
    return srm ? srm->getWlanInfo() : _Wlan{};
}

// Empty while it is not known.
inline std::string currentBssid() {
    const _Wlan wlan = currentWlan();
    return fieldText(wlan.bssid);
}
