/*
 * Keeps each link's latest times in a ring and moves the preference when the preferred link was
 * clearly slower in every slot. A caller records a time for both links through
 * updateTcpSessionTime before it calls updateLqsInterface, which compares the rings slot by slot.
 */
#include "multilink/LinkPreference.h"

#include <algorithm>

#include "base/Log.h"

namespace {

constexpr LogModule kLogModule = LogModule::kMultilink;

}  // namespace

LinkPreference::LinkPreference(int count, int thresholdMillis)
    : mThresholdMillis(static_cast<uint32_t>(thresholdMillis)) {
    for (Ring& ring : mRings) ring.millis.resize(count);
}

void LinkPreference::updateTcpSessionTime(int link, uint32_t millis) {
    HUX_TRACE();
    HUX_LOGT("%s:%d ifaceNum %d time %d", HUX_HERE, link, millis);
    Ring& ring = mRings[link];
    ring.millis[ring.next] = millis;
    ring.next = (ring.next + 1) % ring.millis.size();
}

bool LinkPreference::updateLqsInterface() {
    HUX_TRACE();
    const int other = (mLqsIndex + 1) % kLinkCount;
    const auto isClearlySlower = [this](uint32_t millis, uint32_t otherMillis) {
        // The first test keeps the unsigned subtraction from wrapping. With a threshold of 50, 180
        // against 130 is not clearly slower, but 181 is.
        return millis > otherMillis && millis - otherMillis > mThresholdMillis;
    };
    if (!std::ranges::equal(mRings[mLqsIndex].millis, mRings[other].millis, isClearlySlower)) {
        return false;
    }
    HUX_LOGT("%s:%d Updating new LQS interface", HUX_HERE);
    mLqsIndex = other;
    return true;
}

void LinkPreference::reset() {
    for (Ring& ring : mRings) {
        std::ranges::fill(ring.millis, 0);
        ring.next = 0;
    }
    mLqsIndex = kSecondaryLink;
}
