#pragma once

#include <cstdint>

// What a controller publishes, each with the type that its data points to.
enum BrelDefaultInterfaceSelectorEvent_e : int32_t {
    ORV_VESH_DEF_SEL_WWAN_ADDRESS_AVAILABLE = 1,     // none
    ORV_VESH_DEF_SEL_WLAN_ADDRESS_AVAILABILITY = 2,  // bool
    ORV_VESH_WLAN_STATE_CHANGE_EVENT = 3,            // BaseDefaultStateEnum_e
    ORV_VESH_DEF_SEL_INVALIDATE_ICD_HISTORY = 7,     // none
};
