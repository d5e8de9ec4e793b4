#pragma once

#include <cstdint>
#include <optional>

#include "policy/BrelModulesConfigType.h"

class HuxConfigParameters;

// What an estimation takes from the client that starts it. It is a copy, since that client may
// leave before the others.
struct PassiveSettings {
    static PassiveSettings of(const HuxConfigParameters& params);

    // Why no sampling can be done with these, or null.
    const char* error() const;

    std::optional<BrelBeePollParametersType> poll;
    uint32_t durationMillis = 0;
};
