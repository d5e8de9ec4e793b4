#pragma once

#include <cstdint>

enum HuxQuality : uint32_t {
    WLAN_QUALITY_UNKNOWN = 0,
    WLAN_QUALITY_BAD = 1,
    WLAN_QUALITY_GOOD = 2,
};

enum OrvHUXResultReason : uint32_t {
    REASON_DISCONNECTED = 2,
    REASON_NONE = 9,
    REASON_LOW_RSSI = 10,
    REASON_CONGESTED = 11,
    REASON_INCONCLUSIVE_RSSI = 12,
    REASON_BQE_FAILED = 14,
    REASON_TQE_FAILED = 15,
};
using ResultReasonType = OrvHUXResultReason;

// A verdict on the Wi-Fi.
struct HuxResult {
    HuxQuality quality = WLAN_QUALITY_UNKNOWN;
    OrvHUXResultReason reason = REASON_NONE;

    bool operator==(const HuxResult&) const = default;
};
static_assert(sizeof(HuxResult) == 8);

// How the host hears an agent's verdicts. It must outlive the agent, whose destruction still
// reports.
class HuxObserver {
public:
    virtual ~HuxObserver() = default;
    virtual void update(HuxResult& result) = 0;
};
