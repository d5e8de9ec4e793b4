#pragma once

#include <ctime>
#include <string>

#include "connectivity/BrelIcdHistoryWriter.h"

struct BrelIcdMgrConfigType;

// The results of past connectivity checks by access point, mirrored in the store. It belongs to the
// detector.
class IcdHistory {
public:
    explicit IcdHistory(BrelIcdHistoryWriter& store) : mStore(store) {}

    bool load();

    // Whether the access point has done well enough to pass without a check.
    bool vouchesFor(const std::string& bssid, time_t now, const BrelIcdMgrConfigType& config) const;
    static bool isLongTermGood(uint32_t bits, uint32_t count, uint8_t pastSize);

    // The results so far, newest in bit 0; none for an access point without history.
    uint32_t bitsOf(const std::string& bssid) const;
    void record(const std::string& bssid, bool success, uint8_t pastSize);
    // In memory only. False for an access point without history.
    bool markNewestFailed(const std::string& bssid);

    void dump() const;

private:
    BrelIcdHistoryWriter& mStore;
    BrelIcdHistory_t mRecords;
};
