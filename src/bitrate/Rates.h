#pragma once

#include <cstdint>

#include "base/Numbers.h"

// Rates are 32 bits wide in the history and at the host, so every conversion saturates.

constexpr uint32_t kBitsPerKilobit = 1000;

// 0 when no time has passed.
constexpr uint32_t bytesPerSecond(uint64_t bytes, uint64_t millis) {
    return millis == 0 ? 0 : saturate<uint32_t>(bytes * kMillisPerSecond / millis);
}

constexpr uint32_t bitsPerSecond(uint32_t byteRate) {
    return saturate<uint32_t>(uint64_t{byteRate} * kBitsPerByte);
}

constexpr uint32_t fromKbps(uint32_t kbps) {
    return saturate<uint32_t>(uint64_t{kbps} * kBitsPerKilobit);
}
