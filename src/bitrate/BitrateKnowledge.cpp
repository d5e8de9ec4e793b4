#include "bitrate/BitrateKnowledge.h"

#include "base/Clock.h"
#include "base/Log.h"
#include "base/Text.h"
#include "bitrate/Rates.h"
#include "policy/OrvPolicyConfig.h"

namespace {

constexpr LogModule kLogModule = LogModule::kBitrate;

constexpr uint8_t kHasCrowdFigures = ICD_HAS_THROUGHPUT | ICD_HAS_THROUGHPUT_DEVIATION;

}  // namespace

void BitrateKnowledge::load() {
    mLoadFailed = !mStore.init();
    readStore();
}

bool BitrateKnowledge::retryLoad() {
    if (!mLoadFailed || !mStore.init()) return false;
    mLoadFailed = false;
    readStore();
    return true;
}

void BitrateKnowledge::readStore() {
    mHistory.sync(mDbOperator, policyOrDefaults().bqe.BQE_Past_Size);
    mMbw.init(mDbOperator);
    mProb.init(mDbOperator);
    mQuota.init(mDbOperator);
}

void BitrateKnowledge::addResult(const std::string& bssid, const BrelBqeResult& result) {
    mHistory.addResult(bssid, result, BrelBqeBssidHistory::kMaxBssids,
                       policyOrDefaults().bqe.BQE_Past_Size, mDbOperator);
}

void BitrateKnowledge::addServerFigures(const OrvSrmIcdResultEventData& figures) {
    HUX_TRACE();
    HUX_LOGD("Received ICD result: %u bssid: %s BQE quota %u prob %u Mbw %u tput dl %u sdev %u",
             figures.result, textOr(figures.bssid, "null"), figures.bqeQuota,
             figures.bqeProbability, figures.maxBandwidthKbps, figures.throughputKbps,
             figures.throughputDeviationKbps);
    replaceCrowdInfo(figures);

    const auto take = [&](auto& param, const char* name, OrvIcdResultFlag flag, uint32_t value) {
        if (figures.flags & flag) {
            param.set(value, mDbOperator);
        } else {
            HUX_LOGD("BQE %s not present in ICD parameters message", name);
        }
    };
    take(mProb, "probability", ICD_HAS_PROBABILITY, static_cast<uint8_t>(figures.bqeProbability));
    take(mMbw, "mbw", ICD_HAS_MAX_BANDWIDTH, fromKbps(figures.maxBandwidthKbps));
    take(mQuota, "quota", ICD_HAS_BQE_QUOTA, figures.bqeQuota);
}

void BitrateKnowledge::replaceCrowdInfo(const OrvSrmIcdResultEventData& figures) {
    const std::string bssid = textOr(figures.bssid);
    if (bssid.empty()) {
        HUX_LOGW("refusing crowd figures without a BSSID");
    } else if ((figures.flags & kHasCrowdFigures) == kHasCrowdFigures) {
        mCrowd.setCrowdInfo(bssid, {.perform = true,
                                    .time = epochSeconds(),
                                    .throughput = fromKbps(figures.throughputKbps),
                                    .stdDev = fromKbps(figures.throughputDeviationKbps)});
    } else {
        HUX_LOGD(
            "BQE TPUT and BQE STDEV not present in ICD parameters message, forgetting the old "
            "parameters");
        mCrowd.setCrowdInfo(bssid, {});
    }
}
