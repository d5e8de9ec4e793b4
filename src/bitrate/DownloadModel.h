#pragma once

#include <cstdint>

#include "OrvEvents.h"

struct BrelBqeDownloadParams {
    static constexpr uint32_t kBytesPerMb = 1024 * 1024;

    float sizeMb = 0;
    uint32_t durationMillis = 0;

    uint64_t bytes() const { return static_cast<uint64_t>(double{sizeMb} * kBytesPerMb); }
};

// Sizes the active probe's download so that TCP gets through its slow start and then runs at full
// speed for a while, and times that download. BQSampling owns it.
class DownloadModel {
public:
    void refreshParamsFromConfig();
    // `maxBps` is the fastest link that the download has to be able to fill.
    BrelBqeDownloadParams compute(uint32_t maxBps) const;
    // Rounds up to a size that the server offers.
    static void applyGranularity(BrelBqeDownloadParams& params);

    // The life of one download, in this order. The host's timing may never come.
    void plan(uint32_t maxBps);
    void noteRequested();
    void adoptTiming(const OrvSrmJrttResultEventData& timing, uint32_t maxBps);
    // In bytes per second, if `bytes` have arrived by now.
    uint32_t rate(uint64_t bytes, uint64_t polledMillis) const;

    const BrelBqeDownloadParams& target() const { return mTarget; }

private:
    void resize(uint32_t maxBps, uint32_t jrttMillis, int64_t ipcDelay);

    uint32_t mRttMillis = 250'000;
    uint32_t mMssBytes = 1360;
    uint32_t mCongToSlowRatio = 1;

    BrelBqeDownloadParams mTarget;
    // The download began `mJrttMillis` before the date `mGetTsMillis`.
    int64_t mGetTsMillis = 0;
    uint32_t mJrttMillis = 0;
};
