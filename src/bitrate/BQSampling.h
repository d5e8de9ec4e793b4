#pragma once

#include "BrelNetlinkSocket.h"
#include "OrvTimer.h"
#include "base/Export.h"
#include "bitrate/BQEngine.h"

enum BqeStartResult : int {
    BQE_START_OK = 0,
    BQE_START_CONFIG_ERROR = -1,
    BQE_START_JOINED = -3,
    BQE_START_DISABLED = -4,
};

// The one bitrate estimator, owned by the factory.
class HUX_EXPORT BQSampling {
public:
    explicit BQSampling(OrvTimer& timer);
    BQSampling(const BQSampling&) = delete;
    BQSampling& operator=(const BQSampling&) = delete;

    // The host calls these by slot.
    virtual ~BQSampling();
    virtual bool init();
    virtual void InitializeLinks(BrelNetlinkSocket* socket);
    virtual void disableBQE();
    virtual void pushBqeThreshold(unsigned bps);
    virtual int getBPSEstimate(int, unsigned*, unsigned*, unsigned*);
    virtual void PerformBitrateCleanUpCb();

    // Returns a BqeStartResult. No result is reported before it has returned.
    int startBPSMeasurementWithActiveProbe(BQEngine* client, const HuxConfigParameters& params,
                                           unsigned resetIcd);
    int stopBPSMeasurement(int);
    bool attach(BQEngine* client);
    bool detach(BQEngine* client);
    // Takes this client out, and stops the estimation and ICD when no other client waits.
    void withdraw(BQEngine* client);
    void handleCqeStateChange();
};
