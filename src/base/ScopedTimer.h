#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

#include "OrvTimer.h"

// One timer of the host's. Starting it again replaces it, and destroying it cancels it. The
// callback may do either, so it may also destroy the timer's owner.
class ScopedTimer {
public:
    using Delay = std::chrono::milliseconds;

    // Longer delays are cut to this, about 24 days.
    static constexpr Delay kLongestDelay{INT32_MAX};

    explicit ScopedTimer(OrvTimer& service) : mService(service) {}
    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;
    ~ScopedTimer() { cancel(); }

    // No longer armed by the time `callback` runs, whatever it returns.
    void startOnce(Delay delay, OrvTimer::Callback callback, void* data) {
        start(delay, callback, data, false);
    }

    // Armed until it is cancelled or `callback` returns OrvTimer::kDone.
    void startRepeating(Delay delay, OrvTimer::Callback callback, void* data) {
        start(delay, callback, data, true);
    }

    void cancel() {
        const int id = std::exchange(mId, kNone);
        if (mCancelledWhileRunning) {
            *std::exchange(mCancelledWhileRunning, nullptr) = true;
        } else if (id > kNone) {
            mService.removeTimedCallback(id);
        }
    }

    bool isArmed() const { return mId > kNone; }

    // For log lines.
    int id() const { return mId; }

private:
    static constexpr int kNone = 0;

    void start(Delay delay, OrvTimer::Callback callback, void* data, bool repeating) {
        cancel();
        mCallback = callback;
        mData = data;
        mId = mService.addTimedCallback(std::clamp(delay, Delay::zero(), kLongestDelay).count(),
                                        repeating ? fireRepeating : fireOnce, this);
    }

    static int fireOnce(void* timer) {
        auto& self = *static_cast<ScopedTimer*>(timer);
        self.mId = kNone;
        self.mCallback(self.mData);
        return OrvTimer::kDone;
    }

    static int fireRepeating(void* timer) {
        auto& self = *static_cast<ScopedTimer*>(timer);
        bool cancelled = false;
        self.mCancelledWhileRunning = &cancelled;
        const int next = self.mCallback(self.mData);
        // `self` may be gone, or stand for a new timer by now.
        if (cancelled) return OrvTimer::kDone;  // NOLINT(clang-analyzer-core.StackAddressEscape)
        self.mCancelledWhileRunning = nullptr;
        if (next < 0) self.mId = kNone;
        return next;
    }

    OrvTimer& mService;
    OrvTimer::Callback mCallback = nullptr;
    void* mData = nullptr;
    int mId = kNone;
    bool* mCancelledWhileRunning = nullptr;
};
