#include "profile/HuxClientConfig.h"

#include "base/Log.h"
#include "base/Text.h"
#include "policy/BrelModulesConfigType.h"

namespace {

constexpr LogModule kLogModule = LogModule::kProfile;

void append(ApIds& apIds, const char* apId) {
    if (apId && *apId) apIds.emplace_back(apId);
}

void dumpValues(const BQEConfigElement& bqe) {
    HUX_LOGD("BQE_Disabled: %s", boolText(bqe.BQE_Disabled));
    HUX_LOGD("thresholdId=%s CDMA2000_Threshold=%u EVDO_0_Threshold=%u, EVDO_A_Threshold=%u",
             bqe.thresholdId.c_str(), bqe.CDMA2000_Threshold, bqe.EVDO_0_Threshold,
             bqe.EVDO_A_Threshold);
    HUX_LOGD("EVDO_B_Threshold=%u, EDGE_Threshold=%u, UMTS_Threshold=%u, HSPA_Threshold=%u",
             bqe.EVDO_B_Threshold, bqe.EDGE_Threshold, bqe.UMTS_Threshold, bqe.HSPA_Threshold);
    HUX_LOGD(
        "HSDPA_Threshold=%u GPRS_Threshold=%u LTE_Threshold=%u EHRPD_Threshold=%u "
        "HSPAP_Threshold=%u",
        bqe.HSDPA_Threshold, bqe.GPRS_Threshold, bqe.LTE_Threshold, bqe.EHRPD_Threshold,
        bqe.HSPAP_Threshold);
}

void dumpTarskValues(const CQEConfigElement& cqe) {
    HUX_LOGD("RMP_THR=%f RMP_CNT_THR=%f RX_MCS_THR=%f RX_BW_THR=%f TMD_THR=%f", cqe.RMP_THR,
             cqe.RMP_CNT_THR, cqe.RX_MCS_THR, cqe.RX_BW_THR, cqe.TMD_THR);
    HUX_LOGD("TMD_CNT_THR=%f TMR_THR=%f TMR_CNT_THR=%f TX_MCS_THR=%f TX_BW_THR=%f", cqe.TMD_CNT_THR,
             cqe.TMR_THR, cqe.TMR_CNT_THR, cqe.TX_MCS_THR, cqe.TX_BW_THR);
    HUX_LOGD("RMP_UBCNT_THR=%d TMR_UBCNT_THR=%d PERAM_THR=%f", cqe.RMP_UBCNT_THR, cqe.TMR_UBCNT_THR,
             cqe.PERAM_THR);
    HUX_LOGD("PERAM_CNT_THR=%d PERAM_UBCNT_THR=%d CQE_TPUT_THR=%f", cqe.PERAM_CNT_THR,
             cqe.PERAM_UBCNT_THR, cqe.CQE_TPUT_THR);
}

void dumpOstrelValues(const CQEConfigElement& cqe) {
    HUX_LOGD(
        "RSSIModelThreshold=%f FrameCntThreshold=%f ColdStartThreshold=%f MACMibThreshold2a=%f "
        "RetryMetricWeight2a=%f",
        cqe.RSSIModelThreshold, cqe.FrameCntThreshold, cqe.ColdStartThreshold,
        cqe.MACMibThreshold2a, cqe.RetryMetricWeight2a);
    HUX_LOGD(
        "MultiRetryMetricWeight2a=%f MACMibThreshold2b=%f RetryMetricWeight2b=%f "
        "MultiRetryMetricWeight2b=%f",
        cqe.MultiRetryMetricWeight2a, cqe.MACMibThreshold2b, cqe.RetryMetricWeight2b,
        cqe.MultiRetryMetricWeight2b);
}

void dumpValues(const CQEConfigElement& cqe) {
    HUX_LOGD("prodId=%s thresholdId=%s RSSIAveragingInterval=%d", cqe.prodId.c_str(),
             cqe.thresholdId.c_str(), cqe.RSSIAveragingInterval);
    for (size_t band = 0; band < ORV_BAND_COUNT; ++band) {
        HUX_LOGD("FreqBand=%s RSSIAddThreshold=%d RSSIDropThreshold=%d", kBandNames[band],
                 cqe.RSSIAddThreshold[band], cqe.RSSIDropThreshold[band]);
    }
    HUX_LOGD(
        "RSSIMacTimerThreshold=%d, CQETimer=%d, MACHysteresisTimer=%d, MACStatsAveragingAlpha=%f",
        cqe.RSSIMacTimerThreshold, cqe.CQETimer, cqe.MACHysteresisTimer,
        cqe.MACStatsAveragingAlpha);
    dumpTarskValues(cqe);
    dumpOstrelValues(cqe);
}

void dumpValues(const TQEConfigElement& tqe) {
    HUX_LOGD("thresholdId=%s BBD_Disabled=%d DBD_Disabled=%d, DGIMThresh=%d",
             tqe.thresholdId.c_str(), tqe.BBD_Disabled, tqe.DBD_Disabled, tqe.DGIMThresh);
    HUX_LOGD("DBDTputThresh=%u, TQETimeWindow=%d, RatioThresh=%f", tqe.DBDTputThresh,
             tqe.TQETimeWindow, tqe.RatioThresh);
}

template <typename Element>
void dumpList(const char* heading, const std::vector<Element>& elements) {
    constexpr const char* kSeparator = "-----------------------";
    HUX_LOGD("%s", heading);
    for (const Element& element : elements) {
        HUX_LOGD("%s", kSeparator);
        dumpValues(element);
        for (const std::string& apId : element.apIds) HUX_LOGD("appID = %s", apId.c_str());
    }
    HUX_LOGD("%s", kSeparator);
}

}  // namespace

void HuxClientConfig::setProfileName(const char* name) {
    profileName = name && *name ? name : "default";
}

void HuxClientConfig::addAPId(BQEConfigElement& element, const char* apId) {
    append(element.apIds, apId);
}

void HuxClientConfig::addAPId(CQEConfigElement& element, const char* apId) {
    append(element.apIds, apId);
}

void HuxClientConfig::addAPId(TQEConfigElement& element, const char* apId) {
    append(element.apIds, apId);
}

void HuxClientConfig::addBQEElement(const BQEConfigElement& element) {
    bqeConfig.push_back(element);
}

void HuxClientConfig::addCQEElement(const CQEConfigElement& element) {
    cqeConfig.push_back(element);
}

void HuxClientConfig::addTQEElement(const TQEConfigElement& element) {
    tqeConfig.push_back(element);
}

void HuxClientConfig::purge() {
    cqeConfig.clear();
    bqeConfig.clear();
    tqeConfig.clear();
}

void HuxClientConfig::dump() const {
    if (!isLogged(ORV_LOG_DEBUG)) return;
    HUX_LOGD("===================== dump HuxClientConfig ==========================");
    HUX_LOGD("profileName = %s bqeConfig:%zu cqeConfig:%zu tqeConfig:%zu", profileName.c_str(),
             bqeConfig.size(), cqeConfig.size(), tqeConfig.size());
    dumpList("****************BQE*********************", bqeConfig);
    dumpList("****************CQE*********************", cqeConfig);
    dumpList("*****************TQE********************", tqeConfig);
    HUX_LOGD("===================== end dump HuxClientConfig  ==========================");
}
