#pragma once

#include <cstdlib>

constexpr double kWholePercent = 100;

// The C library generator's next number, from 0 up to but not including 100.
inline double drawPercent() {
    return std::rand() / (RAND_MAX + 1.0) * kWholePercent;
}
