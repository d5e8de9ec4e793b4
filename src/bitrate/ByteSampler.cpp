#include "bitrate/ByteSampler.h"

#include <algorithm>
#include <cinttypes>
#include <numeric>

#include "base/Log.h"
#include "base/Percent.h"
#include "bitrate/Rates.h"

namespace {

constexpr LogModule kLogModule = LogModule::kBitrate;

// A download that has come this far when its time is up counts as complete.
constexpr double kEnoughPercent = 80;

}  // namespace

void ByteSampler::configure(const BrelBeePollParametersType& poll) {
    mPoll = poll;
    mPoll.BurstDuration = std::max<uint8_t>(poll.BurstDuration, 1);
}

int ByteSampler::start(uint32_t byteCount) {
    mMode = Mode::kSampling;
    mLastByteCount = byteCount;
    mTotalBurstBytes = 0;
    mTicks = 0;
    mBurstTicks = 0;
    HUX_LOGD("Current byteCounter(StartSamplingCB):[%u], totalBurstBytesRead:[%" PRIu64 "]",
             byteCount, mTotalBurstBytes);
    return mPoll.PollInterval;
}

int ByteSampler::tick(uint32_t byteCount) {
    HUX_LOGT("Current byteCounter(Expired CB):[%u]", byteCount);
    if (mMode == Mode::kBurst) {
        continueBurst(byteCount);
        return mPoll.PollInterval;
    }
    ++mTicks;
    // Any change is traffic, because the counter wraps.
    return byteCount != mLastByteCount ? beginBurst(byteCount) : mPoll.PollInterval;
}

int ByteSampler::beginBurst(uint32_t byteCount) {
    const int delay = mPoll.PollInterval * ticksPerBurstReading();
    HUX_LOGT("Switching to burst mode, next delay %d", delay);
    mMode = Mode::kBurst;
    mBurstTicks = 1;
    if (delay > 0) return delay;
    // A burst of a single tick is over as soon as it is seen.
    endBurst(byteCount);
    return mPoll.PollInterval;
}

void ByteSampler::continueBurst(uint32_t byteCount) {
    mTicks += ticksPerBurstReading();
    mBurstTicks += ticksPerBurstReading();
    if (mBurstTicks >= mPoll.BurstDuration) endBurst(byteCount);
}

void ByteSampler::endBurst(uint32_t byteCount) {
    HUX_LOGT("byteCounter:[%u], initialBurstBytesRead:[%u], totalBurstBytesRead:[%" PRIu64 "]",
             byteCount, mLastByteCount, mTotalBurstBytes);
    const uint32_t bytes = byteCount - mLastByteCount;
    mTotalBurstBytes += bytes;
    if (mPhase == Phase::kPassive) {
        insertRate(bytesPerSecond(bytes, mPoll.BurstDuration * mPoll.PollInterval));
        if (isLogged(ORV_LOG_DEBUG)) averageRate();  // which logs it
    }
    HUX_LOGT("Switching back to sampling mode...");
    mMode = Mode::kSampling;
    mBurstTicks = 0;
    mLastByteCount = byteCount;
}

// Passive sampling sleeps through the rest of a burst. A download is watched at every tick.
unsigned ByteSampler::ticksPerBurstReading() const {
    return mPhase == Phase::kActive ? 1 : mPoll.BurstDuration - 1;
}

bool ByteSampler::hasOutlasted(uint32_t durationMillis) const {
    logElapsed(durationMillis);
    if (elapsedMillis() <= durationMillis) return false;
    HUX_LOGD("Stopping because because ticks[%" PRIu64 "]*pollInterval[%u] >= duration[%u]", mTicks,
             mPoll.PollInterval, durationMillis);
    return true;
}

bool ByteSampler::hasFinished(const BrelBqeDownloadParams& download) const {
    const uint64_t target = download.bytes();
    const uint64_t duration = download.durationMillis;
    if (mTotalBurstBytes >= target) {
        HUX_LOGD("Stopping because totalBurstBytesRead[%" PRIu64
                 "] >=  totalBytestoDownload[%" PRIu64 "]",
                 mTotalBurstBytes, target);
        return true;
    }
    if (elapsedMillis() > 2 * duration) {
        HUX_LOGD("Stopping because BQE has already run twice as long");
        return true;
    }
    const bool justExpired =
        elapsedMillis() >= duration && elapsedMillis() < duration + mPoll.PollInterval;
    if (justExpired && mTotalBurstBytes * kWholePercent >= target * kEnoughPercent) {
        HUX_LOGD("Stopping because totalBurstBytesRead[%" PRIu64
                 "] >= %2.0f percent of totalBytestoDownload[%" PRIu64
                 "] and file duration exceeded",
                 mTotalBurstBytes, kEnoughPercent, target);
        return true;
    }
    return false;
}

void ByteSampler::logProgress(const BrelBqeDownloadParams& download) const {
    logElapsed(download.durationMillis);
    HUX_LOGT("Total Burst Bytes read %" PRIu64 ", Bytes to download %" PRIu64, mTotalBurstBytes,
             download.bytes());
}

void ByteSampler::logElapsed(uint32_t durationMillis) const {
    HUX_LOGT("Elapsed ticks %" PRIu64 " poll interval %d, bqe duration %u", mTicks,
             mPoll.PollInterval, durationMillis);
}

void ByteSampler::insertRate(uint32_t rate) {
    HUX_LOGT("Sample set size before insertion %zu", mRates.size());
    if (mRates.size() >= mPoll.TopN) {
        if (*mRates.begin() >= rate) {
            HUX_LOGT("Bitrate %u is less the minimum value in the sample set %u, discarding...",
                     bitsPerSecond(rate), *mRates.begin());
            return;
        }
        mRates.erase(mRates.begin());
    }
    mRates.insert(rate);
    HUX_LOGT("Inserting bitrate %u", bitsPerSecond(rate));
    HUX_LOGT("Sample set size after insertion %zu", mRates.size());
    dump();
}

uint32_t ByteSampler::averageRate() const {
    HUX_LOGT("Sample set: %zu,num elts: %d", mRates.size(), mPoll.TopN);
    const uint64_t sum = std::accumulate(mRates.begin(), mRates.end(), uint64_t{0});
    HUX_LOGT("Iterated num elts: %zu", mRates.size());
    if (mRates.empty()) {
        HUX_LOGD("Sample bitrate set is empty");
        return 0;
    }
    const uint32_t average = sum / mRates.size();
    HUX_LOGD("Average bitrate over %zu elements is %u bps", mRates.size(), bitsPerSecond(average));
    return average;
}

void ByteSampler::dump() const {
    if (!isLogged(ORV_LOG_TRACE)) return;
    HUX_LOGT("rat %d poll %d state %d", ORV_RAT_WLAN, static_cast<int>(mMode),
             static_cast<int>(mPhase));
    HUX_LOGT("Sample set size: %zu", mRates.size());
    for (const uint32_t rate : mRates) HUX_LOGT("Bitrate: %u", bitsPerSecond(rate));
}
