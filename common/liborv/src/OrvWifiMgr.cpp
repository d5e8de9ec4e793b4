#include "OrvWifiMgr.h"

#include "StandInHost.h"

using standin::Host;

bool OrvWifiMgr::blacklistBSSIDs(const OrvBssidSet& bssids) {
    Host& host = Host::current();
    if (!host.radio.supplicantAnswers) return false;
    host.reports.blacklists.push_back(bssids);
    if (host.onBlacklist) host.onBlacklist(bssids);
    return true;
}

bool OrvWifiMgr::sendCommandToSupplicant(std::string command, char* reply, size_t* length,
                                         int /*mode*/) {
    const Host::Radio& radio = Host::current().radio;
    if (!radio.supplicantAnswers || command != signalPollCmd) return false;
    currentRssi = static_cast<int16_t>(radio.rssi);
    *length = ("RSSI=" + std::to_string(currentRssi)).copy(reply, *length);
    return true;
}

bool OrvWifiMgr::sendVendorCmdToSupplicant(int command, const char* /*arguments*/, char* /*reply*/,
                                           size_t* length) {
    Host& host = Host::current();
    if (!host.radio.supplicantAnswers || command != kDeliverStatisticsCmd) return false;
    host.deliverRequestedStatistics();
    *length = 0;
    return true;
}
