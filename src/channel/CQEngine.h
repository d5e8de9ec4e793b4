#pragma once

#include <memory>
#include <string>

#include "OrvSrm.h"
#include "OrvTimer.h"
#include "base/Export.h"
#include "channel/CQEngineOutcome.h"
#include "policy/BrelModulesConfigType.h"

class BrelByteCounter;
class CQEClientStrategy;
class CQSampling;
class HuxConfigParameters;
class OrvPolicyConfig;

// One consumer's view of the channel: it turns the samples of the CQSampling that it is attached to
// into outcomes, by its chipset's rules and its consumer's thresholds. A CQE detector owns one, and
// the multi-link estimator one for each link. Destroying it detaches it.
class HUX_EXPORT CQEngine {
public:
    // The first three must outlive the engine.
    CQEngine(BrelByteCounter& byteCounter, const HuxConfigParameters& config, OrvSrm& srm,
             const std::string& profile);
    CQEngine(const CQEngine&) = delete;
    CQEngine& operator=(const CQEngine&) = delete;
    ~CQEngine();

    // Creates the estimator, without which the operations below do nothing. `chipset` must be the
    // sampler's. `callback` hears each outcome that differs from the last, and may be null.
    void Initialize(chipsetType_t chipset, OrvTimer& timer, CQEResultCb_t callback, void* userData);
    // Only the Tarsk family scores a link, and only for the multi-link profile.
    void registerLqeCb(LQEResultCb_t callback, void* userData);

    // `payload` is a sample of this chipset. It is copied before any callback runs.
    void onDataAvailable(void* payload);
    // Passes an outcome to the callback as it is.
    void onCQEOutcome(const CQEngineOutcome& outcome);

    // Has the next outcome reported even if it repeats the last. Called from this engine's own
    // callback it does not repeat the outcome being reported, unless the engine is attached anew.
    void resetCqeResult();
    // Forgets the averages and the samples behind them.
    void resetCQEData();
    void setDefaultRat(orv_rat_type rat);

    const BrelCQEConfigType& getConfig() const;

private:
    friend class CQSampling;

    void onAttached(CQSampling& sampler);
    void onDetached() { mSampler = nullptr; }

    std::unique_ptr<CQEClientStrategy> makeEstimator(chipsetType_t chipset, OrvTimer& timer,
                                                     CQEResultCb_t callback, void* userData);

    BrelByteCounter& mByteCounter;
    const HuxConfigParameters& mConfig;
    std::shared_ptr<OrvPolicyConfig> mPolicy;
    OrvSrm& mSrm;
    std::string mProfile;
    std::unique_ptr<CQEClientStrategy> mClient;
    CQSampling* mSampler = nullptr;
};
