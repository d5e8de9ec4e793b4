#pragma once

#include <cstdint>
#include <set>
#include <string>

struct bssidStringCompare {
    bool operator()(const std::string& a, const std::string& b) const { return a < b; }
};
using OrvBssidSet = std::set<std::string, bssidStringCompare>;

// The host's line to the supplicant. Every operation returns whether the supplicant accepted it.
class OrvWifiMgr {
public:
    static constexpr const char* signalPollCmd = "SIGNAL_POLL";
    static constexpr int kDefaultMode = 0;
    // Makes the driver deliver the record that OrvDriverInterface::setCqeData asked for.
    static constexpr int kDeliverStatisticsCmd = 13;

    // Replaces the whole list of disabled access points.
    bool blacklistBSSIDs(const OrvBssidSet& bssids);

    // `*length` is the room in `reply` before the call, and the reply's length after it.
    bool sendCommandToSupplicant(std::string command, char* reply, size_t* length, int mode);
    bool sendVendorCmdToSupplicant(int command, const char* arguments, char* reply, size_t* length);

    // In dBm, as of the last successful signalPollCmd.
    int16_t currentRssi = 0;
};
