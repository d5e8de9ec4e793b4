#pragma once

#include <variant>

#include "profile/HuxClientConfig.h"

// The values that a profile's threshold elements hold, with their units and inclusive ranges.

struct BitrateRule {
    const char* name;  // the Type of a RadioTechnology
    uint32_t BQEConfigElement::*field;
    int32_t max;                        // bits per second, from 0
    const char* suffix = "_Threshold";  // follows the name in the line about a bad value
};

inline constexpr BitrateRule kBitrateRules[] = {
    {"CDMA2000", &BQEConfigElement::CDMA2000_Threshold, 10'000'000, ""},
    {"EVDO_0", &BQEConfigElement::EVDO_0_Threshold, 10'000'000},
    {"EVDO_A", &BQEConfigElement::EVDO_A_Threshold, 10'000'000},
    {"EVDO_B", &BQEConfigElement::EVDO_B_Threshold, 10'000'000},
    {"EDGE", &BQEConfigElement::EDGE_Threshold, 10'000'000},
    {"UMTS", &BQEConfigElement::UMTS_Threshold, 50'000'000},
    {"HSPA", &BQEConfigElement::HSPA_Threshold, 50'000'000},
    {"HSDPA", &BQEConfigElement::HSDPA_Threshold, 168'000'000},
    {"GPRS", &BQEConfigElement::GPRS_Threshold, 171'000},
    {"LTE", &BQEConfigElement::LTE_Threshold, 100'000'000},
    {"EHRPD", &BQEConfigElement::EHRPD_Threshold, 3'100'000},
    {"HSPAP", &BQEConfigElement::HSPAP_Threshold, 168'000'000},
};

struct ThresholdRange {
    double min = 0;
    double max = 0;
};

// The type of the field decides how the content is read.
template <typename Element>
struct ThresholdRule {
    const char* name;
    std::variant<bool Element::*, int32_t Element::*, uint32_t Element::*, float Element::*,
                 RssiByBand Element::*>
        field;
    ThresholdRange range = {};
    const char* units = nullptr;       // null when the attribute is not looked at
    const char* rangeLabel = nullptr;  // where the line about a bad value has a spelling of its own
};

inline constexpr ThresholdRange kFractionRange = {0, 1};
inline constexpr ThresholdRange kWeightRange = {-1, 1};
inline constexpr ThresholdRange kRssiRange = {CQEConfigElement::kWeakestRssi, -10};
inline constexpr ThresholdRange kCountRange = {0, 65'000};
inline constexpr ThresholdRange kMcsRange = {0, 10};
inline constexpr ThresholdRange kBandwidthRange = {0, 3};

inline constexpr ThresholdRule<TQEConfigElement> kTqeRules[] = {
    {"BBD_Disabled", &TQEConfigElement::BBD_Disabled},
    {"DBD_Disabled", &TQEConfigElement::DBD_Disabled},
    {"DGIMThresh", &TQEConfigElement::DGIMThresh, {0, UINT16_MAX}, "msecs"},
    {"DBDTputThresh", &TQEConfigElement::DBDTputThresh, {100'000, 100'000'000}, "bps"},
    {"TQETimeWindow", &TQEConfigElement::TQETimeWindow, {0, UINT16_MAX}, "secs"},
    {"RatioThresh", &TQEConfigElement::RatioThresh, kFractionRange},
};

// How many of the rows below each chipset family must give: the common ones and its own.
constexpr size_t kTarskThresholdCount = 23;
constexpr size_t kOstrelThresholdCount = 16;

inline constexpr ThresholdRule<CQEConfigElement> kCqeRules[] = {
    {"RSSIAddThreshold", &CQEConfigElement::RSSIAddThreshold, kRssiRange, "dbm"},
    {"RSSIDropThreshold", &CQEConfigElement::RSSIDropThreshold, kRssiRange, "dbm"},
    {"RSSIAveragingInterval", &CQEConfigElement::RSSIAveragingInterval, {1, 3600}, "secs"},
    {"RSSIMacTimerThreshold", &CQEConfigElement::RSSIMacTimerThreshold, kRssiRange, "dbm"},
    {"CQETimer", &CQEConfigElement::CQETimer, {0, 3600}, "secs"},
    {"MACHysteresisTimer", &CQEConfigElement::MACHysteresisTimer, {10, 3600}, "secs"},
    {"MACStatsAveragingAlpha", &CQEConfigElement::MACStatsAveragingAlpha, kFractionRange},

    // Tarsk, Sulvo and Pelgor.
    {"RMP_THR", &CQEConfigElement::RMP_THR, kFractionRange},
    {"RMP_CNT_THR", &CQEConfigElement::RMP_CNT_THR, kCountRange, nullptr, "RMP_THRRMP_CNT_THR"},
    {"RX_MCS_THR", &CQEConfigElement::RX_MCS_THR, kMcsRange},
    {"RX_BW_THR", &CQEConfigElement::RX_BW_THR, kBandwidthRange},
    {"TMD_THR", &CQEConfigElement::TMD_THR, kFractionRange},
    {"TMD_CNT_THR", &CQEConfigElement::TMD_CNT_THR, kCountRange},
    {"TMR_THR", &CQEConfigElement::TMR_THR, kFractionRange},
    {"TMR_CNT_THR", &CQEConfigElement::TMR_CNT_THR, kCountRange},
    {"TX_MCS_THR", &CQEConfigElement::TX_MCS_THR, kMcsRange},
    {"TX_BW_THR", &CQEConfigElement::TX_BW_THR, kBandwidthRange},
    {"RMP_UBCNT_THR", &CQEConfigElement::RMP_UBCNT_THR, kCountRange},
    {"TMR_UBCNT_THR", &CQEConfigElement::TMR_UBCNT_THR, kCountRange},
    {"PERAM_THR", &CQEConfigElement::PERAM_THR, kFractionRange},
    {"PERAM_CNT_THR", &CQEConfigElement::PERAM_CNT_THR, kCountRange},
    {"PERAM_UBCNT_THR", &CQEConfigElement::PERAM_UBCNT_THR, kCountRange},
    {"CQE_TPUT_THR", &CQEConfigElement::CQE_TPUT_THR, {0.1, 100'000'000}},

    // Ostrel.
    {"RSSIModelThreshold", &CQEConfigElement::RSSIModelThreshold, kRssiRange, "dbm",
     "RSSIModelThreshold"},
    {"FrameCntThreshold", &CQEConfigElement::FrameCntThreshold, {0, 1000}, "frames"},
    {"ColdStartThreshold", &CQEConfigElement::ColdStartThreshold, {0, 1000}, "frames"},
    {"MACMibThreshold2a", &CQEConfigElement::MACMibThreshold2a, {0, 100}},
    {"RetryMetricWeight2a", &CQEConfigElement::RetryMetricWeight2a, kWeightRange},
    {"MultiRetryMetricWeight2a", &CQEConfigElement::MultiRetryMetricWeight2a, kWeightRange},
    {"MACMibThreshold2b", &CQEConfigElement::MACMibThreshold2b, {0, 100}},
    {"RetryMetricWeight2b", &CQEConfigElement::RetryMetricWeight2b, kWeightRange, nullptr,
     "RetryMetricWeight2b"},
    {"MultiRetryMetricWeight2b", &CQEConfigElement::MultiRetryMetricWeight2b, kWeightRange, nullptr,
     "MultiRetryMetricWeight2b"},
};
