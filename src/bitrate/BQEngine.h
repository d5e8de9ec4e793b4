#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "OrvTimer.h"
#include "base/ControllerStateView.h"
#include "base/Export.h"

class BQSampling;
class BrelBqerQueue;
class HuxConfigParameters;
class OrvSrm;
struct BrelBqeCrowdInfo;

// What a result callback is told. The bitrate of a forced result is 0.
enum BqeResult_t : int {
    RESULT_MEASURED = 0,
    RESULT_FORCE_STOPPED_AND_FAILED = 1,
    RESULT_FORCE_STOPPED_AND_PASSED = 2,
};

// What one check of an estimation came to for a client.
enum BQEngineOutcome : uint32_t {
    BQE_OUTCOME_PENDING = 1,
    BQE_OUTCOME_SATISFIED = 2,  // its result was reported
    BQE_OUTCOME_NO_CLIENT = 3,
};

// One client's handle on the shared BQSampling, owned by a bitrate detector. It judges each check
// of an estimation against that client's own threshold. It may outlive the sampler.
class HUX_EXPORT BQEngine {
public:
    // `result` is a BqeResult_t. The callback may start, withdraw or destroy any client.
    using ResultCallback = void (*)(int result, unsigned long bps, void* context);

    BQEngine(OrvTimer& timer, const HuxConfigParameters& params);
    BQEngine(const BQEngine&) = delete;
    BQEngine& operator=(const BQEngine&) = delete;
    ~BQEngine();

    void Initialize(ResultCallback callback, void* context, BQSampling* sampling,
                    const ControllerStateView* controller);

    // The sampler given to Initialize, or null once it is gone.
    BQSampling* sampling() const { return mSampling.lock().get(); }

    // The bits per second that the Wi-Fi must reach to be as good as the cellular link.
    unsigned getWwanThreshold() const;
    BaseCqeStateEnum_e getCqeState() const;

    // The checks. Each takes a BQEngine as `handle`.
    static BQEngineOutcome performShortermHistoryAnalysis(void* handle, const std::string& bssid,
                                                          const BrelBqerQueue& history);
    static BQEngineOutcome performLongTermHistoryAnalysis(void* handle, bool checkGood,
                                                          const std::string& bssid,
                                                          const BrelBqerQueue& history);
    static BQEngineOutcome analyzeCrowdInfo(void* handle, const BrelBqeCrowdInfo& info,
                                            bool secondAttempt);
    static BQEngineOutcome onBpsAvailable(void* handle, uint32_t bps, bool passive);
    static BQEngineOutcome forceResult(void* handle, int result);
    static BQEngineOutcome evaluateActiveResult(void* handle, uint32_t bps);
    static bool isActivePassed(void* handle, uint32_t bps);

private:
    // The handle may be gone when this returns.
    BQEngineOutcome report(BqeResult_t result, uint32_t bps = 0) const;

    const HuxConfigParameters& mParams;
    std::weak_ptr<BQSampling> mSampling;
    const ControllerStateView* mController = nullptr;
    ResultCallback mCallback = nullptr;
    void* mContext = nullptr;
    OrvSrm* mSrm = nullptr;
};
