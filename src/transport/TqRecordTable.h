#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "transport/SocketIdentifier.h"
#include "transport/TqSampleWindow.h"

// A socket's latest samples, and what they amount to.
struct TqRecord {
    enum Result : uint32_t { INCONCLUSIVE, BAD, GOOD };

    Result result = INCONCLUSIVE;
    uint32_t polledIn = 0;  // the number of the last poll that updated it
    uint32_t listedAt = 0;  // its place among the records of that poll, for the table alone
    TqSampleWindow samples;
};

// One engine's records by socket, and what the records of the current poll add up to.
//
// A poll looks up every socket of the device, so the table answers from what it learnt in the
// last one: the kernel lists sockets in the same order poll after poll, so the record that comes
// next is most often the one that came next then, and it is found without a hash. The records of
// a poll are counted as they are updated, so that the end of a poll in which every socket came
// again need not visit them. Iteration is in the order of the underlying map.
class TqRecordTable {
public:
    using Map = std::unordered_map<SocketIdentifier, TqRecord, SocketIdentifier::Hash>;
    using Entry = Map::value_type;

    struct Tally {
        uint32_t badSockets = 0;
        uint32_t goodSockets = 0;
        uint32_t validSamples = 0;
    };

    Map::iterator begin() { return mMap.begin(); }
    Map::iterator end() { return mMap.end(); }

    // Null when the socket has no record.
    Entry* find(const SocketIdentifier& socket);
    Entry& findOrAdd(const SocketIdentifier& socket);
    // The record that comes next in the order of the last poll, if it is that of these ends. Null
    // otherwise, and the caller looks the socket up by its identifier.
    Entry* findExpected(const BrelVeshSockAddrUnion& source,
                        const BrelVeshSockAddrUnion& destination);

    bool isPolled(const TqRecord& record) const { return record.polledIn == mPoll; }
    // Counts a record in the current poll, once its samples and result are up to date.
    void markPolled(Entry& entry);
    void erase(Entry& entry);
    Map::iterator erase(Map::iterator position);
    void clear();
    // For a change to the samples of records that the current poll may have counted.
    void samplesChanged() { mCountedExactly = false; }

    // The tally of the current poll, if no record is missing from it and it was kept up to date.
    // Otherwise the caller walks the records.
    const Tally* tallyOfCompletePoll() const;
    // Starts the next poll: every record is then not polled.
    void endPoll();

private:
    static constexpr uint32_t kUnlisted = UINT32_MAX;

    Entry* predicted(const SocketIdentifier& socket);
    Entry* guess() const { return mNext < mLastOrder.size() ? mLastOrder[mNext] : nullptr; }
    // Moves the guess past a record that it found.
    void takeGuess();
    // Moves the guess past a record that was found by its hash.
    void followFound(Entry& entry);
    // For every record found: one that the poll has counted already is counted again when it
    // changes, which the tally cannot follow.
    Entry& found(Entry& entry);
    void forget(Entry& entry);
    // Nothing of the poll to come is known yet, beyond the order of the last one.
    void startPoll();

    Map mMap;
    // Poll numbers start at 1, so that a new record is not polled.
    uint32_t mPoll = 1;

    // The records of the last poll in the order of their updates, and of the current one so far.
    // An erased record's entry in mLastOrder is null, unless the guess has passed it.
    std::vector<Entry*> mLastOrder;
    std::vector<Entry*> mOrder;
    size_t mNext = 0;
    // Off once a record that mOrder holds has gone, for the rest of the poll.
    bool mOrderKept = true;

    Tally mTally;
    uint32_t mPolledCount = 0;
    bool mCountedExactly = true;
};

// A poll finds and counts the record of each of its sockets, so these steps are inline.

inline TqRecordTable::Entry* TqRecordTable::findExpected(const BrelVeshSockAddrUnion& source,
                                                         const BrelVeshSockAddrUnion& destination) {
    Entry* const expected = guess();
    if (!expected || !expected->first.isOf(source, destination)) return nullptr;
    takeGuess();
    return &found(*expected);
}

inline void TqRecordTable::takeGuess() {
    // The kernel's dump has pushed the records out of the caches since the last poll.
    if (++mNext < mLastOrder.size()) __builtin_prefetch(mLastOrder[mNext]);
}

inline TqRecordTable::Entry& TqRecordTable::found(Entry& entry) {
    if (isPolled(entry.second)) mCountedExactly = false;
    return entry;
}

inline void TqRecordTable::markPolled(Entry& entry) {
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
