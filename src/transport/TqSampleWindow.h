#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

// What one poll shows of one socket. Only a socket that is receiving and not sending tells
// anything.
struct TqSample {
    enum OrvTqeSampleResultType : uint32_t { INVALID, BAD, GOOD };

    OrvTqeSampleResultType result = INVALID;
};

// A socket's latest samples, the oldest first, and how many of them have each result.
//
// Every poll reads the counts of every socket, so they are kept as samples come and go rather than
// counted. A window of the usual length lies inside its record: the kernel's dump has swept the
// caches by the time the poll reaches a socket, and a second block of memory would cost a second
// trip to fetch it. The samples lie in a ring, so that a full window takes each new sample in
// place of its oldest without moving the others.
class TqSampleWindow {
public:
    TqSampleWindow() = default;
    TqSampleWindow(const TqSampleWindow& other);
    TqSampleWindow& operator=(const TqSampleWindow& other);
    ~TqSampleWindow() = default;

    size_t size() const { return mSize; }
    TqSample operator[](size_t index) const { return {resultOf(data()[slotAt(index)])}; }
    uint32_t count(TqSample::OrvTqeSampleResultType result) const {
        return mCounts[slotOf(result)];
    }

    void push_back(TqSample sample);
    // Drops the `count` oldest, or all of them when there are no more.
    void dropOldest(size_t count);
    // Adds a sample to a window of `limit` samples at most, dropping the oldest first as needed.
    void pushWithin(TqSample sample, size_t limit);

private:
    // A power of two, as every capacity is.
    static constexpr size_t kInline = 16;
    // The three results, and one slot for any other value, which counts as none of them.
    static constexpr size_t kSlots = 4;

    static uint8_t slotOf(uint32_t result) { return result < kSlots ? result : kSlots - 1; }

    static TqSample::OrvTqeSampleResultType resultOf(uint8_t stored) {
        return static_cast<TqSample::OrvTqeSampleResultType>(stored);
    }

    const uint8_t* data() const { return mHeap ? mHeap.get() : mInline.data(); }
    uint8_t* data() { return mHeap ? mHeap.get() : mInline.data(); }
    // Where the sample of this age lies, the oldest being 0.
    size_t slotAt(size_t index) const { return (mFirst + index) & (mCapacity - 1); }
    // Doubles the capacity, for one more sample than a full window holds.
    void grow();
    // Holds the samples in a ring of `capacity` slots, the oldest in the first.
    void moveTo(std::unique_ptr<uint8_t[]> ring, uint32_t capacity, const TqSampleWindow& from);

    uint32_t mSize = 0;
    uint32_t mCapacity = kInline;
    uint32_t mFirst = 0;  // the slot of the oldest
    std::array<uint32_t, kSlots> mCounts{};
    std::array<uint8_t, kInline> mInline{};
    std::unique_ptr<uint8_t[]> mHeap;  // once a window outgrows mInline
};

// A poll adds a sample to the record of each of its sockets, so these steps are inline.

inline void TqSampleWindow::push_back(TqSample sample) {
    if (mSize == mCapacity) grow();
    const uint8_t slot = slotOf(sample.result);
    data()[slotAt(mSize++)] = slot;
    ++mCounts[slot];
}

inline void TqSampleWindow::pushWithin(TqSample sample, size_t limit) {
    if (mSize != limit || limit == 0) {
        if (mSize >= limit) dropOldest(mSize - limit + 1);
        push_back(sample);
        return;
    }
    // A full window, as after every poll but the first few: the sample takes the oldest's place in
    // the counts, and the slot after the newest, which is the oldest's own once the ring is full.
    uint8_t* const samples = data();
    const uint8_t slot = slotOf(sample.result);
    --mCounts[samples[mFirst]];
    samples[slotAt(mSize)] = slot;
    ++mCounts[slot];
    mFirst = slotAt(1);
}

inline void TqSampleWindow::dropOldest(size_t count) {
    const size_t dropped = std::min<size_t>(count, mSize);
    const uint8_t* samples = data();
    for (size_t index = 0; index < dropped; ++index) --mCounts[samples[slotAt(index)]];
    mFirst = slotAt(dropped);
    mSize -= static_cast<uint32_t>(dropped);
}
