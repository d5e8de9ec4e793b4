#pragma once

#include <chrono>
#include <optional>

#include "platform/Device.h"

// Empty when the clock cannot be read, with errno set.
inline std::optional<timespec> readClock(clockid_t clock) {
    timespec now{};
    if (platform::clockGetTime(clock, &now) != 0) return std::nullopt;
    return now;
}

inline std::chrono::nanoseconds toDuration(const timespec& time) {
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

// Whole milliseconds; 0 unless `later` really is.
inline int64_t millisBetween(const timespec& earlier, const timespec& later) {
    const auto elapsed = toDuration(later) - toDuration(earlier);
    return elapsed.count() > 0 ? std::chrono::floor<std::chrono::milliseconds>(elapsed).count() : 0;
}

// The date, which the user or the network may set in either direction; 0 when it cannot be read.
inline int64_t epochMillis() {
    return millisBetween({}, readClock(CLOCK_REALTIME).value_or(timespec{}));
}

inline time_t epochSeconds() {
    return readClock(CLOCK_REALTIME).value_or(timespec{}).tv_sec;
}

// Empty for a time too far off to be a date.
inline std::optional<tm> toUtc(time_t time) {
    tm date{};
    if (!gmtime_r(&time, &date)) return std::nullopt;
    return date;
}
