#pragma once

#include <cstdint>
#include <vector>

#include "base/Export.h"
#include "multilink/LinkRecord.h"

// The estimator's rule for which link to prefer, from one start to the next stop. It begins with
// the secondary link, and leaves a link that was clearly the slower in all the latest measurements.
class HUX_EXPORT LinkPreference {
public:
    // Remembers `count` measurements, at least one. A negative threshold is never exceeded.
    LinkPreference(int count, int thresholdMillis);

    int preferredLink() const { return mLqsIndex; }

    // Every measurement gives each link one time, and then applies the rule.
    void updateTcpSessionTime(int link, uint32_t millis);
    // Returns whether the preference has moved.
    bool updateLqsInterface();

    void reset();

private:
    struct Ring {
        std::vector<uint32_t> millis;  // an entry of 0, as all are at first, is never the slower
        size_t next = 0;
    };

    const uint32_t mThresholdMillis;
    PerLink<Ring> mRings;
    int mLqsIndex = kSecondaryLink;
};
