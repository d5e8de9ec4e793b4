#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "OrvTypes.h"
#include "base/Export.h"

// The SSIDs that an element applies to. One that names none applies to every other access point.
using ApIds = std::vector<std::string>;

// In dBm, indexed by OrvFreqBand.
using RssiByBand = std::array<int32_t, ORV_BAND_COUNT>;

// The bitrate, in bits per second, that the Wi-Fi must reach to beat each cellular technology.
struct HUX_EXPORT BQEConfigElement {
    std::string thresholdId;
    bool BQE_Disabled = true;
    ApIds apIds;
    uint32_t CDMA2000_Threshold = 0;
    uint32_t EVDO_0_Threshold = 0;
    uint32_t EVDO_A_Threshold = 0;
    uint32_t EVDO_B_Threshold = 0;
    uint32_t EDGE_Threshold = 0;
    uint32_t UMTS_Threshold = 0;
    uint32_t HSPA_Threshold = 0;
    uint32_t HSDPA_Threshold = 0;
    uint32_t GPRS_Threshold = 0;
    uint32_t LTE_Threshold = 0;
    uint32_t EHRPD_Threshold = 0;
    uint32_t HSPAP_Threshold = 0;
};

// The channel thresholds for one chipset family. Each number starts at the least it may be.
struct HUX_EXPORT CQEConfigElement {
    static constexpr int32_t kWeakestRssi = -99;

    std::string prodId;
    std::string thresholdId;
    ApIds apIds;
    RssiByBand RSSIAddThreshold = {kWeakestRssi, kWeakestRssi, kWeakestRssi};
    RssiByBand RSSIDropThreshold = {kWeakestRssi, kWeakestRssi, kWeakestRssi};
    int32_t RSSIAveragingInterval = 1;  // seconds
    int32_t RSSIMacTimerThreshold = kWeakestRssi;
    int32_t CQETimer = 0;             // seconds
    int32_t MACHysteresisTimer = 10;  // seconds
    float MACStatsAveragingAlpha = 0;

    // Tarsk, Sulvo and Pelgor.
    float RMP_THR = 0;
    float RMP_CNT_THR = 0;
    float RX_MCS_THR = 0;
    float RX_BW_THR = 0;
    float TMD_THR = 0;
    float TMD_CNT_THR = 0;
    float TMR_THR = 0;
    float TMR_CNT_THR = 0;
    float TX_MCS_THR = 0;
    float TX_BW_THR = 0;
    int32_t RMP_UBCNT_THR = 0;
    int32_t TMR_UBCNT_THR = 0;
    float PERAM_THR = 0;
    int32_t PERAM_CNT_THR = 0;
    int32_t PERAM_UBCNT_THR = 0;
    float CQE_TPUT_THR = 0.1F;

    // Ostrel.
    float RSSIModelThreshold = kWeakestRssi;
    float FrameCntThreshold = 0;
    float ColdStartThreshold = 0;
    float MACMibThreshold2a = 0;
    float RetryMetricWeight2a = -1;
    float MultiRetryMetricWeight2a = -1;
    float MACMibThreshold2b = 0;
    float RetryMetricWeight2b = -1;
    float MultiRetryMetricWeight2b = -1;
};

// The settings for detecting a broken (BBD) or degraded (DBD) backhaul.
struct HUX_EXPORT TQEConfigElement {
    std::string thresholdId;
    ApIds apIds;
    bool BBD_Disabled = false;
    bool DBD_Disabled = false;
    int32_t DGIMThresh = 0;           // milliseconds
    uint32_t DBDTputThresh = 100000;  // bits per second
    int32_t TQETimeWindow = 0;        // seconds
    float RatioThresh = 0;
};

// What one client's profile says. The parser fills it, and HuxConfigParameters owns it.
struct HUX_EXPORT HuxClientConfig {
    // A null or empty name stands for "default".
    void setProfileName(const char* name);

    // A null or empty id is ignored.
    static void addAPId(BQEConfigElement& element, const char* apId);
    static void addAPId(CQEConfigElement& element, const char* apId);
    static void addAPId(TQEConfigElement& element, const char* apId);

    void addBQEElement(const BQEConfigElement& element);
    void addCQEElement(const CQEConfigElement& element);
    void addTQEElement(const TQEConfigElement& element);

    // Empties the three lists. The name and the ICD switch stay.
    void purge();
    void dump() const;

    std::string profileName;
    // In the order of the file.
    std::vector<BQEConfigElement> bqeConfig;
    std::vector<CQEConfigElement> cqeConfig;  // for this device's chipset family only
    std::vector<TQEConfigElement> tqeConfig;
    bool ICD_Disabled = false;
};
