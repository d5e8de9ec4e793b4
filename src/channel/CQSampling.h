#pragma once

#include <memory>
#include <string>
#include <vector>

#include "OrvSrm.h"
#include "OrvTimer.h"
#include "base/ControllerStateView.h"
#include "base/Export.h"
#include "channel/CQEngineOutcome.h"
#include "channel/CQEngineState.h"
#include "policy/BrelModulesConfigType.h"

class BrelByteCounter;
class CQEStrategy;
class CQEngine;
class OrvCom;

// Indexed by chipsetType_t up to CHIPSET_TARSK. It ends with a null entry.
HUX_EXPORT extern const char* const wlanChipsetString[6];

// The channel sampler of one Wi-Fi link. It samples for as long as an attached engine wants
// samples, and hands each sample to all that do. The factory owns the one that the agents share,
// and the multi-link estimator one for each link. It may be destroyed before or after its engines,
// but not from one of their callbacks.
class HUX_EXPORT CQSampling {
public:
    // The maker whose drivers offer more than the signal strength.
    static const std::string WLAN_LINK_MANAGER_WLAN_CHIPSET_ID;

    CQSampling(OrvSrm& srm, bool verbose, BrelByteCounter& byteCounter);
    CQSampling(const CQSampling&) = delete;
    CQSampling& operator=(const CQSampling&) = delete;
    ~CQSampling();

    // Creates the chipset's sampler. Only the first call counts; `controller` may be null.
    void Initialize(OrvTimer& timer, OrvCom& com, const ControllerStateView* controller);

    // Detected on first use, which may come before Initialize.
    chipsetType_t getWlanChipsetType();
    bool isWlanChipsetOEMKIB();
    // `oem` has room for 8 bytes, and stays as it is when the host cannot tell.
    OrvRetType readWlanChipsetOEM(char* oem);

    // Starts sampling unless it runs, whatever the state. An engine whose configuration disables
    // CQE at this moment gets no samples, but one default outcome from the host's loop. No callback
    // runs inside this call, and after a failure the engine stays attached.
    OrvRetType Attach(CQEngine* engine);
    // Stops sampling when no other engine wants samples, whatever the state.
    OrvRetType Detach(CQEngine* engine);
    // Lets an engine that has just attached judge the latest sample without waiting for the next;
    // its callback may run inside. Does nothing without a sample, or for an engine that gets none.
    void replayCachedSample(CQEngine* engine);

    OrvRetType cqeEnable(const BrelCQEConfigType& config);
    OrvRetType cqeDisable(bool disabledByConfig);

    CQEngineState getCQEState();
    // A request, which the sampler refuses unless its present state allows it.
    void setCQEState(CQEngineState state);
    // Until it is set, the host's default Wi-Fi interface is sampled.
    void setWlanInterfaceName(const char* name);

    // `payload` must last for the whole call, so it is never the cached one.
    void notifyObservers(void* payload);
    void notifyCQEOutcome(const CQEngineOutcome& outcome);
    // Gives the default outcome to each engine that still waits for it.
    void notifyDisabledObservers();
    void resetObserversCqeResult();
    void resetObserversCQEData();

    void setRawDataCache(void* payload);
    // Null without a sample. The next sample overwrites it.
    void* getRawDataCache();
    bool isRawDataCacheSet() const;

private:
    struct Observer {
        CQEngine* engine;
        // Tells an engine that left and came back during a walk from one that stayed.
        uint64_t serial;
        bool wantsSamples;

        bool operator==(const Observer&) const = default;
    };

    std::unique_ptr<CQEStrategy> makeStrategy(OrvTimer& timer, OrvCom& com);
    std::vector<Observer>::iterator find(const CQEngine* engine);
    void enrol(CQEngine& engine, bool wantsSamples);
    bool areSamplesWanted() const;
    void stop();

    OrvSrm& mSrm;
    BrelByteCounter& mByteCounter;
    const bool mVerbose;
    std::unique_ptr<CQEStrategy> mStrategy;
    std::vector<Observer> mObservers;
    std::vector<CQEngine*> mAwaitingDisabledOutcome;
    uint64_t mLastSerial = 0;
    chipsetType_t mChipsetType = CHIPSET_UNKNOWN;
    bool mInitialized = false;
    bool mRawCacheSet = false;
};
