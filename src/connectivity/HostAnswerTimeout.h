#pragma once

#include <chrono>

#include "policy/BrelModulesConfigType.h"

// How long to wait for the host's answer about an HTTP request. It is a little more than the host
// gives the request, so that the host can report its own timeout first.
inline std::chrono::milliseconds hostAnswerTimeout(const BrelIcdMgrConfigType& config) {
    constexpr std::chrono::seconds kGrace{2};
    return std::chrono::seconds(config.ICD_Timeout) + kGrace;
}
