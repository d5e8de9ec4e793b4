#pragma once

#include <cstdint>

#include "OrvTypes.h"

// What the samplers and the estimators both know of the radio.

// In dBm. A radio that reports anything outside these has no reading.
constexpr int kLowestRssi = -99;
constexpr int kHighestRssi = 9;
// Stands for a reading or an average that could not be had; it is below every threshold.
constexpr int kNoRssi = -200;

constexpr bool isPlausibleRssi(int rssi) {
    return rssi >= kLowestRssi && rssi <= kHighestRssi;
}

// How far a counter has advanced if it wraps after `top`. The step from `top` to 0 is not counted.
constexpr uint32_t counterDelta(uint32_t now, uint32_t before, uint32_t top) {
    return now >= before ? now - before : now + (top - before);
}

constexpr bool overflowsCounter(uint64_t sum) {
    return sum > UINT32_MAX;
}

// `part` as a share of `whole`, and 0 of nothing.
constexpr double shareOf(uint64_t part, uint64_t whole) {
    return whole == 0 ? 0 : static_cast<double>(part) / static_cast<double>(whole);
}

// One step of an exponential average, in which the new sample counts for `weight`.
template <typename Real>
constexpr Real smooth(Real average, Real sample, Real weight) {
    return weight * sample + (1 - weight) * average;
}

// The weight of one interval in an average of throughput.
constexpr double kThroughputWeight = 0.2;

// Follows "%s:%d," in the line that notes the choice of a chipset's sampler or estimator.
constexpr const char* chipsetChoiceText(chipsetType_t chipset) {
    switch (chipset) {
        case CHIPSET_GENERIC:
            return "Selecting CQE Algorithm for Generic Chipset";
        case CHIPSET_OSTREL:
            return " Selecting CQE Algorithm for Ostrel Chipset";
        case CHIPSET_TARSK:
            return " Selecting CQE Algorithm for Tarsk Chipset";
        case CHIPSET_SULVO:
            return " Selecting CQE Algorithm for Sulvo Chipset";
        case CHIPSET_PELGOR:
            return " Selecting CQE Algorithm for Pelgor Chipset";
        default:
            return " Unknown Wlan Chipset type";
    }
}
