#pragma once

#include <cstdint>

#include "base/Export.h"
#include "base/VirtualMonth.h"

// The month of the active probe's load control. The offset is kept once for the whole process.
class HUX_EXPORT BrelVirtualMonthOffset {
public:
    BrelVirtualMonthOffset() = delete;

    static void compute();
    static bool isValid();

    // Whether `*resetTime`, in seconds since the epoch, has come. If so it is moved on to the start
    // of the next virtual month, and the caller starts counting again.
    static bool resetIfRequired(long* resetTime);

private:
    static uint8_t _virtualMonthStart;
};
