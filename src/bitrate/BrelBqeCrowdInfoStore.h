#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/Export.h"

// What other devices have measured on an access point, as the ICD server told it.
struct BrelBqeCrowdInfo {
    bool perform = false;     // whether the figures may be used
    long time = 0;            // seconds since the epoch
    uint32_t throughput = 0;  // bits per second
    uint32_t stdDev = 0;      // bits per second
};

// The crowd's figures by BSSID, in memory only. It belongs to BQSampling.
class HUX_EXPORT BrelBqeCrowdInfoStore {
public:
    bool contains(const std::string& bssid) const;
    // All zero for an unknown access point.
    const BrelBqeCrowdInfo& getCrowdInfo(const std::string& bssid) const;
    void setCrowdInfo(const std::string& bssid, const BrelBqeCrowdInfo& info);

private:
    std::map<std::string, BrelBqeCrowdInfo> mInfo;
};
