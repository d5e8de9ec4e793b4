#pragma once

#include <cstdint>

#include "base/Export.h"

// The state of a channel sampler.
enum CQEngineState : uint32_t {
    WLAN_CQE_NOT_READY,
    WLAN_CQE_READY,
    WLAN_CQE_ENABLED,
    WLAN_CQE_MAC_HYSTERESIS,
    WLAN_CQE_STOPPED,
};

// Indexed by CQEngineState.
HUX_EXPORT extern const char* const cqeStateString[5];
