#pragma once

#include "channel/CQEClientStrategy.h"

// The estimator for any chipset: it judges the averaged RSSI alone.
class HUX_EXPORT CQEClientGeneric : public CQEClientStrategy {
public:
    CQEClientGeneric(OrvTimer& timer, CQEResultCb_t callback, void* userData,
                     const HuxConfigParameters& config, OrvSrm& srm, const std::string& profile);

    void onDataAvailable(void* payload) override;
    void run() override;

    CQEngineOutcome computeCQE(float avg) const;

private:
    CQEngineOutcome internetOutcome(bool rssiGood) const;

    int mCurrentRssi = 0;
};
