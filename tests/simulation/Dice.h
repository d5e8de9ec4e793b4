#pragma once

#include <cstdint>
#include <initializer_list>
#include <iterator>

// Chance that a seed repeats on every platform, which the standard distributions do not promise.
// Never roll in two arguments of one call: compilers differ in which they evaluate first. A braced
// list is safe.
class Dice {
public:
    explicit Dice(uint64_t seed) : mState(seed) {}

    // SplitMix64.
    uint32_t below(uint32_t bound) {
        uint64_t bits = mState += 0x9e3779b97f4a7c15;
        bits = (bits ^ (bits >> 30)) * 0xbf58476d1ce4e5b9;
        bits = (bits ^ (bits >> 27)) * 0x94d049bb133111eb;
        return (bits ^ (bits >> 31)) % bound;
    }

    bool oneIn(uint32_t odds) { return below(odds) == 0; }

    template <typename Range>
    auto& among(Range& choices) {
        return *std::next(std::begin(choices), below(std::size(choices)));
    }

    template <typename Value>
    Value pick(std::initializer_list<Value> choices) {
        return among(choices);
    }

private:
    uint64_t mState;
};
