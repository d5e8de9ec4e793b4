#include "policy/PolicyDump.h"

#include "OrvUtils.h"
#include "base/Log.h"
#include "base/Text.h"

namespace {

constexpr LogModule kLogModule = LogModule::kPolicy;

void dumpManagers(const BrelModulesConfigType& config) {
    HUX_LOGT(" OrvPolicyConfig Default Wifi State (0=OFF, 1=ON): %d", config.wifiMgr.DefaultState);
    HUX_LOGT(" OrvPolicyConfig IF Selection Hysteresis Timer in secs: %d",
             config.ifSelection.HysteresisTimer);
    HUX_LOGT(" OrvOemPolicy Authentication Apps:");
    for (const std::string& app : config.ifMgr.AuthApps) HUX_LOGT("  %s", app.c_str());
    HUX_LOGT(" OrvPolicyConfig Link Path History in days: %d\n", config.linkPathMgr.PathHistory);
    HUX_LOGT(" OrvPolicyConfig BQE parameters:");
    HUX_LOGT(" BQE passive test duration in secs: %d", config.ifMgr.T_passiveBQE);
    HUX_LOGT(" BQE blacklist duration in secs: %d", config.ifMgr.T_BLACKLIST_BQE);
    HUX_LOGT(" ICD blacklist duration in secs: %d", config.ifMgr.T_BLACKLIST_ICD);
    HUX_LOGT(" CQE blacklist duration in secs: %d", config.ifMgr.T_BLACKLIST_CQE);
}

void dumpPassiveBqe(const BrelBqeConfigType& bqe) {
    HUX_LOGT(" OrvPolicyConfig BEE parameters:");
    HUX_LOGT(" BQE is %s", switchText(bqe.BQE_Disabled));
    HUX_LOGT("%s", bqe.BeePollParams.empty() ? "OrvPolicyConfig BEE poll parameters map is empty. "
                                             : "OrvPolicyConfig BEE poll parameters map:");
    for (const auto& [rat, poll] : bqe.BeePollParams) {
        HUX_LOGT(
            " RAT: %s Poll interval in msecs: %d Burst duration in multiple of poll intervals: %d",
            OrvUtils::getOrvRatStr(rat), poll.PollInterval, poll.BurstDuration);
        HUX_LOGT(" Top N elements for passive BQE: %d", poll.TopN);
    }
}

void dumpActiveBqe(const BrelBqeConfigType& bqe) {
    HUX_LOGT(" Active BQE parameters:");
    HUX_LOGT(" URI: %s PostURI: %s delay: %d", bqe.URI, bqe.PostURI, bqe.Delay);
    HUX_LOGT(" Default MBW: %u MSS: %u RTT: %u cong2slow: %d", bqe.Default_mbw, bqe.Default_mss,
             bqe.default_rtt, bqe.cong2slow);
    HUX_LOGT(" BQE past size: %d validity short timer: %u Good: %u Bad: %u", bqe.BQE_Past_Size,
             bqe.BQE_validity_short_timer, bqe.BQE_good_validity, bqe.BQE_bad_validity);
}

void dumpIcd(const BrelIcdMgrConfigType& icd) {
    HUX_LOGT(" OrvPolicyConfig ICD parameters:");
    HUX_LOGT(" ICD is %s", switchText(icd.ICD_Disabled));
    HUX_LOGT(" ICD config type is %s", icd.IcdConfigType.c_str());
    if (icd.ICD_Disabled) return;
    HUX_LOGT(" ICD_Past_Size %d ICD_validity_short_timer %u s ICD_Timeout %u s", icd.ICD_Past_Size,
             icd.ICD_validity_short_timer, icd.ICD_Timeout);
    HUX_LOGT(" ICD_High %f ICD_URI %s ICD_HTTP_URI %s", icd.ICD_High, icd.ICD_URI,
             icd.ICD_HTTP_URI);
    HUX_LOGT(" MaxAuthTime %u IcdBanRetest %u", icd.MaxAuthTime, icd.IcdBanRetest);
    for (const auto& entry : icd.IcdApIds) HUX_LOGT("ICD ApId:  %s", entry.first.c_str());
}

void dumpTarsk(const BrelTarskConfigType& tarsk) {
    HUX_LOGT("RMP_THR = %f", tarsk.Rmp_Thr);
    HUX_LOGT("RMP_CNT_THR = %u", tarsk.Rmp_Cnt_Thr);
    HUX_LOGT("RX_MCS_THR = %u", tarsk.Rx_Mcs_Thr);
    HUX_LOGT("RX_BW_THR = %u", tarsk.Rx_Bw_Thr);
    HUX_LOGT("TMD_THR = %f", tarsk.Tmd_Thr);
    HUX_LOGT("TMD_CNT_THR = %u", tarsk.Tmd_Cnt_Thr);
    HUX_LOGT("TMR_THR = %f", tarsk.Tmr_Thr);
    HUX_LOGT("TMR_CNT_THR = %u", tarsk.Tmr_Cnt_Thr);
    HUX_LOGT("TX_MCS_THR = %u", tarsk.Tx_Mcs_Thr);
    HUX_LOGT("TX_BW_THR = %u", tarsk.Tx_Bw_Thr);
    HUX_LOGT("RMP_UBCNT_THR = %u", tarsk.Rmp_Ubcnt_Thr);
    HUX_LOGT("TMR_UBCNT_THR = %u", tarsk.Tmr_Ubcnt_Thr);
    HUX_LOGT("PERAM_THR = %f", tarsk.Peram_Thr);
    HUX_LOGT("PERAM_CNT_THR = %u", tarsk.Peram_Cnt_Thr);
    HUX_LOGT("PERAM_UBCNT_THR = %u", tarsk.Peram_Ubcnt_Thr);
    HUX_LOGT("CQE_TPUT_THR = %f", tarsk.Cqe_Tput_Thr);
}

void dumpOstrel(const BrelOstrelConfigType& ostrel) {
    HUX_LOGT(
        " FRAME_COUNT_THRESHOLD %u, COLD_START_THRESHOLD %u MAC_MIB_THRESHOLD_2A %f, "
        "MAC_MIB_THRESHOLD_2B %f",
        ostrel.FrameCntThreshold, ostrel.ColdStartThreshold, ostrel.MACMibThreshold2a,
        ostrel.MACMibThreshold2b);
    HUX_LOGT(
        " RETRY_METRIC_WEIGHT_2A %f, MULTI_RETRY_METRIC_WEIGHT_2A %f RETRY_METRIC_WEIGHT_2B %f, "
        "MULTI_RETRY_METRIC_WEIGHT_2B %f",
        ostrel.RetryMetricWeight2a, ostrel.MultiRetryMetricWeight2a, ostrel.RetryMetricWeight2b,
        ostrel.MultiRetryMetricWeight2b);
}

std::string byBand(const int32_t (&dbm)[ORV_BAND_COUNT]) {
    return formatText("%d/%d/%d", dbm[BAND_2_4_GHZ], dbm[BAND_5_GHZ], dbm[BAND_6_GHZ]);
}

void dumpCqe(const BrelCQEConfigType& cqe) {
    HUX_LOGT(" OrvPolicyConfig CQE parameters:");
    HUX_LOGT(
        " RSSI_ADD_THRESHOLD %s, RSSI_DROP_THRESHOLD %s, RSSI_MODEL_THRESHOLD %d, "
        "RSSI_MAC_TIMER_THRESHOLD %d, RSSI_AVG_INTERVAL %d",
        byBand(cqe.RSSIAddThreshold).c_str(), byBand(cqe.RSSIDropThreshold).c_str(),
        cqe.ostrelConfigType.RSSIModelThreshold, cqe.RSSIMacTimerThreshold,
        cqe.RSSIAveragingInterval);
    HUX_LOGT(
        " CQE_PERIODIC_TIMER %u secs, MAC_HYSTERESIS_TIMER %u secs MAC_STATS_AVERAGING_ALPHA %f",
        cqe.CQETimer, cqe.MACHysteresisTimer, cqe.MACStatsAveragingAlpha);
    if (isTarskFamily(cqe.wlanChipSetType)) {
        dumpTarsk(cqe.tarskConfigType);
    } else {
        dumpOstrel(cqe.ostrelConfigType);
    }
}

void dumpTqe(const BrelTqeConfigType& tqe) {
    HUX_LOGT(" OrvPolicyConfig TQE parameters:");
    HUX_LOGT(" BBD_DISABLED %s, DBD_DISABLED %s", boolText(tqe.BBD_Disabled),
             boolText(tqe.DBD_Disabled));
    HUX_LOGT(" SOCK_ACTIVE_THRESHOLD %d, DGIM_THRESHOLD %d, DBD_TPUT_THRESHOLD %u",
             tqe.SOCK_ACTIVE_THRESH, tqe.DGIMThresh, tqe.DBDTputThresh);
    HUX_LOGT(
        " TQE_TIME_WINDOW %d, TQE_COUNT_THRESHOLD %d TQE_OVERALL_COUNT_THRESHOLD %d, "
        "TQE_T_BLACKLIST %d",
        tqe.TQETimeWindow, tqe.TQE_COUNT_THRESH, tqe.TQE_OVERALL_COUNT_THRESH, tqe.T_BLACKLIST_TQE);
    HUX_LOGT(" TQ_THRESHOLD %f, RATIO_THRESHOLD %f ALPHA_TQE %f", tqe.TQ_THRESH, tqe.RatioThresh,
             tqe.alphaTQE);
}

}  // namespace

void dumpPolicy(const BrelModulesConfigType& config) {
    if (!isLogged(ORV_LOG_TRACE)) return;
    dumpManagers(config);
    dumpPassiveBqe(config.bqe);
    dumpActiveBqe(config.bqe);
    dumpIcd(config.icd);
    dumpCqe(config.cqe);
    dumpTqe(config.tqe);
}
