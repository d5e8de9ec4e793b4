#pragma once

#include <cstdint>
#include <ctime>

#include "OrvEvents.h"
#include "connectivity/BrelIcdHistoryWriter.h"

// Spares the ICD server: a quota of checks for each virtual month, and beyond it a random share of
// them. Every change is stored. It belongs to the detector.
class IcdLoadControl {
public:
    explicit IcdLoadControl(BrelIcdHistoryWriter& store) : mStore(store) {}

    bool load();

    bool admitsCheck() const;
    void countCheck();
    void resetIfDue(time_t now, uint8_t monthOffset);
    void takeServerParameters(const OrvSrmIcdResultEventData& parameters);

    void dump() const;

private:
    BrelIcdHistoryWriter& mStore;
    uint32_t mCount = 0;
    uint32_t mQuota = 0;
    uint8_t mProbability = 0;  // percent
    time_t mResetTime = 0;
};
