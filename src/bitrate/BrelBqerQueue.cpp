#include "bitrate/BrelBqerQueue.h"

#include <cmath>

#include "base/Log.h"
#include "bitrate/BrelBqeDbOperator.h"

namespace {

constexpr LogModule kLogModule = LogModule::kBitrate;

constexpr size_t kFewestForDeviation = 2;

}  // namespace

unsigned BrelBqeHistoryUtils::get1st(const BrelBqeResult& result) {
    return result.first;
}

BrelBqerQueue::BrelBqerQueue(const std::list<BrelBqeResult>& results)
    : mResults(results.begin(), results.end()) {}

void BrelBqerQueue::clear() {
    mResults.clear();
}

bool BrelBqerQueue::empty() const {
    return mResults.empty();
}

size_t BrelBqerQueue::size() const {
    return mResults.size();
}

const BrelBqeResult& BrelBqerQueue::getLatest() const {
    return mResults.back();
}

bool BrelBqerQueue::addResult(const std::string& bssid, const BrelBqeResult& result, size_t maxSize,
                              BrelBqeDbOperator& dbOperator) {
    HUX_LOGT("%s:%d:bps[%u]:ts[%lu]:maxsize[%zu]", HUX_HERE, result.first, result.second, maxSize);
    while (!empty() && size() >= maxSize) {
        dbOperator.operate(BrelBqeDeleteRecordOperation(bssid, mResults.front()));
        mResults.pop_front();
    }
    dbOperator.operate(BrelBqeAddRecordOperation(bssid, result));
    mResults.push_back(result);
    return true;
}

unsigned BrelBqerQueue::getBqeMean() const {
    HUX_TRACE();
    uint64_t sum = 0;
    for (const BrelBqeResult& result : mResults) sum += BrelBqeHistoryUtils::get1st(result);
    return empty() ? 0 : sum / size();
}

unsigned BrelBqerQueue::getStdDev() const {
    HUX_TRACE();
    if (size() < kFewestForDeviation) {
        HUX_LOGW("History size too small for long term history analysis:[%zu]", size());
        return 0;
    }
    const unsigned mean = getBqeMean();
    // A single square can fill 64 bits.
    __int128_t squares = 0;
    for (const BrelBqeResult& result : mResults) {
        const __int128_t difference = int64_t{BrelBqeHistoryUtils::get1st(result)} - mean;
        squares += difference * difference;
    }
    const auto variance = static_cast<uint64_t>(squares / size());
    const auto deviation = static_cast<unsigned>(std::sqrt(variance));
    HUX_LOGD("Calculated mean for BPSAverages:[%u], StdDev:[%u]", mean, deviation);
    return deviation;
}

uint64_t BrelBqerQueue::sumBpsAverage(const BrelBqeResult& a, const BrelBqeResult& b) {
    return uint64_t{a.first} + b.first;
}
