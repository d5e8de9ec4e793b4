#pragma once

#include <memory>

#include "OrvDriverInterface.h"
#include "OrvLog.h"
#include "OrvSrm.h"
#include "base/Export.h"
#include "base/ScopedTimer.h"
#include "channel/CQEngineState.h"

class CQSampling;

// The base of the chipsets' samplers: their state, their timers and their line to the driver. A
// CQSampling owns one, and hands on the samples that it takes.
class HUX_EXPORT CQEStrategy {
public:
    CQEStrategy(const CQEStrategy&) = delete;
    CQEStrategy& operator=(const CQEStrategy&) = delete;
    virtual ~CQEStrategy();

    // Starts sampling; fails unless the state is WLAN_CQE_READY.
    virtual OrvRetType cqeEnable() = 0;
    virtual void setCQEState(CQEngineState requested);
    virtual CQEngineState getCQEState();
    virtual OrvRetType cqeDisable(bool disabledByConfig);
    virtual void setRawDataCache(void* payload) = 0;
    virtual void* getRawDataCache() = 0;
    // Takes one sample, or asks the driver for one. Returns what the periodic timer is to do.
    virtual int doCQE() = 0;

    bool isRunning() const;
    // Stops sampling, whatever the state.
    void doCleanup();

    // The outcome for engines that have CQE disabled comes from the host's loop, like any other.
    void scheduleDisabledOutcome();
    void cancelDisabledOutcome() { mDisabledTimer.cancel(); }
    void cqeDisabledHandler();

    void setCqSamplingObject(CQSampling* sampling);
    CQSampling* getCqSamplingInstance() const;
    void setWlanInterfaceName(const char* name);
    const char* getWlanInterfaceName() const;
    // The sampling period in milliseconds.
    static int getCQETimerValue();

    static int cqeTimerExpr1stCb(void* sampler);
    static int cqeTimerExprCb(void* sampler);
    static int cqeDisabledExprCb(void* sampler);

protected:
    // `driver` is null for a sampler that needs none.
    CQEStrategy(OrvTimer& timer, OrvSrm& srm, bool verbose,
                std::unique_ptr<OrvDriverInterface> driver = nullptr);

    void startSampling(OrvTimer::Callback onTick);
    // The whole of cqeEnable for a sampler with a driver. `onRecord` gets this CQEStrategy.
    OrvRetType startWithDriver(chipsetType_t chipset, OrvDriverInterface::EventCallback onRecord,
                               OrvLogLevel failureLevel);
    // Whether a tick is to read the driver.
    bool shouldReadDriver() const;
    void logStatisticsFailure() const;
    // Caches a sample and hands it to the engines, whose callbacks may stop or restart this
    // sampler.
    void publish(void* payload);

    OrvSrm& mSrm;
    const bool mVerbose;
    const std::unique_ptr<OrvDriverInterface> mDriver;

private:
    static constexpr size_t kInterfaceNameSize = 92;

    bool isEnabled() const;
    void releaseDriver();

    ScopedTimer mFirstTimer;
    ScopedTimer mPeriodicTimer;
    ScopedTimer mDisabledTimer;
    CQEngineState mState = WLAN_CQE_NOT_READY;
    bool mDriverInitialized = false;
    char mInterfaceName[kInterfaceNameSize] = {};
    CQSampling* mSampling = nullptr;
};
