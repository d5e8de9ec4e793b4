#pragma once

#include <deque>

#include "base/Export.h"
#include "bitrate/BrelBqeResult.h"

class BrelBqeDbOperator;

class HUX_EXPORT BrelBqeHistoryUtils {
public:
    BrelBqeHistoryUtils() = delete;

    // The bitrate.
    static unsigned get1st(const BrelBqeResult& result);
};

// The latest results of one access point, oldest first.
class HUX_EXPORT BrelBqerQueue {
public:
    BrelBqerQueue() = default;
    explicit BrelBqerQueue(const std::list<BrelBqeResult>& results);

    void clear();
    bool empty() const;
    size_t size() const;
    // Not for an empty queue.
    const BrelBqeResult& getLatest() const;

    // Drops the oldest results to make room, and does the same to the store. The new one is kept
    // even if `maxSize` is 0 or the store fails. Always true.
    bool addResult(const std::string& bssid, const BrelBqeResult& result, size_t maxSize,
                   BrelBqeDbOperator& dbOperator);

    // In bits per second; 0 when there are too few results to tell.
    unsigned getBqeMean() const;
    unsigned getStdDev() const;

    static uint64_t sumBpsAverage(const BrelBqeResult& a, const BrelBqeResult& b);

private:
    std::deque<BrelBqeResult> mResults;
};

using BrelBqerQueues = std::map<std::string, BrelBqerQueue>;  // by BSSID
