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

TqRecordTable::Entry* TqRecordTable::findExpected(const BrelVeshSockAddrUnion& source,
                                                  const BrelVeshSockAddrUnion& destination) {
    Entry* const expected = guess();
    if (!expected || !expected->first.isOf(source, destination)) return nullptr;
    takeGuess();
    return &found(*expected);
}

TqRecordTable::Entry* TqRecordTable::predicted(const SocketIdentifier& socket) {
    Entry* const expected = guess();
    if (!expected || !(expected->first == socket)) return nullptr;
    takeGuess();
    return expected;
}

void TqRecordTable::takeGuess() {
    // The kernel's dump has pushed the records out of the caches since the last poll.
    if (++mNext < mLastOrder.size()) __builtin_prefetch(mLastOrder[mNext]);
}

void TqRecordTable::followFound(Entry& entry) {
    const uint32_t at = entry.second.listedAt;
    if (at >= mNext && at < mLastOrder.size() && mLastOrder[at] == &entry) mNext = at + 1;
}

TqRecordTable::Entry& TqRecordTable::found(Entry& entry) {
    if (isPolled(entry.second)) mCountedExactly = false;
    return entry;
}

void TqRecordTable::markPolled(Entry& entry) {
    TqRecord& record = entry.second;
    if (isPolled(record)) return;
    record.polledIn = mPoll;
    ++mPolledCount;
    if (record.result != TqRecord::INCONCLUSIVE) {
        ++(record.result == TqRecord::BAD ? mTally.badSockets : mTally.goodSockets);
        mTally.validSamples += record.samples.size() - record.samples.count(TqSample::INVALID);
    }
    record.listedAt = mOrderKept ? mOrder.size() : kUnlisted;
    if (mOrderKept) mOrder.push_back(&entry);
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
