#pragma once

#include <optional>

#include "channel/CQEStrategy.h"

// The sampler for any chipset: it polls the supplicant, and a sample is the RSSI as an int.
class HUX_EXPORT CQEGeneric : public CQEStrategy {
public:
    CQEGeneric(OrvTimer& timer, OrvSrm& srm, bool verbose);

    OrvRetType cqeEnable() override;
    void setRawDataCache(void* payload) override;
    void* getRawDataCache() override;
    int doCQE() override;

    static int rssiTimerExprCb(void* sampler);

private:
    std::optional<int> pollRssi();

    OrvWifiMgr* const mWifiMgr;
    int mRawRssi = -1;
};
