#include "channel/CQEGeneric.h"

#include "OrvWifiMgr.h"
#include "base/Log.h"
#include "channel/Radio.h"

namespace {

constexpr LogModule kLogModule = LogModule::kChannel;

constexpr size_t kReplySize = 4096;

}  // namespace

CQEGeneric::CQEGeneric(OrvTimer& timer, OrvSrm& srm, bool verbose)
    : CQEStrategy(timer, srm, verbose), mWifiMgr(srm.getWifiMgr()) {
    if (mVerbose) HUX_TRACE();
}

OrvRetType CQEGeneric::cqeEnable() {
    if (getCQEState() != WLAN_CQE_READY) {
        HUX_LOGE("Current cqe state is not in READY State and cqe can't be enabled");
        return ORV_RET_ERROR;
    }
    startSampling(rssiTimerExprCb);
    return ORV_RET_OK;
}

void CQEGeneric::setRawDataCache(void* payload) {
    mRawRssi = *static_cast<const int*>(payload);
    HUX_LOGD("setting generic raw data , rssi= %d", mRawRssi);
}

void* CQEGeneric::getRawDataCache() {
    return &mRawRssi;
}

int CQEGeneric::doCQE() {
    std::optional<int> rssi = pollRssi();
    if (!rssi) {
        HUX_LOGT("%s:%d, Error sending command to supplicant", HUX_HERE);
    } else if (!isPlausibleRssi(*rssi)) {
        HUX_LOGD("CQEGeneric::doCQE: Ignore RSSI(>=%d and <=%d) ", kHighestRssi + 1, kLowestRssi);
    } else {
        publish(&*rssi);
    }
    return OrvTimer::kRepeat;
}

std::optional<int> CQEGeneric::pollRssi() {
    char reply[kReplySize] = {};
    size_t length = sizeof reply - 1;
    if (!mWifiMgr || !mWifiMgr->sendCommandToSupplicant(OrvWifiMgr::signalPollCmd, reply, &length,
                                                        OrvWifiMgr::kDefaultMode)) {
        return std::nullopt;
    }
    HUX_LOGI("Current RSSI: %d", mWifiMgr->currentRssi);
    return mWifiMgr->currentRssi;
}

int CQEGeneric::rssiTimerExprCb(void* sampler) {
    return cqeTimerExprCb(sampler);
}
