/*
 * Keeps a queue of results for each access point in memory and passes changes on to the store
 * through the operator. sync must run first to bring in stored results; later additions go through
 * the queue of their access point, which is given the operator as well.
 */
#include "bitrate/BrelBqeBssidHistory.h"

#include "base/Log.h"
#include "bitrate/BrelBqeDbOperator.h"

namespace {

constexpr LogModule kLogModule = LogModule::kBitrate;

}  // namespace

void BrelBqeBssidHistory::sync(BrelBqeDbOperator& dbOperator, size_t pastSize) {
    // Cleared first, so if the store is closed or can't be read the history is empty rather than
    // stale.
    mQueues.clear();
    dbOperator.operate(BrelBqeHistorySyncOperation(mQueues, pastSize));
}

bool BrelBqeBssidHistory::contains(const std::string& bssid) const {
    return mQueues.contains(bssid);
}

const BrelBqerQueue& BrelBqeBssidHistory::getBqerHistory(const std::string& bssid) const {
    const auto found = mQueues.find(bssid);
    return found != mQueues.end() ? found->second : mEmptyQueue;
}

bool BrelBqeBssidHistory::addResult(const std::string& bssid, const BrelBqeResult& result,
                                    size_t maxBssids, size_t pastSize,
                                    BrelBqeDbOperator& dbOperator) {
    if (!contains(bssid) && mQueues.size() >= maxBssids) {
        // Eviction touches memory only, so the BSSID it returns is used to delete the stored rows
        // too.
        dbOperator.operate(BrelBqeBssidDeleteOperation(evictLruBssid()));
    }
    return mQueues[bssid].addResult(bssid, result, pastSize, dbOperator);
}

std::string BrelBqeBssidHistory::evictLruBssid() {
    std::string candidate;
    long oldest = INT32_MAX;
    for (const auto& [bssid, queue] : mQueues) {
        // Empty queues have no newest result to compare. On equal times the first one met stays
        // the candidate.
        if (queue.empty() || queue.getLatest().second >= oldest) continue;
        candidate = bssid;
        oldest = queue.getLatest().second;
    }
    HUX_LOGD("Evicting least recently used bssid:[%s]", candidate.c_str());
    if (oldest < INT32_MAX) mQueues.erase(candidate);
    return candidate;
}
