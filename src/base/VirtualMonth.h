#pragma once

#include <cstdint>
#include <ctime>

#include "base/Log.h"

// Load control counts by the month. So that the servers do not see every quota renewed at once,
// each device starts its month on a day of its own: the offset.
constexpr uint8_t kMonthOffsetCount = 31;
constexpr uint8_t kMonthOffsetUnknown = 255;

// Derives the offset from the Wi-Fi hardware address, logging under `module`. It is unknown, which
// is logged at `notReadyLevel`, while the host has no resource manager.
uint8_t readMonthOffset(LogModule module, OrvLogLevel notReadyLevel);

struct MonthStart {
    time_t time;
    tm date;
};

// Local midnight on day `offset` of the month after `today`, where day 0 is the eve of the first.
// Always later than `now`.
MonthStart nextMonthStart(const tm& today, uint8_t offset, time_t now);
