#pragma once

#include "policy/OrvPolicyConfig.h"

// The active policy, or the defaults while there is none. Do not keep the reference.
inline const BrelModulesConfigType& policyOrDefaults() {
    static const BrelModulesConfigType kDefaults{};
    const BrelModulesConfigType* active = activeModulesConfiguration();
    return active ? *active : kDefaults;
}
