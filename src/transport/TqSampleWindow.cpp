#include "transport/TqSampleWindow.h"

#include <bit>

TqSampleWindow::TqSampleWindow(const TqSampleWindow& other) {
    *this = other;
}

TqSampleWindow& TqSampleWindow::operator=(const TqSampleWindow& other) {
    if (this == &other) return *this;
    if (other.mSize > kInline) {
        const uint32_t capacity = std::bit_ceil(other.mSize);
        moveTo(std::make_unique<uint8_t[]>(capacity), capacity, other);
    } else {
        moveTo(nullptr, kInline, other);
    }
    mCounts = other.mCounts;
    return *this;
}

void TqSampleWindow::grow() {
    const uint32_t capacity = mCapacity * 2;
    moveTo(std::make_unique<uint8_t[]>(capacity), capacity, *this);
}

void TqSampleWindow::moveTo(std::unique_ptr<uint8_t[]> ring, uint32_t capacity,
                            const TqSampleWindow& from) {
    // `from` may be this window, whose slots stay readable until the new ring takes their place.
    std::array<uint8_t, kInline> inlineCopy{};
    uint8_t* const target = ring ? ring.get() : inlineCopy.data();
    for (size_t index = 0; index < from.mSize; ++index) {
        target[index] = from.data()[from.slotAt(index)];
    }
    mSize = from.mSize;
    if (ring) {
        mHeap = std::move(ring);
    } else {
        mInline = inlineCopy;
        mHeap.reset();
    }
    mCapacity = capacity;
    mFirst = 0;
}
