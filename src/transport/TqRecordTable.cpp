#include "transport/TqRecordTable.h"

TqRecordTable::Entry* TqRecordTable::find(const SocketIdentifier& socket) {
    if (Entry* guess = predicted(socket)) return &found(*guess);
    const auto position = mMap.find(socket);
    if (position == mMap.end()) return nullptr;
    followFound(*position);
    return &found(*position);
}

TqRecordTable::Entry& TqRecordTable::findOrAdd(const SocketIdentifier& socket) {
    if (Entry* guess = predicted(socket)) return found(*guess);
    const auto [position, added] = mMap.try_emplace(socket);
    if (added) return *position;
    followFound(*position);
    return found(*position);
}

TqRecordTable::Entry* TqRecordTable::predicted(const SocketIdentifier& socket) {
    Entry* const expected = guess();
    if (!expected || !(expected->first == socket)) return nullptr;
    takeGuess();
    return expected;
}

void TqRecordTable::followFound(Entry& entry) {
    const uint32_t at = entry.second.listedAt;
    if (at >= mNext && at < mLastOrder.size() && mLastOrder[at] == &entry) mNext = at + 1;
}

void TqRecordTable::forget(Entry& entry) {
    const TqRecord& record = entry.second;
    if (isPolled(record)) {
        // Counted, and listed in mOrder.
        --mPolledCount;
        mCountedExactly = false;
        mOrderKept = false;
        mOrder.clear();
    }
    const uint32_t at = record.listedAt;
    if (at < mLastOrder.size() && mLastOrder[at] == &entry) mLastOrder[at] = nullptr;
}

void TqRecordTable::erase(Entry& entry) {
    forget(entry);
    mMap.erase(mMap.find(entry.first));
}

TqRecordTable::Map::iterator TqRecordTable::erase(Map::iterator position) {
    forget(*position);
    return mMap.erase(position);
}

void TqRecordTable::clear() {
    mMap.clear();
    mLastOrder.clear();
    startPoll();
}

const TqRecordTable::Tally* TqRecordTable::tallyOfCompletePoll() const {
    return mCountedExactly && mPolledCount == mMap.size() ? &mTally : nullptr;
}

void TqRecordTable::endPoll() {
    if (++mPoll == 0) {
        // A new record's number comes round after 2^32 polls.
        for (auto& [socket, record] : mMap) record.polledIn = 0;
        mPoll = 1;
    }
    mLastOrder.swap(mOrder);
    if (!mOrderKept) mLastOrder.clear();
    startPoll();
}

void TqRecordTable::startPoll() {
    mOrder.clear();
    mNext = 0;
    mOrderKept = true;
    mTally = {};
    mPolledCount = 0;
    mCountedExactly = true;
}
