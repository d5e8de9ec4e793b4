#pragma once

#include <map>
#include <string>

#include "StandInHost.h"

// Whether the MAC counters pass the default thresholds, or clearly fail them.
enum class Air { kClean, kCongested };

// A WLAN driver's statistics, in the format of the host's chipset. Each read of an interface adds
// one interval's worth of frames to its counters.
class SimulatedRadio {
public:
    explicit SimulatedRadio(standin::Host& host);
    SimulatedRadio(const SimulatedRadio&) = delete;
    SimulatedRadio& operator=(const SimulatedRadio&) = delete;
    ~SimulatedRadio();

    void setAir(Air air) { mAir = air; }

    struct Intervals {
        uint32_t clean = 0;
        uint32_t congested = 0;
    };

private:
    standin::Bytes read(const std::string& ifName);

    standin::Host& mHost;
    Air mAir = Air::kClean;
    std::map<std::string, Intervals> mIntervals;
};
