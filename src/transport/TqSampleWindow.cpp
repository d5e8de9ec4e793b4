#include "transport/TqSampleWindow.h"

#include <algorithm>
#include <cstring>

TqSampleWindow::TqSampleWindow(const TqSampleWindow& other) {
    *this = other;
}

TqSampleWindow& TqSampleWindow::operator=(const TqSampleWindow& other) {
    if (this == &other) return *this;
    mHeap.reset();
    mCapacity = kInline;
    if (other.mSize > kInline) {
        mHeap = std::make_unique<uint8_t[]>(other.mSize);
        mCapacity = other.mSize;
    }
    mSize = other.mSize;
    mCounts = other.mCounts;
    std::copy_n(other.data(), other.mSize, data());
    return *this;
}

void TqSampleWindow::push_back(TqSample sample) {
    if (mSize == mCapacity) {
        const uint32_t capacity = mCapacity * 2;
        auto grown = std::make_unique<uint8_t[]>(capacity);
        std::copy_n(data(), mSize, grown.get());
        mHeap = std::move(grown);
        mCapacity = capacity;
    }
    const uint8_t slot = slotOf(sample.result);
    data()[mSize++] = slot;
    ++mCounts[slot];
}

void TqSampleWindow::dropOldest(size_t count) {
    const size_t dropped = std::min<size_t>(count, mSize);
    uint8_t* samples = data();
    for (size_t index = 0; index < dropped; ++index) --mCounts[samples[index]];
    mSize -= dropped;
    std::memmove(samples, samples + dropped, mSize);
}
