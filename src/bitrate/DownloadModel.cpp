#include "bitrate/DownloadModel.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>

#include "base/Clock.h"
#include "base/Log.h"
#include "bitrate/Rates.h"
#include "policy/OrvPolicyConfig.h"

namespace {

constexpr LogModule kLogModule = LogModule::kBitrate;

constexpr double kSecondsPerMilli = 0.001;

constexpr float kSmallestMb = 0.1F;
constexpr float kLargestMb = 5.0F;
constexpr float kCoarseFromMb = 1.0F;
constexpr float kFineStepsPerMb = 20;
constexpr float kCoarseStepsPerMb = 10;

float nextOfferedSize(float sizeMb) {
    if (sizeMb < kSmallestMb) return kSmallestMb;
    if (sizeMb >= kLargestMb) return kLargestMb;
    const float stepsPerMb = sizeMb < kCoarseFromMb ? kFineStepsPerMb : kCoarseStepsPerMb;
    return (std::trunc(sizeMb * stepsPerMb) + 1) / stepsPerMb;
}

}  // namespace

void DownloadModel::refreshParamsFromConfig() {
    HUX_TRACE();
    const BrelBqeConfigType& config = policyOrDefaults().bqe;
    mRttMillis = config.default_rtt;
    mMssBytes = config.Default_mss;
    mCongToSlowRatio = config.cong2slow;
}

BrelBqeDownloadParams DownloadModel::compute(uint32_t maxBps) const {
    HUX_LOGD("currentMaxBwBitsPerSec: %u, currentRttMillis: %u, mssBytes:%u, congToSlowRatio: %u",
             maxBps, mRttMillis, mMssBytes, mCongToSlowRatio);
    const double segmentsInFlight =
        mRttMillis * kSecondsPerMilli * maxBps / (double{kBitsPerByte} * mMssBytes);
    // The window doubles with each round trip. fmax also stands in for a NaN.
    const auto rounds = static_cast<float>(std::fmax(1.0, std::log2(segmentsInFlight)));
    const float slowStartMillis = static_cast<float>(mRttMillis) * rounds;

    const uint32_t fullRate = maxBps / kBitsPerByte;
    const double slowStartBytes = (std::exp2(double{rounds}) - 1) * mMssBytes;
    const double fullSpeedBytes =
        fullRate * double{slowStartMillis} * kSecondsPerMilli * mCongToSlowRatio;
    const auto bytes = saturate<uint32_t>(slowStartBytes + fullSpeedBytes);

    const BrelBqeDownloadParams params{
        .sizeMb = static_cast<float>(bytes) / BrelBqeDownloadParams::kBytesPerMb,
        .durationMillis = saturate<uint32_t>(slowStartMillis * (mCongToSlowRatio + 1))};
    HUX_LOGD("File size computation results:R[%.2f],  File size:[%.2f MB], File Duration:[%u ms]",
             rounds, params.sizeMb, params.durationMillis);
    return params;
}

void DownloadModel::applyGranularity(BrelBqeDownloadParams& params) {
    HUX_LOGD("Before applying fine granularity  File size:[%.2f MB]", params.sizeMb);
    params.sizeMb = nextOfferedSize(params.sizeMb);
    HUX_LOGD("After applying fine granularity  File size:[%.2f MB]", params.sizeMb);
}

void DownloadModel::plan(uint32_t maxBps) {
    refreshParamsFromConfig();
    mTarget = compute(maxBps);
    applyGranularity(mTarget);
    HUX_LOGD("After round-up: to download %.2f MB, max active BQEduration: %u ms", mTarget.sizeMb,
             mTarget.durationMillis);
}

void DownloadModel::noteRequested() {
    mGetTsMillis = epochMillis();
    mJrttMillis = 0;
}

void DownloadModel::adoptTiming(const OrvSrmJrttResultEventData& timing, uint32_t maxBps) {
    const timespec now = readClock(CLOCK_REALTIME).value_or(timespec{});
    HUX_LOGD("Continuing with SRATE measurement, Current TS:[%ld s, %ld ns]", now.tv_sec,
             now.tv_nsec);
    const int64_t getTs = int64_t{timing.getTsSeconds} * kMillisPerSecond + timing.getTsMillis;
    resize(maxBps, timing.jrttMillis, std::max<int64_t>(millisBetween({}, now) - getTs, 0));

    // A date before the request belongs to an earlier download, or to none.
    if (getTs < mGetTsMillis) return;
    mGetTsMillis = getTs;
    mJrttMillis = timing.jrttMillis;
}

void DownloadModel::resize(uint32_t maxBps, uint32_t jrttMillis, int64_t ipcDelay) {
    refreshParamsFromConfig();
    mRttMillis = std::min(mRttMillis, jrttMillis / 2);
    HUX_LOGD("Set current RTT to [%u ms], IPC delay calculated:[%" PRId64 " ms]", mRttMillis,
             ipcDelay);
    const BrelBqeDownloadParams resized = compute(maxBps);
    HUX_LOGD("Download params new file size:[%.2f MB], new file time:[%u ms]", resized.sizeMb,
             resized.durationMillis);

    // No more can arrive than was requested.
    mTarget.sizeMb = std::min(mTarget.sizeMb, resized.sizeMb);
    if (resized.durationMillis <= jrttMillis + ipcDelay) {
        HUX_LOGD("File duration:[%u ms] < ( jrtt:[%u ms] + ipcDelay:[%" PRId64 " ms] ",
                 resized.durationMillis, jrttMillis, ipcDelay);
        return;
    }
    mTarget.durationMillis = resized.durationMillis - ipcDelay;
    HUX_LOGD("Setting new BQE duration to:[%u ms]", mTarget.durationMillis);
}

uint32_t DownloadModel::rate(uint64_t bytes, uint64_t polledMillis) const {
    const int64_t now = epochMillis();
    const int64_t elapsed = std::max<int64_t>(now - mGetTsMillis, 0) + mJrttMillis;
    const uint32_t result = bytesPerSecond(bytes, elapsed);
    HUX_LOGD("Srate Calculation:BPS average[%u], bytes:[%" PRIu64 "], pollDurationMillis:[%" PRIu64
             "],currentTsMillis:[%" PRId64 "], jrttMillis:[%u], getTsMillis:[%" PRId64 "]",
             result, bytes, polledMillis, now, mJrttMillis, mGetTsMillis);
    return result;
}
