#pragma once

#include <cstdint>
#include <set>

#include "bitrate/DownloadModel.h"
#include "policy/BrelModulesConfigType.h"

// Turns readings of a received-byte counter into bursts. In the passive phase it keeps the rates of
// the fastest bursts, and in the active phase it adds up a download. BQSampling owns it and takes
// the readings when it is told to.
class ByteSampler {
public:
    enum class Mode : uint32_t { kEvaluating, kSampling, kBurst };
    enum class Phase : uint32_t { kPassive, kActive };

    void configure(const BrelBeePollParametersType& poll);
    void enterActivePhase() { mPhase = Phase::kActive; }

    // Both take a reading, and return the milliseconds until the next.
    int start(uint32_t byteCount);
    int tick(uint32_t byteCount);
    void restartClock() { mTicks = 0; }
    void stop() { mMode = Mode::kEvaluating; }

    // The stop rule of each phase.
    bool hasOutlasted(uint32_t durationMillis) const;
    bool hasFinished(const BrelBqeDownloadParams& download) const;

    Mode mode() const { return mMode; }
    Phase phase() const { return mPhase; }
    uint64_t burstBytes() const { return mTotalBurstBytes; }
    uint64_t elapsedMillis() const { return mTicks * mPoll.PollInterval; }

    // In bytes per second.
    void insertRate(uint32_t rate);
    uint32_t averageRate() const;

    void logProgress(const BrelBqeDownloadParams& download) const;
    void dump() const;

private:
    int beginBurst(uint32_t byteCount);
    void continueBurst(uint32_t byteCount);
    void endBurst(uint32_t byteCount);
    unsigned ticksPerBurstReading() const;
    void logElapsed(uint32_t durationMillis) const;

    BrelBeePollParametersType mPoll;
    Mode mMode = Mode::kSampling;
    Phase mPhase = Phase::kPassive;
    uint32_t mLastByteCount = 0;
    uint64_t mTotalBurstBytes = 0;
    uint64_t mTicks = 0;
    unsigned mBurstTicks = 0;
    std::multiset<uint32_t> mRates;  // at most TopN
};
