#include "channel/CQETarsk.h"

#include <cstring>

#include "OrvDriverRecords.h"
#include "OrvWifiMgr.h"
#include "base/BrelByteCounter.h"
#include "base/Callback.h"
#include "base/Log.h"
#include "base/Text.h"
#include "platform/Properties.h"

namespace {

constexpr LogModule kLogModule = LogModule::kChannel;

// In the vendor's mask: the driver can be asked directly, and the interface's bytes counted.
constexpr int kDirectStatistics = 0x1;

template <size_t N>
WlanRawStats::Counters countersOf(const uint32_t (&words)[N]) {
    return {words, words + N};
}

// The family's records hold the same fields in different places.
template <typename Record>
WlanRawStats statsOf(const void* bytes) {
    Record record;
    std::memcpy(&record, bytes, sizeof record);
    return {
        .counter0 = record.counter0,
        .data_mpdu_rx = record.data_mpdu_rx,
        .data_mpdu_err_rx = record.data_mpdu_err_rx,
        .msdu_overflow_tx = record.msdu_overflow_tx,
        .msdu_enqueue_tx = record.msdu_enqueue_tx,
        .mpdu_enqueue_tx = record.mpdu_enqueue_tx,
        .mpdu_requeued_tx = record.mpdu_requeued_tx,
        .beacon_rssi = record.beacon_rssi,
        .MPDU_missed = record.MPDU_missed,
        .MPDU_delivered = record.MPDU_delivered,
        .tx_mcs_counters = countersOf(record.tx_mcs_counters),
        .tx_bw_counters = countersOf(record.tx_bw_counters),
        .rx_mcs_counters = countersOf(record.rx_mcs_counters),
        .rx_bw_counters = countersOf(record.rx_bw_counters),
        .reserved = countersOf(record.reserved),
    };
}

}  // namespace

CQETarsk::CQETarsk(OrvTimer& timer, OrvCom& com, OrvSrm& srm, bool verbose,
                   BrelByteCounter& byteCounter)
    : CQETarsk(timer, com, srm, verbose, byteCounter,
               {CHIPSET_TARSK, sizeof(orvCQETarskRawStats_t), wlanEventCallback}) {}

CQETarsk::CQETarsk(OrvTimer& timer, OrvCom& com, OrvSrm& srm, bool verbose,
                   BrelByteCounter& byteCounter, const Dialect& dialect)
    : CQEStrategy(timer, srm, verbose,
                  std::make_unique<OrvDriverInterface>(CHIPSET_TARSK, com, verbose)),
      mByteCounter(byteCounter),
      mDialect(dialect) {}

OrvRetType CQETarsk::cqeEnable() {
    const OrvRetType result = startWithDriver(mDialect.chipset, mDialect.onRecord, ORV_LOG_ERROR);
    if (result == ORV_RET_OK) mByteCount = 0;
    return result;
}

void CQETarsk::setRawDataCache(void* payload) {
    HUX_LOGD("setting tarsk raw data cache.");
    mRawCache = *static_cast<const TarskCqePayload*>(payload);
}

void* CQETarsk::getRawDataCache() {
    return &mRawCache;
}

int CQETarsk::doCQE() {
    if (!shouldReadDriver()) return OrvTimer::kDone;
    mRequestBuffer.assign(mDialect.recordSize, 0);
    if (getVendorEnhancedInfo() & kDirectStatistics) {
        requestFromDriver();
    } else {
        requestThroughSupplicant();
    }
    return OrvTimer::kRepeat;
}

void CQETarsk::requestFromDriver() {
    const _Wlan wlan = mSrm.getWlanInfo();
    mByteCounter.getByteCount(&mByteCount, fieldText(wlan.v4IfName).c_str());
    HUX_LOGT("Byte count is %u", mByteCount);
    if (mDriver->readMacStats(mRequestBuffer.data(), mRequestBuffer.size(),
                              getWlanInterfaceName()) != ORV_RET_OK) {
        logStatisticsFailure();
    }
}

void CQETarsk::requestThroughSupplicant() {
    mDriver->setCqeData(mRequestBuffer.data(), mRequestBuffer.size(), getWlanInterfaceName());
    OrvWifiMgr* wifiMgr = mSrm.getWifiMgr();
    char reply[2] = {};
    size_t length = sizeof reply - 1;
    if (!wifiMgr || !wifiMgr->sendVendorCmdToSupplicant(OrvWifiMgr::kDeliverStatisticsCmd, "",
                                                        reply, &length)) {
        HUX_LOGE("Vendor Command returned error");
    }
}

WlanRawStats CQETarsk::parseCqePayload(void* record) {
    return statsOf<orvCQETarskRawStats_t>(record);
}

void CQETarsk::wlanEventCallback(void* record, void* sampler) {
    auto* self = static_cast<CQETarsk*>(callbackOwner<CQEStrategy>(sampler, kLogModule));
    if (!self || !eventData<void>(record, kLogModule)) return;
    // A copy, since an engine's callback may stop the driver and so end the record's life.
    TarskCqePayload payload{self->parseCqePayload(record), self->mByteCount};
    self->publish(&payload);
}

CQEPelgor::CQEPelgor(OrvTimer& timer, OrvCom& com, OrvSrm& srm, bool verbose,
                     BrelByteCounter& byteCounter)
    : CQETarsk(timer, com, srm, verbose, byteCounter,
               {CHIPSET_PELGOR, sizeof(orvCQEPelgorRawStats_t), wlanEventPelgorCallback}) {}

WlanRawStats CQEPelgor::parseCqePayload(void* record) {
    return statsOf<orvCQEPelgorRawStats_t>(record);
}

void CQEPelgor::wlanEventPelgorCallback(void* record, void* sampler) {
    wlanEventCallback(record, sampler);
}
