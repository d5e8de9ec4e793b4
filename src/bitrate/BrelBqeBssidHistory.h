#pragma once

#include <string>

#include "base/Export.h"
#include "bitrate/BrelBqerQueue.h"

// The results of the active probes on the access points last measured, mirrored in the store. It
// belongs to BQSampling.
class HUX_EXPORT BrelBqeBssidHistory {
public:
    static constexpr size_t kMaxBssids = 8;

    // Replaces everything by the last `pastSize` stored results of each access point.
    void sync(BrelBqeDbOperator& dbOperator, size_t pastSize);

    bool contains(const std::string& bssid) const;
    // Empty for an unknown access point. Valid until the history next changes.
    const BrelBqerQueue& getBqerHistory(const std::string& bssid) const;

    // An access point beyond `maxBssids` takes the place of another. Always true.
    bool addResult(const std::string& bssid, const BrelBqeResult& result, size_t maxBssids,
                   size_t pastSize, BrelBqeDbOperator& dbOperator);

    // Forgets, in memory only, the access point measured longest ago. Returns its BSSID, if any.
    std::string evictLruBssid();

private:
    BrelBqerQueues mQueues;
    BrelBqerQueue mEmptyQueue;
};
