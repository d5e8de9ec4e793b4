#pragma once

#include <memory>
#include <optional>

#include "BrelNetlinkSocket.h"
#include "OrvCom.h"
#include "OrvLog.h"
#include "OrvSrm.h"
#include "base/BrelByteCounter.h"
#include "base/Export.h"
#include "base/ScopedTimer.h"
#include "multilink/LinkPreference.h"
#include "multilink/LinkRecord.h"
#include "multilink/SplitRatio.h"
#include "multilink/TolvConfigReader.h"

class CQEngine;
class CQSampling;
class HuxConfigParameters;

// Advises the host's multi-link feature, which uses the Wi-Fi and a secondary link at once: how to
// split traffic, from the links' channel scores (LQA), and which link to prefer, from timed probes
// (LQS). The factory owns it. All of it runs on the host's thread but the probes, which that thread
// waits for.
class HUX_EXPORT LinkQualityEstimator {
public:
    // Reads tolv.conf, without which it never starts, and the profile, without which it has no
    // channel scores. `logBuffer` may be null.
    LinkQualityEstimator(OrvCom& com, OrvTimer& timer, OrvSrm& srm, LocalLogBuffer* logBuffer);
    LinkQualityEstimator(const LinkQualityEstimator&) = delete;
    LinkQualityEstimator& operator=(const LinkQualityEstimator&) = delete;
    ~LinkQualityEstimator();

    // Begins afresh, and returns once the first measurement is over.
    void startLinkQualityEstimator(_Wlan& wlan, _TolvRatInfo& secondary);
    void stopLinkQualityEstimator();
    // For the next report and the next measurement. Records that are not complete stop it.
    void updateTolvLinkProperties(_Wlan& wlan, _TolvRatInfo& secondary);

    static void primary_LqeUpdate(int score, void* estimator);
    static void secondary_LqeUpdate(int score, void* estimator);
    static int lqaTimerExprCb(void* estimator);
    static int lqsTimerExprCb(void* estimator);
    // The two halves of a start.
    static void startLatencyEstimation(void* estimator);
    static void startThroughputEstimation(void* estimator);

private:
    struct Channel {
        std::unique_ptr<CQSampling> sampler;
        std::unique_ptr<CQEngine> engine;
    };

    void createLQSobjects();
    void createLQAobjects(OrvCom& com, OrvTimer& timer, LocalLogBuffer* logBuffer);
    // Stops when the records are not complete.
    bool takeLinks(const _Wlan& wlan, const _TolvRatInfo& secondary);
    bool copyInterfaceParameters(const _Wlan& wlan, const _TolvRatInfo& secondary);

    void doThroughputEstimation();
    void attachCqeEngine(int link);
    void updateLqeScore(int link, int score);
    void reportRatio();

    void doLatencyEstimation();
    static int getLQSTimerValue();
    void startParallelLatencySessions();
    std::optional<PerLink<uint32_t>> probeBothLinks() const;
    void reportPreference();

    OrvSrm& mSrm;
    const std::optional<TolvConfig> mConfig;
    PerLink<LinkRecord> mLinks;

    BrelNetlinkSocket mNetlinkSocket;
    BrelByteCounter mByteCounter;
    std::unique_ptr<HuxConfigParameters> mParameters;
    PerLink<Channel> mChannels;  // empty without a profile
    SplitRatio mRatio;
    ScopedTimer mLqaTimer;

    std::optional<LinkPreference> mPreference;  // empty without a configuration
    ScopedTimer mLqsTimer;
};
