#pragma once

#include <cmath>
#include <concepts>
#include <limits>
#include <utility>

constexpr int kBitsPerByte = 8;
constexpr int kMillisPerSecond = 1000;

// The value of `To` that is nearest to `value`.
template <std::integral To, std::integral From>
constexpr To saturate(From value) {
    using Limits = std::numeric_limits<To>;
    if (std::cmp_less(value, Limits::min())) return Limits::min();
    if (std::cmp_greater(value, Limits::max())) return Limits::max();
    return static_cast<To>(value);
}

// Truncates toward zero, and is defined for every input: NaN gives 0.
template <std::integral To, std::floating_point From>
To saturate(From value) {
    using Limits = std::numeric_limits<To>;
    if (std::isnan(value)) return 0;
    if (value <= static_cast<From>(Limits::min())) return Limits::min();
    if (value >= static_cast<From>(Limits::max())) return Limits::max();
    return static_cast<To>(value);
}
