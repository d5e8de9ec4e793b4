/*
 * Looks up device settings, one per call, through a fixed 96-byte record that pairs a numeric id
 * with 92 characters of value.
 */
#pragma once

#include "OrvTypes.h"

// The host's device configuration.
class OrvConfigs {
public:
    static constexpr uint32_t kWlanChipsetOem = 11;

    struct OrvConfigPropertyStruct {
        uint32_t id = 0;
        char value[92] = {};
    };
    static_assert(sizeof(OrvConfigPropertyStruct) == 96);

    // May be null.
    static OrvConfigs* getInstance();

    OrvRetType getConfigValue(OrvConfigPropertyStruct& property) const;
};
