#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>

#include "base/Clock.h"

// What an active probe measured: bits per second, and when, in seconds since the epoch.
using BrelBqeResult = std::pair<unsigned int, long>;

// The stored results by BSSID, oldest first.
using BrelBqeRecords = std::map<std::string, std::list<BrelBqeResult>>;

// The seconds since `time`. They wrap on purpose: a time in the future counts as very old.
inline uint32_t ageOf(long time) {
    return static_cast<uint32_t>(epochSeconds()) - static_cast<uint32_t>(time);
}
