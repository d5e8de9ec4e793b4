#pragma once

#include "policy/BrelModulesConfigType.h"

inline const char* switchText(bool disabled) {
    return disabled ? "disabled" : "enabled";
}

// Logs every value, at trace level.
void dumpPolicy(const BrelModulesConfigType& config);
