// How HuxConfigParameters makes its CQE block from a profile's element and the client's overrides.

#include <cmath>

#include "base/Log.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "profile/HuxClientConfigParser.h"
#include "profile/HuxConfigParameters.h"
#include "profile/ThresholdRules.h"

namespace {

using Overrides = _CQEClientOverridesArray;

constexpr LogModule kLogModule = LogModule::kCore;

constexpr struct {
    const char* name;
    float BrelOstrelConfigType::*weight;
} kRetryWeights[] = {
    {"Retry Metric Weight 2a", &BrelOstrelConfigType::RetryMetricWeight2a},
    {"Multi-Retry Metric Weight 2a", &BrelOstrelConfigType::MultiRetryMetricWeight2a},
    {"Retry Metric Weight 2b", &BrelOstrelConfigType::RetryMetricWeight2b},
    {"Multi-Retry Metric Weight 2b", &BrelOstrelConfigType::MultiRetryMetricWeight2b},
};

// The weights for a strong signal, and those for a weak one.
constexpr struct {
    const char* name;
    float BrelOstrelConfigType::*retry;
    float BrelOstrelConfigType::*multiRetry;
    float BrelOstrelConfigType::*fail;
} kWeightModels[] = {
    {"2a", &BrelOstrelConfigType::RetryMetricWeight2a,
     &BrelOstrelConfigType::MultiRetryMetricWeight2a, &BrelOstrelConfigType::FailMetricWeight2a},
    {"2b", &BrelOstrelConfigType::RetryMetricWeight2b,
     &BrelOstrelConfigType::MultiRetryMetricWeight2b, &BrelOstrelConfigType::FailMetricWeight2b},
};

template <typename Number>
void setTo(Number& field, double value) {
    field = static_cast<Number>(value);
}

void setTo(RssiByBand& field, double value) {
    field.fill(static_cast<int32_t>(value));
}

CQEConfigElement cqeElementAt(double ThresholdRange::*bound) {
    CQEConfigElement element;
    for (const auto& rule : kCqeRules) {
        std::visit([&](auto field) { setTo(element.*field, rule.range.*bound); }, rule.field);
    }
    return element;
}

// Makes an override outside `min` to `max` undefined. Returns whether it is defined.
bool keepIfValid(int16_t& dbm, int32_t min, int32_t max, const char* side, size_t band) {
    if (dbm != Overrides::kUndefined && (dbm < min || dbm > max)) {
        HUX_LOGE("Invalid RSSI%s Override value %d for band %zu, setting it to undefined", side,
                 dbm, band);
        dbm = Overrides::kUndefined;
    }
    return dbm != Overrides::kUndefined;
}

// Returns whether all of them are defined.
bool keepValidOverrides(Overrides& overrides) {
    const CQEConfigElement& min = HuxConfigParameters::CQE_MIN_CONFIG;
    const CQEConfigElement& max = HuxConfigParameters::CQE_MAX_CONFIG;
    bool allDefined = true;
    for (size_t band = 0; band < ORV_BAND_COUNT; ++band) {
        allDefined &= keepIfValid(overrides.bands[band].add, min.RSSIAddThreshold[band],
                                  max.RSSIAddThreshold[band], "Add", band);
        allDefined &= keepIfValid(overrides.bands[band].drop, min.RSSIDropThreshold[band],
                                  max.RSSIDropThreshold[band], "Drop", band);
    }
    return allDefined;
}

// How far the override of the 2.4 GHz band moves the profile's thresholds.
int shiftBy(int16_t overrideDbm, const RssiByBand& thresholds, const char* side) {
    if (overrideDbm == Overrides::kUndefined) return 0;
    HUX_LOGD("Applying RSSI%s override :%d", side, overrideDbm);
    return overrideDbm - thresholds[BAND_2_4_GHZ];
}

BrelTarskConfigType tarskThresholds(const CQEConfigElement& element) {
    return {
        .Rmp_Thr = element.RMP_THR,
        .Rmp_Cnt_Thr = saturate<uint32_t>(element.RMP_CNT_THR),
        .Rx_Mcs_Thr = saturate<uint32_t>(element.RX_MCS_THR),
        .Rx_Bw_Thr = saturate<uint32_t>(element.RX_BW_THR),
        .Tmd_Thr = element.TMD_THR,
        .Tmd_Cnt_Thr = saturate<uint32_t>(element.TMD_CNT_THR),
        .Tmr_Thr = element.TMR_THR,
        .Tmr_Cnt_Thr = saturate<uint32_t>(element.TMR_CNT_THR),
        .Tx_Mcs_Thr = saturate<uint32_t>(element.TX_MCS_THR),
        .Tx_Bw_Thr = saturate<uint32_t>(element.TX_BW_THR),
        .Rmp_Ubcnt_Thr = saturate<uint32_t>(element.RMP_UBCNT_THR),
        .Tmr_Ubcnt_Thr = saturate<uint32_t>(element.TMR_UBCNT_THR),
        .Peram_Thr = element.PERAM_THR,
        .Peram_Cnt_Thr = saturate<uint32_t>(element.PERAM_CNT_THR),
        .Peram_Ubcnt_Thr = saturate<uint32_t>(element.PERAM_UBCNT_THR),
        .Cqe_Tput_Thr = element.CQE_TPUT_THR,
    };
}

// A profile has no fail weights, so those of `previous` are carried over.
BrelOstrelConfigType ostrelThresholds(const CQEConfigElement& element,
                                      const BrelOstrelConfigType& previous) {
    return {
        .RSSIModelThreshold = saturate<int32_t>(element.RSSIModelThreshold),
        .FrameCntThreshold = saturate<uint32_t>(element.FrameCntThreshold),
        .ColdStartThreshold = saturate<uint32_t>(element.ColdStartThreshold),
        .MACMibThreshold2a = element.MACMibThreshold2a,
        .MACMibThreshold2b = element.MACMibThreshold2b,
        .RetryMetricWeight2a = element.RetryMetricWeight2a,
        .RetryMetricWeight2b = element.RetryMetricWeight2b,
        .MultiRetryMetricWeight2a = element.MultiRetryMetricWeight2a,
        .MultiRetryMetricWeight2b = element.MultiRetryMetricWeight2b,
        .FailMetricWeight2a = previous.FailMetricWeight2a,
        .FailMetricWeight2b = previous.FailMetricWeight2b,
    };
}

// What the two retry weights leave of a vector of length 1. They may leave nothing.
float failWeight(float retry, float multiRetry) {
    const float both = retry + multiRetry;
    return std::sqrt(std::max(0.0F, 1 - retry * retry - both * both));
}

bool areTimersValid(const BrelCQEConfigType& block) {
    const CQEConfigElement& min = HuxConfigParameters::CQE_MIN_CONFIG;
    const CQEConfigElement& max = HuxConfigParameters::CQE_MAX_CONFIG;
    const bool intervalValid = block.RSSIAveragingInterval >= min.RSSIAveragingInterval &&
                               block.RSSIAveragingInterval <= max.RSSIAveragingInterval;
    if (!intervalValid) {
        HUX_LOGW("RSSIAveragingInterval is not within valid range %d to %d.",
                 min.RSSIAveragingInterval, max.RSSIAveragingInterval);
    }
    const bool timerValid = std::cmp_less_equal(block.CQETimer, max.CQETimer);
    if (!timerValid) {
        HUX_LOGW("CQETimer is set incorrectly. It is not in the valid range %d to %d.",
                 min.CQETimer, max.CQETimer);
    }
    return intervalValid && timerValid;
}

void traceCommonValues(const BrelCQEConfigType& block) {
    for (size_t band = 0; band < ORV_BAND_COUNT; ++band) {
        HUX_LOGT(" %s RSSIAddThreshold: %d", kBandNames[band], block.RSSIAddThreshold[band]);
        HUX_LOGT(" %s RSSIDropThreshold: %d", kBandNames[band], block.RSSIDropThreshold[band]);
    }
    HUX_LOGT(" RSSIMacTimerThreshold: %d", block.RSSIMacTimerThreshold);
    HUX_LOGT(" RSSIAveragingInterval: %d", block.RSSIAveragingInterval);
    HUX_LOGT(" CQETimer: %u", block.CQETimer);
    HUX_LOGT(" MACHysteresisTimer: %u", block.MACHysteresisTimer);
}

void traceOstrelValues(const BrelCQEConfigType& block) {
    const BrelOstrelConfigType& ostrel = block.ostrelConfigType;
    traceCommonValues(block);
    HUX_LOGT(" MACStatsAveragingAlpha: %f", block.MACStatsAveragingAlpha);
    HUX_LOGT(" RSSIModelThreshold: %d", ostrel.RSSIModelThreshold);
    HUX_LOGT(" FrameCntThreshold: %u", ostrel.FrameCntThreshold);
    HUX_LOGT(" ColdStartThreshold: %u", ostrel.ColdStartThreshold);
    HUX_LOGT(" MACMibThreshold2a: %f", ostrel.MACMibThreshold2a);
    HUX_LOGT(" MACMibThreshold2b: %f", ostrel.MACMibThreshold2b);
    for (const auto& row : kRetryWeights) HUX_LOGT(" %s: %f", row.name, ostrel.*row.weight);
}

}  // namespace

const CQEConfigElement HuxConfigParameters::CQE_MIN_CONFIG = cqeElementAt(&ThresholdRange::min);
const CQEConfigElement HuxConfigParameters::CQE_MAX_CONFIG = cqeElementAt(&ThresholdRange::max);

void HuxConfigParameters::copyCqeAndsf(const CQEConfigElement& element) {
    const BrelCQEConfigType previous = mCqe;
    mCqe.wlanChipSetType = HuxClientConfigParser::getInstance()->chipsetClass();
    applyRssiThresholds(element);
    mCqe.RSSIMacTimerThreshold = element.RSSIMacTimerThreshold;
    mCqe.RSSIAveragingInterval = element.RSSIAveragingInterval;
    mCqe.MACHysteresisTimer = element.MACHysteresisTimer;
    mCqe.MACStatsAveragingAlpha = element.MACStatsAveragingAlpha;
    mCqe.CQETimer = element.CQETimer;
    if (isTarskFamily(mCqe.wlanChipSetType)) {
        mCqe.tarskConfigType = tarskThresholds(element);
        return;
    }

    // The block starts as an Ostrel one and the device's class never changes, so `previous` is one.
    mCqe.ostrelConfigType = ostrelThresholds(element, previous.ostrelConfigType);
    if (isCQEOstrelCfgValid(mCqe) != ORV_RET_OK) {
        HUX_LOGE("CQE Cfg is not valid.");
        return;
    }
    HUX_LOGT("CQE Configuration updated");
    UpdateCfgFailWeight(previous);
}

void HuxConfigParameters::applyRssiThresholds(const CQEConfigElement& element) {
    Overrides overrides = mOverrides;
    if (keepValidOverrides(overrides)) {
        for (size_t band = 0; band < ORV_BAND_COUNT; ++band) {
            mCqe.RSSIAddThreshold[band] = overrides.bands[band].add;
            mCqe.RSSIDropThreshold[band] = overrides.bands[band].drop;
        }
        return;
    }
    // Short of a full set only the first band counts, and the others keep their distance from it.
    const Overrides::Thresholds& first = overrides.bands[BAND_2_4_GHZ];
    updateCqeRSSIAddThreshold(element, shiftBy(first.add, element.RSSIAddThreshold, "Add"));
    updateCqeRSSIDropThreshold(element, shiftBy(first.drop, element.RSSIDropThreshold, "Drop"));
}

void HuxConfigParameters::updateCqeRSSIAddThreshold(const CQEConfigElement& element, int delta) {
    shiftThresholds(element.RSSIAddThreshold, delta, "Add", mCqe.RSSIAddThreshold);
}

void HuxConfigParameters::updateCqeRSSIDropThreshold(const CQEConfigElement& element, int delta) {
    shiftThresholds(element.RSSIDropThreshold, delta, "Drop", mCqe.RSSIDropThreshold);
}

void HuxConfigParameters::shiftThresholds(const RssiByBand& from, int delta, const char* side,
                                          int32_t (&to)[ORV_BAND_COUNT]) const {
    for (size_t band = 0; band < ORV_BAND_COUNT; ++band) {
        to[band] = from[band] + delta;
        if (!mLogBuffer) continue;
        mLogBuffer->addLogWithTimestamp(formatText("%s_%s %s %s Threshold is %d",
                                                   mOperatorName.c_str(), mProfileName.c_str(),
                                                   kBandNames[band], side, to[band]));
    }
}

OrvRetType HuxConfigParameters::isCQEOstrelCfgValid(BrelCQEConfigType config) {
    HUX_TRACE();
    if (VDBG) traceOstrelValues(config);
    const bool timersValid = areTimersValid(config);
    if (!timersValid) mCqe.CQETimer = 0;

    if (isWeightValid(config.MACStatsAveragingAlpha, "MAC Stats Avg Alpha", kFractionRange.min,
                      kFractionRange.max) != ORV_RET_OK) {
        return ORV_RET_ERROR;
    }
    const bool weightsValid = std::ranges::all_of(kRetryWeights, [&](const auto& row) {
        return isWeightValid(config.ostrelConfigType.*row.weight, row.name, kWeightRange.min,
                             kWeightRange.max) == ORV_RET_OK;
    });
    return timersValid && weightsValid ? ORV_RET_OK : ORV_RET_ERROR;
}

OrvRetType HuxConfigParameters::isWeightValid(float value, const char* name, float min, float max) {
    if (value >= min && value <= max) return ORV_RET_OK;
    HUX_LOGE("%s should be in the range [%.2f,%.2f], it is:[%f]", name, min, max, value);
    return ORV_RET_ERROR;
}

void HuxConfigParameters::UpdateCfgFailWeight(BrelCQEConfigType previous) {
    const BrelOstrelConfigType& before = previous.ostrelConfigType;
    BrelOstrelConfigType& now = mCqe.ostrelConfigType;
    for (const auto& [name, retry, multiRetry, fail] : kWeightModels) {
        if (now.*retry == before.*retry && now.*multiRetry == before.*multiRetry) continue;
        now.*fail = failWeight(now.*retry, now.*multiRetry);
        if (VDBG) HUX_LOGD("CQE Configuration FailMetricWeight%s %f recalculated", name, now.*fail);
    }
}

void HuxConfigParameters::dumpCqeParams() const {
    traceCommonValues(mCqe);
    if (isTarskFamily(mCqe.wlanChipSetType)) HUX_LOGT(" Rmp_Thr: %f", mCqe.tarskConfigType.Rmp_Thr);
}
