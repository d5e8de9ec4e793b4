#pragma once

#include <map>
#include <string>
#include <vector>

#include "OrvTypes.h"

// Every policy value with its default, in one section for each module.

constexpr size_t kPolicyUrlSize = 101;  // terminator included

// Indexed by OrvFreqBand.
inline constexpr const char* kBandNames[ORV_BAND_COUNT] = {"2.4GHz", "5GHz", "6GHz"};

// The chipsets that share one set of MAC thresholds.
enum ChipsetClass : uint32_t {
    CHIPSET_CLASS_OSTREL = 0,  // and any chipset without a class of its own
    CHIPSET_CLASS_TARSK = 1,
    CHIPSET_CLASS_SULVO = 2,
    CHIPSET_CLASS_PELGOR = 3,
};

constexpr ChipsetClass chipsetClassOf(chipsetType_t chipset) {
    switch (chipset) {
        case CHIPSET_TARSK:
            return CHIPSET_CLASS_TARSK;
        case CHIPSET_SULVO:
            return CHIPSET_CLASS_SULVO;
        case CHIPSET_PELGOR:
            return CHIPSET_CLASS_PELGOR;
        default:
            return CHIPSET_CLASS_OSTREL;
    }
}

// Whether the class's thresholds are `tarskConfigType` rather than `ostrelConfigType`.
constexpr bool isTarskFamily(ChipsetClass chipsetClass) {
    return chipsetClass >= CHIPSET_CLASS_TARSK && chipsetClass <= CHIPSET_CLASS_PELGOR;
}

struct BrelWiFiMgrConfigType {
    bool DefaultState = true;
};

struct BrelLinkPathMgrConfigType {
    uint16_t PathHistory = 365;  // days
};

struct BrelInterfaceSelectionConfigType {
    uint16_t HysteresisTimer = 10;  // seconds
};

struct BrelInterfaceMgrConfigType {
    uint16_t T_passiveBQE = 5;  // seconds
    // For how many seconds an access point is avoided after each kind of failure.
    uint16_t T_BLACKLIST_BQE = 900;
    uint16_t T_BLACKLIST_ICD = 900;
    uint16_t T_BLACKLIST_CQE = 900;
    std::vector<std::string> AuthApps;
};

// How one RAT's byte counter is sampled for the passive bitrate estimate.
struct BrelBeePollParametersType {
    uint16_t PollInterval = 60;  // milliseconds
    uint8_t BurstDuration = 2;   // poll intervals
    uint16_t TopN = 4;
    double weight = 0.8;

    bool operator==(const BrelBeePollParametersType&) const = default;
};

struct BrelBqeConfigType {
    bool BQE_Disabled = true;
    std::map<orv_rat_type, BrelBeePollParametersType> BeePollParams;
    char URI[kPolicyUrlSize] = "http://" HUX_SERVER_HOST "/orv/v1/bqe/traffic";
    char PostURI[kPolicyUrlSize] = "https://" HUX_SERVER_HOST "/orv/v1/bqe/findings";
    int32_t Delay = 0;
    uint32_t Default_mbw = 40'000'000;  // bits per second
    uint32_t Default_mss = 1360;        // bytes
    uint32_t default_rtt = 250;         // milliseconds
    uint8_t cong2slow = 1;
    uint8_t BQE_Past_Size = 7;
    uint32_t BQE_validity_short_timer = 10800;  // seconds
    uint32_t BQE_good_validity = 10080;         // minutes
    uint32_t BQE_bad_validity = 1440;           // minutes
};

// The values of IcdConfigType: what holds for the access points that IcdApIds lists.
inline constexpr const char* kIcdDisabledForListed = "disabled";
inline constexpr const char* kIcdEnabledForListed = "enabled";

struct BrelIcdMgrConfigType {
    bool ICD_Disabled = true;  // for the current access point
    uint8_t ICD_Past_Size = 7;
    uint32_t ICD_validity_short_timer = 3600;  // seconds
    uint32_t ICD_Timeout = 4;                  // seconds
    float ICD_High = 0.05F;
    char ICD_URI[kPolicyUrlSize] = "https://" HUX_SERVER_HOST "/orv/v1/icd/wifi-data";
    char ICD_HTTP_URI[kPolicyUrlSize] = "http://" HUX_SERVER_HOST "/orv/v1/icd";
    uint32_t MaxAuthTime = 60;  // seconds
    uint32_t IcdBanRetest = 3;  // seconds
    std::string IcdConfigType = kIcdDisabledForListed;
    std::map<std::string, bool> IcdApIds;  // by SSID; only membership counts
};

struct BrelTqeConfigType {
    bool BBD_Disabled = true;            // broken-backhaul detection
    bool DBD_Disabled = true;            // degraded-backhaul detection
    uint16_t SOCK_ACTIVE_THRESH = 3000;  // milliseconds
    uint16_t DGIMThresh = 400;           // milliseconds
    uint32_t DBDTputThresh = 1'000'000;  // bits per second
    uint16_t TQETimeWindow = 20;
    uint16_t TQE_COUNT_THRESH = 2;
    uint16_t TQE_OVERALL_COUNT_THRESH = 2;
    uint16_t T_BLACKLIST_TQE = 3600;  // seconds
    float TQ_THRESH = 0.15F;
    float RatioThresh = 0.2F;
    float alphaTQE = 0.8F;

    bool operator==(const BrelTqeConfigType&) const = default;
};

struct BrelTarskConfigType {
    float Rmp_Thr;
    uint32_t Rmp_Cnt_Thr;
    uint32_t Rx_Mcs_Thr;
    uint32_t Rx_Bw_Thr;
    float Tmd_Thr;
    uint32_t Tmd_Cnt_Thr;
    float Tmr_Thr;
    uint32_t Tmr_Cnt_Thr;
    uint32_t Tx_Mcs_Thr;
    uint32_t Tx_Bw_Thr;
    uint32_t Rmp_Ubcnt_Thr;
    uint32_t Tmr_Ubcnt_Thr;
    float Peram_Thr;
    uint32_t Peram_Cnt_Thr;
    uint32_t Peram_Ubcnt_Thr;
    float Cqe_Tput_Thr;

    bool operator==(const BrelTarskConfigType&) const = default;
};

inline constexpr BrelTarskConfigType kDefaultTarskConfig = {
    .Rmp_Thr = 0.3F,
    .Rmp_Cnt_Thr = 10,
    .Rx_Mcs_Thr = 0,
    .Rx_Bw_Thr = 0,
    .Tmd_Thr = 0.1F,
    .Tmd_Cnt_Thr = 2,
    .Tmr_Thr = 0.7F,
    .Tmr_Cnt_Thr = 4,
    .Tx_Mcs_Thr = 0,
    .Tx_Bw_Thr = 0,
    .Rmp_Ubcnt_Thr = 100,
    .Tmr_Ubcnt_Thr = 300,
    .Peram_Thr = 0.25F,
    .Peram_Cnt_Thr = 10,
    .Peram_Ubcnt_Thr = 80,
    .Cqe_Tput_Thr = 1'000'000.0F,
};

struct BrelOstrelConfigType {
    int32_t RSSIModelThreshold;
    uint32_t FrameCntThreshold;
    uint32_t ColdStartThreshold;
    float MACMibThreshold2a;
    float MACMibThreshold2b;
    float RetryMetricWeight2a;
    float RetryMetricWeight2b;
    float MultiRetryMetricWeight2a;
    float MultiRetryMetricWeight2b;
    float FailMetricWeight2a;
    float FailMetricWeight2b;

    bool operator==(const BrelOstrelConfigType&) const = default;
};

// The model threshold and the fail weights come from a client's profile alone.
inline constexpr BrelOstrelConfigType kDefaultOstrelConfig = {
    .FrameCntThreshold = 2,
    .ColdStartThreshold = 2,
    .MACMibThreshold2a = 0.35F,
    .MACMibThreshold2b = 0.4F,
    .RetryMetricWeight2a = 0.2061F,
    .RetryMetricWeight2b = 0.4318F,
    .MultiRetryMetricWeight2a = 0.1984F,
    .MultiRetryMetricWeight2b = 0.4156F,
};

struct BrelCQEConfigType {
    // In dBm; the arrays are indexed by OrvFreqBand.
    int32_t RSSIAddThreshold[ORV_BAND_COUNT] = {-86, -86, -86};
    int32_t RSSIDropThreshold[ORV_BAND_COUNT] = {-91, -91, -91};
    int32_t RSSIMacTimerThreshold = -91;
    int32_t RSSIAveragingInterval = 5;  // seconds
    uint32_t CQETimer = 2;              // seconds
    uint32_t MACHysteresisTimer = 20;   // seconds
    float MACStatsAveragingAlpha = 0.3F;
    ChipsetClass wlanChipSetType = CHIPSET_CLASS_OSTREL;  // selects the member below
    union {
        BrelTarskConfigType tarskConfigType = {};  // the larger one, so both start as zero
        BrelOstrelConfigType ostrelConfigType;
    };
};

// The sections that the policy file can speak of.
struct BrelConfigParamsType {
    BrelWiFiMgrConfigType wifiMgr;
    BrelLinkPathMgrConfigType linkPathMgr;
    BrelInterfaceSelectionConfigType ifSelection;
    BrelInterfaceMgrConfigType ifMgr;
    BrelBqeConfigType bqe;
    BrelIcdMgrConfigType icd;
    BrelTqeConfigType tqe;
};

struct BrelModulesConfigType : BrelConfigParamsType {
    BrelCQEConfigType cqe;
};

// The bits of a change mask. Changes of the BQE and ICD sections raise none.
enum BrelPolicyChange : uint16_t {
    POLICY_CHANGED = 0x0002,  // comes with each of the others
    POLICY_DEFAULT_STATE_CHANGED = 0x0004,
    POLICY_PATH_HISTORY_CHANGED = 0x0008,
    POLICY_BLACKLIST_TIMER_CHANGED = 0x0020,
    POLICY_CQE_CHANGED = 0x0040,
    POLICY_HYSTERESIS_CHANGED = 0x0080,
    POLICY_TQE_CHANGED = 0x0200,
};

// What a subscriber to policy updates is called with.
struct BrelPPCUpdCbDataType {
    uint16_t mask = 0;        // of BrelPolicyChange
    void* context = nullptr;  // as given with the subscription
};
